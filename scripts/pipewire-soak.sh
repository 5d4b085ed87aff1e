#!/usr/bin/env bash
# Whether tapping on PipeWire ever harms another program's sound: a private PipeWire server with
# WirePlumber and its PulseAudio server (as the tests start one), two null sinks, and the program (a
# Release build) running on it. Phases, each bounded in time (about 1.5 s a player and 30 s a quit at
# the most), then it stops by itself and removes everything it made. Five phases of bursts of 5-9
# short players (sounds of 0.05-0.5 s; copies of pw-cat and of paplay that are one application, which
# the program taps, beside plain pw-play on the other sink; every second burst the copies name their
# device with pw-cat --target / paplay -d), players each (1000 unless given):
# - control: no program at all, and the device the copies name is the other sink;
# - between: the application's fader jumping between 0 and 1 before every burst (over OSC);
# - mid: the fader jumping between 0 and 1 half-way through the launches of every burst;
# - flap: the fader flapping between 0 and 1 every 40 ms all through the phase;
# - own: every copy with the other sink as its target, the fader jumping between 0.5 and 1
#   half-way through every burst: the default device must hear none of them;
# - quits: the program started again and again with three copies of that application playing, tapped
#   at 0, then quitting, quits count (50 unless given): by SIGTERM (every copy must play again on
#   its own device, the other sink, within 2 s), every fifth by SIGKILL (every copy must play on the
#   default device within 3 s).
# Four more phases, each followed by a control of its own and printed beside it, are left out of
# the default run (chosen with --phases); their players play long tones, each of its own frequency,
# which the soak reads on both devices in blocks of 4 ms:
# - moves: an application of a paplay and a pw-cat of one name at the fader 0.5 (heard at 0.031
#   where full level is 0.25), both moved one right after the other to the other device every
#   2-3 s, then back, in rounds of 5 moves, each round ended by the program's SIGTERM; per move:
#   silent (a stream on no device for over 1 s), at full level (a block above twice the fader's
#   level), not followed (1.5 s after the move still heard on the old device, or not on the new),
#   not landed (the stream's node linked elsewhere 1.5 s after: a move that the servers or the
#   program did not apply, never tried again), the longest burst, and the nodes each stream is
#   linked into after it, link by link as the registry tells them (without the program one, the
#   session manager's link; with it, that and those the program makes after it; in
#   <phase>-relinks.log), with the moves in which one went back to the device it left; after each
#   quit, whether each stream plays on the device chosen last. Control: the same moves without the
#   program. The moves
#   are the request `pactl move-sink-input` sends, from one connection kept all through as a
#   user's mixer tool keeps it: pipewire-pulse 0.3.65 drops about half the moves of a pactl that
#   disconnects at once (the target never reaches the metadata); SOAK_MOVER=pactl moves with pactl
#   all the same. Moves (30 unless given with --moves N) take about 9 s each with the control.
# - kills: four copies of that application (two pw-cat, two paplay) at the fader 0.5 and a bystander
#   pw-play at its defaults play while the program starts, runs 5-8 s and ends, by SIGTERM and
#   SIGKILL by turns; per start, copies not at their level within 5 s and copies untapped (at full
#   level all the while); per kill, a stall (every device silent for over 1 s; the server's stacks
#   go to kills-stall-<cycle>.log), players silent 3-4 s after, crashed and hung. Control: a plain
#   pw-cat of silence started and ended in the program's place. Cycles (20 unless given with
#   --cycles N) take about 23 s each with the control; a server that died is counted and the
#   session started again (three times at the most).
# - buffer: a pw-cat (--latency 4800) and a paplay (--latency-msec=200) of that application and a
#   pw-play (--latency 9600) play all through; each round the program starts with "ioBufferFrames"
#   64, 128 or 256 (by turns; --sizes chooses others; it asks PipeWire for 256 frames where 64 or
#   128 are chosen) and the fader 0.5 while bursts of short copies start, then ends by SIGTERM; per
#   round, a server gone (counted, its kernel trap lines kept, the session started again) and
#   players crashed. Control: a plain pw-cat --latency of the size the program asks PipeWire for,
#   in the program's place. Rounds (60 of each size unless given with --rounds N) take about 8 s a
#   size with the control. Then moves of each size (10 unless given with --buffer-moves N), in
#   rounds of 5 by turns of size: the program runs with that size and the fader 0.5 while a new
#   pw-cat and paplay of that application (the latencies above) are moved between the devices
#   every 2-3 s, a burst of short copies starting at each move, then it ends by SIGTERM; per size,
#   players crashed and hung (short, moved) and the negative requests handed to players in its
#   rounds (scripts/pipewire-requests.c). Control: the same moves without the program, a plain
#   pw-cat --latency of what the program asks starting on the destination at each move. About 5 s
#   a move with the control.
# - levels: mono, stereo and 5.1 players (a tone of its own on each channel; copies of pw-cat and of
#   paplay of that application, one at a time) on devices of 2, 4 and 6 channels, each made the
#   default in turn, with the application's fader at 0.5 and its cue at a gain of 0.5: per player and
#   device, the worst tone of the MAIN pair (and of the PHONES pair on 4 and 6 channels) against the
#   readout times what the same player gives on the stereo device without the program (its control),
#   in dB, judged at 0.01 dB; tones the stereo device does not play (counted twice), and the 6-channel
#   device's other channels heard. Control: the players on the stereo device alone. About two
#   minutes with the control.
# Four more, chosen by name only, each beside its control, with the same two long players of that
# application at the fader 0.5:
# - metamoves: as moves, but by writing the "default" metadata, "target.object" (by node.name) in
#   one round and "target.node" alone (by registry id, as tools and older scripts write it) in the
#   next;
# - defaults: as moves, but the streams choose no device and the default device is switched
#   (wpctl set-default), as the desktop's sound settings do;
# - unlinks: every 2-3 s a patchbay removes links (pw-link -d): with the program those of its mix to
#   the device and of the strip to its mix by turns, without it the streams' own (which the session
#   manager never makes again): the longest time a stream is heard on no device, and whether it
#   plays at its level 1.5 s on;
# - devices: the streams play on a third device, the default while it is there, destroyed and 2-3 s
#   later made again: the time until each is heard at its level on the device it falls back to, and
#   back on the third one.
# Events (links removed, devices destroyed; 15 unless given with --events N) take about 3-6 s each;
# these phases start a session without what the session manager stored for the application.
# - takes: a take of the MAIN mix over OSC ("/record") while short copies of that application start
#   every 50-250 ms (0.1-0.4 s, each at a tone of its own) and a steady tone of another application
#   plays, both at the fader 0.5 (the copies at 1.0, their defaults, every second round); after
#   20 s the program quits by SIGTERM with the take running. The take is compared with a recording
#   of the device's monitor (to a file), quarter second by quarter second, sample for sample: the
#   copies' sounds heard on the device and missing from the take or short in it (over 10 and
#   100 ms), those whose first 10 ms are not the device's, holes in the take where the device plays
#   the steady tone, quarter seconds that are not the device's, and the milliseconds at full level
#   in the take's last second (the applications given their level back before it closed). Control:
#   a second recording of the device's monitor in the take's place, ended by SIGTERM. Rounds (3
#   unless given with --takes N) take about 50 s each with the control. Then a long take (10 min
#   unless given with --take-minutes N; 0 leaves it out) of a podcast: music of one application at
#   the fader 0.5, a voice of another at 0.8 (phrases with pauses of exact silence) and a short sound
#   of the first every 1-5 s, ended by the program's SIGTERM, compared with the device's monitor
#   quarter second by quarter second, sample for sample: its exact zeros at its start and end, its
#   holes (runs of exact zeros of 5 ms and more where the device played sound), where it is longer
#   than the device (zeros put in, frames twice) and shorter (frames of the device not in it), and
#   how far it parted from the device from its start to its end. About twice its length with the
#   control.
# Three more, chosen by name only, each beside its control without the program, from a session
# without what the session manager stored:
# - stops: two applications tapped at the fader 0.5 (copies of pw-cat, each under a name of its own
#   and a tone of its own) and an untapped pw-play at its defaults, each playing a file, on the
#   default device; the first is stopped (SIGSTOP) for 3 s and continued, three times, then stopped
#   for good and killed 3 s on. From a recording of the device's monitor, per stop (found by its
#   sound: where the stopped tone is gone; on a busy machine the graph falls seconds behind the
#   clock): the share of 4 ms blocks in which the other tapped application and the untapped one
#   are heard at their level (within 3 dB) and in which the stopped one is heard, and the same over
#   the 3 s after the kill. With the program, one more round with a take running (over OSC), in
#   which every application on the device is tapped: the share of the take's blocks, per stop, in
#   which the other application is heard at its level, beside the device's. Players crashed and
#   hung, and the servers at the end. Rounds (2 unless given with --stops N) take about 30 s each.
# - suspend: an application of a pw-cat and a paplay at the fader 0.5 (away from its defaults) is
#   moved to the other device; the seconds until the device it left is suspended (pw-dump's node
#   state), and once its players end, until both are; each device watched 30 s, with nothing
#   recording them. The private session's WirePlumber (Debian's configuration, its monitors of
#   cards off) suspends an audio node 5 s after it goes idle (suspend-node.lua; the null sinks set
#   no session.suspend-timeout-seconds). With the program a player of the application comes back
#   then: the program's nodes ("quellor.*") kept (the same object.serial), rebuilt (a new serial
#   under the same name), new and gone. Rounds (2 unless given with --suspends N) take about 20 s
#   each without the program, up to 80 s with it.
# - takeloss: a take across the loss of MAIN's device: the long take's music and a steady tone of
#   that application, both at the fader 0.5 and playing from files, play on a third device (the
#   default while it is there); a take starts over OSC, the third device is destroyed 5 s on and the
#   program falls back to the default device, and 6 s later it quits by SIGTERM. From recordings of
#   both devices' monitors to files: the time no device heard the tone at its level, the take's
#   exact zeros at the loss and how far beyond that time they go, other runs of exact zeros, how
#   much longer the take is than the time it recorded, and the share of 50 ms pieces each device
#   played (the lost one's to the loss, the fallback's, MAIN, to the quit) that are in the take
#   sample for sample. Control: a recorder of the default device's monitor that follows the default,
#   as a take follows MAIN. Rounds (3 unless given with --losses N) take about 20 s each.
# It prints, phase beside phase, players hung (alive 5 s after their sound should have ended, with
# where their streams were) and crashed (killed by a signal), the milliseconds the default device
# heard of copies that chose the other sink, and for the quits the copies silent after quit and the
# milliseconds heard on the device that is not theirs; the milliseconds of the faded application's
# new sounds that reached its device, target entries the program left in the "default" metadata,
# whether the servers still run (with the pids they started with), and the growth of WirePlumber's
# restore-stream state file. A soak to run by hand, not a test:
#   bash scripts/pipewire-soak.sh [--busy N] [--phases control,between,mid,flap,own,quits,moves,kills,buffer,levels,
#     metamoves,defaults,unlinks,devices,takes,stops,suspend,takeloss] [--moves N] [--cycles N] [--rounds N]
#     [--sizes 64,128,256] [--buffer-moves N] [--events N] [--takes N] [--take-minutes N] [--stops N]
#     [--suspends N] [--losses N] [players] [quits]
# --busy N runs N busy loops for the whole run (a loaded machine); --phases runs only those (a
# short run). QUELLOR=<binary> measures that program instead of building this one (another version,
# say); SOAK_LOGS=<folder> keeps the program's and the servers' logs and the restore-stream file there; SOAK_SEED=<n> repeats a
# run's random choices; SOAK_PW_DEBUG and SOAK_WP_DEBUG are the server's PIPEWIRE_DEBUG and the
# session manager's WIREPLUMBER_DEBUG; SOAK_GDB=1 holds the server under gdb, which writes gdb.log
# (registers, the threads' stacks, the library and offset, and in a null sink's timer its clock and
# position) if a fatal signal stops it, and writes the threads' stacks of every hung player
# (hung-<pid>.log). Logs of the new phases, kept with SOAK_LOGS: the program's log with a line of the
# soak's at every move, start, kill and round (its own lines have no times), <phase>-players.log
# (the long players' commands and errors), moves-metadata.log (every change of the "default"
# metadata, timed), <phase>-relinks.log, kills-stall-<cycle>.log, and the recordings of phases stops
# (stops-<round>-device.wav, stops-<round>-take.wav) and takeloss.
set -euo pipefail
cd "$(dirname "$0")/.."
busy=0
phases=control,between,mid,flap,own,quits
moves=30
cycles=20
rounds=60
sizes=64,128,256
buffer_moves=10
stops=2
suspends=2
losses=3
events=15
takes=3
take_minutes=10
while [ $# -gt 0 ]; do
  case $1 in
    --busy) busy=$2; shift 2 ;;
    --phases) phases=$2; shift 2 ;;
    --moves) moves=$2; shift 2 ;;
    --cycles) cycles=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --buffer-moves) buffer_moves=$2; shift 2 ;;
    --stops) stops=$2; shift 2 ;;
    --suspends) suspends=$2; shift 2 ;;
    --losses) losses=$2; shift 2 ;;
    --events) events=$2; shift 2 ;;
    --takes) takes=$2; shift 2 ;;
    --take-minutes) take_minutes=$2; shift 2 ;;
    *) break ;;
  esac
