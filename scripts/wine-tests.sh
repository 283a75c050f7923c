#!/usr/bin/env bash
# Cross-compiles the Windows side of the platform layer with mingw-w64 and runs its tests under
# Wine, in a fresh Wine folder in a temporary folder (removed afterwards), with the registry seeded
# by "wine reg add" and Wine's desktop shell under Xvfb. Exits with the tests' exit code.
# Argument: the build folder (default build/win).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/win}

missing=()
for tool in wine wineboot wineserver x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-gcc-posix xvfb-run cmake ninja; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "FEIL: Windows-testene kan ikke kjøres: ${missing[*]} mangler" \
        "(Debian-pakkene g++-mingw-w64-x86-64-posix, wine, wine64, xvfb)." >&2
    exit 1
fi

cmake -S tests/platform_win -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
    >/dev/null
cmake --build "$build"
tests=$(realpath "$build/kodeskrin_platform_tests.exe")

WINEPREFIX=$(mktemp -d)
export WINEPREFIX
# Without these a crash can end with exit code 0 or hang on Wine's debugger dialog.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
# A Western European setting: the ANSI code page is Windows-1252.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
trap 'timeout 30 wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT

timeout 120 wineboot -i >/dev/null 2>&1

reg_add() { timeout 30 wine reg add "$@" /f >/dev/null; }
# Wine's desktop shell with its taskbar ("Shell_TrayWnd"), and Windows 10 as the system.
reg_add 'HKCU\Software\Wine\Explorer' /v Desktop /d shell
reg_add 'HKCU\Software\Wine\Explorer\Desktops' /v shell /d 1024x768
reg_add 'HKCU\Software\Wine' /v Version /d win10
source tests/platform_win/seed-registry.sh
# The desktop that wineboot started had no display and none of the above.
timeout 30 wineserver -k

# From inside the Wine folder, so that nothing a test starts can leave files behind.
cd "$WINEPREFIX"
timeout 240 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    timeout 180 wine "$0" --gtest_brief=1; status=$?
    timeout 30 wineserver -k 2>/dev/null
    exit $status
' "$tests"
