#!/usr/bin/env bash
# The Debian package, checked from outside: built with CPack from this build,
# listed, validated (desktop entry, AppStream metadata, lintian), unpacked
# into a folder nobody may write, and started from there by a user who is
# not its owner: the empty price list's message comes first.
#   package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "$0")/x_session.sh"
chmod 755 "$work"

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/corvanta-search_*_*.deb)
[[ "$(basename "$deb")" =~ ^corvanta-search_[0-9.]+_[a-z0-9]+\.deb$ ]] || fail "package name $deb"

listing=$(dpkg-deb -c "$deb")
for path in ./opt/corvanta-search/corvanta-search ./opt/corvanta-search/corvanta-import \
  ./opt/corvanta-search/Products.mdb ./usr/bin/corvanta-search ./usr/bin/corvanta-import \
  ./usr/share/applications/com.corvanta.productsearch.desktop \
  ./usr/share/metainfo/com.corvanta.productsearch.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/com.corvanta.productsearch.svg \
  ./usr/share/doc/corvanta-search/copyright; do
  grep -q " $path\( ->.*\)\?$" <<<"$listing" || fail "the package lacks $path"
done
for size in 16 32 48 64 128 256; do
  grep -q " ./usr/share/icons/hicolor/${size}x${size}/apps/com.corvanta.productsearch.png$" <<<"$listing" ||
    fail "no ${size}x${size} icon"
done
grep -q '^-rw-r--r-- .* ./opt/corvanta-search/Products.mdb$' <<<"$listing" ||
  fail "the empty price list is not readable by every user"
[[ "$(dpkg-deb -f "$deb" Depends)" == *libqt6widgets6* ]] || fail "Depends not computed from the binaries"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx /opt/corvanta-search/Products.mdb ||
  fail "the price list is not a conffile"

root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/com.corvanta.productsearch.desktop" ||
  fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic \
  "$root/usr/share/metainfo/com.corvanta.productsearch.metainfo.xml" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log"; fail "appstreamcli validate"; }
grep -q 'Validation was successful\.$' "$work/appstream.log" ||
  { cat "$work/appstream.log"; fail "AppStream hints"; }
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian"; }
exec_path=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$root/usr/share/applications/com.corvanta.productsearch.desktop")
grep -q " .$exec_path\( ->.*\)\?$" <<<"$listing" || fail "Exec=$exec_path is not in the package"

# Started from the unpacked folder, read-only, by a user who owns nothing there.
chmod -R a-w "$root"
start_window_manager
before=$(ls -la "$root/opt/corvanta-search")
setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/nonexistent \
  "$root/opt/corvanta-search/corvanta-search" >"$work/app.log" 2>&1 &
app_pid=$!
box=$(wait_for_window 'Corvanta Database Initialization') ||
  fail "no empty-list message from the installed program"
xdotool windowfocus "$box" 2>/dev/null || true
sleep 0.3
xdotool key Return
wid=$(wait_for_window 'Corvanta Product Search') || fail "the window did not appear"
exit_program
[[ "$(ls -la "$root/opt/corvanta-search")" == "$before" ]] || fail "the program's folder changed"
echo "package: contents, validators, lintian, and a start from a read-only unpacked copy"
