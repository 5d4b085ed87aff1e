# A private PipeWire session for the scripts that measure the program on PipeWire, set up as
# tests/platform/PrivatePipeWire.cpp sets one up: a session bus, PipeWire and WirePlumber with their
# runtime, configuration and state folders in a folder of the caller's, null sinks from a
# configuration drop-in, and a session manager that keeps its hands off the machine's sound cards,
# cameras and Bluetooth. Sourced, not run:
#   source scripts/private-pipewire.sh
#   private_pipewire <folder> <sink>...   # each sink "node.name|description|extra properties"
# It exports the session's environment (this shell and everything it starts then see only the private
# server), appends every process it starts to the caller's array `pids`, and sets `server`,
# `session_manager` and, with PRIVATE_PULSE=1, `pulse` to their pids; PRIVATE_PW_DEBUG and
# PRIVATE_WP_DEBUG are the server's PIPEWIRE_DEBUG and WirePlumber's WIREPLUMBER_DEBUG. Waits are
# bounded polls.
#   quellor=$(program_to_measure)         # $QUELLOR, or a Release build of this tree
#   trap stop_and_remove EXIT             # kills `pids` (last first) and removes `$work`
#   ticks <pid>...                        # their CPU so far, in clock ticks
#   core_percent <ticks> <seconds>        # those ticks over a wall span, in % of one core
#   late_cycles <profile> <nodes> <pattern>  # pw-profiler's unfinished cycles of those nodes

program_to_measure() {  # from the tree's top folder
  if [ -z "${QUELLOR:-}" ]; then
    # shellcheck source=scripts/optimized-build.sh
    source scripts/optimized-build.sh
    build_program quellor > /dev/null || return 1
  fi
  realpath "${QUELLOR:-build/release/quellor}"
}

until_true() {  # seconds command...: polls every 0.1 s
  local tries=$(($1 * 10)); shift
  for _ in $(seq "$tries"); do "$@" > /dev/null 2>&1 && return 0; sleep 0.1; done
  echo "gave up waiting for: $*" >&2; return 1
}

private_pipewire() {
  local work=$1 sink name description extra
  shift
  local runtime="$work/runtime"
  mkdir -p "$runtime" "$work/config/pipewire/pipewire.conf.d" "$work/state" "$work/home" \
    "$work/config/wireplumber/main.lua.d" "$work/config/wireplumber/bluetooth.lua.d"
  chmod 700 "$runtime"
  {
    echo "context.objects = ["
    for sink in "$@"; do
      IFS='|' read -r name description extra <<< "$sink"
      cat << EOF2
  { factory = adapter
    args = { factory.name = support.null-audio-sink node.name = "$name"
             node.description = "$description" media.class = Audio/Sink
             audio.position = [ FL FR ] audio.rate = 48000 object.linger = true $extra } }
EOF2
    done
    echo "]"
  } > "$work/config/pipewire/pipewire.conf.d/private-sinks.conf"
  printf 'alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\nlibcamera_monitor.enabled = false\n' \
    > "$work/config/wireplumber/main.lua.d/51-private-session.lua"
  printf 'bluez_monitor.enabled = false\n' > "$work/config/wireplumber/bluetooth.lua.d/51-private-session.lua"
  export XDG_RUNTIME_DIR="$runtime" PIPEWIRE_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$work/config" \
    XDG_STATE_HOME="$work/state" HOME="$work/home" DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus"
  unset PIPEWIRE_REMOTE PULSE_SERVER PULSE_RUNTIME_PATH DISPLAY WAYLAND_DISPLAY

  dbus-daemon --session --nofork --nopidfile --address="unix:path=$runtime/bus" > "$work/dbus.log" 2>&1 &
  pids+=($!)
  until_true 10 test -S "$runtime/bus"
  env ${PRIVATE_PW_DEBUG:+PIPEWIRE_DEBUG=$PRIVATE_PW_DEBUG} pipewire > "$work/pipewire.log" 2>&1 &
  server=$!
  pids+=("$server")
  until_true 10 test -S "$runtime/pipewire-0"
  env ${PRIVATE_WP_DEBUG:+WIREPLUMBER_DEBUG=$PRIVATE_WP_DEBUG} wireplumber > "$work/wireplumber.log" 2>&1 &
  session_manager=$!
  pids+=("$session_manager")
  if [ "${PRIVATE_PULSE:-0}" = 1 ]; then
    pipewire-pulse > "$work/pipewire-pulse.log" 2>&1 &
    pulse=$!
    pids+=("$pulse")
    until_true 20 test -S "$runtime/pulse/native"
  fi
  for sink in "$@"; do
    name=${sink%%|*}
    until_true 20 sh -c "pw-cli ls Node | grep -q '\"$name\"'"
  done
  until_true 20 sh -c 'pw-metadata -n settings | grep -q clock'
  until_true 20 wpctl inspect @DEFAULT_AUDIO_SINK@
}

stop_and_remove() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$work"
}

# utime + stime of processes, in clock ticks (fields 14 and 15; the names have no spaces).
ticks() { local t=0 p; for p in "$@"; do t=$((t + $(awk '{ print $14 + $15 }' "/proc/$p/stat"))); done; echo "$t"; }

# CPU ticks spent over a wall span in seconds, as a percentage of one core.
core_percent() {  # ticks, wall seconds
  awk -v t="$1" -v hz="$(getconf CLK_TCK)" -v w="$2" 'BEGIN { printf "%.1f", 100 * t / hz / w }'
}

# Errors per node over a span, from pw-profiler's log: after four columns of the driver, eight per
# node of the graph (id, four times, two durations, status); a node whose status at the end of the
# cycle is "triggered" (1) or "awake" (2) did not finish its cycle in time. Summed over the nodes
# whose name matches $3 (an awk pattern), names by id from $2 (pw-cli ls Node).
late_cycles() {  # profiler log, node list, name pattern
  awk -v pattern="$3" '
    FNR == NR {
      if ($1 == "id") { id = $2; sub(",", "", id) }
      if ($1 == "node.name") { name = $3; gsub("\"", "", name); names[id] = name }
      next
    }
    { for (i = 5; i + 6 <= NF; i += 8) if ($i ~ /^[0-9]+$/ && ($(i + 6) == 1 || $(i + 6) == 2)) late[$i]++ }
    END { n = 0; for (id in late) if (names[id] ~ pattern) n += late[id]; print n }' "$2" FS='\t' "$1"
}
