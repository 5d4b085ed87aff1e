#!/usr/bin/env bash
# Whether tapping on PipeWire ever harms another program's sound: a private PipeWire server with
# WirePlumber and its PulseAudio server (as the tests start one), two null sinks, and the program (a
# Release build) running on it. Two phases, each bounded in time (about 1.5 s a player and 30 s a
# quit at the most), then it stops by itself and removes everything it made:
# - churn: bursts of 5-9 short players (sounds of 0.05-0.5 s; copies of pw-cat and of paplay that
#   are one application, which the program taps, playing on the default device, beside plain pw-play
#   on the other sink), that application's fader jumping between 0 and 1 every burst (over OSC),
#   players count (1000 unless given);
# - quits: the program started again and again with three copies of that application playing, tapped
#   at 0, then quitting, quits count (50 unless given): by SIGTERM (every copy must play again on
#   its own device within 2 s), every fifth by SIGKILL (every copy must play on the default device
#   within 3 s).
# It prints players hung (alive 5 s after their sound should have ended), crashed (killed by a
# signal), copies silent after quit, the milliseconds of the faded application's new sounds that
# reached its device, target entries the program left in the "default" metadata, whether the
# servers still run (with the pids they started with), and the growth of WirePlumber's
# restore-stream state file. A soak to run by hand, not a test:
#   bash scripts/pipewire-soak.sh [players] [quits]
# QUELLOR=<binary> measures that program instead of building this one (another version, say);
# SOAK_LOGS=<folder> keeps the program's and the servers' logs there; SOAK_SEED=<n> repeats a run's
# random choices.
set -euo pipefail
cd "$(dirname "$0")/.."
players="${1:-1000}"
quits="${2:-50}"
# shellcheck source=scripts/private-pipewire.sh
source scripts/private-pipewire.sh
quellor=$(program_to_measure)
measure=$(realpath scripts/pipewire-soak.py)

work=$(mktemp -d)
pids=()
soak=""
cleanup() {
  # The measuring side runs in a process group of its own: its players and the program go with it.
  if [ -n "$soak" ]; then kill -KILL -- "-$soak" 2> /dev/null || true; fi
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2> /dev/null || true; done
  wait 2> /dev/null || true
  if [ -n "${SOAK_LOGS:-}" ]; then mkdir -p "$SOAK_LOGS" && cp "$work"/*.log "$SOAK_LOGS"/ 2> /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

PRIVATE_PULSE=1 private_pipewire "$work" "quellor-soak-default|Soak Default|priority.session = 2000" \
  "quellor-soak-other|Soak Other|"
# The first sink is the default one (its priority says so): check, since the quits rely on it.
wpctl inspect @DEFAULT_AUDIO_SINK@ | grep -q 'node.name = "quellor-soak-default"'

echo "Soak of $quellor: $players players, $quits quits (load average $(cut -d' ' -f1-3 /proc/loadavg))"
budget=$((120 + players * 3 / 2 + quits * 30))
# The measuring side keeps its own limits; the time limit here is for a hang of its own.
setsid timeout -s INT "$budget" python3 "$measure" --work "$work" --quellor "$quellor" --players "$players" --quits "$quits" \
  --device quellor-soak-default --other quellor-soak-other ${SOAK_SEED:+--seed "$SOAK_SEED"} \
  --server "pipewire=$server" --server "wireplumber=$session_manager" --server "pipewire-pulse=$pulse" &
soak=$!
status=0
wait "$soak" || status=$?
soak=""
for name in pipewire wireplumber pipewire-pulse; do
  case $name in pipewire) pid=$server ;; wireplumber) pid=$session_manager ;; *) pid=$pulse ;; esac
  if ! kill -0 "$pid" 2> /dev/null || grep -q '^[^)]*) Z' "/proc/$pid/stat" 2> /dev/null; then
    code=0
    wait "$pid" || code=$?
    if [ "$code" -gt 128 ]; then echo "  $name ended by signal $(kill -l $((code - 128)))"; else echo "  $name exited with status $code"; fi
  fi
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$status"
