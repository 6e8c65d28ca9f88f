# Shared by the recipes' end-to-end scripts (source it after x_session.sh):
# numbered versions of one small price list, and a search that waits for a
# version to reach the window.

# $work/supplier/vN.csv: a list whose price says which version N it is,
# written a while ago (a file just written is read once it stands still).
version() {
  mkdir -p "$work/supplier"
  printf 'PartNumber,ListPrice,PartDescription\r\nAB-1234,%d.50,Hex nut\r\nZZ-1,1.00,Washer\r\n' "$1" \
    >"$work/supplier/v$1.csv"
  touch -d '-1 minute' "$work/supplier/v$1.csv"
}
# Version N's row as Copy gives it (od -c).
shown() { printf '    AB-1234%12s    Hex nut\r\n' "$1.50" | od -c; }
# Searches until version N shows; every search before shows N-1 or N, and
# none meets an error box.
expect_version() {
  for _ in $(seq 1 150); do
    search_and_copy
    [[ -z "$(xdotool search --onlyvisible --name '^Part Number Search$' 2>/dev/null || true)" ]] ||
      fail "version $1: a search met an error box"
    local got
    # Nothing copied yet (Copy came before the rows, while the window waited
    # for a list just written to stand still): the search is made again.
    got=$(clipboard || true)
    [[ "$got" == "$(printf '' | od -c)" ]] && continue
    [[ "$got" == "$(shown "$1")" ]] && return 0
    [[ "$got" == "$(shown $(($1 - 1)))" ]] ||
      { echo "$got"; fail "version $1: a search showed neither the old list nor the new"; }
  done
  fail "version $1 never reached the window"
}
# The counter's window opened on version 0, then versions 1 to 10 imported
# into the manager's $work/manager/Products.mdb with $import_tool, each
# followed by "$@" (what brings it to the counter, if anything) and waited
# for at the window.
ten_versions_reach_the_window() {
  start_program
  xdotool key --window "$wid" Tab
  expect_version 0
  for n in $(seq 1 10); do
    version "$n"
    "$import_tool" "$work/supplier/v$n.csv" --into "$work/manager/Products.mdb" >/dev/null
    "$@"
    expect_version "$n"
  done
}
