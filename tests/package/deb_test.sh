#!/usr/bin/env bash
# Builds the Debian package from a built tree, checks what it holds and what it
# depends on, unpacks it into a temporary root and runs the unpacked program
# as an installed one: --dry-run against a played log, with a private home.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/trackvane_*.deb)
dpkg-deb -x "$deb" "$work/root"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6network6 libqt6keychain1 libstdc++6; do
    [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
for file in usr/bin/trackvane usr/share/trackvane/icons/start.ico usr/share/trackvane/icons/MISC02.ICO \
    usr/share/trackvane/icons/eye.ico usr/share/trackvane/Help/ShoutHelp.rtf usr/share/trackvane/SongHistory.htm \
    usr/share/applications/trackvane.desktop usr/share/icons/hicolor/scalable/apps/trackvane.svg; do
    [ -f "$work/root/$file" ] || fail "the package lacks /$file"
done
desktop-file-validate "$work/root/usr/share/applications/trackvane.desktop" || fail "desktop-file-validate"

home="$work/home"
mkdir -p "$home" "$work/cartwell/logs"
printf '21:00:00\t1\tNora Vale\tHarbour Lights\t180\tMUSIC/POP\r\n' >"$work/cartwell/logs/$(date +%d).mlog"
printf '[Settings]\nCartwellPath=%s\n' "$work/cartwell" >"$work/settings.ini"
# A song-history page of the user's own must survive the seeding.
mkdir -p "$home/.local/share/trackvane"
echo "mine" >"$home/.local/share/trackvane/SongHistory.htm"
output=$(env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_HOME="$home/.local/share" \
    XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM=offscreen \
    "$work/root/usr/bin/trackvane" --settings-file "$work/settings.ini" --dry-run 2>"$work/stderr.txt") ||
    { cat "$work/stderr.txt"; fail "the unpacked program ended with an error"; }
[ "$(head -n 1 <<<"$output")" = "Nora Vale - Harbour Lights" ] || fail "dry run printed: $output"
[ -f "$home/.local/share/trackvane/icons/start.ico" ] || fail "the user's program folder was not seeded"
[ "$(cat "$home/.local/share/trackvane/SongHistory.htm")" = "mine" ] || fail "the user's own page was overwritten"
[ "$("$work/root/usr/bin/trackvane" --version)" = "trackvane $(dpkg-deb -f "$deb" Version)" ] || fail "--version"
echo "package test passed: $(basename "$deb")"
