#!/usr/bin/env bash
# The README's rsync recipe for a chain, on loopback: the manager's folder
# served by a read-only rsync daemon module (its import's work files
# excluded), a counter pulling it with the packaged timer's own command, and
# the counter's window searching between the pulls. Ten lists imported on
# the manager, each pulled, each shown whole at the counter's next search.
#   rsync_pull.sh CORVANTA_SEARCH CORVANTA_IMPORT PULL_SERVICE_FILE
set -euo pipefail
exe=$1
import_tool=$2
service=$3
source "$(dirname "$0")/x_session.sh"
source "$(dirname "$0")/list_versions.sh"
trap '[[ -n "${daemon_pid:-}" ]] && kill "$daemon_pid" 2>/dev/null; cleanup' EXIT

cp "$exe" "$work/corvanta-search"
mkdir "$work/manager"
version 0
"$import_tool" "$work/supplier/v0.csv" --into "$work/manager/Products.mdb" >/dev/null

# The manager: the module as the README writes it, on a free loopback port.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$work/rsyncd.conf" <<CONF
use chroot = no
pid file = $work/rsyncd.pid
[corvanta-search]
  path = $work/manager
  read only = yes
  exclude = .*.import-*
  hosts allow = 127.0.0.1
CONF
rsync --daemon --no-detach --address=127.0.0.1 --port="$port" --config="$work/rsyncd.conf" \
  --log-file="$work/rsyncd.log" &
daemon_pid=$!

# The counter: the packaged service's command, its instance the manager's
# address and its list this counter's.
pull_command=$(sed -n 's/^ExecStart=//p' "$service")
pull_command=${pull_command//%i/127.0.0.1:$port}
pull_command=${pull_command//\/var\/lib\/corvanta-search/$work}
[[ "$pull_command" == *"rsync://127.0.0.1:$port/corvanta-search/Products.mdb $work/Products.mdb" ]] ||
  fail "the packaged pull is not what the recipe says: $pull_command"
pull() {
  for _ in $(seq 1 50); do  # the daemon may still be starting
    $pull_command 2>"$work/pull.log" && return 0
    sleep 0.1
  done
  cat "$work/pull.log"
  fail "the pull failed"
}
pull

ten_versions_reach_the_window pull
box=$(xdotool search --onlyvisible --name '^Part Number Search$' 2>/dev/null || true)
[[ -z "$box" ]] || fail "an error box showed"
ls -a "$work" | grep -q '\.import-' && fail "an import's work files reached the counter"
exit_program
echo "rsync recipe: ten lists imported on the manager, each pulled and shown whole at the counter"
