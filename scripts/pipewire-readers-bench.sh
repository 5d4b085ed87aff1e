#!/usr/bin/env bash
# What the shape of the readers costs on PipeWire, without the program: a private PipeWire server
# (as the tests start one) with applications (8 unless given), each a player of a tone in a private
# sink of its own (a null sink of media class "Audio/Sink/Internal", as the program makes one per
# application), at a forced quantum (64 frames unless given). For a span of seconds (60 unless
# given) it measures the server with the players straight on the device first, no private sink at
# all, then two ways of reading those sinks into the device, one after the other:
# - a reader per application: one pw-loopback per sink, reading its monitor and playing it on the
#   device (two nodes per application besides the sink, as a filter per tap in the program's earlier
#   versions was one);
# - one reader per device: a single pw-loopback whose capture side has two channels per sink, linked
#   by hand to every sink's monitor, and whose playback side mixes them down onto the device (the
#   shape of the program's mix node).
# It prints side by side the CPU of the readers and of the server (CPU seconds per wall second, from
# /proc/<pid>/stat), the readers' nodes and the errors of the readers' nodes (cycles that pw-profiler
# saw end before the node had finished), with the load average, since the machine may be shared.
# pw-loopback stands in for the program's reader here: the figures compare shapes, not programs.
# A benchmark to run by hand, not a test:
#   bash scripts/pipewire-readers-bench.sh [span] [applications] [quantum]
set -euo pipefail
cd "$(dirname "$0")/.."
span="${1:-60}"
apps="${2:-8}"
quantum="${3:-64}"
# shellcheck source=scripts/private-pipewire.sh
source scripts/private-pipewire.sh

work=$(mktemp -d)
pids=()
trap stop_and_remove EXIT

private_pipewire "$work" "quellor-bench-device|Bench Device|priority.session = 2000"
pw-metadata -n settings 0 clock.force-quantum "$quantum" > /dev/null

tone="$work/tone.wav"
sox -n -r 48000 -c 2 -b 16 "$tone" synth $((3 * span + 400)) sine 440 vol 0.1
declare -A reader_cpu server_cpu reader_errors reader_nodes load
measure() {  # shape, reader pids...
  local shape=$1 t0r t0s w0 t1r t1s w1 wall load0
  shift
  sleep 3
  pw-cli ls Node > "$work/nodes-$shape.txt"
  (cd "$work" && exec timeout -s INT "$span" pw-profiler -o "$work/profile-$shape.log" > /dev/null 2>&1) &
  local profiler=$!
  t0r=$(ticks "$@"); t0s=$(ticks "$server"); w0=$(date +%s.%N); load0=$(cut -d' ' -f1-3 /proc/loadavg)
  sleep "$span"
  t1r=$(ticks "$@"); t1s=$(ticks "$server"); w1=$(date +%s.%N)
  wait "$profiler" || true
  wall=$(awk -v a="$w0" -v b="$w1" 'BEGIN { print b - a }')
  reader_cpu[$shape]=$(core_percent $((t1r - t0r)) "$wall")
  server_cpu[$shape]=$(core_percent $((t1s - t0s)) "$wall")
  reader_errors[$shape]=$(late_cycles "$work/profile-$shape.log" "$work/nodes-$shape.txt" '^bench-reader')
  reader_nodes[$shape]=$(grep -c 'node.name = "bench-reader' "$work/nodes-$shape.txt" || true)
  load[$shape]="$load0 -> $(cut -d' ' -f1-3 /proc/loadavg)"
}

# No private sink at all: the players straight on the device, what the server does for them alone.
direct=()
for i in $(seq "$apps"); do
  pw-cat --playback --target quellor-bench-device "$tone" > /dev/null 2>&1 &
  direct+=($!)
done
measure none
kill "${direct[@]}"
wait "${direct[@]}" 2> /dev/null || true

for i in $(seq "$apps"); do
  pw-cli create-node adapter "{ factory.name = support.null-audio-sink node.name = bench-sink-$i
    media.class = Audio/Sink/Internal audio.position = [ FL FR ] audio.rate = 48000
    monitor.channel-volumes = false node.virtual = true priority.session = 0 object.linger = true }" > /dev/null
done
until_true 20 sh -c "[ \$(pw-cli ls Node | grep -c 'node.name = \"bench-sink-') -ge $apps ]"
for i in $(seq "$apps"); do
  pw-cat --playback --target "bench-sink-$i" "$tone" > /dev/null 2>&1 &
  pids+=($!)
done

# A reader per application.
readers=()
for i in $(seq "$apps"); do
  pw-loopback --capture-props="node.name=bench-reader-in-$i target.object=bench-sink-$i stream.capture.sink=true
      audio.position=[ FL FR ]" \
    --playback-props="node.name=bench-reader-out-$i target.object=quellor-bench-device audio.position=[ FL FR ]" \
    > /dev/null 2>&1 &
  readers+=($!)
done
until_true 20 sh -c "[ \$(pw-link -l | grep -c 'bench-reader-out-[0-9]*:output_FL') -ge $apps ]"
measure each "${readers[@]}"
kill "${readers[@]}"
wait "${readers[@]}" 2> /dev/null || true

# One reader for the device: two capture channels per sink, linked by hand to the sinks' monitors.
positions=""
for i in $(seq 0 $((2 * apps - 1))); do positions="$positions AUX$i"; done
pw-loopback --capture-props="node.name=bench-reader-in node.autoconnect=false audio.channels=$((2 * apps))
    audio.position=[$positions ]" \
  --playback-props="node.name=bench-reader-out target.object=quellor-bench-device audio.position=[ FL FR ]" \
  > /dev/null 2>&1 &
reader=$!
pids+=("$reader")
until_true 20 sh -c "pw-link -i | grep -q 'bench-reader-in:input_AUX$((2 * apps - 1))'"
for i in $(seq "$apps"); do
  pw-link "bench-sink-$i:monitor_FL" "bench-reader-in:input_AUX$((2 * i - 2))"
  pw-link "bench-sink-$i:monitor_FR" "bench-reader-in:input_AUX$((2 * i - 1))"
done
measure one "$reader"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "x%.2f", a / b; else print "-" }'; }
echo "$apps applications at a $quantum-frame quantum, $span s per column (about $((span * 48000 / quantum)) cycles)"
printf '%-30s %18s %18s %8s\n' "" "reader per app" "reader per device" "ratio"
printf '%-30s %17s%% %37s\n' "server's CPU, no sink at all" "${server_cpu[none]}" \
  "per device $(ratio "${server_cpu[one]}" "${server_cpu[none]}") of it"
printf '%-30s %17s%% %17s%% %8s\n' "readers' CPU (one core = 100)" "${reader_cpu[each]}" "${reader_cpu[one]}" \
  "$(ratio "${reader_cpu[one]}" "${reader_cpu[each]}")"
printf '%-30s %17s%% %17s%% %8s\n' "server's CPU" "${server_cpu[each]}" "${server_cpu[one]}" \
  "$(ratio "${server_cpu[one]}" "${server_cpu[each]}")"
printf '%-30s %18s %18s\n' "readers' nodes" "${reader_nodes[each]}" "${reader_nodes[one]}"
printf '%-30s %18s %18s\n' "readers' errors (their nodes)" "${reader_errors[each]}" "${reader_errors[one]}"
printf '%-30s\n' "load average (start -> end)"
printf '  %-28s %s\n' "no sink" "${load[none]}" "reader per app" "${load[each]}" "reader per device" "${load[one]}"
