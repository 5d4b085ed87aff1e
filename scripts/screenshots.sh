#!/usr/bin/env bash
# Writes a PNG of every window of Quellor in every theme to build/screenshots/, from the real
# program on a private X display (Xvfb), so that anyone can look at the windows.
set -euo pipefail
cd "$(dirname "$0")/.."
# QUELLOR=<binary> shoots that program instead of building this one (a sanitized build, say);
# QUELLOR_BUILD=<build folder> installs the icons from that build (default build/release).
# The tray item is shot in trayer, an X system tray.
bash scripts/deps.sh trayer
build=${QUELLOR_BUILD:-build/release}
if [ -z "${QUELLOR:-}" ]; then
  source scripts/optimized-build.sh
  build_program quellor quellor_icons
  QUELLOR=build/release/quellor
fi
QUELLOR=$(realpath "$QUELLOR")
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
out="$PWD/build/screenshots"
mkdir -p "$out"
source scripts/xvfb-session.sh
tray_pid=""
trap 'cleanup; [ -n "$tray_pid" ] && kill "$tray_pid" 2>/dev/null || true' EXIT

# The icon as a desktop installs it, every bitmap size on a dark and on a light ground, and the
# small ones again at four times their size, pixel for pixel.
cmake --install "$build" --prefix "$work/prefix" > /dev/null
icons=()
for size in 16 22 24 32 48 64 128 256; do icons+=("$work/prefix/share/icons/hicolor/${size}x${size}/apps/quellor.png"); done
for ground in '#1d1f23' '#f2f2f2'; do
  name=icons-$([ "$ground" = '#f2f2f2' ] && echo light || echo dark)
  montage "${icons[@]}" -background "$ground" -gravity center -geometry +12+12 -tile x1 "$out/$name.png"
  montage "${icons[@]:0:4}" -background "$ground" -filter point -resize 400% -gravity center -geometry +16+16 -tile x1 \
    "$out/$name-magnified.png"
  echo "$out/$name.png"
done

# The visible window of the program titled exactly $1 (and $2 pixels wide, when given), waiting
# up to 20 s. The startup screen, the permission window and the main window share one title.
window() {
  local id=""
  for _ in $(seq 200); do
    for candidate in $(xdotool search --all --onlyvisible --pid "$app_pid" --name "^$1\$" 2>/dev/null || true); do
      if [ -z "${2:-}" ] || [ "$(xdotool getwindowgeometry --shell "$candidate" | sed -n 's/^WIDTH=//p')" = "$2" ]; then
        id=$candidate
        break
      fi
    done
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { echo "no window '$1' ${2:-}" >&2; return 1; }
  echo "$id"
}
# Clicks at a point of window $1, $2 and $3 from its top left corner.
click_in() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}
# The console's strips: the three applications of the built-in world, the buses and the system
# devices, one application coloured and grouped, one renamed, cued and muted. Styles and volumes
# are JSON data in the defaults file.
data() { printf '{"$data": "%s"}' "$(printf '%s' "$1" | base64 -w0)"; }
strip_defaults() {  # theme
  printf '{"theme": "%s", "oscEnabled": false,\n' "$1"
  printf ' "consoleSlots": ["org.quellor.sim.tone-a", "org.quellor.sim.tone-b", "org.quellor.sim.quiet", "bus:main",'
  printf ' "bus:phones", "system_output", "system_input", "", "", "", "", "", "", "", "", ""],\n'
  printf ' "stripStyles": %s,\n' "$(data '{"org.quellor.sim.tone-a": {"color": 2, "group": "B"}, "org.quellor.sim.tone-b": {"name": "Synth"}}')"
  printf ' "appVolumes": %s}\n' "$(data '{"org.quellor.sim.tone-b": {"volume": 0.5, "isMuted": true, "outputDeviceUIDs": [], "isCued": true, "cueVolume": 0.8}}')"
}
shoot() {  # window id, file name
  sleep 0.5  # the first frame of a new window
  import -window "$1" "$out/$2.png"
  echo "$out/$2.png"
}

# The tray item in trayer's panel, magnified four times: $1 names the picture.
shoot_tray() {
  sleep 1
  import -window "$tray" "$work/tray.png"
  convert "$work/tray.png" -filter point -resize 400% "$out/$1.png"
  echo "$out/$1.png"
}
# Starts the program on this theme's folders (its output in $home/$1), opens the main window from
# the startup screen's first recent setup and waits for the meters' first readings.
open_main() {
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
    PIPEWIRE_RUNTIME_DIR="$home/runtime" "$QUELLOR" > "$home/$1" 2>&1 &
  app_pid=$!
  startup=$(window Quellor 376)
  # Escape goes in with the current setup, wherever notices above the ways in put its row.
  xdotool windowfocus --sync "$startup" key --clearmodifiers Escape
  main=$(window Quellor 1180)
  sleep 1
}
quit_app() {
  kill -TERM "$app_pid"
  wait "$app_pid" || true
  app_pid=""
}
pin=135790
port=$((20000 + RANDOM % 20000))

