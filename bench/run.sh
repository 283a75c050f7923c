#!/usr/bin/env bash
# Builds every benchmark in Release and runs them, printing figures only: the list's load and save
# times, the test page's paint times, the FTP transfer times, the start-up to the main window
# beside a minimal Qt window, and the command-line program's start-to-exit times (showing one
# password beside a minimal Qt Core program, and the last of 1,000,000 beside the window's load).
# The list's figures end with the list file alone, plain beside encrypted at 100,000 and 1,000,000
# lines: its load, one change beside a synced write of the same bytes, the key derivation apart,
# and the peak memory against the file's size. Installs what they need when missing. Never part of
# the test run.
#
#     bench/run.sh            every benchmark
#     bench/run.sh list       the list's figures alone
#     bench/run.sh store      the list file alone, plain beside encrypted
#     bench/run.sh cli        the command-line program's start-to-exit times
#     bench/run.sh shares     the list on a Samba and an SSH share made for it (needs root)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh cmake g++ ninja-build qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n librsvg2-bin libcurl4-openssl-dev libsodium-dev qtkeychain-qt6-dev libespeak-ng-dev libpcaudio-dev libfontconfig-dev python3-pyftpdlib \
    python3-openssl xvfb libxcb1-dev libxcb-damage0-dev fonts-liberation2 fonts-dejavu-core fontconfig dbus gnome-keyring
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
case "${1:-all}" in
all) cmake --build build/release --target bench ;;
list) cmake --build build/release --target bench_list && QT_QPA_PLATFORM=offscreen build/release/bench_list ;;
store) cmake --build build/release --target bench_list && QT_QPA_PLATFORM=offscreen build/release/bench_list --store ;;
cli)
    cmake --build build/release --target bench_cli && tests/app/keyringsession.sh build/release/bench_cli
    ;;
shares)
    scripts/ensure-packages.sh samba smbnetfs sshfs openssh-server openssh-client fuse3
    cmake --build build/release --target bench_list &&
        QT_QPA_PLATFORM=offscreen tests/shares/shareworld.sh build/release/bench_list --shares
    ;;
*)
    echo "bruk: bench/run.sh [all|list|store|cli|shares]" >&2
    exit 2
    ;;
esac
