#!/bin/sh
# Runs a command in a private D-Bus session with a throw-away, unlocked
# keyring, under a temporary home; stops the keyring daemon afterwards.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/run"
chmod 700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
export TRACKVANE_TEST_KEYRING=1
dbus-run-session -- sh -c '
    printf test | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
    keyring=$!
    # The daemon answers once it owns its bus name.
    tries=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "true"; do
        tries=$((tries + 1))
        [ "$tries" -lt 100 ] || { echo "no keyring came up" >&2; kill "$keyring"; exit 1; }
        sleep 0.05
    done
    status=0
    "$@" || status=$?
    kill "$keyring" 2>/dev/null || true
    wait "$keyring" 2>/dev/null || true
    exit "$status"
' sh "$@"
