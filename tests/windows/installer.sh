#!/usr/bin/env bash
# The installer under Wine, as a shop's manager uses it: installs per
# machine with the Start menu folder, the "Send to" entry and the Apps &
# features entry as Windows' conventions have them; the installed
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
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Corvanta Product Search"
shortcut="$menu/Corvanta Product Search.lnk"
import_shortcut="$menu/Import a price list.lnk"
send_to="$(ls -d "$drive_c"/users/*/AppData/Roaming/Microsoft/Windows/SendTo | grep -v /Public/ | head -1)/Import a price list.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\CorvantaProductSearch'
rm -rf "$folder"

wine "$setup" /S
[[ -f "$folder/corvanta-search.exe" ]] || fail "no corvanta-search.exe under Program Files"
[[ -s "$folder/Products.mdb" ]] || fail "no empty price list installed"
[[ -f "$folder/uninstall.exe" ]] || fail "no uninstaller"
[[ -f "$shortcut" ]] || fail "no Start menu shortcut"
[[ -f "$folder/corvanta-import.exe" ]] || fail "no corvanta-import.exe under Program Files"
[[ -f "$import_shortcut" ]] || fail "no \"Import a price list\" shortcut"
[[ -f "$send_to" ]] || fail "no \"Send to\" entry for the import"
# Both run corvanta-import.exe --ask, as administrator (SLDF_RUNAS_USER).
for link in "$import_shortcut" "$send_to"; do
  strings -e l "$link" | grep -q -- '--ask' || fail "$(basename "$link") does not ask"
  (($(od -An -tu1 -j21 -N1 "$link") & 0x20)) || fail "$link is not run as administrator"
done
# The desktop shortcut only on request (not in a silent install).
[[ ! -e "$drive_c/users/Public/Desktop/Import a price list.lnk" ]] || fail "a desktop shortcut nobody asked for"
reg_value() { wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z]* *//p"; }
[[ "$(reg_value DisplayVersion)" == "$version" ]] || fail "Apps & features does not show version $version"
[[ "$(reg_value QuietUninstallString)" == *'uninstall.exe" /S' ]] || fail "no QuietUninstallString"
size=$(reg_value EstimatedSize)
((size > 1000)) || fail "EstimatedSize is '$size' KB"
# The import carries its version and icon as the program does.
strings -e l "$folder/corvanta-import.exe" | grep -q 'Corvanta Product Search: import a price list' ||
  fail "corvanta-import.exe has no version information"
x86_64-w64-mingw32-objdump -h "$folder/corvanta-import.exe" | grep -q '\.rsrc' || fail "corvanta-import.exe has no resources"
[[ "$(sqlite3 "$folder/Products.mdb" 'SELECT count(*) FROM Product')" == 0 ]] ||
  fail "the installed price list is not an empty one"

# The manager's import, as the shortcut runs it with a file dropped on it,
# answered y.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'PartNumber,ListPrice,PartDescription\r\nAB-1,1.00,Écrou\r\n' >"$work/Preisliste März.csv"
touch -d '1 minute ago' "$work/Preisliste März.csv"
printf 'y\r\n\r\n' | wine "$folder/corvanta-import.exe" --ask "$(winepath -w "$work/Preisliste März.csv")" |
  tr -d '\r' | grep -q "Imported 1 part into" || fail "the installed import did not import"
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
[[ ! -e "$menu" ]] || fail "the uninstall left the Start menu folder"
[[ ! -e "$send_to" ]] || fail "the uninstall left the \"Send to\" entry"
wine reg query "$key" >/dev/null 2>&1 && fail "the uninstall left the Apps & features entry"
[[ "$(sha256sum <"$folder/Products.mdb")" == "$imported" ]] || fail "the uninstall removed or changed the price list"
echo "installer under Wine: install, reinstall and uninstall, the imported price list kept"
