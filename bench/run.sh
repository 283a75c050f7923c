#!/usr/bin/env bash
# Builds every benchmark in Release and runs them, printing figures only: the list's load and save
# times, the test page's paint times, the FTP transfer times, the start-up to the main window
# beside a minimal Qt window, and the command-line program's start-to-exit times (showing one
# password beside a minimal Qt Core program, and the last of 1,000,000 beside the window's load).
# Installs what they need when missing. Never part of the test run.
#
#     bench/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh cmake g++ ninja-build qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n librsvg2-bin libcurl4-openssl-dev libsodium-dev libespeak-ng-dev libpcaudio-dev libfontconfig-dev python3-pyftpdlib \
    python3-openssl xvfb libxcb1-dev libxcb-damage0-dev fonts-liberation2 fonts-dejavu-core fontconfig
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target bench
