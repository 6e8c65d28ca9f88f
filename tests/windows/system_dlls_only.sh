#!/usr/bin/env bash
# Every program the zip and the installer ship needs only DLLs that every
# Windows has. Wine cannot tell: it puts DLLs of its own in each prefix
# (zlib1.dll among them), so a program needing one starts under Wine and
# fails on a real PC with "zlib1.dll was not found". Read from the PE import
# tables instead.
#   system_dlls_only.sh ZIP SETUP.EXE NSIS-SCRIPT BUILD-DIR
set -euo pipefail
zip_file=$1
setup=$2
nsis_script=$3
build=$4
objdump=x86_64-w64-mingw32-objdump

# Windows' own, present on every Windows 10 and 11.
allowed='^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|shlwapi|advapi32|ole32|oleaut32|psapi|version|msvcrt|ntdll|uxtheme)\.dll$'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 -m zipfile -e "$zip_file" "$work/zip"
programs=()
while IFS= read -r -d '' f; do programs+=("$f"); done < <(find "$work/zip" -iname '*.exe' -print0 -o -iname '*.dll' -print0)
# What the installer carries: its File lines name the build's programs.
while IFS= read -r name; do programs+=("$build/$name"); done < \
  <(grep -oE '^ *File +"\$\{BUILD\}/[^"]+\.(exe|dll)"' "$nsis_script" | sed -E 's#.*\$\{BUILD\}/##; s#"$##')
programs+=("$setup")
((${#programs[@]} >= 4)) || { echo "FAILED: found only ${#programs[@]} programs to check"; exit 1; }

status=0
for program in "${programs[@]}"; do
  dlls=$("$objdump" -p "$program" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  [[ -n "$dlls" ]] || { echo "FAILED: $(basename "$program"): no import table read"; status=1; continue; }
  while IFS= read -r dll; do
    if [[ ! "$dll" =~ $allowed ]]; then
      echo "FAILED: $(basename "$program") needs $dll, which Windows does not have"
      status=1
    fi
  done <<<"$dlls"
done
((status == 0)) && echo "${#programs[@]} programs checked: each needs only Windows' own DLLs"
exit $status