for theme in booth studio daylight; do
  home="$work/$theme"
  mkdir -p "$home/config/Quellor" "$home/data" "$home/runtime"
  chmod 700 "$home/runtime"
  strip_defaults "$theme" > "$home/config/Quellor/defaults.json"
  # The companion's commands start and stop a recording for the tray's pictures; with no password
  # required, the iOS page shows its warning that anyone on the network can control the program.
  sed -i "s/\"oscEnabled\": false/\"oscEnabled\": true, \"oscPinRequired\": false, \"oscPort\": $port, \"companionPairingPIN\": \"$pin\"/" \
    "$home/config/Quellor/defaults.json"
  # A tray panel: dark and 22 high, dark and 16 high, light and 24 high.
  case $theme in
    booth) tint=0x202124 height=22 ;;
    studio) tint=0x2b2b2b height=16 ;;
    *) tint=0xf0f0f0 height=24 ;;
  esac
  trayer --edge top --align right --widthtype request --height "$height" --tint "$tint" --transparent true --alpha 0 \
    --SetDockType false --SetPartialStrut false > /dev/null 2>&1 &
  tray_pid=$!
  # The pictures show the built-in simulated world: no PipeWire server lives in the private runtime.
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
    PIPEWIRE_RUNTIME_DIR="$home/runtime" "$QUELLOR" > "$home/log" 2>&1 &
  app_pid=$!
  # The startup screen greets first; its first recent setup (centred at 188, 215: 30 above, the
  # 52-high header, two buttons of 38, the 22 + 13 of the list header and 8 more) opens the main window.
  startup=$(window Quellor 376)
  sleep 0.4  # its entrance
  shoot "$startup" "startup-screen-$theme"
  click_in "$startup" 188 215
  main=$(window Quellor 1180)
  sleep 1  # the meters' first readings
  shoot "$main" "main-window-$theme"
  # The whole console: the console column (right of the sources column, 27 % of the 1180-wide
  # window, and its 2-point edge), its top bar and strips, below the window's menu bar.
  eval "$(xdotool getwindowgeometry --shell "$main")"
  convert "$out/main-window-$theme.png" -crop "859x900+321+$((HEIGHT - 900))" +repage "$out/console-$theme.png"
  echo "$out/console-$theme.png"
  # The source grid alone: the sources column, 27 % of the window, below the menu bar.
  convert "$out/main-window-$theme.png" -crop "319x900+0+$((HEIGHT - 900))" +repage "$out/sources-$theme.png"
  echo "$out/sources-$theme.png"
  # A menu and a tooltip as the theme draws them, shot from the screen since each is a window of
  # its own: the menu bar's Quellor menu, then the help of the top bar's settings button (the last
  # control of the bar, 28 from the window's right edge, centred 43 down).
  xdotool mousemove $((X + 30)) $((Y + 9)) click 1
  sleep 0.6
  import -window root -crop "360x300+$X+$Y" +repage "$out/menu-$theme.png"
  echo "$out/menu-$theme.png"
  xdotool key Escape
  xdotool mousemove $((X + WIDTH - 28)) $((Y + 43))
  sleep 1.5
  import -window root -crop "360x120+$((X + WIDTH - 240))+$((Y + 30))" +repage "$out/tooltip-$theme.png"
  echo "$out/tooltip-$theme.png"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  xdotool windowfocus --sync "$main" key --clearmodifiers ctrl+n
  shoot "$(window 'New setup')" "new-setup-prompt-$theme"
  xdotool key Escape
  xdotool windowfocus --sync "$main" key --clearmodifiers ctrl+comma
  # The settings open on General with the focus on its tab; the right arrow selects the next tab.
  settings=$(window Settings)
  for tab in general devices audio ios; do
    [ "$tab" = general ] || xdotool windowfocus --sync "$settings" key --clearmodifiers Right
    shoot "$settings" "settings-$tab-$theme"
  done
  xdotool key Escape
  # The tray item, idle and then recording.
  tray=$(xdotool search --all --onlyvisible --pid "$tray_pid" --name . | head -n1)
  shoot_tray "tray-$theme-$height"
  oscsend 127.0.0.1 "$port" "/a/$pin/record" f 1
  shoot_tray "tray-recording-$theme-$height"
  oscsend 127.0.0.1 "$port" "/a/$pin/record" f 0
  kill -TERM "$app_pid"
  wait "$app_pid" || true
  app_pid=""
  kill "$tray_pid"
  wait "$tray_pid" || true
  tray_pid=""

  # The permission window, on a machine whose user has not let Quellor capture audio.
  printf '{"theme": "%s", "oscEnabled": false}\n' "$theme" > "$home/config/Quellor/defaults.json"
  QUELLOR_WORLD="$PWD/scripts/refused-capture-world.json" \
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
    "$QUELLOR" > "$home/log-refused" 2>&1 &
  app_pid=$!
  permission=$(window Quellor 420) || { cat "$home/log-refused" >&2; exit 1; }
  window Quellor 376 > /dev/null  # the startup screen, which comes up behind it
  shoot "$permission" "permission-window-$theme"
  kill -TERM "$app_pid"
  wait "$app_pid" || true
  app_pid=""

  # The notices across the top: the settings file cut short, so the main window says where it was
  # kept and that its backup (written here) and the current setup came back.
  printf '{"theme": "%s", "oscEnabled": fal' "$theme" > "$home/config/Quellor/defaults.json"
  printf '{"theme": "%s", "oscEnabled": false}\n' "$theme" > "$home/config/Quellor/defaults.json.bak"
  open_main log-notices
  shoot "$main" "notices-$theme"
  quit_app

  # Three notices at once: the settings file cut short again, and the setups file a link to a file
  # that is gone, so that the setups come from their backup and cannot be saved. Shot in the
  # window's first size and again filling a 1280 x 720 screen.
  printf '{"theme": "%s", "oscEnabled": fal' "$theme" > "$home/config/Quellor/defaults.json"
  setups="$home/data/Quellor/sessions.json"
  cp "$setups" "$setups.bak"
  rm "$setups"
  ln -s "$home/gone/sessions.json" "$setups"
  open_main log-three-notices
  shoot "$main" "three-notices-$theme"
  xdotool windowsize --sync "$main" 1280 720
  sleep 0.5
  shoot "$main" "three-notices-1280x720-$theme"
  quit_app
  rm "$setups"
  mv "$setups.bak" "$setups"
