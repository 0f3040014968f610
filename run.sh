#!/usr/bin/env bash
# Builds the workbench, starts the simulated board on a pseudo-terminal and opens the program
# with that board listed as COM99. Extra arguments are ignored.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELPO_TESTS=OFF

board_out=$(mktemp)
# A background job of a script reads /dev/null; --no-stdin says outright that the board
# lives until the trap below ends it, not until its standard input ends.
build/kpboard --no-stdin </dev/null >"$board_out" 2>&1 &
board_pid=$!
trap 'kill $board_pid 2>/dev/null || true; rm -f "$board_out"' EXIT
for _ in $(seq 100); do
    [ -s "$board_out" ] && break
    sleep 0.05
done
pty=$(head -n 1 "$board_out")
if [ ! -c "$pty" ]; then
    echo "The simulated board did not start:" >&2
    cat "$board_out" >&2
    exit 1
fi
echo "Simulated board on $pty (listed as COM99)"
KELPOTERM_PORTS="COM99=$pty${KELPOTERM_PORTS:+;$KELPOTERM_PORTS}" build/kelpoterm
