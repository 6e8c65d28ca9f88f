#!/usr/bin/env bash
# The Debian package, checked from outside: built with CPack from this build,
# listed, validated (desktop entry, AppStream metadata, lintian, with no
# overrides), its maintainer scripts run as dpkg runs them into a root of
# the test's own (the price list made, kept, purged), unpacked into a
# folder nobody may write, and started from there by a user who is not its
# owner: the empty price list's message comes first.
#   package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
geometry_check="$build/geometry_check"  # where Exit is, for exit_program
source "$(dirname "$0")/x_session.sh"
chmod 755 "$work"

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/corvanta-search_*_*.deb)
[[ "$(basename "$deb")" =~ ^corvanta-search_[0-9.]+_[a-z0-9]+\.deb$ ]] || fail "package name $deb"

listing=$(dpkg-deb -c "$deb")
for path in ./usr/lib/corvanta-search/corvanta-search ./usr/lib/corvanta-search/corvanta-import \
  ./usr/lib/corvanta-search/Products.mdb ./usr/share/corvanta-search/Products.mdb \
  ./usr/bin/corvanta-search ./usr/bin/corvanta-import \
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
grep -q '^-rw-r--r-- .* ./usr/share/corvanta-search/Products.mdb$' <<<"$listing" ||
  fail "the empty price list is not readable by every user"
grep -q ' ./usr/lib/corvanta-search/Products.mdb -> /var/lib/corvanta-search/Products.mdb$' <<<"$listing" ||
  fail "the price list beside the program is not a link to /var/lib/corvanta-search/Products.mdb"
grep -q ' ./usr/bin/corvanta-search -> ../lib/corvanta-search/corvanta-search$' <<<"$listing" ||
  fail "/usr/bin/corvanta-search is not a relative link to the program"
grep -q ' ./var/' <<<"$listing" && fail "the package ships /var itself: dpkg would warn on remove"
grep -q ' ./opt' <<<"$listing" && fail "the package still uses /opt"
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libqt6widgets6* ]] || fail "Depends not computed from the binaries: $depends"
[[ $depends == *fonts-liberation2* ]] || fail "Depends lacks the window's font: $depends"

root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/com.corvanta.productsearch.desktop" ||
  fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic \
  "$root/usr/share/metainfo/com.corvanta.productsearch.metainfo.xml" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log"; fail "appstreamcli validate"; }
grep -q 'Validation was successful\.$' "$work/appstream.log" ||
  { cat "$work/appstream.log"; fail "AppStream hints"; }
# The large icons are drawn from vector art, not a 32-pixel drawing scaled
# up (which has the design's 9 colours and hard steps).
icon="$root/usr/share/icons/hicolor/256x256/apps/com.corvanta.productsearch.png"
[[ "$(identify -format %w "$icon")" == 256 && "$(identify -format %k "$icon")" -gt 256 ]] ||
  fail "the 256-pixel icon is not drawn from vector art"
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian"; }
[[ -z "$(find "$root" -path '*lintian/overrides*')" ]] || fail "lintian overrides are shipped"

# The maintainer scripts as dpkg runs them (into another root, DPKG_ROOT):
# the empty list made once, an imported list kept by a reconfigure and by
# remove, and deleted, folder and all, by purge.
control="$work/control"
dpkg-deb -e "$deb" "$control"
list="$root/var/lib/corvanta-search/Products.mdb"
DPKG_ROOT="$root" sh "$control/postinst" configure || fail "postinst"
[[ -f "$list" && "$(stat -c %a "$list")" == 644 ]] || fail "postinst made no price list readable by all"
cmp -s "$list" "$root/usr/share/corvanta-search/Products.mdb" || fail "postinst's list is not the empty one"
sqlite3 "$list" "INSERT INTO Product (PartNumber, ListPrice) VALUES ('AB-1', '1.00')"
imported=$(sha256sum <"$list")
DPKG_ROOT="$root" sh "$control/postinst" configure 1.0 || fail "postinst on upgrade"
DPKG_ROOT="$root" sh "$control/postrm" remove || fail "postrm remove"
[[ "$(sha256sum <"$list")" == "$imported" ]] || fail "an upgrade or a remove changed the imported list"
# A list copied onto the link beside the program (rsync, install) made it a
# plain file: an upgrade keeps the newer list where the link points, the
# older beside it, and the link comes back as dpkg unpacks it.
beside="$root/usr/lib/corvanta-search/Products.mdb"
cp "$list" "$work/copied.mdb"
sqlite3 "$work/copied.mdb" "INSERT INTO Product (PartNumber, ListPrice) VALUES ('AB-2', '2.00')"
touch -d '+1 minute' "$work/copied.mdb"
rm "$beside"
cp -p "$work/copied.mdb" "$beside"
DPKG_ROOT="$root" sh "$control/preinst" upgrade 1.0 >"$work/preinst.log" || fail "preinst on upgrade"
[[ ! -e "$beside" ]] || fail "preinst left the plain file where the link goes"
cmp -s "$list" "$work/copied.mdb" || fail "the newer list copied onto the link was not kept"
[[ "$(sha256sum <"$list.older")" == "$imported" ]] || fail "the older list was not kept beside it"
grep -q "its price list was moved there, and the link is put back" "$work/preinst.log" ||
  fail "preinst did not say what it did"
ln -s /var/lib/corvanta-search/Products.mdb "$beside"  # as dpkg unpacks it
DPKG_ROOT="$root" sh "$control/preinst" upgrade 1.0 >"$work/preinst.log" || fail "preinst with the link"
[[ -L "$beside" && ! -s "$work/preinst.log" ]] || fail "preinst touched the link"
DPKG_ROOT="$root" sh "$control/postrm" purge || fail "postrm purge"
[[ ! -e "$root/var/lib/corvanta-search" ]] || fail "purge left /var/lib/corvanta-search"
DPKG_ROOT="$root" sh "$control/postinst" configure || fail "postinst after purge"

exec_path=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$root/usr/share/applications/com.corvanta.productsearch.desktop")
grep -q " .$exec_path\( ->.*\)\?$" <<<"$listing" || fail "Exec=$exec_path is not in the package"

# Started from the unpacked folder, read-only, by a user who owns nothing
# there; /var/lib is the unpacked root's (a mount namespace of its own, so
# the link beside the program reaches the list postinst made there).
chmod -R a-w "$root"
start_window_manager
before=$(ls -la "$root/var/lib/corvanta-search")
unshare --mount sh -c 'root=$1; shift; mount --bind "$root/var/lib" /var/lib && exec "$@"' sh "$root" \
  setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/nonexistent \
  "$root/usr/lib/corvanta-search/corvanta-search" >"$work/app.log" 2>&1 &
app_pid=$!
box=$(wait_for_window 'Corvanta Database Initialization') ||
  fail "no empty-list message from the installed program"
xdotool windowfocus "$box" 2>/dev/null || true
sleep 0.3
xdotool key Return
wid=$(wait_for_window 'Corvanta Product Search') || fail "the window did not appear"
exit_program
[[ "$(ls -la "$root/var/lib/corvanta-search")" == "$before" ]] || fail "the price list's folder changed"
echo "package: contents, validators, lintian without overrides, maintainer scripts, and a start from a read-only unpacked copy"
