#!/usr/bin/env bash
# Builds the fuzz programs with clang in build/fuzz and runs each for SECONDS seconds, at most JOBS
# (default 2) at a time. Each works on its own corpus in build/fuzz/corpus/<name>, started from
# the seed corpus and the regression inputs and kept from run to run (delete it to start again
# from the seeds); what a fuzzer finds goes to build/fuzz/artifacts/<name>/ and its output to
# build/fuzz/logs/<name>.log. Prints the number of executions of each, and exits non-zero when
# any of them found a crash, a sanitizer report, a timeout or a broken property.
#
#     fuzz/run.sh SECONDS [JOBS]
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ] || ! [[ $1 =~ ^[1-9][0-9]*$ ]] || ! [[ ${2:-2} =~ ^[1-9][0-9]*$ ]]; then
    echo "Bruk: $0 SEKUNDER [JOBBER]" >&2
    exit 2
fi
seconds=$1
jobs=${2:-2}
cd "$(dirname "$0")/.."
root=$PWD
scripts/ensure-packages.sh cmake ninja-build qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n libcurl4-openssl-dev libsodium-dev qtkeychain-qt6-dev libespeak-ng-dev libpcaudio-dev libfontconfig-dev clang libclang-rt-14-dev \
    libfuzzer-14-dev

build=$root/build/fuzz
harnesses=(listfile settings logfile numbers sealedheader dbusreply)
echo "== Bygger fuzz-programmene i $build"
cmake -S . -B "$build" -G Ninja -DKODESKRIN_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzzers

run_one() {
    local name=$1
    local corpus=$build/corpus/$name artifacts=$build/artifacts/$name
    mkdir -p "$corpus" "$artifacts" "$build/logs"
    cp "$root/fuzz/corpus/$name/"* "$corpus/"
    find "$root/fuzz/regressions/$name" -type f ! -name '.*' -exec cp {} "$corpus/" \;
    local status=0
    # Paths are absolute: some harnesses change their working folder.
    "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -dict="$root/fuzz/dict/$name.dict" -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "$corpus" >"$build/logs/$name.log" 2>&1 || status=$?
    echo "$status" >"$build/logs/$name.status"
}

echo "== Kjører hvert fuzz-program i $seconds sekunder, $jobs om gangen"
mkdir -p "$build/logs" "$build/tmp"
# The harnesses' throw-away settings folders: a crashed run leaves its own here.
export TMPDIR=$build/tmp
started=$build/logs/started
touch "$started"
running=0
for name in "${harnesses[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
    run_one "$name" &
    running=$((running + 1))
done
wait

failed=0
for name in "${harnesses[@]}"; do
    log=$build/logs/$name.log
    status=$(cat "$build/logs/$name.status")
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    if [ "$status" -eq 0 ]; then
        echo "fuzz_$name: ${runs:-?} kjøringer, ingen funn"
    else
        failed=1
        echo "FEIL: fuzz_$name: ${runs:-?} kjøringer, avsluttet med $status; se $log"
        grep -E '^(Broken property|==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" | head -n 5 || true
        find "$build/artifacts/$name" -type f -newer "$started" | head -n 5
    fi
done
exit "$failed"