done
players="${1:-1000}"
quits="${2:-50}"
# shellcheck source=scripts/private-pipewire.sh
source scripts/private-pipewire.sh
# The takes are compared with the device's sound by numpy, Debian's (the measuring side runs on
# Debian's Python for it).
if tr ',' '\n' <<< "$phases" | grep -qx -E 'takes|stops|takeloss'; then bash scripts/deps.sh python3-numpy; fi
quellor=$(program_to_measure)
measure=$(realpath scripts/pipewire-soak.py)

work=$(mktemp -d)
pids=()
soak=""
cleanup() {
  # The measuring side runs in a process group of its own: its players and the program go with it.
  if [ -n "$soak" ]; then kill -KILL -- "-$soak" 2> /dev/null || true; fi
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2> /dev/null || true; done
  # gdb ends with the server it holds, once the SIGTERM it passes on has ended it.
  wait 2> /dev/null || true
  if [ -n "${SOAK_LOGS:-}" ]; then mkdir -p "$SOAK_LOGS" && cp "$work"/*.log "$work"/state/wireplumber/restore-stream "$SOAK_LOGS"/ 2> /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

for _ in $(seq "$busy"); do
  bash -c 'while :; do :; done' &
  pids+=($!)
done
# Phase levels plays on devices of 4 and 6 channels too.
shaped=()
shapes=""
if tr ',' '\n' <<< "$phases" | grep -q -x levels; then
  # Their positions are SHAPE_POSITIONS of the measuring side.
  shaped=("quellor-soak-quad|Soak Quad|audio.position = [ FL FR RL RR ]"
    "quellor-soak-surround|Soak Surround|audio.position = [ FL FR FC LFE RL RR ]")
  shapes="quellor-soak-default=2,quellor-soak-quad=4,quellor-soak-surround=6"
fi
PRIVATE_PW_DEBUG="${SOAK_PW_DEBUG:-}" PRIVATE_WP_DEBUG="${SOAK_WP_DEBUG:-}" PRIVATE_PULSE=1 private_pipewire "$work" "quellor-soak-default|Soak Default|priority.session = 2000" \
  "quellor-soak-other|Soak Other|" "${shaped[@]}"
# The first sink is the default one (its priority says so): check, since the quits rely on it.
wpctl inspect @DEFAULT_AUDIO_SINK@ | grep -q 'node.name = "quellor-soak-default"'

if [ "${SOAK_GDB:-0}" = 1 ]; then
  # Every signal goes on to the server as it would without gdb; one that kills it stops it first.
  cat > "$work/gdb.commands" << 'EOF2'
set pagination off
set confirm off
handle all nostop noprint pass
handle SIGFPE SIGSEGV SIGBUS SIGILL SIGABRT stop print pass
printf "gdb holds the server\n"
continue
printf "\n%s\n", "The server stopped:"
info registers
x/8i $pc - 20
thread apply all bt
python
# Where it stopped, as the kernel's "traps:" line names it: the library and the offset in it.
import struct
inf = gdb.selected_inferior()
pc = int(gdb.selected_frame().pc())
lib, base = None, None
for line in gdb.execute("info proc mappings", to_string=True).splitlines():
    f = line.split()
    if len(f) >= 6 and f[0].startswith("0x") and int(f[0], 16) <= pc < int(f[1], 16):
        lib, base = f[-1], int(f[0], 16) - int(f[3], 16)
print(f"stopped at {lib}+{pc - base:#x}" if lib else f"stopped at {pc:#x}")
u64 = lambda a: struct.unpack("<Q", bytes(inf.read_memory(a, 8)))[0]
u32 = lambda a: struct.unpack("<I", bytes(inf.read_memory(a, 4)))[0]
def text(a):
    try:
        return bytes(inf.read_memory(a, 64)).split(b"\0")[0].decode(errors="replace")
    except gdb.MemoryError:
        return "?"
# The division of on_timeout in spa/plugins/support/null-audio-sink.c (Debian's 0.3.65): rbx holds
# the null sink's impl, with its clock (+0x220) and position (+0x228), fields of a node's activation
# in the server (struct spa_io_clock: id +0x4, name +0x8, rate +0x50, duration +0x60). The server's
# nodes (struct pw_impl_node: info.id +0x58, name +0x4a0) that own that position and that follow it
# are found by searching the heap for pointers to it. A position zeroed whole was not the server's
# doing: a client maps its driver's activation writable, and one that wrote through a stale pointer
# as it crashed zeroed it.
if lib and lib.endswith("libspa-support.so") and pc - base == 0xb7ac:
    try:
        impl = int(gdb.selected_frame().read_register("rbx"))
        for label, off in (("clock", 0x220), ("position", 0x228)):
            a = u64(impl + off)
            print(f"{label} {a:#x}: id {u32(a + 4)} name '{text(a + 8)}' rate {u32(a + 0x50)}/{u32(a + 0x54)} "
                  f"duration {u64(a + 0x60)} nsec {u64(a + 0x48)} position {u64(a + 0x58)}")
        pos = u64(impl + 0x228)
        raw = bytes(inf.read_memory(pos, 0x100))
        print("position's first 0x100 bytes:", "all zero" if not any(raw) else raw.hex())
        def pointers_to(value):
            needle = struct.pack("<Q", value)
            for line in gdb.execute("info proc mappings", to_string=True).splitlines():
                f = line.split()
                if len(f) < 4 or not f[0].startswith("0x") or (len(f) > 5 and not f[-1].startswith("[heap")):
                    continue
                start, end = int(f[0], 16), int(f[1], 16)
                while start < end:
                    try:
                        hit = inf.search_memory(start, end - start, needle)
                    except gdb.MemoryError:
                        break
                    if hit is None:
                        break
                    yield hit
                    start = hit + 8
        def node_text(node):
            try:
                return f"node {node:#x} id {u32(node + 0x58)} name '{text(u64(node + 0x4a0))}'"
            except gdb.MemoryError:
                return f"node {node:#x} (unreadable)"
        # The position is the one in its owner's activation (rt.activation +0x6b8, the position at
        # +0x230 in it), and a driver's rt.position is its own; its followers point theirs at it.
        for hit in pointers_to(pos - 0x230):
            node = hit - 0x6b8
            try:
                owns = u64(node + 0x6b0) == pos
            except gdb.MemoryError:
                owns = False
            if owns:
                print("owner of the position (a driver's own):", node_text(node))
        for hit in pointers_to(pos):
            print(f"pointer to it at {hit:#x}: as a node's rt.position,", node_text(hit - 0x6b0))
    except Exception as e:
        print("could not read the null sink:", e)
end
EOF2
  gdb -p "$server" -batch -x "$work/gdb.commands" > "$work/gdb.log" 2>&1 &
  until_true 30 grep -q 'gdb holds the server' "$work/gdb.log"
fi

# Every player is watched for the negative requests PipeWire 0.3.65 can hand a stream whose quantum
# shrank while its converter held input (scripts/pipewire-requests.c): a far finer measure than
# crashes. The servers started above are not watched.
cc -shared -fPIC -O2 -o "$work/requests.so" scripts/pipewire-requests.c $(pkg-config --cflags libpipewire-0.3) -ldl
export LD_PRELOAD="$work/requests.so" REQUESTS_LOG="$work/requests.log"

echo "Soak of $quellor: $players players a phase, $quits quits, $moves moves, $cycles kills, $rounds rounds and $buffer_moves moves a buffer size ($sizes)," \
  "$takes takes and one of $take_minutes min, $stops rounds of stops, $suspends of suspends, $losses losses," \
  "phases $phases, $busy busy loops" \
  "(load average $(cut -d' ' -f1-3 /proc/loadavg))"
bursts=$(tr ',' '\n' <<< "$phases" | grep -c -x -E 'control|between|mid|flap|own' || true)
has() { tr ',' '\n' <<< "$phases" | grep -x "$1" > /dev/null; }
budget=$((120 + bursts * (90 + players * 3 / 2)))
if has quits; then budget=$((budget + quits * 30)); fi
if has moves; then budget=$((budget + 120 + moves * 30)); fi
if has kills; then budget=$((budget + 120 + cycles * 80)); fi
if has buffer; then budget=$((budget + 120 + (rounds * 60 + buffer_moves * 40) * 2 * $(tr ',' '\n' <<< "$sizes" | grep -c .))); fi
if has stops; then budget=$((budget + 120 + (stops + 1) * 2 * 120)); fi
if has suspend; then budget=$((budget + 120 + suspends * 2 * 150)); fi
if has takeloss; then budget=$((budget + 120 + losses * 2 * 90)); fi
for phase in metamoves defaults; do if has $phase; then budget=$((budget + 120 + moves * 30)); fi; done
for phase in unlinks devices; do if has $phase; then budget=$((budget + 120 + events * 40)); fi; done
if has takes; then budget=$((budget + 120 + takes * 2 * 90 + 2 * $(awk "BEGIN { print int($take_minutes * 60 + 240) }"))); fi
if has levels; then budget=$((budget + 900)); fi
# The measuring side keeps its own limits; the time limit here is for a hang of its own.
setsid timeout -s INT "$budget" /usr/bin/python3 "$measure" --work "$work" --quellor "$quellor" --players "$players" --quits "$quits" \
  --moves "$moves" --cycles "$cycles" --rounds "$rounds" --sizes "$sizes" --buffer-moves "$buffer_moves" --events "$events" \
  --takes "$takes" --take-minutes "$take_minutes" --stops "$stops" --suspends "$suspends" --losses "$losses" \
  --phases "$phases" --device quellor-soak-default --other quellor-soak-other ${shapes:+--shapes "$shapes"} \
  ${SOAK_SEED:+--seed "$SOAK_SEED"} \
  --server "pipewire=$server" --server "wireplumber=$session_manager" --server "pipewire-pulse=$pulse" &
soak=$!
status=0
wait "$soak" || status=$?
# What the measuring side left in its group: the servers it started again for a phase's own session.
kill -TERM -- "-$soak" 2> /dev/null || true
soak=""
for name in pipewire wireplumber pipewire-pulse; do
  case $name in pipewire) pid=$server ;; wireplumber) pid=$session_manager ;; *) pid=$pulse ;; esac
  if ! kill -0 "$pid" 2> /dev/null || grep -q '^[^)]*) Z' "/proc/$pid/stat" 2> /dev/null; then
    code=0
    wait "$pid" || code=$?
    if [ "$code" -gt 128 ]; then echo "  $name ended by signal $(kill -l $((code - 128)))"; else echo "  $name exited with status $code"; fi
  fi
done
echo "  negative requests handed to players: $(cat "$work/requests.log" 2> /dev/null | wc -l) (times in requests.log)"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$status"
