#!/usr/bin/env bash
# The README's Syncthing recipe for a chain, on loopback: two Syncthing
# instances, the manager's folder send-only and the counter's receive-only,
# both passing over the import's work files, the watcher's delay one
# second. Ten lists imported on the manager while the counter's window
# searches: each reaches the counter whole, no search meets an error box
# (Syncthing deletes the old list before it renames the new one into place),
# and no work file or conflict copy lands in the counter's folder.
#   syncthing_recipe.sh CORVANTA_SEARCH CORVANTA_IMPORT
set -euo pipefail
exe=$1
import_tool=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh"
source "$here/list_versions.sh"
trap 'kill ${sync_pids:-} 2>/dev/null; cleanup' EXIT
export STNOUPGRADE=1 STNORESTART=1 HOME="$work"

cp "$exe" "$work/corvanta-search"
mkdir "$work/manager"
version 0
"$import_tool" "$work/supplier/v0.csv" --into "$work/manager/Products.mdb" >/dev/null
cp -p "$work/manager/Products.mdb" "$work/Products.mdb"
# The README's ignore line, in both folders.
printf '(?d).*.import-*\n' | tee "$work/manager/.stignore" >"$work/.stignore"

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
manager_port=$(free_port)
counter_port=$(free_port)
for side in manager counter; do
  syncthing generate --home="$work/st-$side" --no-default-folder >"$work/st-$side.log" 2>&1
done
id_of() { syncthing serve --home="$work/st-$1" --device-id; }
manager_id=$(id_of manager)
counter_id=$(id_of counter)
/usr/bin/python3 "$here/syncthing_config.py" "$work/st-manager" "$manager_port" "$counter_id" \
  "$counter_port" "$work/manager" sendonly
/usr/bin/python3 "$here/syncthing_config.py" "$work/st-counter" "$counter_port" "$manager_id" \
  "$manager_port" "$work" receiveonly
sync_pids=""
for side in manager counter; do
  syncthing serve --home="$work/st-$side" --no-browser --no-restart --no-upgrade \
    >"$work/st-$side.log" 2>&1 &
  sync_pids="$sync_pids $!"
done

ten_versions_reach_the_window  # Syncthing brings each
ls -a "$work" | grep -q '\.import-' && fail "an import's work files reached the counter"
ls -a "$work" | grep -q 'sync-conflict' && fail "a conflict copy landed in the counter's folder"
exit_program
echo "Syncthing recipe: ten lists imported on the manager, each shown whole at the counter, no error"