done

# The main window on a 13-inch laptop's 1280 x 720 screen under a window manager and beside a tray,
# in each theme: it opens inside the screen, title bar and all, and its console scrolls rather than
# pushing it off; an update alert opens over it; the Open Setup panel fits, its columns whole.
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$work/small-display" 2>/dev/null &
small_xvfb=$!
for _ in $(seq 100); do [ -s "$work/small-display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/small-display")"
mkdir -p "$work/openbox"
HOME="$work/openbox" openbox --sm-disable > /dev/null 2>&1 &
small_wm=$!
trayer --edge top --align right --widthtype request --height 22 --tint 0x202124 --transparent true --alpha 0 \
  --SetDockType false --SetPartialStrut false > /dev/null 2>&1 &
small_tray=$!
trap 'cleanup; kill "$small_tray" "$small_wm" "$small_xvfb" 2>/dev/null || true' EXIT
sleep 1
# The visible window of the program titled exactly $1 that is not $2 pixels wide, waiting up to 20 s.
other_window() {
  for _ in $(seq 200); do
    for candidate in $(xdotool search --all --onlyvisible --pid "$app_pid" --name "^$1\$" 2>/dev/null || true); do
      [ "$(xdotool getwindowgeometry --shell "$candidate" | sed -n 's/^WIDTH=//p')" != "$2" ] && { echo "$candidate"; return; }
    done
    sleep 0.1
  done
  echo "no window '$1' other than $2 wide" >&2
  return 1
}
for theme in booth studio daylight; do
  home="$work/small-$theme"
  mkdir -p "$home/config/Quellor" "$home/data" "$home/runtime" "$home/Documents"
  chmod 700 "$home/runtime"
  # An update feed that offers nothing newer, and a setup in the documents folder.
  printf '{"version": "0.0", "installer": "none.sh"}\n' > "$home/feed.json"
  printf '{}\n' > "$home/Documents/Friday gig.quellorsetup"
  strip_defaults "$theme" | sed "s|\"oscEnabled\": false|\"oscEnabled\": false, \"updateFeedURL\": \"file://$home/feed.json\"|" \
    > "$home/config/Quellor/defaults.json"
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
    PIPEWIRE_RUNTIME_DIR="$home/runtime" "$QUELLOR" > "$home/log" 2>&1 &
  app_pid=$!
  startup=$(window Quellor 376)
  xdotool windowfocus --sync "$startup" key --clearmodifiers Escape
  main=$(window Quellor 1180)
  sleep 1
  import -window root "$out/main-window-1280x720-$theme.png"
  echo "$out/main-window-1280x720-$theme.png"
  # "Check for Updates…", the first item of the menu F10 opens: its alert over the main window.
  xdotool windowfocus --sync "$main" key --clearmodifiers F10 Down Return
  alert=$(other_window Quellor 1180)
  sleep 0.5
  import -window root "$out/update-alert-1280x720-$theme.png"
  echo "$out/update-alert-1280x720-$theme.png"
  xdotool windowfocus --sync "$alert" key --clearmodifiers Return
  xdotool windowfocus --sync "$main" key --clearmodifiers ctrl+o
  shoot "$(window 'Open a Quellor setup')" "open-setup-panel-1280x720-$theme"
  xdotool key --clearmodifiers Escape
  kill -TERM "$app_pid"
  wait "$app_pid" || true
  app_pid=""
done
