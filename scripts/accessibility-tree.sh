#!/usr/bin/env bash
# Prints what a screen reader reads of each window of Quellor: the real program on a private X
# display, with a private session bus and accessibility (AT-SPI) bus of its own, its tree dumped by
# scripts/atspi-tree.py for the startup screen, the main window with a console of three sources,
# MAIN and PHONES, the settings window and the naming prompt. Nothing of the desktop's own buses
# is touched.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
if [ -z "${QUELLOR:-}" ]; then
  source scripts/optimized-build.sh
  build_program quellor
  QUELLOR=build/release/quellor
fi
QUELLOR=$(realpath "$QUELLOR")
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
source scripts/xvfb-session.sh
bus_pid="" launcher_pid=""
trap 'cleanup; for p in $launcher_pid $bus_pid; do kill "$p" 2>/dev/null || true; done' EXIT

# The session bus, and on it the launcher of the accessibility bus, which programs ask for its address.
dbus-daemon --session --nofork --print-address=1 > "$work/bus" &
bus_pid=$!
for _ in $(seq 100); do [ -s "$work/bus" ] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher_pid=$!
mkdir -p "$work/openbox"
HOME="$work/openbox" openbox --sm-disable > /dev/null 2>&1 &

home="$work/home"
mkdir -p "$home/config/Quellor" "$home/data" "$home/runtime"
chmod 700 "$home/runtime"
printf '{"oscEnabled": false, "consoleSlots": ["org.quellor.sim.tone-a", "org.quellor.sim.tone-b", "bus:main", "bus:phones", "", "", "", "", "", "", "", "", "", "", "", ""]}\n' \
  > "$home/config/Quellor/defaults.json"
start() {
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_RUNTIME_DIR="$home/runtime" PIPEWIRE_RUNTIME_DIR="$home/runtime" "$QUELLOR" > "$home/log" 2>&1 &
  app_pid=$!
}
window() {  # title, width
  for _ in $(seq 300); do
    for w in $(xdotool search --all --onlyvisible --pid "$app_pid" --name "^$1\$" 2>/dev/null || true); do
      [ -z "${2:-}" ] || [ "$(xdotool getwindowgeometry --shell "$w" | sed -n 's/^WIDTH=//p')" = "$2" ] && { echo "$w"; return; }
    done
    sleep 0.1
  done
  echo "no window '$1'" >&2
  return 1
}
dump() {
  echo "== $1"
  sleep 1
  /usr/bin/python3 scripts/atspi-tree.py
}
# A first run makes the first setup, so that the second one's startup screen lists it.
start
xdotool windowfocus --sync "$(window Quellor 376)" key Escape
window Quellor 1180 > /dev/null
kill -TERM "$app_pid"; wait "$app_pid" || true
start
startup=$(window Quellor 376)
dump "startup screen"
xdotool windowfocus --sync "$startup" key Escape
main=$(window Quellor 1180)
dump "main window"
xdotool windowfocus --sync "$main" key --clearmodifiers ctrl+comma
window Settings > /dev/null
dump "settings"
xdotool key Escape
xdotool windowfocus --sync "$main" key --clearmodifiers ctrl+n
window 'New setup' > /dev/null
dump "new setup prompt"
xdotool key Escape
kill -TERM "$app_pid"; wait "$app_pid" || true

# The permission window, on a machine whose user has not let Quellor capture audio.
QUELLOR_WORLD="$PWD/scripts/refused-capture-world.json" start
window Quellor 420 > /dev/null
dump "permission window"
