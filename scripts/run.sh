#!/usr/bin/env bash
# Sets up the machine, builds, and runs the main job: the main panel wired to a freshly started
# device simulator (`vantor --simulate`). On a machine without a display it says so and runs a
# download of a generated sample file into a freshly started device simulator (q8nv-sim)
# instead, which is stopped again at the end.
# Set VANTOR_RUN_KEEP=1 to keep the sample, the simulator's journal and its flash model.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/vantor --simulate
fi
echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are empty), so no main panel;" \
     "running the command-line download into the simulator instead"

bin="$PWD/build/bin"
work="$(mktemp -d /tmp/vantor-run-XXXXXX)"
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  if [ "${VANTOR_RUN_KEEP:-0}" = 1 ]; then
    echo "kept: $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The sample: 100 KiB of firmware bytes, made into a download file for the serial flash.
head -c 102400 /dev/urandom > "$work/sample.bin"
"$bin/vantor" hdrgen -S "$work/sample.bin" --flash serial --address 0x10000
test -f "$work/sample.hdr"

# A fresh simulator in its own folder; wait until it serves.
"$bin/q8nv-sim" --dir "$work/sim" --quiet > /dev/null &
sim_pid=$!
for _ in $(seq 100); do
  [ -f "$work/sim/ready" ] && break
  kill -0 "$sim_pid" 2>/dev/null || { echo "run.sh: q8nv-sim ended at start" >&2; exit 1; }
  sleep 0.1
done
[ -f "$work/sim/ready" ] || { echo "run.sh: q8nv-sim did not get ready" >&2; exit 1; }

echo "== vantor download --fw sample.hdr (into q8nv-sim in $work/sim)"
status=0
RZ8USB_BACKEND=sim Q8NV_SIM_DIR="$work/sim" "$bin/vantor" download --fw "$work/sample.hdr" || status=$?

kill "$sim_pid" 2>/dev/null || true
wait "$sim_pid" 2>/dev/null || true
sim_pid=""
echo "== the simulator's journal"
cat "$work/sim/journal.log" 2>/dev/null || echo "(empty)"
if [ "$status" -eq 0 ]; then
  cmp <(tail -c +1025 "$work/sample.hdr") <(head -c "$(( $(stat -c %s "$work/sample.hdr") - 1024 ))" \
        <(tail -c +$((0x10000 + 1)) "$work/sim/flash/serial.bin")) \
    && echo "== the device's serial flash holds the payload at 0x10000"
fi
exit "$status"
