#!/usr/bin/env bash
# What tapping costs on PipeWire: a private PipeWire server (as the tests start one) with players of
# a tone (8 unless given) on a null sink at a forced quantum (64 frames unless given). For a span of
# seconds (60 unless given) it measures the players alone, then again while the program (a Release
# build) records, which taps every playing application. It prints side by side the CPU of the
# players, of the program and of the server (CPU seconds per wall second, from /proc/<pid>/stat),
# and the errors of the players' nodes and of the program's nodes, its mix nodes apart from its
# sinks (cycles that pw-profiler saw end before the node had finished), with the load average,
# since the machine may be shared.
# A benchmark to run by hand, not a test: the figures depend on the machine.
#   bash scripts/pipewire-bench.sh [span] [players] [quantum]
# QUELLOR=<binary> measures that program instead of building this one (another version, say).
set -euo pipefail
cd "$(dirname "$0")/.."
span="${1:-60}"
players="${2:-8}"
quantum="${3:-64}"
# shellcheck source=scripts/private-pipewire.sh
source scripts/private-pipewire.sh
quellor=$(program_to_measure)

work=$(mktemp -d)
pids=()
trap stop_and_remove EXIT

# The private session: one null sink.
private_pipewire "$work" "quellor-bench-sink|Bench Sink|"
pw-metadata -n settings 0 clock.force-quantum "$quantum" > /dev/null

tone="$work/tone.wav"
sox -n -r 48000 -c 2 -b 16 "$tone" synth $((2 * span + 400)) sine 440 vol 0.5
# Each player is an application of its own (a copy of pw-cat under a name of its own), so that the
# program gives each a strip and a tap.
mkdir -p "$work/bin"
player_pids=()
for i in $(seq "$players"); do
  cp "$(command -v pw-cat)" "$work/bin/bench-player-$i"
  "$work/bin/bench-player-$i" --playback --target quellor-bench-sink "$tone" > /dev/null 2>&1 &
  player_pids+=($!)
  pids+=($!)
done
until_true 20 sh -c "[ \$(pw-cli ls Node | grep -c 'node.name = \"bench-player-') -ge $players ]"

measure() {  # phase, program pid or empty
  local phase=$1 app=$2 t0p t0s t0a=0 w0 t1p t1s t1a=0 w1
  sleep 3  # let the graph settle
  pw-cli ls Node > "$work/nodes-$phase.txt"
  (cd "$work" && exec timeout -s INT "$span" pw-profiler -o "$work/profile-$phase.log" > /dev/null 2>&1) &
  local profiler=$!
  t0p=$(ticks "${player_pids[@]}"); t0s=$(ticks "$server"); [ -n "$app" ] && t0a=$(ticks "$app")
  w0=$(date +%s.%N)
  load0=$(cut -d' ' -f1-3 /proc/loadavg)
  sleep "$span"
  t1p=$(ticks "${player_pids[@]}"); t1s=$(ticks "$server"); [ -n "$app" ] && t1a=$(ticks "$app")
  w1=$(date +%s.%N)
  wait "$profiler" || true
  local wall
  wall=$(awk -v a="$w0" -v b="$w1" 'BEGIN { print b - a }')
  players_cpu[$phase]=$(core_percent $((t1p - t0p)) "$wall")
  server_cpu[$phase]=$(core_percent $((t1s - t0s)) "$wall")
  app_cpu[$phase]=$(core_percent $((t1a - t0a)) "$wall")
  player_errors[$phase]=$(late_cycles "$work/profile-$phase.log" "$work/nodes-$phase.txt" '^bench-player-')
  app_errors[$phase]=$(late_cycles "$work/profile-$phase.log" "$work/nodes-$phase.txt" '^quellor[.]')
  mix_errors[$phase]=$(late_cycles "$work/profile-$phase.log" "$work/nodes-$phase.txt" '^quellor[.](mix|aggregate)[.]')
  mix_nodes[$phase]=$(pw-cli ls Node | grep -cE '"quellor\.(mix|aggregate)\.' || true)
  profiled[$phase]=$(wc -l < "$work/profile-$phase.log")
  app_nodes[$phase]=$(pw-cli ls Node | grep -c '"quellor\.' || true)
  load[$phase]="$load0 -> $(cut -d' ' -f1-3 /proc/loadavg)"
}
declare -A players_cpu server_cpu app_cpu player_errors app_errors mix_errors app_nodes mix_nodes load profiled

measure alone ""

# The program, seeded as the whole-program test seeds it, records over OSC: that taps every player.
pin=246810
port=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
app_home="$work/app"
mkdir -p "$app_home/config/Quellor" "$app_home/data" "$app_home/runtime"
chmod 700 "$app_home/runtime"
printf '{"companionPairingPIN": "%s", "oscEnabled": true, "oscPort": %d}\n' "$pin" "$port" \
  > "$app_home/config/Quellor/defaults.json"
HOME="$app_home" XDG_CONFIG_HOME="$app_home/config" XDG_DATA_HOME="$app_home/data" \
  XDG_RUNTIME_DIR="$app_home/runtime" QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="com.larchfen.quellor.*=true" \
    "$quellor" > "$work/quellor.log" 2>&1 &
app=$!
pids+=("$app")
until_true 60 grep -q "Quellor started" "$work/quellor.log"
recording() { oscsend 127.0.0.1 "$port" "/a/$pin/record" f 1; grep -q "Recording to " "$work/quellor.log"; }
until_true 30 recording
until_true 180 sh -c "[ \$(pw-cli ls Node | grep -cE '\"quellor\.strip\.') -ge $players ]" || true
measure tapped "$app"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "x%.2f", a / b; else print "-" }'; }
cycles=$((span * 48000 / quantum))
echo "$players players at a $quantum-frame quantum, $span s per column (about $cycles cycles)"
printf '%-30s %16s %16s %10s\n' "" "players alone" "tapped" "ratio"
printf '%-30s %15s%% %15s%% %10s\n' "players' CPU (one core = 100)" "${players_cpu[alone]}" "${players_cpu[tapped]}" \
  "$(ratio "${players_cpu[tapped]}" "${players_cpu[alone]}")"
printf '%-30s %16s %15s%% %10s\n' "program's CPU" "-" "${app_cpu[tapped]}" \
  "$(ratio "${app_cpu[tapped]}" "${players_cpu[tapped]}") of players"
printf '%-30s %15s%% %15s%% %10s\n' "server's CPU" "${server_cpu[alone]}" "${server_cpu[tapped]}" \
  "$(ratio "${server_cpu[tapped]}" "${server_cpu[alone]}")"
printf '%-30s %16s %16s\n' "players' errors (all players)" "${player_errors[alone]}" "${player_errors[tapped]}"
printf '%-30s %16s %16s\n' "program's errors (its nodes)" "-" "${app_errors[tapped]}"
printf '%-30s %16s %16s\n' "  of them its mix nodes'" "-" "${mix_errors[tapped]}"
printf '%-30s %16s %16s\n' "cycles profiled" "${profiled[alone]}" "${profiled[tapped]}"
printf '%-30s %16s %16s\n' "program's nodes" "${app_nodes[alone]}" "${app_nodes[tapped]}"
printf '%-30s %16s %16s\n' "  of them mix nodes" "${mix_nodes[alone]}" "${mix_nodes[tapped]}"
printf '%-30s %16s %16s\n' "load average (start -> end)" "" ""
printf '  %-28s %s\n' "players alone" "${load[alone]}" "tapped" "${load[tapped]}"
