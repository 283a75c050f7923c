#!/usr/bin/env bash
# Starts the real program headless in a throw-away home, lets it come up, closes it with Ctrl+Q
# under Xvfb, and checks that it wrote its settings, list and log files.
set -euo pipefail
program=$(realpath "$1")
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$home/run" HOME="$home" APPDATA="$home/appdata" TEMP="$home/temp" USERPROFILE="$home"
mkdir -p "$home/work" "$home/temp" "$home/run"; chmod 700 "$home/run"
cd "$home/work"

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    "$0" & pid=$!
    for _ in $(seq 1 100); do
        window=$(xdotool search --name "^Kodeskrin v1.2$" 2>/dev/null | head -n1 || true)
        [ -n "$window" ] && break
        sleep 0.1
    done
    if [ -z "$window" ]; then echo "Vinduet kom ikke fram"; kill $pid; exit 1; fi
    xdotool windowfocus --sync "$window" key ctrl+q
    for _ in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    if kill -0 $pid 2>/dev/null; then echo "Programmet avsluttet ikke"; kill $pid; exit 1; fi
    wait $pid
' "$program"

for file in appdata/Tavlund/etc/tavlund.ini appdata/Tavlund/data/passordliste.txt appdata/Tavlund/log/kodeskrin_2.log; do
    [ -f "$home/$file" ] || { echo "Mangler $file etter kjøring"; exit 1; }
done
echo "Programmet startet og avsluttet som det skal."
