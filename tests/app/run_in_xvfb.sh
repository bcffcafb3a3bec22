#!/bin/sh
# Runs a command on a private X server (Xvfb, on a display number it finds
# free) inside a private D-Bus session with a throw-away keyring; stops the
# X server afterwards.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -f "$display_file"' EXIT
tries=0
until [ -s "$display_file" ]; do
    tries=$((tries + 1))
    if [ "$tries" -ge 200 ] || ! kill -0 "$xvfb" 2>/dev/null; then
        echo "Xvfb did not start" >&2
        exit 1
    fi
    sleep 0.05
done
DISPLAY=":$(head -n 1 "$display_file")"
QT_QPA_PLATFORM=xcb
export DISPLAY QT_QPA_PLATFORM
status=0
"$here/../../scripts/with-keyring" "$@" || status=$?
exit "$status"
