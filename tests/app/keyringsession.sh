#!/bin/sh
# Runs a test program in a D-Bus session of its own with a real gnome-keyring-daemon in it, whose
# login keyring is made and unlocked with a throw-away password. Home, data, configuration and
# run-time folders point into a temporary folder, so the user's own home, keyring and session bus
# are never touched; the daemon is stopped and the folder removed at the end.
#   keyringsession.sh PROGRAM [ARGUMENTS...]
set -eu
root=$(mktemp -d "${TMPDIR:-/tmp}/kodeskrin-nokkelring.XXXXXX")
trap 'rm -rf "$root"' EXIT
trap 'exit 1' INT TERM
mkdir -p "$root/home" "$root/data" "$root/config" "$root/cache" "$root/run"
chmod 700 "$root/run"
export HOME="$root/home" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" \
    XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/run"
# The test knows by this that it runs in such a session and not on the user's own keyring.
export KODESKRIN_KEYRING_SESSION="$root"
# No window of the keyring's (an unlock prompt) may reach a real screen.
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY GNOME_KEYRING_CONTROL SSH_AUTH_SOCK

status=0
dbus-run-session -- sh -c '
    # --unlock reads the password of the login keyring from standard input and makes the keyring
    # when there is none; the secrets component alone is the Secret Service.
    printf %s kastes-etterpaa |
        gnome-keyring-daemon --foreground --unlock --components=secrets >"$KODESKRIN_KEYRING_SESSION/daemon.log" 2>&1 &
    daemon=$!
    # Ready once it owns its name on the bus (asking the name does not start a second one).
    tries=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ] || ! kill -0 "$daemon" 2>/dev/null; then
            echo "gnome-keyring-daemon kom ikke på øktbussen:" >&2
            cat "$KODESKRIN_KEYRING_SESSION/daemon.log" >&2
            kill "$daemon" 2>/dev/null
            exit 1
        fi
        sleep 0.05
    done
    status=0
    "$@" || status=$?
    kill "$daemon"
    wait "$daemon" || true
    exit "$status"
' keyringsession "$@" || status=$?
exit "$status"
