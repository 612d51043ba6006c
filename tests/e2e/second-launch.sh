#!/usr/bin/env bash
# A second launch never hangs and never fails silently: against a player that holds the
# lock and listens but never answers, the launch gives up within its deadline, says why
# on stderr and exits with 1; an over-long command line is refused the same way.
#
#     second-launch.sh PATH/TO/Quintara
set -euo pipefail
source "$(dirname "$0")/lib.sh"

isolated_session "$1"
meeting="$XDG_RUNTIME_DIR/quintara"
mkdir -m 700 "$meeting"

# The silent player: holds the lock and the socket, accepts nothing, answers nothing.
python3 - "$meeting" <<'PY' &
import fcntl, os, socket, sys, time
folder = sys.argv[1]
lock = open(os.path.join(folder, "quintara.lock"), "w")
fcntl.flock(lock, fcntl.LOCK_EX)
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(os.path.join(folder, "quintara.socket"))
server.listen(8)
open(os.path.join(folder, "ready"), "w").close()
time.sleep(120)
PY
for _ in $(seq 1 50); do [ -e "$meeting/ready" ] && break; sleep 0.1; done
[ -e "$meeting/ready" ] || fail "the silent player did not start"

started=$SECONDS
status=0
timeout 60 "$app" "$work/Some Piece.qnt" > "$work/out.log" 2> "$work/err.log" || status=$?
[ "$status" -ne 124 ] || fail "the second launch hung"
[ "$status" -eq 1 ] || fail "the second launch exited with $status, expected 1"
grep -q "did not answer" "$work/err.log" || fail "the second launch did not say why: $(cat "$work/err.log")"
echo "silent player: the second launch gave up after $((SECONDS - started)) s: $(cat "$work/err.log")"

long="$work/$(head -c 70000 /dev/zero | tr '\0' 'a').qnt"
status=0
timeout 60 "$app" "$long" > "$work/out.log" 2> "$work/err.log" || status=$?
[ "$status" -eq 1 ] || fail "an over-long command line exited with $status, expected 1"
grep -q "longer than 65536 bytes" "$work/err.log" || fail "the over-long command line was not reported: $(cat "$work/err.log")"
echo "over-long command line: $(cat "$work/err.log")"
