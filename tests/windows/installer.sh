#!/usr/bin/env bash
# The installer under Wine, as a shop's manager uses it: installs per
# machine with the shortcut and the Apps & features entry; a reinstall and
# an uninstall leave an imported price list exactly as it was.
#   installer.sh corvanta-search-<version>-setup.exe <version>
set -euo pipefail
setup=$1
version=$2
export WINEDEBUG=-all
fail() { echo "FAILED: $*"; exit 1; }
drive_c="$WINEPREFIX/drive_c"
folder="$drive_c/Program Files/Corvanta Product Search"
shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Corvanta Product Search.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\CorvantaProductSearch'
rm -rf "$folder"

wine "$setup" /S
[[ -f "$folder/corvanta-search.exe" ]] || fail "no corvanta-search.exe under Program Files"
[[ -s "$folder/Products.mdb" ]] || fail "no empty price list installed"
[[ -f "$folder/uninstall.exe" ]] || fail "no uninstaller"
[[ -f "$shortcut" ]] || fail "no Start menu shortcut"
wine reg query "$key" /v DisplayVersion 2>/dev/null | tr -d '\r' | grep -q "REG_SZ *$version\$" ||
  fail "Apps & features does not show version $version"
[[ "$(sqlite3 "$folder/Products.mdb" 'SELECT count(*) FROM Product')" == 0 ]] ||
  fail "the installed price list is not an empty one"

# The manager's import: a price list with parts in it.
sqlite3 "$folder/Products.mdb" "INSERT INTO Product (PartNumber, ListPrice) VALUES ('AB-1', '1.00')"
imported=$(sha256sum <"$folder/Products.mdb")

wine "$setup" /S
[[ "$(sha256sum <"$folder/Products.mdb")" == "$imported" ]] || fail "a reinstall changed the price list"

# The uninstaller runs a copy of itself and returns at once: wait for the
# prefix's programs to end.
wine "$folder/uninstall.exe" /S
wineserver -w
[[ ! -e "$folder/corvanta-search.exe" ]] || fail "the uninstall left the program"
[[ ! -e "$shortcut" ]] || fail "the uninstall left the shortcut"
wine reg query "$key" >/dev/null 2>&1 && fail "the uninstall left the Apps & features entry"
[[ "$(sha256sum <"$folder/Products.mdb")" == "$imported" ]] || fail "the uninstall removed or changed the price list"
echo "installer under Wine: install, reinstall and uninstall, the imported price list kept"
