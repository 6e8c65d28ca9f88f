#!/usr/bin/env bash
# The installer under Wine, as a shop's manager uses it: installs per
# machine with the shortcuts and the Apps & features entry; the installed
# import loads a price list as the "Import a price list" shortcut runs it;
# a reinstall and an uninstall leave that list exactly as it was.
#   installer.sh corvanta-search-<version>-setup.exe <version>
set -euo pipefail
setup=$1
version=$2
export WINEDEBUG=-all
fail() { echo "FAILED: $*"; exit 1; }
drive_c="$WINEPREFIX/drive_c"
folder="$drive_c/Program Files/Corvanta Product Search"
shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Corvanta Product Search.lnk"
import_shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Import a price list.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\CorvantaProductSearch'
rm -rf "$folder"

wine "$setup" /S
[[ -f "$folder/corvanta-search.exe" ]] || fail "no corvanta-search.exe under Program Files"
[[ -s "$folder/Products.mdb" ]] || fail "no empty price list installed"
[[ -f "$folder/uninstall.exe" ]] || fail "no uninstaller"
[[ -f "$shortcut" ]] || fail "no Start menu shortcut"
[[ -f "$folder/corvanta-import.exe" ]] || fail "no corvanta-import.exe under Program Files"
[[ -f "$import_shortcut" ]] || fail "no \"Import a price list\" shortcut"
# It runs corvanta-import.exe --ask, as administrator (SLDF_RUNAS_USER).
strings -e l "$import_shortcut" | grep -q -- '--ask' || fail "the import shortcut does not ask"
(($(od -An -tu1 -j21 -N1 "$import_shortcut") & 0x20)) || fail "the import shortcut is not run as administrator"
wine reg query "$key" /v DisplayVersion 2>/dev/null | tr -d '\r' | grep -q "REG_SZ *$version\$" ||
  fail "Apps & features does not show version $version"
[[ "$(sqlite3 "$folder/Products.mdb" 'SELECT count(*) FROM Product')" == 0 ]] ||
  fail "the installed price list is not an empty one"

# The manager's import, as the shortcut runs it with a file dropped on it,
# answered y.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'PartNumber,ListPrice,PartDescription\r\nAB-1,1.00,Écrou\r\n' >"$work/Preisliste März.csv"
touch -d '1 minute ago' "$work/Preisliste März.csv"
printf 'y\r\n\r\n' | wine "$folder/corvanta-import.exe" --ask "$(winepath -w "$work/Preisliste März.csv")" |
  tr -d '\r' | grep -q "Imported 1 rows" || fail "the installed import did not import"
[[ "$(sqlite3 "$folder/Products.mdb" 'SELECT PartNumber, PartDescription FROM Product')" == "AB-1|Écrou" ]] ||
  fail "the installed price list does not hold what was imported"
imported=$(sha256sum <"$folder/Products.mdb")

wine "$setup" /S
[[ "$(sha256sum <"$folder/Products.mdb")" == "$imported" ]] || fail "a reinstall changed the price list"

# The uninstaller runs a copy of itself and returns at once: wait for the
# prefix's programs to end.
wine "$folder/uninstall.exe" /S
wineserver -w
[[ ! -e "$folder/corvanta-search.exe" ]] || fail "the uninstall left the program"
[[ ! -e "$folder/corvanta-import.exe" ]] || fail "the uninstall left the import"
[[ ! -e "$shortcut" ]] || fail "the uninstall left the shortcut"
[[ ! -e "$import_shortcut" ]] || fail "the uninstall left the import shortcut"
wine reg query "$key" >/dev/null 2>&1 && fail "the uninstall left the Apps & features entry"
[[ "$(sha256sum <"$folder/Products.mdb")" == "$imported" ]] || fail "the uninstall removed or changed the price list"
echo "installer under Wine: install, reinstall and uninstall, the imported price list kept"
