#!/usr/bin/env python3
"""The measurements of scripts/pipewire-soak.sh, run inside the private PipeWire session it sets up
(the environment it exports is this process's): phases of short players in bursts, with no program
(the control) or while the program taps them with their fader moving in one of several patterns,
then quits of the program with three copies of one application tapped. Prints the figures."""

import argparse
import array
import base64
import ctypes
import ctypes.util
import glob
import json
import math
import operator
import os
import random
import re
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import threading
import time

RATE = 48000
APP = "soakplay"  # the faded application: copies of pw-cat and of paplay under this one name
PIN = "246810"
COPY_TONES = (500, 700, 1100)  # one per copy, each a whole number of cycles in a 50 ms block
BLOCK = RATE // 20
AUDIBLE = 0.05  # a copy's tone is at 0.25 when it plays
LEAK_FLOOR = 0.001  # the faded application at 0 sends exact zeros
# The phases of bursts, in the order they run, and what the fader does in each: nothing (no program),
# a jump between 0 and 1 before each burst, a jump half-way through the launches of each burst, a
# flap between 0 and 1 every 40 ms all through the phase, and a jump between 0.5 and 1 half-way
# through each burst while every copy plays with the other sink as its target. In every second
# burst the copies name their device (the default one; the other sink in the control).
BURST_PHASES = ("control", "between", "mid", "flap", "own")
# Then the phases that each run beside a control of their own: a user's moves, starts and kills,
# a chosen buffer size, the levels of each layout on each device, takes of the MAIN mix, and what
# other programs do to the graph.
# The fewest frames the program asks PipeWire for, whatever buffer size the user chose.
SMALLEST_ASKED_FRAMES = 256
PHASES = BURST_PHASES + ("quits", "moves", "kills", "buffer", "levels", "takes", "metamoves", "defaults", "unlinks",
                         "devices", "stops", "suspend", "takeloss")
FLAP_SECONDS = 0.04


def tone_level(samples, freq):
    """The amplitude of a sine at `freq` in `samples` (Goertzel)."""
    n = len(samples)
    if n == 0:
        return 0.0
    c = 2 * math.cos(2 * math.pi * freq / RATE)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + c * s1 - s2, s1
    return 2 * math.sqrt(max(s1 * s1 + s2 * s2 - c * s1 * s2, 0.0)) / n


# The phases of a user's moves, of starts and kills and of a chosen buffer size read their devices in
# blocks of 4 ms: a burst of a tenth of a second is many blocks long. Their tones are multiples of
# 250 Hz, each a whole number of cycles in a block, so that a block tells every tone apart from the
# others exactly, whatever its phase.
SHORT = RATE // 250
SHORT_TABLES = {}


def short_tone_level(samples, freq):
    """The amplitude of a sine at `freq` (a multiple of 250 Hz) in a block of SHORT samples."""
    if len(samples) != SHORT:
        return 0.0
    if freq not in SHORT_TABLES:
        w = 2 * math.pi * freq / RATE
        SHORT_TABLES[freq] = ([math.cos(w * i) for i in range(SHORT)], [math.sin(w * i) for i in range(SHORT)])
    cos, sin = SHORT_TABLES[freq]
    return 2 * math.hypot(sum(map(operator.mul, samples, cos)), sum(map(operator.mul, samples, sin))) / SHORT


FADER = 0.5  # the faded application's fader in those phases: a gain of 0.125
FADED = 0.25 * FADER ** 3  # a copy's tone through its strip (0.031); at full level it is 0.25
FULL = 2 * FADED  # a block above this played at full level, not at the fader's
HEARD = 0.01  # a copy's tone is heard on a device above this
QUIET = 0.002  # a block whose every sample is below this carries no sound at all
# A block whose tone, summed over the devices, is above its own level times this (3 dB) was heard
# louder than it plays: at full level, or through two paths at once.
ABOVE = math.sqrt(2)
MARGIN = 1.0  # seconds a stream may be heard on no device as it moves or as the program ends
SETTLE = 1.5  # seconds after a move from which the stream plays where it was moved to


def runs(flags):
    """The lengths of the unbroken runs of true values, each with the index it starts at."""
    found, start = [], None
    for i, x in enumerate(list(flags) + [False]):
        if x and start is None:
            start = i
        elif not x and start is not None:
            found.append((i - start, start))
            start = None
    return found


def longest_run(flags):
    """The longest unbroken run of true values: (its length, the index it starts at), or (0, None)."""
    return max(runs(flags), default=(0, None))


def block_ms(blocks):
    return blocks * SHORT * 1000 // RATE


class Probe:
    """pw-record on a sink's monitor: the first channel of the latest `keep` seconds (40 unless
    told), counted in frames."""

    def __init__(self, sink, keep=40):
        self.sink = sink
        self.keep = keep * RATE
        self.lock = threading.Lock()
        self.samples = array.array("f")
        self.first = 0  # frame number of samples[0]
        self.process = subprocess.Popen(
            # It never follows the default: the session manager would make a recorder of the default
            # device's monitor follow every switch of the default.
            ["pw-record", "--target", sink, "-P", "{ stream.capture.sink=true node.dont-reconnect=true }", "--rate", str(RATE),
             "--channels", "2", "--format", "f32", "--latency", "256", "-"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        pending = b""
        while True:
            chunk = self.process.stdout.read1(65536)
            if not chunk:
                return
            pending += chunk
            whole = len(pending) // 8 * 8
            frames = array.array("f")
            frames.frombytes(pending[:whole])
            pending = pending[whole:]
            with self.lock:
                self.samples.extend(frames[0::2])
                extra = len(self.samples) - self.keep
                if extra > RATE:
                    del self.samples[:extra]
                    self.first += extra

    def frames(self):
        with self.lock:
            return self.first + len(self.samples)

    def segment(self, start, end):
        with self.lock:
            lo, hi = max(start - self.first, 0), max(end - self.first, 0)
            return self.samples[lo:hi]

    def wait_for(self, frame, seconds):
        deadline = time.monotonic() + seconds
        while self.frames() < frame:
            if time.monotonic() > deadline:
                return False
            time.sleep(0.02)
        return True

    def levels(self, start, end, freq):
        """Per 50 ms block from `start` to `end`, the level of the tone `freq`."""
        data = self.segment(start, end)
        return [tone_level(data[i:i + BLOCK], freq) for i in range(0, len(data) - BLOCK + 1, BLOCK)]

    def short_levels(self, start, end, freq):
        """Per 4 ms block from `start` to `end`, the level of the tone `freq` (a multiple of 250 Hz)."""
        data = self.segment(start, end)
        return [short_tone_level(data[i:i + SHORT], freq) for i in range(0, len(data) - SHORT + 1, SHORT)]

    def short_peaks(self, start, end):
        """Per 4 ms block from `start` to `end`, its largest sample."""
        data = self.segment(start, end)
        return [max(map(abs, data[i:i + SHORT])) for i in range(0, len(data) - SHORT + 1, SHORT)]

    def close(self):
        self.process.kill()
        self.process.wait()


def alive(pid):
    """Whether the process runs: it exists and is no zombie."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    except (OSError, IndexError):
        return False


def volumes_setting(volumes):
    """The settings entry of the applications' mix records (by application name), as the program
    stores it."""
    return {"appVolumes": {"$data": base64.b64encode(json.dumps(volumes).encode()).decode()}}


def osc_message(address, value):
    def padded(b):
        return b + b"\0" * (4 - len(b) % 4)
    return padded(address.encode()) + padded(b",f") + struct.pack(">f", value)


class Program:
    """The program under test, with a home of its own and a log that collects every start."""

    def __init__(self, binary, work):
        self.binary = binary
        self.home = os.path.join(work, "app")
        self.log = os.path.join(work, "quellor.log")
        self.port = self._free_port()
        self.osc = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.process = None
        self.offset = 0
        for sub in ("config/Quellor", "data", "runtime"):
            os.makedirs(os.path.join(self.home, sub), exist_ok=True)
        os.chmod(os.path.join(self.home, "runtime"), 0o700)

    @staticmethod
    def _free_port():
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
        s.close()
        return port

    def start(self, volume=0.0, more=None, wait=True, record=None):
        """Starts the program with the faded application at `volume` (0 unless told; or with the whole
        `record` of its mix) and the settings `more` beside it; false when it never says it started
        (true at once without `wait`)."""
        # Settings written anew for every start, as a user would hand them over: without the backup
        # the last run left, which holds pairing codes this file does not, the program would rightly
        # take this one for an emptied file and read the backup instead.
        settings = os.path.join(self.home, "config/Quellor/defaults.json")
        if os.path.exists(settings + ".bak"):
            os.remove(settings + ".bak")
        with open(settings, "w") as f:
            json.dump({"companionPairingPIN": PIN, "oscEnabled": True, "oscPort": self.port,
                       **volumes_setting({APP: record or {"volume": volume}}), **(more or {})}, f)
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   XDG_DATA_HOME=os.path.join(self.home, "data"),
                   XDG_RUNTIME_DIR=os.path.join(self.home, "runtime"), QT_QPA_PLATFORM="offscreen",
                   QT_LOGGING_RULES="com.larchfen.quellor.*=true")  # its info lines, which it reads
        self.offset = os.path.getsize(self.log) if os.path.exists(self.log) else 0
        self.process = subprocess.Popen([self.binary], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL)
        threading.Thread(target=self._copy_log, args=(self.process.stdout,), daemon=True).start()
        return self.wait_for_log("Quellor started", 60) if wait else True

    def _copy_log(self, out):
        """Copies what the program writes to its log, each line behind the monotonic time it came at,
        as the soak's own notes have it."""
        with open(self.log, "ab", buffering=0) as log:
            for line in iter(out.readline, b""):
                log.write(f"{time.monotonic():.3f} ".encode() + line)

    def note(self, text):
        """A line of the soak's own in the program's log, to read it by."""
        with open(self.log, "a") as log:
            log.write(f"[soak] {clock()} {text}\n")

    def count(self, text, since=None):
        """The times `text` stands in the log since the latest start (or since the offset `since`)."""
        try:
            with open(self.log, "rb") as f:
                f.seek(self.offset if since is None else since)
                return f.read().decode(errors="replace").count(text)
        except OSError:
            return 0

    def said(self, text):
        try:
            with open(self.log, "rb") as f:
                f.seek(self.offset)
                return text.encode() in f.read()
        except OSError:
            return False

    def wait_for_log(self, text, seconds):
        deadline = time.monotonic() + seconds
        while not self.said(text):
            if time.monotonic() > deadline or self.process.poll() is not None:
                return self.said(text)
            time.sleep(0.05)
        return True

    def set_fader(self, value):
        self.osc.sendto(osc_message(f"/a/{PIN}/volume/{APP}", value), ("127.0.0.1", self.port))

    def connect(self):
        """Sends the fader until the listener admits this sender (it refuses all before the engine runs)."""
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            self.set_fader(0.0)
            if self.wait_for_log("OSC connection via", 0.5):
                return True
        return False

    def forget(self):
        """Makes its next start as its first: without the setups the runs before saved, whose
        applications it would restore (with a strip each, playing or not)."""
        shutil.rmtree(os.path.join(self.home, "data"), ignore_errors=True)
        os.makedirs(os.path.join(self.home, "data"))

    def end(self):
        """Kills it if it still runs (a start that failed, a phase's end)."""
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def stop(self, sig, seconds):
        """Sends `sig`; the seconds until it exited and its return code, or None when it did not exit."""
        start = time.monotonic()
        self.process.send_signal(sig)
        try:
            code = self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None, None
        return time.monotonic() - start, code


def pw_dump():
    try:
        return json.loads(subprocess.run(["pw-dump"], capture_output=True, timeout=20).stdout or b"[]")
    except (subprocess.TimeoutExpired, json.JSONDecodeError):
        return []


def props(o):
    return (o.get("info") or {}).get("props") or {}


def nodes_of(pids, objects=None):
    """The nodes of the clients that these processes opened (a node names its client, the client
    its process)."""
    objects = pw_dump() if objects is None else objects
    pids = {str(p) for p in pids}
    clients = {o["id"] for o in objects if o.get("type", "").endswith(":Client")
               and str(props(o).get("application.process.id")) in pids}
    return [o for o in objects if o.get("type", "").endswith(":Node") and props(o).get("client.id") in clients]


def whereabouts(pid):
    """Where a process's streams are: each node's state and the nodes its links lead to."""
    objects = pw_dump()
    names = {o["id"]: props(o).get("node.name", "?") for o in objects if o.get("type", "").endswith(":Node")}
    links = [(o.get("info") or {}) for o in objects if o.get("type", "").endswith(":Link")]
    said = []
    for node in nodes_of([pid], objects):
        peers = sorted({names.get(l.get("input-node-id"), "?") for l in links if l.get("output-node-id") == node["id"]})
        said.append(f"node {node['id']} {(node.get('info') or {}).get('state')}, linked to {', '.join(peers) or 'nothing'}")
    return "; ".join(said) or "no node"


def clock():
    """The time of day to the millisecond, as WirePlumber's log writes it, and the monotonic clock's
    seconds, as the server's log writes them."""
    now = time.time()
    return (time.strftime("%H:%M:%S", time.localtime(now)) + f".{int(now * 1000) % 1000:03d}"
            f" ({time.monotonic():.3f})")


def target_entries(leave_out=()):
    """The (subject, key, value) of the target entries in the "default" metadata, but those of the
    streams of the processes `leave_out`."""
    try:
        out = subprocess.run(["pw-metadata", "-n", "default"], capture_output=True, text=True, timeout=20).stdout
    except subprocess.TimeoutExpired:
        return []
    entries = [m.groups() for m in re.finditer(r"id:(\d+) key:'(target\.(?:node|object))' value:'([^']*)'", out)]
    if leave_out:
        theirs = {str(o["id"]) for o in nodes_of(leave_out)}
        entries = [e for e in entries if e[0] not in theirs]
    return entries


def sound(path, seconds, freq, amplitude):
    subprocess.run(["sox", "-n", "-r", str(RATE), "-c", "2", "-b", "16", path, "synth", str(seconds), "sine",
                    str(freq), "vol", str(amplitude)], check=True)


class Players:
    """The short players and what became of them."""

    def __init__(self, stacks=None):
        self.stacks = stacks  # a folder for the threads' stacks of every hung player, or None
        self.ended = self.hung = self.crashed = self.failed = 0
        self.lateness = []
        self.notes = []

    def run(self, burst, stop_at):
        """Waits for every player of a burst: each ends, or is hung 5 s after its sound should have
        ended (and is killed, once where its streams are is noted); `stop_at` is a monotonic time past
        which it waits no more."""
        waiting = list(burst)
        while waiting:
            now = time.monotonic()
            for p in list(waiting):
                process, kind, seconds, started = p
                code = process.poll()
                if code is not None:
                    waiting.remove(p)
                    self.lateness.append(now - started - seconds)
                    if code < 0:
                        self.crashed += 1
                        self.notes.append(f"{clock()} {kind} ({seconds} s) killed by {signal.Signals(-code).name}")
                    elif code > 0:
                        self.failed += 1
                        self.notes.append(f"{clock()} {kind} ({seconds} s) exited with status {code}")
                    else:
                        self.ended += 1
                elif now > started + seconds + 5 or now > stop_at:
                    waiting.remove(p)
                    self.hung += 1
                    self.notes.append(f"{clock()} {kind} ({seconds} s) still alive {now - started - seconds:.1f} s "
                                      f"after its sound: {whereabouts(process.pid)}")
                    if self.stacks:
                        with open(os.path.join(self.stacks, f"hung-{process.pid}.log"), "w") as out:
                            subprocess.run(["gdb", "-p", str(process.pid), "-batch", "-ex", "thread apply all bt"],
                                           stdout=out, stderr=subprocess.STDOUT, timeout=60, check=False)
                    process.kill()
                    process.wait()
            time.sleep(0.02)


def loud_milliseconds(data):
    """The milliseconds of `data` with a sample above the floor, and the lengths of their unbroken runs."""
    step = RATE // 1000
    loud = [max(map(abs, data[i:i + step])) > LEAK_FLOOR for i in range(0, len(data) - step + 1, step)]
    runs, run = [], 0
    for x in loud + [False]:
        if x:
            run += 1
        elif run:
            runs.append(run)
            run = 0
    return sum(loud), runs


def player_kinds(work, target, bystander):
    """The players of a burst, by kind, with their share: copies of the faded application (pw-cat and
    paplay under its name) and plain pw-play on the sink `bystander`. The copies play where the
    session manager sends them, on the default device, as a chat's notification would, or on
    `target`, a device they name (the default one, or the other sink, as a call on a headset
    would); either way only the copies' own device may hear them."""
    pw_cat, paplay = os.path.join(work, "bin", APP), os.path.join(work, "pa", APP)
    chosen = (["--target", target], ["-d", target]) if target else ([], [])
    return {
        f"{APP} (pw-cat)": lambda f: [pw_cat, "--playback", *chosen[0], f],
        # The copy of paplay is pacat under another name: told to read the file as paplay would.
        f"{APP} (paplay)": lambda f: [paplay, "--playback", "--file-format=wav", *chosen[1], f],
        "pw-play": lambda f: ["pw-play", "--target", bystander, f],
    }, [0.5, 0.25, 0.25]


class Flapper:
    """The fader flapping between 0 and 1 every 40 ms, from start() to stop()."""

    def __init__(self, program):
        self.program = program
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._flap, daemon=True)

    def _flap(self):
        value = 0.0
        while not self.done.wait(FLAP_SECONDS):
            self.program.set_fader(value)
            value = 1.0 - value

    def start(self):
        self.thread.start()

    def stop(self):
        self.done.set()
        self.thread.join()


def bursts(phase, program, device, other, work, players, deadline, servers):
    """Bursts of 5-9 short players, the fader moving as the phase says (see BURST_PHASES): what
    became of the players, the milliseconds the default device heard of the faded application's new
    sounds at 0 (phase between), and those it heard of copies that chose the other sink (bursts in
    which every copy did: all of phase own, every second burst of the control)."""
    durations = [0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5]
    probe = Probe(device)
    r = {"players": Players(work if os.environ.get("SOAK_GDB") == "1" else None), "launched": 0, "bursts": 0, "leaks": [], "faded sounds": 0,
         "own bursts": 0, "wrong": [], "start": time.monotonic()}
    flapper = Flapper(program) if phase == "flap" else None
    fader = 0.5 if phase == "own" else 0.0
    try:
        probe.wait_for(RATE // 2, 10)
        if flapper:
            flapper.start()
        while r["launched"] < players and time.monotonic() < deadline and all(alive(p) for p in servers.values()):
            # Every second burst the copies name a device: the other sink in phase own and in the
            # control, their default device in the other phases.
            named = r["bursts"] % 2 == 1
            own = phase == "own" or (phase == "control" and named)
            target = other if own else device if named else None
            kinds, weights = player_kinds(work, target, other)
            jump = phase in ("mid", "own")
            # Between bursts the application is away, so the program only stores the fader; in the
            # middle of a burst it jumps while the first copies are starting.
            if phase in ("between", "mid", "own"):
                program.set_fader(fader)
            time.sleep(random.uniform(0.2, 0.5))
            mark = probe.frames()
            burst = []
            count = min(random.randint(5, 9), players - r["launched"])
            for i in range(count):
                if jump and i == count // 2:
                    program.set_fader(1.5 - fader if phase == "own" else 1.0 - fader)
                kind = random.choices(list(kinds), weights)[0]
                seconds = random.choice(durations)
                process = subprocess.Popen(kinds[kind](os.path.join(work, f"short-{seconds}.wav")),
                                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)
                burst.append((process, kind, seconds, time.monotonic()))
                r["faded sounds"] += phase == "between" and fader == 0.0 and kind != "pw-play"
                time.sleep(random.uniform(0, 0.03))
            r["launched"] += len(burst)
            r["bursts"] += 1
            r["players"].run(burst, deadline + 30)
            if (phase == "between" and fader == 0.0) or own:
                end = probe.frames() + RATE // 5  # what is still on its way through the graph
                probe.wait_for(end, 5)
                heard = loud_milliseconds(probe.segment(mark, end))
                if own:
                    r["own bursts"] += 1
                    r["wrong"].append(heard)
                else:
                    r["leaks"].append(heard)
            if jump:
                fader = 1.5 - fader if phase == "own" else 1.0 - fader
            elif phase == "between":
                fader = 1.0 - fader
    finally:
        if flapper:
            flapper.stop()
        probe.close()
    r["seconds"] = time.monotonic() - r["start"]
    return r


def quits(a, program, device, other, work, count, deadline, servers):
    """The program quits with three copies of the faded application tapped at 0: by SIGTERM with the
    copies on the other sink (they must play there again within 2 s), every fifth time by SIGKILL
    with the copies on the default sink (they must play there within 3 s)."""
    tones = []
    for freq in COPY_TONES:
        tones.append(os.path.join(work, f"copy-{freq}.wav"))
        sound(tones[-1], 30, freq, 0.25)
    probes = {device: Probe(device), other: Probe(other)}
    # The session manager writes "target.node" -1 for the probe of the default sink whenever it links
    # it (a stream whose own target is the default follows the default from then on): that entry is
    # the soak's, not the program's.
    probe_pids = [p.process.pid for p in probes.values()]
    report = {"quits": 0, "term": 0, "kill": 0, "silent": 0, "silent notes": [], "untapped": 0,
              "latency": {"SIGTERM": [], "SIGKILL": []}, "stale": {"SIGTERM": 0, "SIGKILL": 0},
              "stale entries": [], "leftover nodes": 0, "no exit": 0, "exit codes": {}, "exit seconds": [],
              "copies hung": 0, "copies crashed": 0, "start failed": 0, "wrong": {"SIGTERM": [], "SIGKILL": []}}
    try:
        for q in range(count):
            if time.monotonic() > deadline or not all(alive(p) for p in servers.values()):
                break
            sig = signal.SIGKILL if q % 5 == 4 else signal.SIGTERM
            sink = device if sig == signal.SIGKILL else other
            probe = probes[sink]
            copies = []

            def start_copies():
                for tone in tones:
                    copies.append(subprocess.Popen([os.path.join(work, "bin", APP), "--playback", "--target", sink,
                                                    tone], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                                   stderr=subprocess.DEVNULL))

            # Half the time the copies play before the program starts, half the time they come after.
            # Nothing but the program writes target entries in this session: what a quit leaves
            # that was not there before the start is the program's.
            entries_before = set(target_entries(probe_pids))
            if q % 2:
                start_copies()
            if not program.start():
                report["start failed"] += 1
                for c in copies:
                    c.kill()
                    c.wait()
                program.end()
                continue
            if not copies:
                start_copies()
            # Tapped: the copies run and their device hears none of them for half a second.
            def running():
                nodes = nodes_of(c.pid for c in copies)
                return len(nodes) == len(copies) and all((o.get("info") or {}).get("state") == "running" for o in nodes)

            tapped = False
            limit = time.monotonic() + 20
            while time.monotonic() < limit and not tapped:
                now = probe.frames()
                tapped = running() and all(max(probe.levels(now - RATE // 2, now, f), default=1) < AUDIBLE
                                           for f in COPY_TONES)
                if not tapped:
                    time.sleep(0.1)
            report["untapped"] += not tapped
            time.sleep(random.uniform(0, 1))

            mark = {s: p.frames() for s, p in probes.items()}
            report["quits"] += 1
            name = sig.name
            report["term" if sig == signal.SIGTERM else "kill"] += 1
            seconds, code = program.stop(sig, 10)
            if sig == signal.SIGTERM:
                if seconds is None:
                    report["no exit"] += 1
                else:
                    report["exit seconds"].append(seconds)
                    report["exit codes"][code] = report["exit codes"].get(code, 0) + 1
            bound = 2 if sig == signal.SIGTERM else 3
            for p in probes.values():
                p.wait_for(mark[p.sink] + 5 * RATE, 20)
            for f, c in zip(COPY_TONES, copies):
                levels = probe.levels(mark[sink], mark[sink] + 5 * RATE, f)
                first = next((i for i, level in enumerate(levels) if level > AUDIBLE), None)
                if first is not None:
                    report["latency"][name].append((first + 1) * BLOCK / RATE)
                if first is None or (first + 1) * BLOCK > bound * RATE:
                    report["silent"] += 1
                    elsewhere = [s for s, p in probes.items() if s != sink and
                                 max(p.levels(mark[s], mark[s] + 5 * RATE, f), default=0) > AUDIBLE]
                    heard = "never within 5 s" if first is None else f"after {(first + 1) * BLOCK / RATE:.2f} s"
                    report["silent notes"].append(f"quit {q + 1} ({name}): the copy at {f} Hz heard on {sink} "
                                                  f"{heard}" + (f", heard on {elsewhere[0]}" if elsewhere else ""))
            # Nothing else plays in this phase: whatever the other sink heard of the copies was on
            # its way to their own device, or stayed there.
            wrong = next(s for s in probes if s != sink)
            report["wrong"][name].append(loud_milliseconds(probes[wrong].segment(mark[wrong], mark[wrong] + 5 * RATE))[0])
            left = [e for e in target_entries(probe_pids) if e not in entries_before]
            report["stale"][name] += len(left)
            report["stale entries"] += [f"quit {q + 1} ({name}): id {s} {k} = {v}" for s, k, v in left]
            nodes = subprocess.run(["pw-cli", "ls", "Node"], capture_output=True, text=True).stdout
            report["leftover nodes"] += '"quellor.' in nodes
            for c in copies:
                c.terminate()
            for c in copies:
                try:
                    code = c.wait(5)
                    report["copies crashed"] += code < 0 and code != -signal.SIGTERM
                except subprocess.TimeoutExpired:
                    report["copies hung"] += 1
                    c.kill()
                    c.wait()
    finally:
        for p in probes.values():
            p.close()
        program.end()
    return report


def sleep_until(moment):
    time.sleep(max(moment - time.monotonic(), 0))


def started(program, control, r):
    """Starts the program at the fader for a round of a phase (the control runs none); a start that
    failed is counted in `r` and what is left of it ended."""
    if control or program.start(volume=FADER):
        return True
    r["start failed"] += 1
    program.end()
    return False


def until(seconds, check):
    """Polls `check` every 0.1 s for at most `seconds`: whether it came true."""
    deadline = time.monotonic() + seconds
    while not check():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.1)
    return True


def app_copy(work, app, tool):
    """A copy of `tool` (pw-cat or paplay) under the name of the application `app`, made once: the
    faded application's in the folders bin and pa, any other in a folder of its own."""
    if app == APP:
        return os.path.join(work, "bin" if tool == "pw-cat" else "pa", APP)
    path = os.path.join(work, app if tool == "pw-cat" else app + "-pa", app)
    if not os.path.exists(path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copy(shutil.which(tool), path)
    return path


def tone_file(work, freq, seconds):
    """A WAV of a tone at 0.25 (a long player's level), made once."""
    path = os.path.join(work, f"long-{freq}-{seconds}.wav")
    if not os.path.exists(path):
        sound(path, seconds, freq, 0.25)
    return path


class LongPlayer:
    """A player of a long tone of its own frequency (an hour of it, made by sox as it plays; or the
    file `path`, which no busy machine starves as it can starve a pipe): a copy of pw-cat or of
    paplay under an application's name (its kind "<name> (pw-cat)", "<name> (paplay)"), or plain
    pw-play, with extra options (a latency). Its error output goes to `log`."""

    def __init__(self, work, kind, freq, log, extra=(), path=None):
        self.work, self.kind, self.freq, self.log, self.extra = work, kind, freq, log, list(extra)
        self.label = f"{kind} at {freq} Hz"
        self.path = path
        self.start()

    def command(self):
        app, _, tool = self.kind.partition(" (")
        if tool == "paplay)":
            source = ["--playback", "--file-format=wav", self.path] if self.path else [
                "--raw", f"--rate={RATE}", "--channels=2", "--format=s16le"]
            return [app_copy(self.work, app, "paplay"), *source, *self.extra]
        tool = app_copy(self.work, app, "pw-cat") if tool == "pw-cat)" else "pw-play"
        source = [self.path] if self.path else ["--rate", str(RATE), "--channels", "2", "--format", "s16", "-"]
        return [tool, "--playback", *self.extra, *source]

    def synth(self):
        """The command that makes its sound."""
        return ["sox", "-n", "-r", str(RATE), "-c", "2", "-b", "16", "-t", "raw", "-", "synth", "3600", "sine",
                str(self.freq), "vol", "0.25"]

    def start(self):
        self.source = None if self.path else subprocess.Popen(self.synth(), stdout=subprocess.PIPE,
                                                              stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        with open(self.log, "a") as log:
            log.write(f"[soak] {clock()} {self.label}: {' '.join(self.command())}\n")
            log.flush()
            self.process = subprocess.Popen(self.command(), stdout=log, stderr=subprocess.STDOUT,
                                            stdin=self.source.stdout if self.source else subprocess.DEVNULL)
        if self.source:
            self.source.stdout.close()
        self.pid = self.process.pid

    def _reap_source(self):
        if self.source is None:
            return
        try:
            self.source.wait(2)
        except subprocess.TimeoutExpired:
            self.source.kill()
            self.source.wait()

    def ended(self):
        """None while it plays, else its return code."""
        code = self.process.poll()
        if code is not None:
            self._reap_source()
        return code

    def stop(self, seconds=5):
        """Ends it by SIGTERM: "ended", "crashed" (by a signal of its own), "failed" (an exit status
        but 0 before the SIGTERM) or "hung" (not gone in `seconds`; then killed)."""
        code = self.process.poll()
        if code is None:
            self.process.terminate()
            try:
                code = self.process.wait(seconds)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
                self._reap_source()
                return "hung"
            self._reap_source()
            return "crashed" if code < 0 and code != -signal.SIGTERM else "ended"
        self._reap_source()
        return "crashed" if code < 0 else "failed" if code > 0 else "ended"


def ended_players(players, counts, notes, said):
    """The long players that ended while they should play: counted in `counts` ("crashed" by a signal,
    else "failed") and noted; the others."""
    playing = []
    for p in players:
        code = p.ended()
        if code is None:
            playing.append(p)
        else:
            counts["crashed" if code < 0 else "failed"] += 1
            notes.append(f"{said}: {p.label} {exit_text(code)}")
    return playing


def stop_players(players, counts, notes, said, crashed="crashed", hung="hung"):
    """Ends long players by SIGTERM: those that crashed and those that hung counted in `counts` (under
    the keys `crashed` and `hung`), each that did not end well noted."""
    for p in players:
        end = p.stop()
        counts[crashed] += end == "crashed"
        counts[hung] += end == "hung"
        if end != "ended":
            notes.append(f"{said}: {p.label} {end} at its end")


def exit_text(code):
    return f"killed by {signal.Signals(-code).name}" if code < 0 else f"exited with status {code}"


def device_of(name, devices):
    """The device a node plays on: a device itself, or one of the program's strips for it."""
    for d in devices:
        if name == d or (name.startswith("quellor.strip.") and name.endswith("." + d)):
            return d
    return name


def places(pids, devices, objects=None):
    """Where the streams of these processes play, each the set of devices its nodes are linked to
    (anything else by its name), by pid."""
    objects = pw_dump() if objects is None else objects
    names = {o["id"]: props(o).get("node.name", "?") for o in objects if o.get("type", "").endswith(":Node")}
    links = [(o.get("info") or {}) for o in objects if o.get("type", "").endswith(":Link")]
    found = {}
    for pid in pids:
        found[pid] = {device_of(names.get(l.get("input-node-id"), "?"), devices)
                      for node in nodes_of([pid], objects) for l in links if l.get("output-node-id") == node["id"]}
    return found


def running_nodes(players):
    """The node of each player once every one of them has one and every one runs, else None."""
    objects = pw_dump()
    found = {}
    for p in players:
        nodes = nodes_of([p.pid], objects)
        if len(nodes) != 1 or (nodes[0].get("info") or {}).get("state") != "running":
            return None
        found[p] = nodes[0]
    return found


def node_states(pids, devices):
    """The state of the nodes of these processes and of the devices, in a line."""
    objects = pw_dump()
    said = [f"{props(o).get('node.name')} {(o.get('info') or {}).get('state')}" for o in objects
            if o.get("type", "").endswith(":Node") and props(o).get("node.name") in devices]
    said += [f"{props(o).get('node.name')} (pid {p}) {(o.get('info') or {}).get('state')}"
             for p in pids for o in nodes_of([p], objects)]
    return ", ".join(said) or "no nodes"


class MetadataLog:
    """The target entries of the "default" metadata at moments of a phase, each with its time and
    what the soak did then (pw-metadata's monitor misses the entries of nodes newer than itself)."""

    def __init__(self, path):
        self.out = open(path, "a")

    def snapshot(self, said):
        try:
            out = subprocess.run(["pw-metadata", "-n", "default"], capture_output=True, text=True, timeout=20).stdout
        except subprocess.TimeoutExpired:
            out = "(pw-metadata did not answer in 20 s)\n"
        self.out.write(f"{clock()} {said}\n" + "".join(f"  {line}\n" for line in out.splitlines()
                                                       if "target." in line or "(" in line))
        self.out.flush()

    def close(self):
        self.out.close()


class LinkWatch:
    """Every link made and removed in the graph, with its output and input nodes and the time the
    registry told it, and the nodes' names: where a stream was linked, one link at a time, after a
    move. From `pw-cli -m`, which prints each global with its properties as the registry announces
    it (pw-mon and pw-dump tell an object only once they have bound it: a link that lives a few
    milliseconds is gone before that)."""

    HEAD = re.compile(r"remote \d+ (added|removed) global:\s*id (\d+), type (\S+)")
    KEYS = {"link.output.node": "out", "link.input.node": "in", "node.name": "name"}

    def __init__(self):
        self.lock = threading.Lock()
        self.events = []  # (time, made, link id, output node id, input node id)
        self.names = {}  # node id: node.name
        # Its standard input stays open: at the end of it pw-cli ends.
        self.process = subprocess.Popen(["stdbuf", "-oL", "pw-cli", "-m"], stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, stdin=subprocess.PIPE, text=True,
                                        errors="replace")
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        # What is there already, which pw-cli does not tell: from pw-dump, once pw-cli listens.
        time.sleep(0.5)
        links, block = {}, None
        for o in pw_dump():
            info = o.get("info") or {}
            if o.get("type", "").endswith(":Node"):
                self.names.setdefault(o["id"], props(o).get("node.name", ""))
            elif o.get("type", "").endswith(":Link") and "output-node-id" in info and "input-node-id" in info:
                links[o["id"]] = (info["output-node-id"], info["input-node-id"])
                with self.lock:
                    self.events.append((0.0, True, o["id"], *links[o["id"]]))
        for line in self.process.stdout:
            head = self.HEAD.search(line)
            if head or not line[:1].isspace():
                self._close(block, links)
                block = head and {"kind": head[1], "id": int(head[2]), "type": head[3], "time": time.monotonic()}
                continue
            key, _, value = line.strip().partition(" = ")
            if block and key in self.KEYS:
                block[self.KEYS[key]] = value.strip('"')
        self._close(block, links)

    def _close(self, block, links):
        """Records what a global told: a link made or removed, a node's name."""
        if not block:
            return
        link = block["id"]
        with self.lock:
            if "Link" in block["type"] and block["kind"] == "added" and block.get("out", "").isdigit() \
                    and block.get("in", "").isdigit():
                links[link] = (int(block["out"]), int(block["in"]))
                self.events.append((block["time"], True, link, *links[link]))
            elif block["kind"] == "removed" and link in links:
                self.events.append((block["time"], False, link, *links.pop(link)))
            if "Node" in block["type"] and "name" in block:
                self.names[link] = block["name"]

    def linked_into(self, node, start, end):
        """The names of the nodes that the node `node` was linked into from `start` to `end`
        (monotonic times), each one it was not linked into a moment before, in order."""
        with self.lock:
            events, names = list(self.events), dict(self.names)
        linked, into = {}, []
        for t, made, link, out, peer in events:
            if t >= end:
                break
            if out != node:
                continue
            if made:
                if t >= start and peer not in linked.values():
                    into.append(names.get(peer, f"node {peer}"))
                linked[link] = peer
            else:
                linked.pop(link, None)
        return into

    def close(self):
        self.process.kill()
        self.process.wait()
        self.process.stdin.close()


def recent_levels(probes, freq, seconds=0.5):
    """The median level of the tone `freq` over the latest `seconds` on each device, in words."""
    said = []
    for p in probes.values():
        now = p.frames()
        said.append(f"{statistics.median(p.short_levels(now - int(seconds * RATE), now, freq) or [0]):.3f} on {p.sink}")
    return ", ".join(said)


def at_level(probes, freq, faded, seconds=0.5):
    """Whether the tone `freq` played over the latest `seconds` on one of the devices at the faded
    application's level (`faded`) or at all."""
    for p in probes.values():
        now = p.frames()
        levels = p.short_levels(now - int(seconds * RATE), now, freq)
        if levels:
            level = statistics.median(levels)
            if HEARD < level and (level < FULL or not faded):
                return True
    return False


class PulseMover:
    """One connection to the PulseAudio server kept for a whole phase, as a user's mixer tool keeps
    it, that moves streams (the MOVE_SINK_INPUT request that `pactl move-sink-input` sends)."""

    READY, FAILED, TERMINATED = 4, 5, 6

    def __init__(self, name="soak-mover"):
        pa = ctypes.CDLL(ctypes.util.find_library("pulse") or "libpulse.so.0")
        self.pa = pa
        pa.pa_mainloop_new.restype = ctypes.c_void_p
        pa.pa_mainloop_get_api.restype = ctypes.c_void_p
        pa.pa_mainloop_get_api.argtypes = [ctypes.c_void_p]
        pa.pa_context_new.restype = ctypes.c_void_p
        pa.pa_context_new.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
        pa.pa_context_connect.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_void_p]
        pa.pa_context_get_state.argtypes = [ctypes.c_void_p]
        pa.pa_mainloop_iterate.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p]
        self.callback_type = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p)
        pa.pa_context_move_sink_input_by_name.restype = ctypes.c_void_p
        pa.pa_context_move_sink_input_by_name.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_char_p,
                                                          self.callback_type, ctypes.c_void_p]
        pa.pa_operation_get_state.argtypes = [ctypes.c_void_p]
        pa.pa_operation_unref.argtypes = [ctypes.c_void_p]
        pa.pa_context_disconnect.argtypes = [ctypes.c_void_p]
        pa.pa_context_unref.argtypes = [ctypes.c_void_p]
        pa.pa_mainloop_free.argtypes = [ctypes.c_void_p]
        self.loop = pa.pa_mainloop_new()
        self.context = pa.pa_context_new(pa.pa_mainloop_get_api(self.loop), name.encode())
        pa.pa_context_connect(self.context, None, 0, None)
        deadline = time.monotonic() + 10
        while pa.pa_context_get_state(self.context) not in (self.READY, self.FAILED, self.TERMINATED):
            if time.monotonic() > deadline:
                break
            pa.pa_mainloop_iterate(self.loop, 0, None)
            time.sleep(0.005)
        self.ready = pa.pa_context_get_state(self.context) == self.READY

    def move(self, index, sink):
        """Moves the sink input `index` to `sink`: whether the server said it did."""
        done = []
        callback = self.callback_type(lambda c, ok, u: done.append(ok))
        op = self.pa.pa_context_move_sink_input_by_name(self.context, int(index), sink.encode(), callback, None)
        if not op:
            return False
        deadline = time.monotonic() + 10
        while not done and time.monotonic() < deadline:
            self.pa.pa_mainloop_iterate(self.loop, 0, None)
            time.sleep(0.002)
        self.pa.pa_operation_unref(op)
        return bool(done and done[0])

    def pump(self, seconds):
        """Reads what the server says for `seconds`, as a tool's main loop would."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.pa.pa_mainloop_iterate(self.loop, 0, None)
            time.sleep(0.02)

    def close(self):
        self.pa.pa_context_disconnect(self.context)
        self.pa.pa_context_unref(self.context)
        self.pa.pa_mainloop_free(self.loop)


def node_id(name):
    """The registry id of the node of this node.name, as text; None when there is none."""
    for o in pw_dump():
        if o.get("type", "").endswith(":Node") and props(o).get("node.name") == name:
            return str(o["id"])
    return None


def move_by_metadata(ids, dest, key):
    """Moves the streams of registry ids `ids` to `dest` as a tool writing the "default" metadata
    does: "target.object" naming its node.name, or "target.node" alone naming its registry id (as
    older scripts do). The notes of those that could not be written."""
    refused = []
    value = dest if key == "target.object" else node_id(dest)
    if value is None:
        return [f"{dest} has no node"]
    for stream in ids:
        done = subprocess.run(["pw-metadata", "-n", "default", str(stream), key, value], capture_output=True,
                              text=True, timeout=20, check=False)
        if done.returncode:
            refused.append(f"stream {stream}: pw-metadata said {done.stderr.strip()!r}")
    return refused


def switch_default(dest):
    """Makes `dest` the default device as the desktop's sound settings do; the notes of a failure."""
    node = node_id(dest)
    if node is None:
        return [f"{dest} has no node"]
    done = subprocess.run(["wpctl", "set-default", node], capture_output=True, text=True, timeout=20, check=False)
    return [f"wpctl said {done.stderr.strip()!r}"] if done.returncode else []


def move_streams(mover, serials, dest):
    """Moves the sink inputs `serials` to `dest` one right after the other, through `mover` (a kept
    connection) or, without one, a `pactl move-sink-input` each: the notes of those refused."""
    refused = []
    for serial in serials:
        if mover:
            if not mover.move(serial, dest):
                refused.append(f"sink input {serial}: the server refused the move")
        else:
            done = subprocess.run(["pactl", "move-sink-input", serial, dest], capture_output=True, text=True,
                                  timeout=20, check=False)
            if done.returncode:
                refused.append(f"sink input {serial}: pactl said {done.stderr.strip()!r}")
    return refused


MOVE_KINDS = ((f"{APP} (pw-cat)", 1000), (f"{APP} (paplay)", 1500))
MOVES_A_ROUND = 5  # odd: a round ends with the streams on the device they did not start on


def judge_move(probes, start, end, dest, players, faded):
    """One move of both streams to `dest`, from the frames `start` to `end` of each device: the
    notes of each fault (silent, at full level, not followed), its longest burst in blocks, the
    longest time a stream was heard on no device, and the time a stream was heard above its own
    level (summed over the devices: at full level, or on two paths at once) and on both devices."""
    v = {"silent": [], "full": [], "not followed": [], "burst": 0, "gap": 0, "gaps": [], "above": 0, "both": 0}
    settled = int(SETTLE * RATE) // SHORT
    # Its own level: the fader's through the strip, its full level without the program.
    own = FADED if faded else 0.25
    for p in players:
        lv = {d: probes[d].short_levels(start[d], end[d], p.freq) for d in probes}
        n = min(len(x) for x in lv.values())
        gap, at = longest_run([all(lv[d][b] <= HEARD for d in lv) for b in range(n)])
        v["gap"] = max(v["gap"], block_ms(gap))
        v["above"] = max(v["above"], block_ms(sum(sum(lv[d][b] for d in lv) > ABOVE * own for b in range(n))))
        v["both"] = max(v["both"], block_ms(sum(all(lv[d][b] > HEARD for d in lv) for b in range(n))))
        if 100 < block_ms(gap) <= MARGIN * 1000:
            v["gaps"].append(f"{p.label} heard on no device for {block_ms(gap)} ms from {block_ms(at)} ms after the move")
        if block_ms(gap) > MARGIN * 1000:
            v["silent"].append(f"{p.label} heard on no device for {block_ms(gap)} ms from {block_ms(at)} ms after "
                               f"the move" + (", to the next move" if at + gap == n else ""))
        if faded:
            for d in lv:
                burst, at = longest_run([x > FULL for x in lv[d][:n]])
                if burst:
                    v["full"].append(f"{p.label} at full level on {d} for {block_ms(burst)} ms from {block_ms(at)} ms "
                                     f"after the move (up to {max(lv[d][:n]):.3f}; its level is {FADED:.3f})")
                    v["burst"] = max(v["burst"], burst)
        if n > settled:
            on = {d: statistics.median(lv[d][settled:n]) for d in lv}
            if on[dest] <= HEARD or any(on[d] > HEARD for d in lv if d != dest):
                v["not followed"].append(f"{p.label} {SETTLE} s after the move: " +
                                         ", ".join(f"{on[d]:.3f} on {d}" for d in lv))
    return v


def moves(program, device, other, work, count, servers, control, how="pulse"):
    """A user's moves: an application of two streams (a paplay and a pw-cat of the faded one's name,
    each with its own tone) at the fader 0.5 (without the program, at full level), moved by
    `pactl move-sink-input` one right after the other to the other device every 2-3 s, then back,
    in rounds of MOVES_A_ROUND moves; each round ends with the program's SIGTERM (without it, at
    the same moment), after which each stream must play on the device chosen last. `how` "metadata"
    moves them by writing the "default" metadata instead, "target.object" and "target.node" by
    turns; "default" makes the other device the default one, the streams choosing none."""
    devices = (device, other)
    phase = {"pulse": "moves", "metadata": "metamoves", "default": "defaults"}[how]
    tag = phase + "-control" if control else phase
    probes = {d: Probe(d, keep=120) for d in devices}
    metadata = MetadataLog(os.path.join(work, f"{tag}-metadata.log"))
    players_log = os.path.join(work, f"{tag}-players.log")
    r = {"rounds": 0, "moves": 0, "silent": 0, "full": 0, "not followed": 0, "not landed": 0, "burst": 0, "gaps": [],
         "above": [], "both": [], "quit gaps": [], "quit home ms": [],
         "bursts": 0, "quit streams": 0, "quit chosen": 0, "not at level": 0, "start failed": 0, "crashed": 0,
         "hung": 0, "read failed": 0, "relinks": [], "linked back": 0, "notes": []}
    since = os.path.getsize(program.log) if os.path.exists(program.log) else 0
    faded = not control
    # Where each stream is linked after each move, link by link (in the log {tag}-relinks.log).
    watch = LinkWatch()
    relinks_log = open(os.path.join(work, f"{tag}-relinks.log"), "a")
    players = []
    mover = None if os.environ.get("SOAK_MOVER") == "pactl" or how != "pulse" else PulseMover()
    r["mover"] = {"metadata": "metadata", "default": "default"}.get(how) or (
        "pactl" if mover is None else "kept" if mover.ready else "NONE")

    def wait_until(moment):
        if mover:
            mover.pump(moment - time.monotonic())
        else:
            sleep_until(moment)

    try:
        for p in probes.values():
            p.wait_for(RATE // 2, 10)
        while r["moves"] < count and all(alive(p) for p in servers.values()) and r["start failed"] < 5:
            if not started(program, control, r):
                continue
            r["rounds"] += 1
            rnd = r["rounds"]
            players = [LongPlayer(work, kind, freq, players_log) for kind, freq in MOVE_KINDS]
            nodes = {}
            until(20, lambda: nodes.update(running_nodes(players) or {}) or len(nodes) == len(players))
            if len(nodes) != len(players):
                r["notes"].append(f"round {rnd} {clock()}: the players' streams never ran; "
                                  + "; ".join(f"{p.label}: {whereabouts(p.pid)}" for p in players))
            serial = {p: str(props(n).get("object.serial")) for p, n in nodes.items()}
            if not until(15, lambda: all(at_level(probes, p.freq, faded) for p in players)):
                r["not at level"] += 1
                r["notes"].append(f"round {rnd} {clock()}: not at {'its fader level' if faded else 'all'} 15 s after "
                                  "the start: " + "; ".join(f"{p.label} at {recent_levels(probes, p.freq)}: "
                                                            f"{whereabouts(p.pid)}" for p in players))
            first = places([p.pid for p in players], devices).get(players[0].pid, set())
            dest = other if device in first else device
            history = []
            for m in range(min(MOVES_A_ROUND, count - r["moves"])):
                moment = time.monotonic()
                marks = {d: p.frames() for d, p in probes.items()}
                said = f"round {rnd} move {m + 1} at {clock()}: both streams to {dest}"
                if not control:
                    program.note(said)
                if how == "metadata":
                    # One key a round: the session manager reads "target.object" first, so a
                    # "target.node" written after it would move nothing, with or without the program.
                    key = ("target.object", "target.node")[(rnd - 1) % 2]
                    said += f" by {key}"
                    refused = move_by_metadata([n["id"] for n in nodes.values()], dest, key)
                elif how == "default":
                    refused = switch_default(dest)
                else:
                    refused = move_streams(mover, [serial[p] for p in players if p in serial], dest)
                r["notes"] += [f"{said}: {x}" for x in refused]
                wait_until(moment + SETTLE)
                metadata.snapshot(f"{said}, {SETTLE} s after; the streams' nodes "
                                  + ", ".join(f"{p.label} {n['id']}" for p, n in nodes.items()))
                where = places([p.pid for p in players], devices)
                missed = [f"{p.label} linked to {', '.join(sorted(where[p.pid])) or 'nothing'}" for p in players
                          if where[p.pid] != {dest}]
                wait_until(moment + random.uniform(2, 3))
                history.append((said, marks, dest, missed, moment))
                r["moves"] += 1
                dest = other if dest == device else device
            ends = {d: p.frames() for d, p in probes.items()}
            ended = time.monotonic()
            if not control:
                program.note(f"round {rnd} SIGTERM at {clock()}")
                program.stop(signal.SIGTERM, 10)
            for p in probes.values():
                p.wait_for(ends[p.sink] + 5 * RATE, 20)
            # The moves, each from its marks to the next move's.
            for i, (said, marks, dest, missed, moment) in enumerate(history):
                v = judge_move(probes, marks, history[i + 1][1] if i + 1 < len(history) else ends, dest, players,
                               faded)
                # The nodes each stream was linked into after the move, to the next move: the device
                # the session manager links it to, and any that the program links it to after that.
                left = other if dest == device else device
                back = False
                for p, n in nodes.items():
                    into = watch.linked_into(n["id"], moment, history[i + 1][4] if i + 1 < len(history) else ended)
                    r["relinks"].append(len(into))
                    back = back or any(device_of(x, devices) == left for x in into)
                    relinks_log.write(f"{said}: {p.label} (node {n['id']}) linked into "
                                      f"{', '.join(into) or 'nothing'}\n")
                r["linked back"] += back
                for key in ("silent", "full", "not followed"):
                    r[key] += bool(v[key])
                    r["notes"] += [f"{said}: {key}: {x}" for x in v[key]]
                r["notes"] += [f"{said}: gap: {x}" for x in v["gaps"]]
                r["not landed"] += bool(missed)
                r["notes"] += [f"{said}: not landed: {x}" for x in missed]
                r["bursts"] += v["burst"] > 0
                r["burst"] = max(r["burst"], v["burst"])
                r["gaps"].append(v["gap"])
                r["above"].append(v["above"])
                r["both"].append(v["both"])
            # After the quit each stream plays on the device chosen last, from 3 s on at the latest.
            if history:
                chosen = history[-1][2]
                for p in players:
                    lv = {d: probes[d].short_levels(ends[d], ends[d] + 5 * RATE, p.freq) for d in devices}
                    on = {d: statistics.median(lv[d][3 * RATE // SHORT:] or [0]) for d in devices}
                    r["quit streams"] += 1
                    # From the quit: the longest time it was heard on no device, and when it played on
                    # the chosen device at its own level (a block above twice the fader's).
                    n = min(len(x) for x in lv.values())
                    gap, _ = longest_run([all(lv[d][b] <= HEARD for d in lv) for b in range(n)])
                    r["quit gaps"].append(block_ms(gap))
                    home = next((b for b in range(len(lv[chosen])) if lv[chosen][b] > FULL), None)
                    if home is not None:
                        r["quit home ms"].append(block_ms(home))
                    if on[chosen] > HEARD and all(on[d] <= HEARD for d in devices if d != chosen):
                        r["quit chosen"] += 1
                    else:
                        r["notes"].append(f"round {rnd} after the quit, chosen {chosen}: {p.label} 3-5 s after: " +
                                          ", ".join(f"{on[d]:.3f} on {d}" for d in devices) + f"; {whereabouts(p.pid)}")
            stop_players(players, r, r["notes"], f"round {rnd} {clock()}")
            players = []
    finally:
        if mover:
            mover.close()
        for p in players:
            p.stop()
        metadata.close()
        watch.close()
        relinks_log.close()
        for p in probes.values():
            p.close()
        program.end()
    r["read failed"] = 0 if control else program.count("Default device read failed", since)
    return r


THIRD = "quellor-soak-third"  # the device the phase devices destroys and makes again


def heard_on(probe, freq, faded, seconds=0.1):
    """Whether the tone `freq` played over the latest `seconds` on the probe's device at the faded
    application's level (`faded`) or at all."""
    now = probe.frames()
    levels = probe.short_levels(now - int(seconds * RATE), now, freq)
    if not levels:
        return False
    level = statistics.median(levels)
    return HEARD < level and (level < FULL or not faded)


def make_third():
    """Makes the third device (the default while it is there) as a desktop's new sound card shows,
    unless it is there: its registry id once the session manager has made it the default, else None."""
    if node_id(THIRD) is None:
        subprocess.run(["pw-cli", "create-node", "adapter",
                        f"{{ factory.name=support.null-audio-sink node.name={THIRD} node.description=\"Soak Third\" "
                        "media.class=Audio/Sink audio.position=[ FL FR ] audio.rate=48000 object.linger=true "
                        "priority.session=3000 }"], capture_output=True, timeout=20, check=False)
    if not until(10, lambda: node_id(THIRD) is not None):
        return None
    switch_default(THIRD)
    until(10, lambda: THIRD in quiet_run(["wpctl", "inspect", "@DEFAULT_AUDIO_SINK@"], text=True))
    return node_id(THIRD)


def remove_third(device):
    """Destroys the third device if it is there, and makes `device` the default again."""
    third = node_id(THIRD)
    if third:
        subprocess.run(["pw-cli", "destroy", third], capture_output=True, timeout=20, check=False)
    switch_default(device)


def patchbay(program, device, other, work, count, servers, control, kind):
    """What other programs do to the graph under an application of two streams (a pw-cat and a
    paplay of the faded one's name) at the fader 0.5 (without the program, at full level):
    - "unlinks": every 2-3 s a patchbay removes links (pw-link -d): with the program, by turns those
      of its mix to the device and of the strip to its mix; without it, the streams' links to their
      device (the session manager does not make those again: the control is silent from then on);
    - "devices": the application plays on a third device, the default while it is there, which is
      destroyed and 2-3 s later made again (a sound card unplugged and plugged in).
    Per event, how long each stream is heard on no device (for devices: until it is heard at its
    level on the device it falls back to, and back on the third one), and whether it plays at its
    level where it belongs 1.5 s on; rounds of MOVES_A_ROUND events, each ended by the program's
    SIGTERM (or the same moment), after which the streams must play on the default device."""
    devices = (device, other)
    tag = kind + ("-control" if control else "")
    probes = {d: Probe(d, keep=120) for d in devices}
    players_log = os.path.join(work, f"{tag}-players.log")
    r = {"rounds": 0, "events": 0, "silent": 0, "not followed": 0, "gaps": [], "back gaps": [], "start failed": 0,
         "crashed": 0, "hung": 0, "quit streams": 0, "quit home": 0, "notes": []}
    faded = not control
    players = []
    third_probe = None
    try:
        for p in probes.values():
            p.wait_for(RATE // 2, 10)
        while r["events"] < count and all(alive(p) for p in servers.values()) and r["start failed"] < 5:
            if kind == "devices" and make_third() is None:
                r["notes"].append(f"{clock()}: the third device could not be made")
                break
            if kind == "devices" and third_probe is None:
                third_probe = Probe(THIRD, keep=120)
                third_probe.wait_for(RATE // 2, 10)
            if not started(program, control, r):
                continue
            r["rounds"] += 1
            rnd = r["rounds"]
            players = [LongPlayer(work, k, freq, players_log) for k, freq in MOVE_KINDS]
            home = lambda: probes[device] if kind == "unlinks" else third_probe
            if not until(15, lambda: all(heard_on(home(), p.freq, faded, 0.5) for p in players)):
                r["notes"].append(f"round {rnd} {clock()}: not at its level 15 s after the start: "
                                  + "; ".join(f"{p.label}: {whereabouts(p.pid)}" for p in players))
            for m in range(min(MOVES_A_ROUND, count - r["events"])):
                said = f"round {rnd} event {m + 1} at {clock()}"
                if not control:
                    program.note(said)
                if kind == "unlinks":
                    objects = pw_dump()
                    names = {o["id"]: props(o).get("node.name", "") for o in objects if o.get("type", "").endswith(":Node")}
                    streams = {n["id"] for n in nodes_of([p.pid for p in players], objects)}
                    which = "streams" if control else ("mix", "strip")[r["events"] % 2]
                    said += f": the links of the {which} removed"
                    gone = [o["id"] for o in objects if o.get("type", "").endswith(":Link") and (
                        (o.get("info") or {}).get("output-node-id") in streams if which == "streams" else
                        names.get((o.get("info") or {}).get("output-node-id"), "").startswith(f"quellor.{which}."))]
                    moment = time.monotonic()
                    marks = {d: pr.frames() for d, pr in probes.items()}
                    for link in gone:
                        subprocess.run(["pw-link", "-d", str(link)], capture_output=True, timeout=20, check=False)
                    if not gone:
                        r["notes"].append(f"{said}: there were none")
                    sleep_until(moment + random.uniform(2, 3))
                    v = judge_move(probes, marks, {d: pr.frames() for d, pr in probes.items()}, device, players, faded)
                    for key in ("silent", "not followed"):
                        r[key] += bool(v[key])
                        r["notes"] += [f"{said}: {key}: {x}" for x in v[key]]
                    for p in players:
                        lv = {d: probes[d].short_levels(marks[d], marks[d] + 2 * RATE, p.freq) for d in probes}
                        n = min(len(x) for x in lv.values())
                        gap, _ = longest_run([all(lv[d][b] <= HEARD for d in lv) for b in range(n)])
                        r["gaps"].append(block_ms(gap))
                else:
                    said += ": the third device destroyed"
                    third = node_id(THIRD)
                    moment = time.monotonic()
                    subprocess.run(["pw-cli", "destroy", str(third)], capture_output=True, timeout=20, check=False)
                    heard = {}
                    while time.monotonic() < moment + 5 and len(heard) < len(players):
                        for p in players:
                            if p not in heard and heard_on(probes[device], p.freq, faded, 0.02):
                                heard[p] = time.monotonic() - moment
                        time.sleep(0.01)
                    for p in players:
                        if p in heard:
                            r["gaps"].append(int(heard[p] * 1000))
                        else:
                            r["silent"] += 1
                            r["notes"].append(f"{said}: {p.label} not at its level on {device} within 5 s: "
                                              f"{whereabouts(p.pid)}")
                    third_probe.close()
                    sleep_until(moment + random.uniform(2, 3))
                    moment = time.monotonic()
                    if make_third() is None:
                        r["notes"].append(f"{said}: the third device could not be made again")
                        break
                    third_probe = Probe(THIRD, keep=120)
                    back = {}
                    while time.monotonic() < moment + 5 and len(back) < len(players):
                        for p in players:
                            if p not in back and heard_on(third_probe, p.freq, faded, 0.02) and not heard_on(
                                    probes[device], p.freq, False, 0.02):
                                back[p] = time.monotonic() - moment
                        time.sleep(0.01)
                    for p in players:
                        if p in back:
                            r["back gaps"].append(int(back[p] * 1000))
                        else:
                            r["not followed"] += 1
                            r["notes"].append(f"{said}, made again: {p.label} not back at its level within 5 s: "
                                              f"{recent_levels({**probes, THIRD: third_probe}, p.freq)}; "
                                              f"{whereabouts(p.pid)}")
                    sleep_until(moment + random.uniform(2, 3))
                r["events"] += 1
            if not control:
                program.note(f"round {rnd} SIGTERM at {clock()}")
                program.stop(signal.SIGTERM, 10)
            time.sleep(3)
            for p in players:
                r["quit streams"] += 1
                if heard_on(home(), p.freq, False, 0.5):
                    r["quit home"] += 1
                else:
                    r["notes"].append(f"round {rnd} after the quit: {p.label} not on its device: {whereabouts(p.pid)}")
            stop_players(players, r, r["notes"], f"round {rnd} {clock()}")
            players = []
    finally:
        for p in players:
            p.stop()
        for p in list(probes.values()) + ([third_probe] if third_probe else []):
            p.close()
        program.end()
        remove_third(device)
    return r


KILL_KINDS = ((f"{APP} (pw-cat)", 750), (f"{APP} (paplay)", 1000), (f"{APP} (pw-cat)", 1250),
              (f"{APP} (paplay)", 1500), ("pw-play", 1750))  # the last is the bystander, at its defaults
KILL_WATCH = 4  # seconds after a kill that it is judged by


def server_stacks(pid, path):
    """The threads' stacks of the server into `path`; false when gdb holds it already."""
    if os.environ.get("SOAK_GDB") == "1":
        return False
    with open(path, "w") as out:
        out.write(f"{clock()} the server (pid {pid}):\n")
        out.flush()
        subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all bt"], stdout=out,
                       stderr=subprocess.STDOUT, timeout=120, check=False)
    return True


def kills(program, device, other, work, count, servers, session, control):
    """Starts and kills: four copies of the faded application (two pw-cat, two paplay) at the
    fader 0.5 and a bystander pw-play at its defaults play all through; the program (without it, a
    plain pw-cat playing silence) starts, runs 5-8 s and ends, by SIGTERM and by SIGKILL by turns,
    `count` times. Each start must tap every copy (its level within 5 s); after each kill something
    must play (the bystander at least) and every player must play again within 3 s. A server that
    died is counted and the session started again (three times at the most), with new players."""
    devices = (device, other)
    tag = "kills-control" if control else "kills"
    probes = {d: Probe(d, keep=60) for d in devices}
    players_log = os.path.join(work, f"{tag}-players.log")
    silence = os.path.join(work, "silence.wav")
    if not os.path.exists(silence):
        sound(silence, 20, 440, 0)
    r = {"starts": 0, "late": 0, "untapped": 0, "kills": 0, "term": 0, "kill": 0, "stalls": 0, "silent after": 0,
         "stopped runs": 0, "crashed": 0, "failed": 0, "hung": 0, "start failed": 0, "no exit": 0, "read failed": 0,
         "stacks": 0, "server deaths": 0, "notes": []}
    before = set(trap_lines())
    mine = {int(pid) for pid in servers.values()}
    since = os.path.getsize(program.log) if os.path.exists(program.log) else 0
    players = [LongPlayer(work, kind, freq, players_log) for kind, freq in KILL_KINDS]
    copies = players[:-1]
    stand_in = None
    gave_up = False
    try:
        for p in probes.values():
            p.wait_for(RATE // 2, 10)
        if not until(20, lambda: running_nodes(players) is not None):
            r["notes"].append(f"{clock()} the players did not all run within 20 s: "
                              + "; ".join(f"{p.label}: {whereabouts(p.pid)}" for p in players))
        for c in range(count):
            if session.dead():
                r["server deaths"] += 1
                r["notes"].append(f"before cycle {c + 1} {clock()}: the session's servers "
                                  + ", ".join(f"{n} {'alive' if alive(p) else 'GONE'}" for n, p in servers.items()))
                ended_players(players, r, r["notes"], f"before cycle {c + 1} {clock()}")
                for p in players:
                    p.stop()
                for p in probes.values():
                    p.close()
                if r["server deaths"] > 3 or not session.restart():
                    r["notes"].append(f"before cycle {c + 1} {clock()}: the session was not started again")
                    players = []
                    gave_up = True
                    break
                mine.update(int(pid) for pid in servers.values())
                probes.update({d: Probe(d, keep=60) for d in devices})
                players = [LongPlayer(work, kind, freq, players_log) for kind, freq in KILL_KINDS]
                for p in probes.values():
                    p.wait_for(RATE // 2, 10)
                until(20, lambda: running_nodes(players) is not None)
            mine.update(p.pid for p in players)
            mine.update(threads([*servers.values(), *(p.pid for p in players)]))
            for i, p in enumerate(players):
                code = p.ended()
                if code is not None:
                    r["crashed" if code < 0 else "failed"] += 1
                    r["notes"].append(f"before cycle {c + 1} {clock()}: {p.label} {exit_text(code)}; started again")
                    players[i] = LongPlayer(work, p.kind, p.freq, players_log)
            copies = players[:-1]
            sig = signal.SIGKILL if c % 2 else signal.SIGTERM
            if control:
                stand_in = subprocess.Popen(["pw-cat", "--playback", silence], stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                ok = until(10, lambda: len(nodes_of([stand_in.pid])) == 1)
            else:
                ok = program.start(volume=FADER)
            if not ok:
                r["start failed"] += 1
                r["notes"].append(f"cycle {c + 1} {clock()}: the {'pw-cat' if control else 'program'} did not start")
                process = stand_in if control else program.process
                if process.poll() is None:
                    process.kill()
                    process.wait()
                continue
            started = {d: p.frames() for d, p in probes.items()}
            started_at = time.monotonic()
            mine.add((stand_in if control else program.process).pid)
            r["starts"] += 1
            if not control:
                program.note(f"cycle {c + 1} started, seen at {clock()}")
            time.sleep(random.uniform(5, 8))
            killed = {d: p.frames() for d, p in probes.items()}
            said = f"cycle {c + 1} {sig.name} at {clock()}"
            # The graph ran while it did: the devices' monitors delivered (nearly) all the sound of
            # the span.
            ran = min(killed[d] - started[d] for d in devices) / RATE
            if ran < 0.5 * (time.monotonic() - started_at):
                r["stopped runs"] += 1
                r["notes"].append(f"cycle {c + 1}: the devices delivered {ran:.1f} s of sound in the "
                                  f"{time.monotonic() - started_at:.1f} s it ran; {node_states([p.pid for p in players], devices)}")
            r["kills"] += 1
            r["term" if sig == signal.SIGTERM else "kill"] += 1
            if control:
                stand_in.send_signal(sig)
                try:
                    stand_in.wait(10)
                except subprocess.TimeoutExpired:
                    r["no exit"] += 1
                    stand_in.kill()
                    stand_in.wait()
            else:
                program.note(said)
                seconds, _ = program.stop(sig, 10)
                r["no exit"] += seconds is None
            for p in probes.values():
                p.wait_for(killed[p.sink] + KILL_WATCH * RATE, 20)
            # A graph that stopped delivers nothing at all: a stall too.
            delivered = min(probes[d].frames() - killed[d] for d in devices) / RATE
            starved = delivered < KILL_WATCH
            # The start: every copy at its fader's level on a device for a quarter of a second
            # within 5 s; untapped, a copy at full level all the while the program ran.
            if not control:
                late = untapped = False
                for p in copies:
                    lv = {d: probes[d].short_levels(started[d], killed[d], p.freq) for d in devices}
                    n = min(len(x) for x in lv.values())
                    level = [any(HEARD < lv[d][b] < FULL for d in devices) for b in range(n)]
                    quarter = RATE // 4 // SHORT
                    at = next((s for length, s in runs(level) if length >= quarter), None)
                    full = sum(1 for b in range(n) if any(lv[d][b] > FULL for d in devices))
                    if at is None or at > 5 * RATE // SHORT:
                        late = True
                        r["notes"].append(f"cycle {c + 1}: {p.label} " + (f"at its level {block_ms(at)} ms after the "
                                          "start" if at is not None else "never at its level") +
                                          f", at full level {block_ms(full)} of {block_ms(n)} ms")
                    untapped = untapped or (n and full >= 0.95 * n)
                r["late"] += late
                r["untapped"] += bool(untapped)
            # The kill: something plays all through (the bystander at least), and every player
            # plays again within 3 s.
            peaks = {d: probes[d].short_peaks(killed[d], killed[d] + KILL_WATCH * RATE) for d in devices}
            n = min(len(x) for x in peaks.values())
            gap, at = longest_run([all(peaks[d][b] < QUIET for d in devices) for b in range(n)])
            if block_ms(gap) > MARGIN * 1000 or starved:
                r["stalls"] += 1
                states = node_states([p.pid for p in players], devices)
                r["notes"].append(f"{said}: STALL, " + (
                    f"the devices delivered {delivered:.1f} s of sound in the 20 s after the kill" if starved else
                    f"nothing on any device for {block_ms(gap)} ms from {block_ms(at)} ms after the kill")
                    + f"; {states}")
                if r["stacks"] < 3 and alive(servers["pipewire"]):
                    path = os.path.join(work, f"{tag}-stall-{c + 1}.log")
                    if server_stacks(servers["pipewire"], path):
                        r["stacks"] += 1
                        r["notes"].append(f"{said}: the server's stacks in {os.path.basename(path)}")
            for p in players:
                lv = {d: probes[d].short_levels(killed[d] + 3 * RATE, killed[d] + KILL_WATCH * RATE, p.freq)
                      for d in devices}
                if all(statistics.median(lv[d] or [0]) <= HEARD for d in devices):
                    r["silent after"] += 1
                    r["notes"].append(f"{said}: {p.label} heard on no device 3-4 s after; {whereabouts(p.pid)}")
    finally:
        if stand_in and stand_in.poll() is None:
            stand_in.kill()
            stand_in.wait()
        program.end()
        for p in players:
            end = p.stop()
            r[end] = r.get(end, 0) + 1
            if end != "ended":
                r["notes"].append(f"at the end {clock()}: {p.label} {end}")
        for p in probes.values():
            p.close()
    if session.dead() and not gave_up:
        r["server deaths"] += 1
    mine.update(p.pid for p in players)
    r["notes"] += [f"kernel: {line}" for line in trap_lines(mine) if line not in before]
    r["read failed"] = 0 if control else program.count("Default device read failed", since)
    return r


BUFFER_SIZES = (64, 128, 256)
# Players that asked long latencies play all through: copies of the faded application and a
# bystander pw-play.
BUFFER_KINDS = ((f"{APP} (pw-cat)", 750, ("--latency", "4800")), (f"{APP} (paplay)", 1000, ("--latency-msec=200",)),
                ("pw-play", 1250, ("--latency", "9600")))


class Session:
    """The private session's servers, which the soak starts again when one of them died (they were
    started by the script that runs the soak; the new ones are the soak's)."""

    NAMES = ("pipewire", "wireplumber", "pipewire-pulse")

    def __init__(self, work, servers, device, other):
        self.work, self.servers, self.sinks = work, servers, (device, other)
        self.restarts = 0

    def dead(self):
        return [name for name in self.NAMES if name in self.servers and not alive(self.servers[name])]

    def restart(self, counted=True, forget=False):
        """Starts the servers again; `counted` when it is for a server that died; with `forget` the
        session manager's stored stream targets and defaults are gone."""
        for name in reversed(self.NAMES):
            pid = self.servers.get(name)
            if pid and alive(pid):
                os.kill(int(pid), signal.SIGTERM)
                if not until(5, lambda: not alive(pid)):
                    os.kill(int(pid), signal.SIGKILL)
        if forget:
            for state in ("restore-stream", "default-nodes"):
                try:
                    os.remove(os.path.join(os.environ["XDG_STATE_HOME"], "wireplumber", state))
                except OSError:
                    pass
        debug = {"pipewire": os.environ.get("SOAK_PW_DEBUG"), "wireplumber": os.environ.get("SOAK_WP_DEBUG")}
        variable = {"pipewire": "PIPEWIRE_DEBUG", "wireplumber": "WIREPLUMBER_DEBUG"}
        checks = {"pipewire": ["pw-cli", "info", "0"], "wireplumber": ["wpctl", "inspect", "@DEFAULT_AUDIO_SINK@"],
                  "pipewire-pulse": ["pactl", "info"]}
        for name in self.NAMES:
            env = dict(os.environ)
            if debug.get(name):
                env[variable[name]] = debug[name]
            with open(os.path.join(self.work, f"{name}.log"), "a") as log:
                log.write(f"[soak] {clock()} started again\n")
                log.flush()
                self.servers[name] = str(subprocess.Popen([name], env=env, stdout=log, stderr=subprocess.STDOUT,
                                                          stdin=subprocess.DEVNULL).pid)
            if name == "pipewire":
                ok = until(20, lambda: quiet_run(checks[name]) and all(
                    f'"{s}"' in quiet_run(["pw-cli", "ls", "Node"], text=True) for s in self.sinks))
            else:
                ok = until(20, lambda: quiet_run(checks[name]))
            if not ok:
                return False
        self.restarts += counted
        return until(20, lambda: "clock" in quiet_run(["pw-metadata", "-n", "settings"], text=True))


def quiet_run(command, text=False):
    """Runs a short command: its output when `text`, else whether it succeeded."""
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=20)
    except subprocess.TimeoutExpired:
        return "" if text else False
    return done.stdout if text else done.returncode == 0


def threads(pids):
    """The thread ids of these processes (the kernel names a fault by the thread's id)."""
    found = set()
    for pid in pids:
        try:
            found.update(int(t) for t in os.listdir(f"/proc/{pid}/task"))
        except OSError:
            pass
    return found


def trap_lines(pids=None):
    """The kernel's lines of faults in processes (traps, segfaults, protection faults), if readable;
    with `pids`, only those of these processes (other people's programs fault on this machine too)."""
    try:
        out = subprocess.run(["dmesg"], capture_output=True, text=True, timeout=20).stdout
    except (OSError, subprocess.TimeoutExpired):
        return []
    lines = [line for line in out.splitlines() if re.search(r"traps:|segfault at|general protection", line)]
    if pids is not None:
        lines = [line for line in lines if (m := re.search(r"\S\[(\d+)\]", line)) and int(m.group(1)) in pids]
    return lines


def terminated(process, seconds=10):
    """Ends a process by SIGTERM: whether it went within `seconds` (else it is killed)."""
    process.terminate()
    try:
        process.wait(seconds)
        return True
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return False


def negative_requests():
    """The times (monotonic seconds) of the negative requests handed to players so far: the lines
    scripts/pipewire-requests.c writes to the file REQUESTS_LOG names."""
    try:
        with open(os.environ["REQUESTS_LOG"]) as f:
            lines = f.read().splitlines()
    except (OSError, KeyError):
        return []
    found = []
    for line in lines:
        try:
            found.append(float(line.split()[0]))
        except (ValueError, IndexError):
            pass
    return found


def buffer(program, device, other, work, count, moves, sizes, servers, session, control):
    """A chosen buffer size: players that asked long latencies play all through (a pw-cat and a
    paplay of the faded application, a bystander pw-play); in each round the program joins with
    its buffer size chosen (without it, a plain pw-cat asking that latency) at the fader 0.5 while
    short copies of the application start in bursts, then it ends by SIGTERM; the `sizes` by turns,
    `count` rounds of each. Then `moves` moves of each size: in rounds of MOVES_A_ROUND, by turns of
    size, the program runs with that size and the fader 0.5 while a new pw-cat and paplay of the
    application (the long latencies again) are moved between the devices every 2-3 s, a burst of
    short copies starting right after each move; without the program, a plain pw-cat asking what
    the program asks starts on the destination at each move. After every round the servers must run
    (a dead one is counted and the session started again); the negative requests handed to players
    are counted in the rounds of each size."""
    tag = "buffer-control" if control else "buffer"
    players_log = os.path.join(work, f"{tag}-players.log")
    quiet = os.path.join(work, "quiet.wav")
    if not os.path.exists(quiet):
        sound(quiet, 30, 2000, 0.01)
    stacks = work if os.environ.get("SOAK_GDB") == "1" else None
    r = {size: {"rounds": 0, "deaths": 0, "players": Players(stacks), "long crashed": 0, "start failed": 0,
                "spans": [], "moves": 0, "move rounds": 0, "move players": Players(stacks), "moved crashed": 0,
                "moved hung": 0, "move start failed": 0, "move spans": []} for size in sizes}
    r["notes"], r["traps"], r["restarts"] = [], [], 0
    before = set(trap_lines())
    mine = set()  # the pids of every process of the phase, whose kernel trap lines it keeps
    kinds, _ = player_kinds(work, None, other)
    copies = [k for k in kinds if k != "pw-play"]
    durations = [0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5]
    players = [LongPlayer(work, kind, freq, players_log, extra) for kind, freq, extra in BUFFER_KINDS]
    joiner, mover, moved, stand_in = None, None, [], None

    def burst(size):
        started = []
        for _ in range(random.randint(5, 9)):
            seconds = random.choice(durations)
            started.append((subprocess.Popen(kinds[random.choice(copies)](os.path.join(work, f"short-{seconds}.wav")),
                                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                             stderr=subprocess.DEVNULL), f"short {seconds} s", seconds,
                            time.monotonic()))
            mine.add(started[-1][0].pid)
            time.sleep(random.uniform(0, 0.2))
        return started

    def watched(*processes):
        mine.update(p.pid for p in [*processes, *players])
        mine.update(int(pid) for pid in servers.values())
        mine.update(threads([*(p.pid for p in processes), *servers.values(), *(p.pid for p in players)]))

    def after_death(said, s, crashed_key):
        """A server that died in a round: counted, its kernel lines kept, the session started again
        with new long players; false when it did not start again."""
        dead = session.dead()
        if not dead:
            return True
        s["deaths"] += 1
        r["notes"].append(f"{said}: {', '.join(dead)} gone, seen at {clock()}")
        new = [line for line in trap_lines(mine) if line not in before]
        before.update(new)
        r["traps"] += new
        for p in players:
            code = p.ended()
            if code is not None and code < 0:
                s[crashed_key] += 1
                r["notes"].append(f"{said}: {p.label} {exit_text(code)}")
        if not session.restart():
            r["notes"].append(f"{said}: the session did not start again")
            return False
        for j, p in enumerate(players):
            p.stop()
            players[j] = LongPlayer(work, p.kind, p.freq, players_log, p.extra)
        return True

    try:
        for i in range(len(sizes) * count):
            size = sizes[i % len(sizes)]
            s = r[size]
            if session.dead() and not session.restart():
                r["notes"].append(f"round {i + 1} {clock()}: the session did not start again")
                break
            for j, p in enumerate(players):
                code = p.ended()
                if code is not None:
                    s["long crashed"] += code < 0
                    r["notes"].append(f"before round {i + 1} {clock()}: {p.label} {exit_text(code)}; started again")
                    players[j] = LongPlayer(work, p.kind, p.freq, players_log, p.extra)
            # The program asks PipeWire for no fewer than 256 frames whatever is chosen; its control
            # asks what the program asks, so that a round of 64 or 128 frames compares like with like.
            asked = max(size, SMALLEST_ASKED_FRAMES)
            said = f"round {i + 1} ({size} frames chosen, {asked} asked) at {clock()}"
            began = time.monotonic()
            if control:
                joiner = subprocess.Popen(["pw-cat", "--playback", "--latency", str(asked), quiet],
                                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            else:
                program.start(volume=FADER, more={"ioBufferFrames": size}, wait=False)
                program.note(said)
                joiner = program.process
            watched(joiner)
            shorts = burst(size)
            if not control and not program.wait_for_log("Quellor started", 60):
                s["start failed"] += 1
            shorts += burst(size)
            time.sleep(random.uniform(1, 2.5))
            if not terminated(joiner):
                r["notes"].append(f"{said}: {'pw-cat' if control else 'the program'} not gone 10 s after SIGTERM")
            s["players"].run(shorts, time.monotonic() + 30)
            s["rounds"] += 1
            time.sleep(0.5)
            s["spans"].append((began, time.monotonic()))
            if not after_death(said, s, "long crashed"):
                break

        # The moves: the long copies of the application that played through the rounds leave (an
        # application whose streams stayed on two devices would be heard through its strip on one
        # only); the bystander plays on.
        for j in range(len(players) - 1, -1, -1):
            if players[j].kind != "pw-play" and moves:
                end = players.pop(j).stop()
                if end != "ended":
                    r["notes"].append(f"before the moves {clock()}: {BUFFER_KINDS[j][0]} {end}")
        mover = PulseMover() if moves else None
        restarts = session.restarts
        done = {size: 0 for size in sizes}
        turn, failed = 0, 0
        while mover and any(done[z] < moves for z in sizes) and failed < 5:
            size = sizes[turn % len(sizes)]
            turn += 1
            if done[size] >= moves:
                continue
            s = r[size]
            if session.dead() and not after_death(f"before move round {turn}", s, "moved crashed"):
                break
            if session.restarts != restarts:  # a new pulse server: a new connection to it
                restarts = session.restarts
                mover.close()
                mover = PulseMover()
            asked = max(size, SMALLEST_ASKED_FRAMES)
            said = f"move round {s['move rounds'] + 1} of {size} frames ({asked} asked) at {clock()}"
            began = time.monotonic()
            if not control:
                if not program.start(volume=FADER, more={"ioBufferFrames": size}):
                    s["move start failed"] += 1
                    failed += 1
                    r["notes"].append(f"{said}: the program did not start")
                    program.end()
                    continue
                program.note(said)
            moved = [LongPlayer(work, kind, freq, players_log, extra) for kind, freq, extra in BUFFER_KINDS
                     if kind != "pw-play"]
            watched(*(p.process for p in moved), *([program.process] if not control else []))
            nodes = {}
            if not until(20, lambda: nodes.update(running_nodes(moved) or {}) or len(nodes) == len(moved)):
                r["notes"].append(f"{said}: the moved players' streams never ran; "
                                  + "; ".join(f"{p.label}: {whereabouts(p.pid)}" for p in moved))
            serials = [str(props(n).get("object.serial")) for n in nodes.values()]
            first = places([moved[0].pid], (device, other)).get(moved[0].pid, set())
            dest = other if device in first else device
            mover.pump(1.5)  # the streams in their strip
            shorts = []
            for m in range(min(MOVES_A_ROUND, moves - done[size])):
                moment = time.monotonic()
                if control:
                    stand_in = subprocess.Popen(["pw-cat", "--playback", "--latency", str(asked), "--target", dest,
                                                 quiet], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                                stderr=subprocess.DEVNULL)
                    mine.add(stand_in.pid)
                else:
                    program.note(f"{said}: move {m + 1} to {dest}")
                r["notes"] += [f"{said}: move {m + 1}: {x}" for x in move_streams(mover, serials, dest)]
                shorts += burst(size)
                mover.pump(moment + random.uniform(2, 3) - time.monotonic())
                if stand_in and not terminated(stand_in):
                    r["notes"].append(f"{said}: move {m + 1}: the plain pw-cat not gone 10 s after SIGTERM")
                stand_in = None
                s["moves"] += 1
                done[size] += 1
                dest = other if dest == device else device
            if not control and program.stop(signal.SIGTERM, 10)[0] is None:
                r["notes"].append(f"{said}: the program not gone 10 s after SIGTERM")
            s["move players"].run(shorts, time.monotonic() + 30)
            stop_players(moved, s, r["notes"], said, "moved crashed", "moved hung")
            moved = []
            s["move rounds"] += 1
            time.sleep(0.5)
            s["move spans"].append((began, time.monotonic()))
            if not after_death(said, s, "moved crashed"):
                break
    finally:
        if mover:
            mover.close()
        for p in (joiner, stand_in):
            if p and p.poll() is None:
                p.kill()
                p.wait()
        for p in players + moved:
            end = p.stop()
            if end != "ended":
                r["notes"].append(f"at the end {clock()}: {p.label} {end}")
    mine.update(p.pid for p in players)
    r["traps"] += [line for line in trap_lines(mine) if line not in before]
    # The negative requests within the rounds of each size: their count, and the rounds with any.
    requests = negative_requests()
    for size in sizes:
        for key in ("spans", "move spans"):
            hits = [sum(a <= t <= b for t in requests) for a, b in r[size][key]]
            r[size][key + " requests"] = f"{sum(hits)} ({sum(1 for h in hits if h)})"
    return r


# The phase of levels: players of one layout at a time, a tone of its own on each channel (multiples
# of 250 Hz, whole cycles in a 4 ms block), as pw-cat and paplay copies of the faded application.
LAYOUTS = (("mono", "MONO", "mono"), ("stereo", "FL,FR", "front-left,front-right"),
           ("5.1", "FL,FR,FC,LFE,RL,RR", "front-left,front-right,front-center,lfe,rear-left,rear-right"))
LAYOUT_TONES = (500, 750, 1000, 1250, 1500, 1750)
CUE_LEVEL = 0.7937005  # a cue whose gain is 0.5: PHONES at -6.02 dB
LEVELS_TOLERANCE = 0.01  # dB
SIGNIFICANT = 0.02  # a tone of the stereo device's pair above this is judged in dB; below 0.002 it must be absent


def db(x):
    return 20 * math.log10(x) if x > 0 else float("-inf")


class LayoutPlayer(LongPlayer):
    """A copy of pw-cat or paplay under the faded application's name playing a layout's tones at
    half scale (an hour of them, made by sox as it plays), on the default device."""

    def __init__(self, work, kind, layout, log):
        self.layout = layout
        self.channels = len(layout[1].split(","))
        super().__init__(work, kind, 0, log)
        self.label = f"{layout[0]} ({kind.split('(')[-1].rstrip(')')})"

    def command(self):
        _, pw_map, pa_map = self.layout
        if self.kind.endswith("(paplay)"):
            return [os.path.join(self.work, "pa", APP), "--raw", f"--rate={RATE}", f"--channels={self.channels}",
                    "--format=s16le", f"--channel-map={pa_map}"]
        return [os.path.join(self.work, "bin", APP), "--playback", "--rate", str(RATE), "--channels",
                str(self.channels), "--channel-map", pw_map, "--format", "s16", "-"]

    def synth(self):
        tones = [x for t in LAYOUT_TONES[:self.channels] for x in ("sine", str(t))]
        return ["sox", "-n", "-r", str(RATE), "-c", str(self.channels), "-b", "16", "-t", "raw", "-", "synth", "3600",
                *tones, "vol", "0.5"]


# The channel positions of the sinks of phase levels, by their channel count: the recorder takes
# them too, or PipeWire would fit the monitor to a layout of its own (and fill channels in).
SHAPE_POSITIONS = {2: "FL,FR", 4: "FL,FR,RL,RR", 6: "FL,FR,FC,LFE,RL,RR"}


def sink_channels(sink, channels, seconds):
    """`seconds` of a sink's monitor, every one of its `channels` (pw-record), each a list of samples."""
    rec = subprocess.Popen(["pw-record", "--target", sink, "-P", "stream.capture.sink=true", "--rate", str(RATE),
                            "--channels", str(channels), "--channel-map", SHAPE_POSITIONS[channels], "--format", "f32",
                            "--latency", "256", "-"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    data = bytearray()

    def read():
        while True:
            chunk = rec.stdout.read1(65536)
            if not chunk:
                return
            data.extend(chunk)
    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    # The recorder's first moments are its link being made: only the last `seconds` count.
    frame = 4 * channels
    until(5 + 2 * seconds, lambda: len(data) >= frame * int((seconds + 0.3) * RATE))
    rec.kill()
    rec.wait()
    reader.join()
    whole = array.array("f")
    whole.frombytes(bytes(data[max(len(data) // frame - int(seconds * RATE), 0) * frame:len(data) // frame * frame]))
    return [whole[c::channels] for c in range(channels)]


def pair_levels(samples, first, tones):
    """The median over 4 ms blocks of each tone on the channels `first` and `first + 1`: [side][tone]
    (a block a lost buffer spoils is one of many)."""
    return [[statistics.median([short_tone_level(samples[first + side][i:i + SHORT], t)
                                for i in range(0, len(samples[first + side]) - SHORT + 1, SHORT)] or [0])
             for t in tones] for side in range(2)]


def settled_levels(sink, channels, tones, pairs, seconds=1.0, within=0.003, deadline=12):
    """The pairs' levels (`pairs` their first channels) once two windows of `seconds` in a row agree
    within `within` dB on every tone, with the largest sample of the sink's other channels over the
    second: (levels by pair, other peak, settled)."""
    before, end = None, time.monotonic() + deadline
    while True:
        samples = sink_channels(sink, channels, seconds)
        levels = {p: pair_levels(samples, p, tones) for p in pairs}
        others = [c for c in range(channels) if not any(p <= c <= p + 1 for p in pairs)]
        other_peak = max((max(map(abs, samples[c]), default=0.0) for c in others), default=0.0)
        agree = before is not None and all(
            abs(db(max(x, 1e-6)) - db(max(y, 1e-6))) <= within or max(x, y) < 0.002
            for p in pairs for side in range(2) for x, y in zip(levels[p][side], before[p][side]))
        if agree or time.monotonic() > end:
            return levels, other_peak, agree
        before = levels


def judge(heard, reference, gain):
    """The worst difference in dB, tone by tone, between what a pair carried and `gain` times the
    reference (the same player on a stereo device without the program), and the tones heard that the
    reference does not play (counted twice, or leaked)."""
    worst, extra = 0.0, 0
    for side in range(2):
        for x, ref in zip(heard[side], reference[side]):
            if ref > SIGNIFICANT:
                d = db(max(x, 1e-9)) - db(gain * ref)
                worst = d if abs(d) > abs(worst) else worst
            elif ref < 0.002 and x > 0.001:
                extra += 1
    return worst, extra


def levels(program, device, shapes, work, servers, control, reference):
    """Mono, stereo and 5.1 players, pw-cat and paplay copies of the faded application, one at a time.
    Control: each on the stereo device without the program: the reference. With the program (the
    fader at 0.5, cued at CUE_LEVEL), each on every device of `shapes` ((sink, channels): 2, 4 and 6
    channels) made the default one in turn: the MAIN pair (and on 4 and 6 channels the PHONES pair)
    judged against the fader's (the cue's) readout times the reference, tone by tone, and the
    device's other channels silent."""
    tag = "levels-control" if control else "levels"
    log = os.path.join(work, f"{tag}-players.log")
    r = {"notes": [], "cases": {}, "crashed": 0, "start failed": 0}
    for sink, _ in shapes:
        if not until(20, lambda: f'"{sink}"' in quiet_run(["pw-cli", "ls", "Node"], text=True)):
            r["notes"].append(f"{clock()} the sink {sink} never showed")
            return r

    def make_default(sink):
        quiet_run(["pw-metadata", "0", "default.configured.audio.sink", json.dumps({"name": sink}), "Spa:String:JSON"])
        return until(10, lambda: f'node.name = "{sink}"' in quiet_run(["wpctl", "inspect", "@DEFAULT_AUDIO_SINK@"],
                                                                       text=True))

    kinds = (f"{APP} (pw-cat)", f"{APP} (paplay)")
    try:
        for sink, channels in (shapes[:1] if control else shapes):
            if not make_default(sink):
                r["notes"].append(f"{clock()} {sink} did not become the default device")
                continue
            if not control:
                record = {"volume": FADER, "isCued": True, "cueVolume": CUE_LEVEL}
                if not program.start(record=record):
                    r["start failed"] += 1
                    r["notes"].append(f"{clock()} the program did not start on {sink}")
                    continue
                program.note(f"levels on {sink}")
            pairs = (0,) if channels < 4 else (0, 2)
            for layout in LAYOUTS:
                for kind in kinds:
                    player = LayoutPlayer(work, kind, layout, log)
                    tones = LAYOUT_TONES[:player.channels]
                    # Tapped within a second or two; settled once two windows in a row agree.
                    time.sleep(2)
                    heard, other, settled = settled_levels(sink, channels, tones, pairs)
                    end = player.stop()
                    r["crashed"] += end == "crashed"
                    if end != "ended":
                        r["notes"].append(f"{clock()} {player.label} {end}")
                    case = {"levels": heard, "other": other, "settled": settled}
                    r["cases"][(player.label, channels)] = case
                    if not settled:
                        r["notes"].append(f"{clock()} {player.label} on {channels} channels never settled")
                    if not control and player.label in reference:
                        ref = reference[player.label]
                        case["main"] = judge(heard[0], ref, FADER ** 3)
                        if 2 in heard:
                            case["phones"] = judge(heard[2], ref, CUE_LEVEL ** 3)
            if not control:
                program.note(f"levels on {sink} done")
                if program.stop(signal.SIGTERM, 10)[0] is None:
                    r["notes"].append(f"{clock()} the program not gone 10 s after SIGTERM")
    finally:
        # The other phases play on the default device of the session as it was made.
        make_default(device)
    return r


TAKE_SECONDS = 20  # the take of each round, while the short copies start
TAKE_STEADY = 750  # the steady tone, of an application of its own
# The short copies' tones: each copy plays one, by turns, so that no two copies that may sound at
# once (a copy every 50 ms at the most, none longer than 0.4 s) share one.
TAKE_TONES = tuple(range(1250, 4001, 250))
TAKE_SHORTS = (0.1, 0.2, 0.3, 0.4)
TONE_APP = "soaktone"  # the steady tone's application, at the fader FADER too
TAKE_REACH = RATE // 2  # how far a sound may lie from where the last one was found (capture dropouts)
FIRST = RATE // 100  # a sound's first 10 ms


def read_take(path):
    """A 32-bit float WAV's first channel (a numpy array) and whether its header tells the length of
    its data (a file closed whole); None when it is no such file."""
    import numpy as np
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return None
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        return None
    pos, fmt = 12, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif cid == b"data":
            if not fmt or fmt[5] != 32 or fmt[0] not in (3, 0xFFFE):
                return None
            channels = fmt[1]
            frames = len(body) // (4 * channels)
            samples = np.frombuffer(body[:frames * 4 * channels], dtype="<f4").reshape(frames, channels)
            return samples[:, 0].astype(np.float64), size == len(body) and len(data) == pos + 8 + size + (size & 1)
        pos += 8 + size + (size & 1)
    return None


def differences(window, region):
    """The sum of squared differences between `window` and `region` at every lag of it."""
    import numpy as np
    m, n = len(window), len(region) - len(window) + 1
    if n <= 0 or m == 0:
        return np.zeros(0)
    size = 1 << int(np.ceil(np.log2(len(region) + m)))
    corr = np.fft.irfft(np.fft.rfft(region, size) * np.conj(np.fft.rfft(window, size)), size)[:n]
    energy = np.concatenate(([0.0], np.cumsum(region * region)))
    return energy[m:m + n] - energy[:n] - 2 * corr + np.dot(window, window)


def exact_lag(take, device, at, length, center, reach, closest=False):
    """The lag of the device's recording (near `center`) at which the take's samples from `at` on
    (`length` of them) are there exactly, sample for sample; None where they are nowhere (with
    `closest`, the lag where they come closest instead, and whether it is exact)."""
    import numpy as np
    window = take[at:at + length]
    lo = max(at + center - reach, 0)
    region = device[lo:at + center + reach + length]
    ssd = differences(window, region)
    if len(ssd) == 0 or np.dot(window, window) < 1e-6:
        return (None, False) if closest else None
    lag = lo + int(np.argmin(ssd)) - at
    if lag + at < 0 or lag + at + length > len(device):
        return (None, False) if closest else None
    exact = bool(np.max(np.abs(device[at + lag:at + lag + length] - window)) < 1e-4)
    if closest:
        return lag, exact
    return lag if exact else None


def block_levels(x, freq):
    """The level of the tone `freq` (a multiple of 250 Hz) in each 4 ms block of `x`."""
    import numpy as np
    n = len(x) // SHORT
    blocks = x[:n * SHORT].reshape(n, SHORT)
    w = 2 * np.pi * freq / RATE * np.arange(SHORT)
    return 2 * np.hypot(blocks @ np.cos(w), blocks @ np.sin(w)) / SHORT


def tone_runs(levels, threshold):
    """The runs (first block, blocks) of a tone's blocks above `threshold`, a gap of one block
    bridged (two copies of one tone never follow that closely), that last 20 ms at least (a block
    where another tone starts or stops mid-way leaks into every other)."""
    flags = list(levels > threshold)
    for i in range(1, len(flags) - 1):
        flags[i] = flags[i] or (flags[i - 1] and flags[i + 1])
    return [(start, length) for length, start in runs(flags) if length >= 5]


def judge_take(take, device, guess, level, faded):
    """The take against the device's recording, both first channels (numpy arrays) of one rate;
    `guess` is about where the take's first sample lies in the device's. Each quarter second of the
    take is looked for in the device's recording sample for sample, near where the one before was
    found (a recording on a busy machine can drop frames), and the take is judged against what the
    device played there: the copies' sounds (their tones at `level`, in blocks of 4 ms) missing or
    short, their first 10 ms not the device's, holes where the steady tone is in the take no more,
    and (with `faded`, the copies below full level) how long the device heard them louder."""
    heard = level / 3
    import numpy as np
    r = {"sounds": 0, "missing": 0, "short 10": 0, "short 100": 0, "first differ": 0, "loud": 0, "holes": 0,
         "hole blocks": [], "segments": 0, "segments differ": 0, "aligned": False}
    quarter = RATE // 4
    lag, closest = None, None
    for at in range(RATE // 2, max(len(take) - RATE, RATE // 2), RATE):
        found, exact = exact_lag(take, device, at, quarter, guess, 3 * RATE, closest=True)
        closest = closest if closest is not None else found
        if exact:
            lag = found
            break
    # A take that is nowhere the device's sound sample for sample is judged where it comes closest.
    r["aligned"] = lag is not None
    lag = lag if lag is not None else closest
    if lag is None:
        return r
    aligned = np.zeros(len(take))
    for at in range(0, len(take) - SHORT, quarter):
        length = min(quarter, len(take) - at)
        found, exact = exact_lag(take, device, at, length, lag, TAKE_REACH, closest=True)
        r["segments"] += 1
        if not exact:
            r["segments differ"] += 1
        if exact or (not r["aligned"] and found is not None):
            lag = found
        lo = max(at + lag, 0)
        part = device[lo:min(at + lag + length, len(device))]
        aligned[lo - lag:lo - lag + len(part)] = part
    blocks = len(take) // SHORT
    for f in TAKE_TONES:
        tl, dl = block_levels(take, f), block_levels(aligned, f)
        taken = tone_runs(tl, heard)
        for start, length in tone_runs(dl, heard):
            if start < 2 or start + length >= blocks - 2:
                continue  # cut by the take's start or end
            r["sounds"] += 1
            if faded:
                r["loud"] += int(np.sum(dl[start:start + length] > 2 * level))
            # Its first 10 ms, and the block before: in the take as on the device, sample for sample.
            at = (start - 1) * SHORT
            if np.max(np.abs(take[at:at + SHORT + FIRST] - aligned[at:at + SHORT + FIRST])) >= 1e-4:
                r["first differ"] += 1
            near = [n for s, n in taken if abs(s - start) * SHORT < TAKE_REACH]
            if not near:
                r["missing"] += 1
                continue
            lost = (length - max(near)) * SHORT
            r["short 10"] += lost > RATE // 100
            r["short 100"] += lost > RATE // 10
    # The steady tone plays all through: where the take lacks it while the device played it, the
    # take has a hole.
    ts, ds = block_levels(take, TAKE_STEADY), block_levels(aligned, TAKE_STEADY)
    level = float(np.median(ds)) if len(ds) else 0.0
    found = runs(list((ts < level / 2) & (ds > level / 2)))
    r["holes"] = len(found)
    r["hole blocks"] = [n for n, _ in found]
    return r


def take_tail(take, faded):
    """The milliseconds of the take's last second at which the steady tone is above twice its
    fader's level."""
    import numpy as np
    end = take[-RATE:]
    return block_ms(int(np.sum(block_levels(end, TAKE_STEADY) > 2 * faded)))


def record_device(device, path):
    """pw-record of the device's monitor to a file: not through a pipe to this process, which a busy
    machine may not read in time."""
    return subprocess.Popen(["pw-record", "--target", device, "-P", "stream.capture.sink=true", "--rate", str(RATE),
                             "--channels", "2", "--format", "f32", path],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def steady_on(device, level, seconds=10, tone=TAKE_STEADY):
    """Whether the steady tone (`tone`) plays on the device at `level` (over its last half second)
    within `seconds`."""
    probe = Probe(device, keep=5)
    try:
        def steady():
            now = probe.frames()
            levels = probe.short_levels(now - RATE // 2, now, tone)
            return bool(levels) and abs(statistics.median(levels) - level) < level / 4

        return until(seconds, steady)
    finally:
        probe.close()


def begin_take(program, device, control, heard_path, control_path):
    """The device's recording to `heard_path`, and a second later the take: over OSC, or in the
    control a second recording of the device to `control_path`. Returns the device's recorder, the
    control's (None for a take), and about where the take's first sample lies in the device's."""
    heard = record_device(device, heard_path)
    started = time.monotonic()
    time.sleep(1)
    recorder = None
    if control:
        recorder = record_device(device, control_path)
    else:
        program.osc.sendto(osc_message(f"/a/{PIN}/record", 1.0), ("127.0.0.1", program.port))
    return heard, recorder, int((time.monotonic() - started) * RATE)


def takes(program, device, other, work, count, minutes, servers, session, control):
    """Takes of the MAIN mix against the device's monitor: each round the program starts with the
    faded application (short copies) and a steady tone of another application both at the fader
    0.5; once the tone plays through its strip a take starts over OSC; for TAKE_SECONDS a short copy
    starts every 50-250 ms (0.1-0.4 s, each at a tone of its own; every second round the copies'
    application is at its defaults), then the program quits by SIGTERM with the take running. The
    take is compared with a recording of the device's monitor: the copies' sounds missing or short,
    their first 10 ms not there sample for sample, holes, quarter seconds that are not the
    device's sound, and its end. Control: a second recording of the device's monitor in the take's
    place, ended by SIGTERM. Then a long take of `minutes` (long_take)."""
    tag = "takes-control" if control else "takes"
    r = {"rounds": 0, "sounds": 0, "missing": 0, "short 10": 0, "short 100": 0, "first differ": 0,
         "loud": 0, "holes": 0, "hole blocks": [], "segments": 0, "segments differ": 0, "tail": [], "unplayable": 0,
         "unaligned": 0, "no take": 0, "start failed": 0, "notes": [], "server deaths": 0, "players": Players(),
         "seconds": 0}
    takes_folder = os.path.join(program.home, "Music", "Quellor")
    tone_bin = app_copy(work, TONE_APP, "pw-cat")
    steady_path = os.path.join(work, "take-steady.wav")
    if not os.path.exists(steady_path):
        sound(steady_path, TAKE_SECONDS + 60, TAKE_STEADY, 0.25)
    for f in TAKE_TONES:
        for s in TAKE_SHORTS:
            path = os.path.join(work, f"take-{f}-{s}.wav")
            if not os.path.exists(path):
                sound(path, s, f, 0.25)
    kinds, _ = player_kinds(work, None, other)
    copies = [k for k in kinds if k != "pw-play"]
    players_log = os.path.join(work, f"{tag}-players.log")

    for i in range(count):
        if session.dead() and not session.restart():
            r["notes"].append(f"round {i + 1} {clock()}: the session did not start again")
            break
        said = f"round {i + 1} at {clock()}"
        shutil.rmtree(takes_folder, ignore_errors=True)
        heard_path = os.path.join(work, f"{tag}-{i + 1}-device.wav")
        # From a file: a player fed through a pipe by another process runs dry on a busy machine.
        with open(players_log, "a") as log:
            tone = subprocess.Popen([tone_bin, "--playback", steady_path], stdin=subprocess.DEVNULL, stdout=log,
                                    stderr=subprocess.STDOUT)
        recorder, heard_recorder, shorts, path = None, None, [], None
        try:
            # Every second round the copies' application is at its defaults: its tap goes between
            # its sounds unless the take keeps it.
            copies_at = FADER if i % 2 == 0 else 1.0
            faded = None if control else 0.25 * FADER ** 3
            if not control:
                volumes = {APP: {"volume": copies_at}, TONE_APP: {"volume": FADER}}
                if not (program.start(more=volumes_setting(volumes)) and program.connect()):
                    r["start failed"] += 1
                    r["notes"].append(f"{said}: the program did not start or took no OSC message")
                    continue
                program.set_fader(copies_at)  # connect() sent 0
                program.note(said)
            # The tone through its strip (or, in the control, on the device) before the take starts.
            level = faded if faded is not None else 0.25
            if not steady_on(device, level):
                r["notes"].append(f"{said}: the steady tone never played at {level:.3f} on the device")
            if control:
                path = os.path.join(work, f"{tag}-{i + 1}.wav")
            heard_recorder, recorder, guess = begin_take(program, device, control, heard_path, path)
            started = time.monotonic()
            n = 0
            while time.monotonic() < started + TAKE_SECONDS:
                kind = random.choice(copies)
                f = TAKE_TONES[n % len(TAKE_TONES)]
                seconds = random.choice(TAKE_SHORTS)
                process = subprocess.Popen(kinds[kind](os.path.join(work, f"take-{f}-{seconds}.wav")),
                                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                shorts.append((process, kind, seconds, time.monotonic()))
                n += 1
                time.sleep(random.uniform(0.05, 0.25))
            time.sleep(0.6)  # the last copies end
            # The take ends as the program quits (the control's recorder as it is told to end).
            if control:
                recorder.terminate()
                recorder.wait(10)
            else:
                program.stop(signal.SIGTERM, 10)
                made = glob.glob(os.path.join(takes_folder, "Quellor *.wav"))
                path = made[0] if len(made) == 1 else None
            r["players"].run(shorts, time.monotonic() + 30)
            time.sleep(0.5)
            heard_recorder.terminate()
            heard_recorder.wait(10)
            r["rounds"] += 1
            dead = session.dead()
            if dead:
                r["server deaths"] += 1
                r["notes"].append(f"{said}: {', '.join(dead)} gone, seen at {clock()}")
            if not path or not os.path.exists(path):
                r["no take"] += 1
                r["notes"].append(f"{said}: no take")
                continue
            read, heard_read = read_take(path), read_take(heard_path)
            if os.environ.get("SOAK_LOGS"):
                os.makedirs(os.environ["SOAK_LOGS"], exist_ok=True)
                shutil.copy(path, os.path.join(os.environ["SOAK_LOGS"], f"{tag}-{i + 1}-take.wav"))
                shutil.copy(heard_path, os.path.join(os.environ["SOAK_LOGS"], f"{tag}-{i + 1}-device.wav"))
                with open(os.path.join(os.environ["SOAK_LOGS"], f"{tag}-{i + 1}-guess.txt"), "w") as out:
                    out.write(f"{guess}\n")
            if read is None or not read[1] or not quiet_run(["soxi", path]):
                r["unplayable"] += 1
                r["notes"].append(f"{said}: the take {path} is not whole")
            if read is None or heard_read is None:
                continue
            take = read[0]
            j = judge_take(take, heard_read[0], guess, 0.25 * (1.0 if control else copies_at ** 3),
                           not control and copies_at < 1.0)
            if not j["aligned"]:
                r["unaligned"] += 1
                r["notes"].append(f"{said}: the take is nowhere in the device's recording sample for sample")
            for key in ("sounds", "missing", "short 10", "short 100", "first differ", "loud", "holes",
                        "segments", "segments differ"):
                r[key] += j[key]
            r["hole blocks"] += j["hole blocks"]
            if faded is not None:
                r["tail"].append(take_tail(take, faded))
            r["notes"].append(f"{said}: copies at {copies_at}: {j['sounds']} sounds, {j['missing']} missing, "
                              f"{j['short 10']} short by over 10 ms, {j['first differ']} whose first 10 ms are not the "
                              f"device's, {j['segments differ']} of {j['segments']} quarter seconds not the "
                              f"device's, holes {[block_ms(b) for b in j['hole blocks']]} ms, tail "
                              f"{r['tail'][-1] if r['tail'] else '-'} ms")
        finally:
            for p in (recorder, heard_recorder):
                if p and p.poll() is None:
                    p.kill()
                    p.wait()
            if not control and program.process and program.process.poll() is None:
                program.stop(signal.SIGTERM, 10)
            tone.terminate()
            try:
                tone.wait(5)
            except subprocess.TimeoutExpired:
                tone.kill()
                tone.wait()
            for p in (path, heard_path):
                if p and p.startswith(work) and os.path.exists(p):
                    os.remove(p)
    r["long"] = long_take(program, device, work, minutes, session, control)
    return r


VOICE_APP = "soakvoice"  # the long take's voice, an application of its own at the fader VOICE_FADER
VOICE_FADER = 0.8
LONG_HOLE = RATE // 200  # a run of exact zeros this long (5 ms) in a take is a hole where the device played sound


def podcast_files(work, seconds):
    """The long take's music and voice (16-bit stereo WAVs of `seconds`), made once: the music a
    steady TAKE_STEADY tone under a chord that swells and fades every few seconds and a soft noise,
    never silent and nowhere the same twice (a quarter second of it is found in one place of the
    device's recording only); the voice phrases of 1.5-5 s of a buzz at 140 Hz shaped into
    syllables, with pauses of 0.3-1.2 s of exact silence between them."""
    import numpy as np
    import wave
    music_path, voice_path = (os.path.join(work, f"podcast-{name}-{seconds}.wav") for name in ("music", "voice"))
    rng = np.random.default_rng(7)
    step = 10 * RATE  # made and written ten seconds at a time
    for path, make in ((music_path, "music"), (voice_path, "voice")):
        if os.path.exists(path):
            continue
        with wave.open(path + ".part", "wb") as out:
            out.setnchannels(2)
            out.setsampwidth(2)
            out.setframerate(RATE)
            phrase_left, talking = 0, False
            for first in range(0, seconds * RATE, step):
                t = (first + np.arange(min(step, seconds * RATE - first))) / RATE
                if make == "music":
                    swell = 0.5 + 0.5 * np.sin(2 * np.pi * t / 7.3)
                    x = 0.1 * np.sin(2 * np.pi * TAKE_STEADY * t) + 0.01 * rng.standard_normal(len(t))
                    for f in (262, 330, 392):
                        x = x + 0.04 * swell * np.sin(2 * np.pi * f * t)
                else:
                    x = np.zeros(len(t))
                    at = 0
                    while at < len(t):
                        if phrase_left == 0:
                            talking = not talking
                            phrase_left = int(RATE * (rng.uniform(1.5, 5.0) if talking else rng.uniform(0.3, 1.2)))
                        n = min(phrase_left, len(t) - at)
                        if talking:
                            u = t[at:at + n]
                            buzz = sum(np.sin(2 * np.pi * 140 * h * u) / h for h in (1, 2, 3, 4))
                            x[at:at + n] = 0.12 * buzz * np.abs(np.sin(2 * np.pi * 4 * u)) ** 0.5
                        at += n
                        phrase_left -= n
                pcm = np.clip(np.round(x * 32767), -32767, 32767).astype("<i2")
                out.writeframes(np.repeat(pcm, 2).tobytes())
        os.replace(path + ".part", path)
    return music_path, voice_path


def judge_long(take, device, guess):
    """A long take against the device's recording, both first channels (numpy arrays) of one rate;
    `guess` is about where the take's first sample lies in the device's. Each quarter second of the
    take is found in the device's recording sample for sample near where the one before was: where
    the place moves on, the take lacks frames the device played (`shorter`); where it moves back, the
    take has frames the device did not play in that place (`longer`: zeros put in, or frames twice).
    Also the take's exact zeros at its start and end (`lead`, `trail`), its runs of exact zeros of
    5 ms and more where the device played sound (`holes`), and how far the take parted from the
    device from its first quarter second to its last (`drift`); all in frames."""
    import bisect
    import numpy as np
    r = {"lead": None, "trail": None, "holes": [], "shorter": [], "longer": [], "drift": None, "blocks": 0,
         "differ": 0, "aligned": False}
    sounding = np.flatnonzero(take)
    if len(sounding) == 0:
        return r
    r["lead"], r["trail"] = int(sounding[0]), int(len(take) - 1 - sounding[-1])
    quarter = RATE // 4
    lag = None
    for at in range(r["lead"], max(len(take) - quarter, r["lead"] + 1), quarter):
        lag = exact_lag(take, device, at, quarter, guess, 3 * RATE)
        if lag is not None:
            break
    if lag is None:
        return r
    r["aligned"] = True
    first, places = lag, []
    for at in range(0, len(take) - quarter + 1, quarter):
        window = take[at:at + quarter]
        if not np.any(window):
            continue
        r["blocks"] += 1
        # Near where the last one was, else further (a recorder that lost more on a busy machine).
        found = exact_lag(take, device, at, quarter, lag, TAKE_REACH)
        if found is None:
            found = exact_lag(take, device, at, quarter, lag, 5 * RATE)
        if found is None:
            r["differ"] += 1
            continue
        if found > lag:
            r["shorter"].append(found - lag)
        elif found < lag:
            r["longer"].append(lag - found)
        lag = found
        places.append((at, lag))
    r["drift"] = lag - first
    # Exact zeros in runs of 5 ms and more, judged against the device where the take was found last.
    starts = [p for p, _ in places]
    for begin, length in zero_runs(take, LONG_HOLE) if places else []:
        i = max(bisect.bisect_right(starts, begin) - 1, 0)
        lo, hi = begin + places[i][1], begin + length + places[i][1]
        heard = device[max(lo, 0):max(hi, 0)]
        if len(heard) and float(np.max(np.abs(heard))) > 1e-4:
            r["holes"].append(length)
    return r


def long_take(program, device, work, minutes, session, control):
    """A take of `minutes` of a podcast against the device's monitor: music of one application at the
    fader FADER, a voice of another at VOICE_FADER, and a short sound of the faded application (at
    the fader FADER) every 1-5 s; once the music plays through its strip the take starts over OSC,
    and after `minutes` the program quits by SIGTERM with the take running. Control: a second
    recording of the device's monitor in the take's place, ended by SIGTERM."""
    tag = "long-control" if control else "long"
    r = {"done": False, "no take": False, "unplayable": False, "seconds": 0.0, "notes": [], "players": Players(),
         "start failed": 0, "server deaths": 0}
    seconds = int(minutes * 60)
    if seconds <= 0:
        return r
    music, voice = podcast_files(work, seconds + 60)
    binaries = {name: app_copy(work, name, "pw-cat") for name in (TONE_APP, VOICE_APP)}
    kinds, _ = player_kinds(work, None, device)
    copies = [k for k in kinds if k != "pw-play"]
    takes_folder = os.path.join(program.home, "Music", "Quellor")
    heard_path = os.path.join(work, f"{tag}-device.wav")
    take_path, recorder, heard_recorder, players, shorts = None, None, None, [], []
    if session.dead() and not session.restart():
        r["notes"].append(f"{clock()}: the session did not start again")
        return r
    shutil.rmtree(takes_folder, ignore_errors=True)
    try:
        with open(os.path.join(work, f"{tag}-players.log"), "a") as log:
            for name, path in ((TONE_APP, music), (VOICE_APP, voice)):
                players.append(subprocess.Popen([binaries[name], "--playback", path], stdin=subprocess.DEVNULL,
                                                stdout=log, stderr=subprocess.STDOUT))
        if not control:
            volumes = {APP: {"volume": FADER}, TONE_APP: {"volume": FADER}, VOICE_APP: {"volume": VOICE_FADER}}
            if not (program.start(more=volumes_setting(volumes)) and program.connect()):
                r["start failed"] += 1
                r["notes"].append(f"{clock()}: the program did not start or took no OSC message")
                return r
            program.set_fader(FADER)
            program.note(f"long take of {minutes} min")
        level = 0.1 * (FADER ** 3 if not control else 1.0)
        if not steady_on(device, level):
            r["notes"].append(f"{clock()}: the music never played at {level:.4f} on the device")
        if control:
            take_path = os.path.join(work, f"{tag}.wav")
        heard_recorder, recorder, guess = begin_take(program, device, control, heard_path, take_path)
        started = time.monotonic()
        n = 0
        while time.monotonic() < started + seconds:
            time.sleep(min(random.uniform(1.0, 5.0), max(started + seconds - time.monotonic(), 0)))
            kind = random.choice(copies)
            length = random.choice(TAKE_SHORTS)
            f = TAKE_TONES[n % len(TAKE_TONES)]
            n += 1
            process = subprocess.Popen(kinds[kind](os.path.join(work, f"take-{f}-{length}.wav")),
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            shorts.append((process, kind, length, time.monotonic()))
        time.sleep(0.6)
        if control:
            recorder.terminate()
            recorder.wait(10)
        else:
            if program.stop(signal.SIGTERM, 30)[0] is None:
                r["notes"].append(f"{clock()}: the program not gone 30 s after SIGTERM")
            made = glob.glob(os.path.join(takes_folder, "Quellor *.wav"))
            take_path = made[0] if len(made) == 1 else None
        r["players"].run(shorts, time.monotonic() + 30)
        time.sleep(0.5)
        heard_recorder.terminate()
        heard_recorder.wait(10)
        r["done"] = True
        dead = session.dead()
        if dead:
            r["server deaths"] += 1
            r["notes"].append(f"{', '.join(dead)} gone, seen at {clock()}")
        if not take_path or not os.path.exists(take_path):
            r["no take"] = True
            r["notes"].append("no take")
            return r
        if os.environ.get("SOAK_LOGS"):
            os.makedirs(os.environ["SOAK_LOGS"], exist_ok=True)
            for path, name in ((take_path, "take"), (heard_path, "device")):
                shutil.copy(path, os.path.join(os.environ["SOAK_LOGS"], f"{tag}-{name}.wav"))
        read, heard_read = read_take(take_path), read_take(heard_path)
        if read is None or not read[1] or not quiet_run(["soxi", take_path]):
            r["unplayable"] = True
            r["notes"].append(f"the take {take_path} is not whole")
        if read is None or heard_read is None:
            return r
        r["seconds"] = len(read[0]) / RATE
        r.update(judge_long(read[0], heard_read[0], guess))
        if not r["aligned"]:
            r["notes"].append("the take is nowhere in the device's recording sample for sample")
        r["notes"].append(f"{len(r['holes'])} holes {[x * 1000 // RATE for x in r['holes']][:20]} ms, shorter "
                          f"{[x * 1000 // RATE for x in r['shorter']][:20]} ms, longer "
                          f"{[x * 1000 // RATE for x in r['longer']][:20]} ms")
        return r
    finally:
        for p in [recorder, heard_recorder] + players:
            if p and p.poll() is None:
                p.kill()
                p.wait()
        if not control and program.process and program.process.poll() is None:
            program.stop(signal.SIGTERM, 10)
        for p in (take_path, heard_path):
            if p and p.startswith(work) and os.path.exists(p):
                os.remove(p)


# The phase of stops: two applications tapped at the fader 0.5 (copies of pw-cat, each under a name
# of its own) and an untapped pw-play at its defaults, each a tone of its own, on the default device.
STOP_KINDS = (("soakstop (pw-cat)", 1000), ("soakother (pw-cat)", 1500), ("pw-play", 2000))
STOP_SECONDS = 3  # each stop, and the time judged after the kill
STOPS_CONTINUED = 3  # stops ended by SIGCONT; then one never ended, the player killed STOP_SECONDS on


def share_at(levels, own):
    """The share (%) of the blocks whose level is within 3 dB of `own`; None without blocks."""
    return 100 * sum(own / ABOVE <= x <= own * ABOVE for x in levels) / len(levels) if len(levels) else None


def percent(x):
    return "-" if x is None else f"{x:.1f}" if x < 10 else f"{x:.0f}"


def stop_spans(samples, freq, count):
    """The stops in a recording, found by their sound, in order: the first `count` stretches in which
    the stopped player's tone `freq` is gone for over a second (blips of under 100 ms bridged), each
    STOP_SECONDS long at the most; then the STOP_SECONDS after the last one (which runs on past the
    kill). (start, end) in frames, None for those not found (the stopped tone heard through them).
    Not by the clock: on a busy machine the graph and its recorders fall behind it by seconds."""
    flags = block_levels(samples, freq) <= HEARD
    for length, start in runs(list(~flags)):
        if length < 25 and 0 < start and start + length < len(flags):
            flags[start:start + length] = True
    most = STOP_SECONDS * RATE
    spans = [(start * SHORT, start * SHORT + min(length * SHORT, most)) for length, start in runs(list(flags))
             if length * SHORT >= RATE][:count]
    spans += [None] * (count - len(spans))
    last = spans[-1]
    return spans + [None if last is None or last[0] + most >= len(samples) else
                    (last[0] + most, min(last[0] + 2 * most, len(samples)))]


def stops(program, device, work, rounds, servers, session, control):
    """One tapped application stopped: two applications at the fader 0.5 and an untapped pw-play
    (STOP_KINDS, each playing a file) play on the default device; the first is stopped (SIGSTOP) for
    STOP_SECONDS and continued, three times, then stopped for good and killed STOP_SECONDS on. The
    device's monitor is recorded to a file; per stop (found where the stopped player's tone is gone),
    the share of 4 ms blocks in which the other application and the untapped one are heard at their
    level, and in which the stopped one is heard; then the same over the STOP_SECONDS after the kill.
    `rounds` rounds, and with the program one more with a take running (over OSC) through the stops,
    in which every application on the device is tapped: per stop, the share of the take's blocks in
    which the other application is heard at its level, beside the device's. Control: the same
    players without the program, each at its own (full) level, stopped the same way."""
    tag = "stops-control" if control else "stops"
    players_log = os.path.join(work, f"{tag}-players.log")
    spans_a_round = STOPS_CONTINUED + 2  # the stops, the one never continued, the time after the kill
    r = {"rounds": 0, "stops": 0, "start failed": 0, "crashed": 0, "hung": 0, "killed": 0, "no take": 0,
         "not found": 0, "notes": []}
    for key in ("other", "untapped", "stopped", "take other", "take device other", "take device untapped"):
        r[key] = [[] for _ in range(spans_a_round)]
    own = FADED if not control else 0.25
    takes_folder = os.path.join(program.home, "Music", "Quellor")
    seconds = 30 + (STOPS_CONTINUED + 2) * (STOP_SECONDS + 2)  # each player's file, longer than a round
    players, recorder = [], None
    try:
        for rnd in range(rounds + (0 if control else 1)):
            take = not control and rnd == rounds
            said = f"round {rnd + 1}{' (a take running)' if take else ''} at {clock()}"
            if session.dead():
                r["notes"].append(f"{said}: {', '.join(session.dead())} gone")
                break
            if not control:
                shutil.rmtree(takes_folder, ignore_errors=True)
                volumes = {kind.split(" (")[0]: {"volume": FADER} for kind, _ in STOP_KINDS[:2]}
                if not (program.start(more=volumes_setting(volumes)) and (not take or program.connect())):
                    r["start failed"] += 1
                    r["notes"].append(f"{said}: the program did not start or took no OSC message")
                    program.end()
                    continue
                program.note(said)
            players = [LongPlayer(work, kind, freq, players_log, path=tone_file(work, freq, seconds))
                       for kind, freq in STOP_KINDS]
            stopped, other, untapped = players
            probe = Probe(device, keep=5)
            try:
                if not until(15, lambda: all(heard_on(probe, p.freq, not control and p is not untapped, 0.5)
                                             for p in players)):
                    r["notes"].append(f"{said}: not at their level 15 s after the start: " + "; ".join(
                        f"{p.label} at {recent_levels({device: probe}, p.freq)}: {whereabouts(p.pid)}"
                        for p in players))
            finally:
                probe.close()
            device_path = os.path.join(work, f"{tag}-{rnd + 1}-device.wav")
            recorder = record_device(device, device_path)
            recorded = time.monotonic()
            time.sleep(1)
            if take:
                program.osc.sendto(osc_message(f"/a/{PIN}/record", 1.0), ("127.0.0.1", program.port))
            moments = []
            for k in range(STOPS_CONTINUED + 1):
                time.sleep(2)
                if stopped.ended() is not None:
                    r["notes"].append(f"{said}: {stopped.label} {exit_text(stopped.ended())} before stop {k + 1}")
                    break
                if not control:
                    program.note(f"{said}: stop {k + 1}")
                moments.append(time.monotonic())
                os.kill(stopped.pid, signal.SIGSTOP)
                time.sleep(STOP_SECONDS)
                os.kill(stopped.pid, signal.SIGCONT if k < STOPS_CONTINUED else signal.SIGKILL)
            if len(moments) == STOPS_CONTINUED + 1:
                time.sleep(STOP_SECONDS + 0.5)
                try:
                    code = stopped.process.wait(5)
                except subprocess.TimeoutExpired:
                    code = None
                stopped.ended()
                r["killed"] += code == -signal.SIGKILL
                if code != -signal.SIGKILL:
                    r["notes"].append(f"{said}: {stopped.label} " + ("not gone 5 s after SIGKILL" if code is None
                                                                     else exit_text(code)))
            heard_for = time.monotonic() - recorded
            recorder.terminate()
            recorder.wait(10)
            recorder = None
            path = None
            if not control:
                if program.stop(signal.SIGTERM, 10)[0] is None:
                    r["notes"].append(f"{said}: the program not gone 10 s after SIGTERM")
                made = glob.glob(os.path.join(takes_folder, "Quellor *.wav"))
                path = made[0] if take and len(made) == 1 else None
            stop_players(players[1:], r, r["notes"], said)
            stopped.stop()
            players = []
            if os.environ.get("SOAK_LOGS"):
                os.makedirs(os.environ["SOAK_LOGS"], exist_ok=True)
                shutil.copy(device_path, os.environ["SOAK_LOGS"])
                if path:
                    shutil.copy(path, os.path.join(os.environ["SOAK_LOGS"], f"{tag}-{rnd + 1}-take.wav"))
            read = read_take(device_path)
            os.remove(device_path)
            if read is None or len(moments) < STOPS_CONTINUED + 1:
                r["notes"].append(f"{said}: no recording of the device, or not every stop made")
                continue

            def found_stops(samples, where):
                """The stops in a recording, noted; one whose stopped tone was heard through it is not
                found."""
                spans = stop_spans(samples, stopped.freq, STOPS_CONTINUED + 1)
                r["not found"] += None in spans
                r["notes"].append(f"{said}: the stops in {where}: " + ", ".join(
                    "not found" if x is None else f"{x[0] / RATE:.2f}-{x[1] / RATE:.2f} s" for x in spans[:-1]))
                return spans

            heard = read[0]
            spans = found_stops(heard, f"the device's sound ({len(heard) / RATE:.1f} s of it in {heard_for:.1f} s)")
            r["rounds"] += not take
            r["stops"] += 0 if take else STOPS_CONTINUED + 1
            levels = {p: block_levels(heard, p.freq) for p in (stopped, other, untapped)}

            def share(p, span, level):
                return None if span is None else share_at(levels[p][span[0] // SHORT:span[1] // SHORT], level)

            for k, span in enumerate(spans):
                r["take device other" if take else "other"][k].append(share(other, span, own))
                r["take device untapped" if take else "untapped"][k].append(share(untapped, span, 0.25))
                if not take and k <= STOPS_CONTINUED and span:
                    lv = levels[stopped][span[0] // SHORT:span[1] // SHORT]
                    r["stopped"][k].append(100 * sum(x > HEARD for x in lv) / len(lv) if len(lv) else None)
            if not take:
                continue
            read = read_take(path) if path else None
            if read is None:
                r["no take"] += 1
                r["notes"].append(f"{said}: no take")
                continue
            # The stops in the take, found by their sound as on the device: steady tones of multiples of
            # 250 Hz repeat every 4 ms, so no stretch of them is found in one place of the device's
            # sound alone.
            spans = found_stops(read[0], "the take")
            taken = block_levels(read[0], other.freq)
            for k, span in enumerate(spans):
                r["take other"][k].append(None if span is None else
                                          share_at(taken[span[0] // SHORT:span[1] // SHORT], own))
    finally:
        for p in players:
            if p.ended() is None:
                os.kill(p.pid, signal.SIGCONT)
            p.stop()
        if recorder and recorder.poll() is None:
            recorder.kill()
            recorder.wait()
        program.end()
    dead = session.dead()
    r["servers"] = "alive" if not dead else "GONE: " + ", ".join(dead)
    return r


SUSPEND_WAIT = 30  # seconds a device is watched for its suspend


def quellor_nodes():
    """The program's nodes: their serial and state, by name."""
    return {props(o).get("node.name"): (str(props(o).get("object.serial")), (o.get("info") or {}).get("state"))
            for o in pw_dump() if o.get("type", "").endswith(":Node")
            and str(props(o).get("node.name", "")).startswith("quellor.")}


def suspended_after(names, since, seconds):
    """The seconds from `since` until each node of `names` was seen suspended (pw-dump, polled every
    0.2 s), None for one not seen so by `seconds` after it; by name."""
    found = {}
    while len(found) < len(names) and time.monotonic() < since + seconds:
        objects = pw_dump()
        now = time.monotonic()
        for o in objects:
            name = props(o).get("node.name")
            if name in names and name not in found and (o.get("info") or {}).get("state") == "suspended":
                found[name] = now - since
        time.sleep(0.2)
    return {name: found.get(name) for name in names}


def suspend(program, device, other, work, rounds, servers, control):
    """What a move leaves awake: an application of two streams (MOVE_KINDS) at the fader 0.5 (away
    from its defaults) is moved to the other device (`pactl move-sink-input`, by a kept connection);
    the seconds until the device it left is suspended; then its players end, and the seconds until
    each device is suspended (each watched SUSPEND_WAIT seconds; nothing else plays, and nothing
    records a device). With the program a new player of the application comes back then: the
    program's nodes ("quellor.*") kept (their serials as before), rebuilt (a new serial under the
    same name), new and gone. Control: the same players moved without the program."""
    devices = (device, other)
    tag = "suspend-control" if control else "suspend"
    players_log = os.path.join(work, f"{tag}-players.log")
    r = {"rounds": 0, "left": [], "left awake": 0, "after end": [], "awake after end": 0, "not landed": 0,
         "kept": 0, "rebuilt": 0, "new": 0, "gone": 0, "crashed": 0, "hung": 0, "start failed": 0, "notes": []}
    mover = PulseMover()
    players = []
    try:
        while r["rounds"] < rounds and all(alive(p) for p in servers.values()) and r["start failed"] < 5:
            if not started(program, control, r):
                continue
            r["rounds"] += 1
            said = f"round {r['rounds']} at {clock()}"
            players = [LongPlayer(work, kind, freq, players_log) for kind, freq in MOVE_KINDS]
            nodes = {}
            if not until(20, lambda: nodes.update(running_nodes(players) or {}) or len(nodes) == len(players)):
                r["notes"].append(f"{said}: the players' streams never ran; "
                                  + "; ".join(f"{p.label}: {whereabouts(p.pid)}" for p in players))
            mover.pump(2)
            first = places([players[0].pid], devices).get(players[0].pid, set())
            left = device if device in first else other
            dest = other if left == device else device
            if not control:
                program.note(f"{said}: both streams to {dest}")
            moment = time.monotonic()
            r["notes"] += [f"{said}: {x}" for x in move_streams(mover, [str(props(n).get("object.serial"))
                                                                           for n in nodes.values()], dest)]
            mover.pump(SETTLE)
            where = places([p.pid for p in players], devices)
            missed = [f"{p.label} linked to {', '.join(sorted(where[p.pid])) or 'nothing'}" for p in players
                      if where[p.pid] != {dest}]
            r["not landed"] += bool(missed)
            r["notes"] += [f"{said}: not landed: {x}" for x in missed]
            seconds = suspended_after([left], moment, SUSPEND_WAIT)[left]
            if seconds is None:
                r["left awake"] += 1
                r["notes"].append(f"{said}: {left}, left, not suspended {SUSPEND_WAIT} s after the move: "
                                  + node_states([], devices) + "; " + ", ".join(
                                      f"{n} {state}" for n, (_, state) in sorted(quellor_nodes().items())))
            else:
                r["left"].append(seconds)
            stop_players(players, r, r["notes"], said)
            players = []
            ended = time.monotonic()
            after = suspended_after(list(devices), ended, SUSPEND_WAIT)
            if all(x is not None for x in after.values()):
                r["after end"].append(max(after.values()))
            else:
                r["awake after end"] += 1
                r["notes"].append(f"{said}: not suspended {SUSPEND_WAIT} s after the players ended: "
                                  + ", ".join(d for d, x in after.items() if x is None) + "; "
                                  + node_states([], devices) + "; " + ", ".join(
                                      f"{n} {state}" for n, (_, state) in sorted(quellor_nodes().items())))
            if not control:
                # A stream of the application comes back: the program's nodes as they were, or made anew.
                before = quellor_nodes()
                players = [LongPlayer(work, *MOVE_KINDS[0], players_log)]
                if not until(20, lambda: running_nodes(players) is not None):
                    r["notes"].append(f"{said}: the player that came back never ran: {whereabouts(players[0].pid)}")
                time.sleep(1)
                now = quellor_nodes()
                kept = [n for n in before if n in now and now[n][0] == before[n][0]]
                rebuilt = [n for n in before if n in now and now[n][0] != before[n][0]]
                new, gone = [n for n in now if n not in before], [n for n in before if n not in now]
                for key, found in (("kept", kept), ("rebuilt", rebuilt), ("new", new), ("gone", gone)):
                    r[key] += len(found)
                if rebuilt or new or gone:
                    back = places([players[0].pid], devices)[players[0].pid]
                    r["notes"].append(f"{said}: a stream came back to {', '.join(sorted(back)) or 'nothing'}: "
                                      f"rebuilt {', '.join(rebuilt) or 'none'}; new {', '.join(new) or 'none'}; "
                                      f"gone {', '.join(gone) or 'none'}")
                stop_players(players, r, r["notes"], f"{said} (the comeback)")
                players = []
                program.note(f"{said}: SIGTERM")
                if program.stop(signal.SIGTERM, 10)[0] is None:
                    r["notes"].append(f"{said}: the program not gone 10 s after SIGTERM")
    finally:
        mover.close()
        for p in players:
            p.stop()
        program.end()
    return r


LOSS_BEFORE = 5  # seconds the take records on the third device before it goes
LOSS_AFTER = 6  # seconds it records after, on the device MAIN fell back to, until the program quits
LOSS_TONE = 1250  # the faded application's steady tone, beside TONE_APP's music (the long take's)


def zero_runs(x, shortest):
    """The runs of exact zeros in `x` of `shortest` samples and more: (start, length)."""
    import numpy as np
    zero = np.concatenate(([0], (x == 0.0).astype(np.int8), [0]))
    edges = np.flatnonzero(np.diff(zero))
    return [(int(a), int(b - a)) for a, b in zip(edges[0::2], edges[1::2]) if b - a >= shortest]


def quit_block(loud):
    """The block from which a tone stays at full level, mostly (blocks lost aside), to the end of a
    recording (`loud` flags each block at full level): where the program quit; None if nowhere."""
    import numpy as np
    after = np.cumsum(loud[::-1])[::-1]  # loud blocks from each block to the end
    starts = [start for _, start in runs(list(loud)) if after[start] >= 0.8 * (len(loud) - start)]
    return min(starts, default=None)


def takeloss(program, device, work, rounds, servers, session, control):
    """A take across the loss of MAIN's device: two applications at the fader 0.5 play from files on
    the third device, the default while it is there: the long take's music (never silent, and no
    stretch of it like another) and a steady tone of the faded application; a take starts over OSC
    and LOSS_BEFORE seconds on the third device is destroyed, the program falls back to the default
    device, and LOSS_AFTER seconds on the program quits by SIGTERM. The time no device heard the
    tone at its level (a recorder of the default device), the take's exact zeros at the loss, how
    much longer it is than the time it recorded, and which of the quarter seconds each device played
    (the lost one's up to the loss, MAIN on the default one from the loss to the quit) are in it
    sample for sample (recordings of both devices' monitors to files).
    Control: the players without the program, and in the take's place a recorder of the default
    device's monitor that follows the default, as a take follows MAIN."""
    import numpy as np
    tag = "takeloss-control" if control else "takeloss"
    players_log = os.path.join(work, f"{tag}-players.log")
    r = {"rounds": 0, "gaps": [], "zeros": [], "beyond": [], "other zeros": 0, "longer": [], "fallback": 0,
         "fallback found": 0, "third": 0, "third found": 0, "no take": 0, "unplayable": 0, "start failed": 0,
         "crashed": 0, "failed": 0, "notes": []}
    seconds = LOSS_BEFORE + LOSS_AFTER + 60
    files = {TONE_APP: (TAKE_STEADY, podcast_files(work, seconds)[0]),
             APP: (LOSS_TONE, tone_file(work, LOSS_TONE, seconds))}
    takes_folder = os.path.join(program.home, "Music", "Quellor")
    level = FADED if not control else 0.25
    players, recorders, probe = [], [], None
    try:
        for rnd in range(rounds):
            said = f"round {rnd + 1} at {clock()}"
            if session.dead() and not session.restart():
                r["notes"].append(f"{said}: the session did not start again")
                break
            if make_third() is None:
                r["notes"].append(f"{said}: the third device could not be made")
                break
            shutil.rmtree(takes_folder, ignore_errors=True)
            players = [LongPlayer(work, f"{app} (pw-cat)", freq, players_log, path=path)
                       for app, (freq, path) in files.items()]
            if not control:
                if not (program.start(more=volumes_setting({app: {"volume": FADER} for app in files}))
                        and program.connect()):
                    r["start failed"] += 1
                    r["notes"].append(f"{said}: the program did not start or took no OSC message")
                    program.end()
                    for p in players:
                        p.stop()
                    players = []
                    continue
                program.set_fader(FADER)  # connect() sent 0
                program.note(said)
            if not steady_on(THIRD, level, tone=LOSS_TONE):
                r["notes"].append(f"{said}: the steady tone never played at {level:.3f} on {THIRD}")
            probe = Probe(device, keep=60)
            paths = {d: os.path.join(work, f"{tag}-{d}.wav") for d in (THIRD, device)}
            recorders = [record_device(d, path) for d, path in paths.items()]
            recorded = time.monotonic()
            time.sleep(1)
            take_path = os.path.join(work, f"{tag}-take.wav") if control else None
            if control:
                recorders.append(subprocess.Popen(
                    ["pw-record", "-P", "stream.capture.sink=true", "--rate", str(RATE), "--channels", "2", "--format",
                     "f32", take_path], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            else:
                program.osc.sendto(osc_message(f"/a/{PIN}/record", 1.0), ("127.0.0.1", program.port))
            began = time.monotonic()
            sleep_until(began + LOSS_BEFORE)
            if not control:
                program.note(f"{said}: {THIRD} destroyed")
            # The third device's recorder ends as it goes: the session manager would move it to the
            # default device's monitor (node.dont-reconnect or not).
            recorders[0].terminate()
            recorders[0].wait(10)
            moment = time.monotonic()
            subprocess.run(["pw-cli", "destroy", str(node_id(THIRD))], capture_output=True, timeout=20, check=False)
            gap = None
            while time.monotonic() < moment + 5 and gap is None:
                if heard_on(probe, LOSS_TONE, not control, 0.02):
                    gap = int((time.monotonic() - moment) * 1000)
                time.sleep(0.01)
            if gap is None:
                r["notes"].append(f"{said}: not heard at its level on {device} within 5 s of the loss: " +
                                  recent_levels({device: probe}, LOSS_TONE))
            else:
                r["gaps"].append(gap)
            sleep_until(moment + LOSS_AFTER)
            ended = time.monotonic()
            if control:
                recorders[-1].terminate()
                recorders[-1].wait(10)
            else:
                if program.stop(signal.SIGTERM, 10)[0] is None:
                    r["notes"].append(f"{said}: the program not gone 10 s after SIGTERM")
                made = glob.glob(os.path.join(takes_folder, "Quellor *.wav"))
                take_path = made[0] if len(made) == 1 else None
            time.sleep(0.5)
            for p in recorders:
                p.terminate()
                p.wait(10)
            recorders = []
            probe.close()
            probe = None
            ended_players(players, r, r["notes"], said)
            for p in players:
                p.stop()
            players = []
            r["rounds"] += 1
            read = read_take(take_path) if take_path else None
            if read is None:
                r["no take"] += 1
                r["notes"].append(f"{said}: no take")
                continue
            if not read[1] or not quiet_run(["soxi", take_path]):
                r["unplayable"] += 1
                r["notes"].append(f"{said}: the take {take_path} is not whole")
            if os.environ.get("SOAK_LOGS"):
                os.makedirs(os.environ["SOAK_LOGS"], exist_ok=True)
                for path, name in ((take_path, "take"), (paths[THIRD], "third"), (paths[device], "default")):
                    shutil.copy(path, os.path.join(os.environ["SOAK_LOGS"], f"{tag}-{rnd + 1}-{name}.wav"))
            take = read[0]
            r["longer"].append(int((len(take) / RATE - (ended - began)) * 1000))
            # The take's exact zeros between its first sound and its last: the run nearest the loss, and
            # any other.
            sounding = np.flatnonzero(take)
            inner = [(a, n) for a, n in zero_runs(take, LONG_HOLE)
                     if len(sounding) and sounding[0] < a and a + n <= sounding[-1]]
            loss_at = (moment - began) * RATE
            nearest = min(inner, key=lambda x: abs(x[0] - loss_at), default=None)
            if nearest and abs(nearest[0] - loss_at) < 3 * RATE:
                r["zeros"].append(nearest[1] * 1000 // RATE)
                if gap is not None:
                    r["beyond"].append(nearest[1] * 1000 // RATE - gap)
                r["other zeros"] += len(inner) - 1
            else:
                r["zeros"].append(0)
                r["other zeros"] += len(inner)
            r["notes"].append(f"{said}: {len(take) / RATE:.2f} s in the take for {ended - began:.2f} s recorded; "
                              f"runs of exact zeros (s into the take, ms) "
                              f"{[(round(a / RATE, 2), n * 1000 // RATE) for a, n in inner][:10]}, the loss at "
                              f"{loss_at / RATE:.2f} s; {gap} ms on no device")
            # What each device played while the take ran, looked for in it sample for sample, 50 ms at
            # a time (a recorder that falls behind on a busy machine loses a buffer now and then): the
            # third device's from the take's start to the loss (its recorder ended there), the
            # default one's from the fallback (nothing plays there before) to the take's end. The take
            # ended half a second before the devices' recorders did (by the clock at the end, not from
            # the start: a busy machine's graph falls behind the clock by seconds), and, with the
            # program, where its quit left the tone at full level on the device.
            for d, key in ((THIRD, "third"), (device, "fallback")):
                read_d = read_take(paths[d])
                if read_d is None:
                    r["notes"].append(f"{said}: no recording of {d}")
                    continue
                played = read_d[0]
                lo = int((began - recorded) * RATE) + RATE // 2 if d == THIRD else 0
                hi = len(played) if d == THIRD else len(played) - RATE
                if d == device and not control:
                    quit_at = quit_block(block_levels(played, LOSS_TONE) > FULL)
                    hi = hi if quit_at is None else min(hi, quit_at * SHORT - RATE // 10)
                # The first piece looked for all through the take, the next near the one before, else
                # as far as the take may have put zeros in (seconds of them at a loss).
                lag, first = -int((began - recorded) * RATE), True
                for at in range(lo, hi - BLOCK + 1, BLOCK):
                    if float(np.max(np.abs(played[at:at + BLOCK]))) < 1e-4:
                        continue
                    r[key] += 1
                    found = None if first else exact_lag(played, take, at, BLOCK, lag, TAKE_REACH)
                    if found is None:
                        found = exact_lag(played, take, at, BLOCK, lag, len(take) if first else 10 * RATE)
                    if found is not None:
                        r[key + " found"] += 1
                        lag, first = found, False
            for path in paths.values():
                os.remove(path)
            if control:
                os.remove(take_path)
    finally:
        for p in players:
            p.stop()
        for p in recorders:
            if p.poll() is None:
                p.kill()
                p.wait()
        if probe:
            probe.close()
        program.end()
        remove_third(device)
    return r


def state_file(path):
    try:
        with open(path) as f:
            text = f.read()
    except OSError:
        return 0, 0, 0
    lines = text.splitlines()
    return len(text.encode()), len(lines), sum("quellor." in line for line in lines)


def spread(values, over):
    """Milliseconds of each move: median, max, and the moves above `over` ms."""
    return f"{statistics.median(values):.0f}, {max(values)}, {sum(x > over for x in values)}"


def figures(values):
    if not values:
        return "-"
    v = sorted(values)
    return f"median {statistics.median(v):.2f} s, max {v[-1]:.2f} s"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--work", required=True)
    ap.add_argument("--quellor", required=True)
    ap.add_argument("--players", type=int, required=True, help="players in each phase of bursts")
    ap.add_argument("--quits", type=int, required=True)
    ap.add_argument("--moves", type=int, default=30, help="moves in phase moves (and in its control)")
    ap.add_argument("--cycles", type=int, default=20, help="starts and kills in phase kills (and in its control)")
    ap.add_argument("--rounds", type=int, default=60, help="rounds of each buffer size in phase buffer (and in its control)")
    ap.add_argument("--sizes", default=",".join(map(str, BUFFER_SIZES)), help="the buffer sizes of phase buffer, by turns")
    ap.add_argument("--buffer-moves", type=int, default=10,
                    help="moves of each buffer size in phase buffer (and in its control)")
    ap.add_argument("--stops", type=int, default=2, help="rounds of phase stops (and of its control)")
    ap.add_argument("--suspends", type=int, default=2, help="rounds of phase suspend (and of its control)")
    ap.add_argument("--losses", type=int, default=3, help="rounds of phase takeloss (and of its control)")
    ap.add_argument("--events", type=int, default=15, help="links removed or devices destroyed in phases unlinks and devices")
    ap.add_argument("--takes", type=int, default=3, help="rounds of phase takes (and of its control)")
    ap.add_argument("--take-minutes", type=float, default=10, help="the long take of phase takes (0: none)")
    ap.add_argument("--phases", default=",".join(PHASES), help="the phases to run, of " + ",".join(PHASES))
    ap.add_argument("--device", required=True, help="the default sink")
    ap.add_argument("--other", required=True, help="the other sink")
    ap.add_argument("--shapes", default="", help="sink=channels,... the devices of phase levels (the stereo one first)")
    ap.add_argument("--server", required=True, help="name=pid of a server to watch (repeated)", action="append")
    ap.add_argument("--seed", type=int, default=None)
    a = ap.parse_args()
    chosen = [x for x in a.phases.split(",") if x]
    sizes = [int(x) for x in a.sizes.split(",") if x]
    unknown = [x for x in chosen if x not in PHASES]
    if unknown or not chosen:
        print(f"Unknown phases {', '.join(unknown)}: choose among {', '.join(PHASES)}")
        return 2
    random.seed(a.seed)
    servers = dict(s.split("=") for s in a.server)
    for folder, tool in (("bin", "pw-cat"), ("pa", "paplay")):
        os.makedirs(os.path.join(a.work, folder), exist_ok=True)
        shutil.copy(shutil.which(tool), os.path.join(a.work, folder, APP))
    for d in (0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5):
        sound(os.path.join(a.work, f"short-{d}.wav"), d, 440, 0.5)
    restore = os.path.join(os.environ["XDG_STATE_HOME"], "wireplumber", "restore-stream")
    state_before = state_file(restore)
    program = Program(a.quellor, a.work)
    died = {}

    def watch(phase):
        for name, pid in servers.items():
            if name not in died and not alive(pid):
                died[name] = f"during {phase}, seen at {clock()}"
        return not died

    # Each phase is bounded in time: past its share it starts nothing new (every wait in it is
    # bounded too). The program starts afresh for each phase that taps and quits by SIGTERM at its end.
    results = {}
    for phase in (x for x in BURST_PHASES if x in chosen):
        if not watch("the phase before " + phase):
            break
        r = {}
        if phase != "control":
            if not (program.start() and program.connect()):
                print(f"The program did not start or never took an OSC message before phase {phase}: see {program.log}")
                program.end()
                continue
            offset = program.offset
        r = bursts(phase, program, a.device, a.other, a.work, a.players, time.monotonic() + 60 + 1.5 * a.players,
                   servers)
        if phase != "control":
            r["program alive"] = program.process.poll() is None
            program.stop(signal.SIGTERM, 10)
            time.sleep(1)
            r["entries"] = len(target_entries())
            with open(program.log, "rb") as f:
                f.seek(offset)
                r["tap failed"] = f.read().decode(errors="replace").count("Tap failed")
        results[phase] = r
        watch(phase)

    report = None
    paired = {}
    if "quits" in chosen and watch("the phase before quits"):
        report = quits(a, program, a.device, a.other, a.work, a.quits, time.monotonic() + 60 + 30 * a.quits, servers)
        watch("quits")
    session = Session(a.work, servers, a.device, a.other)
    shapes = [(x.split("=")[0], int(x.split("=")[1])) for x in a.shapes.split(",") if x]
    # What each player of phase levels plays as on the stereo device without the program: its
    # control's figures, by player.
    reference = {}
    for phase, run in (("moves", lambda control: moves(program, a.device, a.other, a.work, a.moves, servers, control)),
                       ("kills", lambda control: kills(program, a.device, a.other, a.work, a.cycles, servers, session,
                                                       control)),
                       ("buffer", lambda control: buffer(program, a.device, a.other, a.work, a.rounds, a.buffer_moves,
                                                         sizes, servers, session, control)),
                       ("levels", lambda control: levels(program, a.device, shapes, a.work, servers, control, reference)),
                       ("metamoves", lambda control: moves(program, a.device, a.other, a.work, a.moves, servers, control,
                                                           "metadata")),
                       ("defaults", lambda control: moves(program, a.device, a.other, a.work, a.moves, servers, control,
                                                          "default")),
                       ("unlinks", lambda control: patchbay(program, a.device, a.other, a.work, a.events, servers,
                                                            control, "unlinks")),
                       ("devices", lambda control: patchbay(program, a.device, a.other, a.work, a.events, servers,
                                                            control, "devices")),
                       ("takes", lambda control: takes(program, a.device, a.other, a.work, a.takes, a.take_minutes,
                                                       servers, session, control)),
                       ("stops", lambda control: stops(program, a.device, a.work, a.stops, servers, session, control)),
                       ("suspend", lambda control: suspend(program, a.device, a.other, a.work, a.suspends, servers,
                                                           control)),
                       ("takeloss", lambda control: takeloss(program, a.device, a.work, a.losses, servers, session,
                                                             control))):
        if phase not in chosen:
            continue
        paired[phase] = {}
        # The control first, then the program, each in a session of its own: a graph the one side
        # left stalled (or a server that died, its death noted) says nothing of the other side.
        for control in (True, False):
            watch(f"the phase before {phase}{' (control)' if control else ''}")
            server_died = bool(session.dead())
            # The default switches, the patchbay's acts and the phases that judge the default device
            # need streams that chose no device: a session without the targets the session manager
            # stored for the applications before.
            forget = phase in ("defaults", "unlinks", "devices", "stops", "suspend", "takeloss")
            if (server_died or not control or forget) and not session.restart(counted=server_died, forget=forget):
                break
            # The phases that judge a device's sound or sleep by one application's: without the
            # applications of the phases before, which the program would restore from its setup.
            if phase in ("stops", "suspend", "takeloss"):
                program.forget()
            started = time.monotonic()
            paired[phase]["control" if control else "program"] = run(control)
            paired[phase]["control" if control else "program"]["seconds"] = time.monotonic() - started
            if phase == "levels" and control:
                reference.update({label: c["levels"][0] for (label, _), c in paired[phase]["control"]["cases"].items()})
            watch(phase + (" (control)" if control else ""))
    state_after = state_file(restore)

    lines = []

    def row(label, value):
        lines.append(f"  {label:<52} {value}")

    def table(label, f):
        """A row of the table of bursts: `f` of each phase's results, "-" where it has none."""
        cells = []
        for phase in results:
            try:
                v = f(results[phase])
            except (KeyError, ValueError, ZeroDivisionError):
                v = None
            cells.append(f"{'-' if v is None else v:>9}")
        lines.append(f"  {label:<52}" + "".join(cells))

    if results:
        lines.append(f"{'Bursts (' + str(a.players) + ' players a phase)':<54}" + "".join(f"{p:>9}" for p in results))
        table("players", lambda r: r["launched"])
        table("bursts", lambda r: r["bursts"])
        table("seconds", lambda r: f"{r['seconds']:.0f}")
        table("players hung (alive 5 s after their sound)", lambda r: r["players"].hung)
        table("players crashed (killed by a signal)", lambda r: r["players"].crashed)
        table("players failed (exit status not 0)", lambda r: r["players"].failed)
        table("players that ended", lambda r: r["players"].ended)
        table("end after the sound's length, median (s)", lambda r: f"{statistics.median(r['players'].lateness):.2f}")
        table("end after the sound's length, max (s)", lambda r: f"{max(r['players'].lateness):.2f}")
        table("bursts with copies on the other sink by choice",
              lambda r: r["own bursts"] if r["own bursts"] else None)
        table("  ms of them heard on the default device", lambda r: sum(ms for ms, _ in r["wrong"]) if r["wrong"] else None)
        table("  bursts in which it heard them", lambda r: sum(1 for ms, _ in r["wrong"] if ms) if r["wrong"] else None)
        table("target entries left after its SIGTERM", lambda r: r["entries"])
        table("'Tap failed' lines in the program's log", lambda r: r["tap failed"])
        table("program alive until its SIGTERM", lambda r: "yes" if r["program alive"] else "NO")
        if "between" in results:
            r = results["between"]
            leaks, faded_sounds = r["leaks"], r["faded sounds"]
            leaked = sum(ms for ms, _ in leaks)
            lines.append("Phase between: the faded application's new sounds at 0")
            row(f"{APP}'s new sounds at 0 (in {len(leaks)} bursts)", faded_sounds)
            row("leaked milliseconds, all of them", leaked)
            row("leaked milliseconds per sound", f"{leaked / faded_sounds:.1f}" if faded_sounds else "-")
            row("longest leak without a break", f"{max((max(runs, default=0) for _, runs in leaks), default=0)} ms")
            row("bursts at 0 with a leak", sum(1 for ms, _ in leaks if ms))
        for phase, r in results.items():
            for note in r["players"].notes[:10]:
                lines.append(f"    {phase}: {note}")
            if len(r["players"].notes) > 10:
                lines.append(f"    {phase}: {len(r['players'].notes) - 10} more")
    if report:
        lines.append(f"Quits: {report['quits']} ({report['term']} by SIGTERM, {report['kill']} by SIGKILL)")
        row("copies silent after quit (of 3 per quit)", report["silent"])
        row("copies back on their device after SIGTERM", figures(report["latency"]["SIGTERM"]))
        row("copies on the default device after SIGKILL", figures(report["latency"]["SIGKILL"]))
        for name, device in (("SIGTERM", "default device"), ("SIGKILL", "other sink")):
            wrong = report["wrong"][name]
            row(f"after {name}: ms on the {device} (not theirs)",
                f"{sum(wrong)} in all, in {sum(1 for ms in wrong if ms)} quits, at most {max(wrong)}" if wrong else "-")
        row("stale target entries after SIGTERM", report["stale"]["SIGTERM"])
        row("stale target entries after SIGKILL", report["stale"]["SIGKILL"])
        row("quits that left nodes of the program", report["leftover nodes"])
        row("quits whose copies were never silent (tap)", report["untapped"])
        row("SIGTERM: program gone in", figures(report["exit seconds"]))
        row("SIGTERM: exit codes", ", ".join(f"{c}: {n}" for c, n in sorted(report["exit codes"].items())) or "-")
        row("SIGTERM: not gone in 10 s", report["no exit"])
        row("program starts that failed", report["start failed"])
        row("copies hung or crashed at their end", f"{report['copies hung']} hung, {report['copies crashed']} crashed")
        for note in (report["silent notes"] + report["stale entries"])[:30]:
            lines.append(f"    {note}")
    def pair(phase, title, rows):
        """A table of a phase and its control side by side: rows of (label, a function of one side's
        figures that gives a cell or None for "-")."""
        sides = paired.get(phase) or {}
        lines.append(f"{title:<54}" + "".join(f"{side:>13}" for side in sides))
        for label, f in rows:
            cells = []
            for side, r in sides.items():
                try:
                    v = f(r, side == "control")
                except (KeyError, ValueError, ZeroDivisionError):
                    v = None
                cells.append(f"{'-' if v is None else v:>13}")
            lines.append(f"  {label:<52}" + "".join(cells))
        with open(os.path.join(a.work, f"{phase}-notes.log"), "w") as f:
            f.writelines(f"{side}: {note}\n" for side, r in sides.items() for note in r["notes"])
        for side, r in sides.items():
            for note in r["notes"][:40]:
                lines.append(f"    {side}: {note}")
            if len(r["notes"]) > 40:
                lines.append(f"    {side}: {len(r['notes']) - 40} more")

    def move_rows(phase):
        """Each move's time on no device and above the stream's own level, beside the control's."""
        control = (paired.get(phase) or {}).get("control") or {}
        # What the program may add to a move: 20 ms over the longest the control had.
        bound = max(control.get("gaps") or [0]) + 20
        return [
            ("on no device in a move (ms): median, max, over 100",
             lambda r, c: spread(r["gaps"], 100)),
            ("  moves on no device over control's longest+20 ms",
             lambda r, c: sum(x > bound for x in r["gaps"])),
            (f"above its level x{ABOVE:.2f} in a move (ms): median, max, moves",
             lambda r, c: spread(r["above"], 0)),
            ("on both devices in a move (ms): median, max, moves",
             lambda r, c: spread(r["both"], 0)),
            ("nodes a stream links into in a move: median, max, >1",
             lambda r, c: spread(r["relinks"], 1)),
            ("  moves in which one went back to the device left", lambda r, c: r["linked back"]),
        ]

    if "moves" in paired:
        pair("moves", f"Moves ({a.moves}, rounds of {MOVES_A_ROUND}, each ending in a quit)", [
            ("seconds", lambda r, c: f"{r['seconds']:.0f}"),
            ("moved by (kept: one pulse connection kept all along)", lambda r, c: r["mover"]),
            ("rounds", lambda r, c: r["rounds"]),
            ("moves (both streams, one right after the other)", lambda r, c: r["moves"]),
            *move_rows("moves"),
            (f"silent (a stream on no device for over {MARGIN:.0f} s)", lambda r, c: r["silent"]),
            (f"at full level (a 4 ms block above {FULL:.3f})", lambda r, c: None if c else r["full"]),
            (f"not followed ({SETTLE} s on: old device, or not the new)", lambda r, c: r["not followed"]),
            (f"not landed (linked elsewhere {SETTLE} s after)", lambda r, c: r["not landed"]),
            ("longest burst at full level (ms)", lambda r, c: None if c else block_ms(r["burst"])),
            ("after quit on the chosen device (streams)", lambda r, c: f"{r['quit chosen']} of {r['quit streams']}"),
            ("at the quit: longest time on no device (ms), median, max",
             lambda r, c: f"{statistics.median(r['quit gaps']):.0f}, {max(r['quit gaps'])}"),
            ("at the quit: at full level on the chosen device (ms), median, max",
             lambda r, c: None if c else f"{statistics.median(r['quit home ms']):.0f}, {max(r['quit home ms'])}"),
            ("rounds not at their level before the first move", lambda r, c: r["not at level"]),
            ("players crashed, hung at their end", lambda r, c: f"{r['crashed']}, {r['hung']}"),
            ("program starts that failed", lambda r, c: None if c else r["start failed"]),
            ("'Default device read failed' in the log", lambda r, c: None if c else r["read failed"]),
        ])
    for phase, title in (("metamoves", "Moves by the metadata (target.object, target.node by turns)"),
                         ("defaults", "Moves by a switch of the default device")):
        if phase in paired:
            pair(phase, f"{title} ({a.moves}, rounds of {MOVES_A_ROUND})", [
                ("seconds", lambda r, c: f"{r['seconds']:.0f}"),
                ("moves", lambda r, c: r["moves"]),
                *move_rows(phase),
                (f"silent (a stream on no device for over {MARGIN:.0f} s)", lambda r, c: r["silent"]),
                (f"at full level (a 4 ms block above {FULL:.3f})", lambda r, c: None if c else r["full"]),
                (f"not followed ({SETTLE} s on: old device, or not the new)", lambda r, c: r["not followed"]),
                (f"not landed (linked elsewhere {SETTLE} s after)", lambda r, c: r["not landed"]),
                ("longest burst at full level (ms)", lambda r, c: None if c else block_ms(r["burst"])),
                ("after quit on the chosen device (streams)", lambda r, c: f"{r['quit chosen']} of {r['quit streams']}"),
                ("players crashed, hung at their end", lambda r, c: f"{r['crashed']}, {r['hung']}"),
                ("program starts that failed", lambda r, c: None if c else r["start failed"]),
            ])
    for phase, title, first, then in (
            ("unlinks", "Links removed by a patchbay", "longest gap on no device (ms)", None),
            ("devices", "The device destroyed and made again", "heard again on the fallback (ms)",
             "heard again on the device made again (ms)")):
        if phase in paired:
            rows = [("seconds", lambda r, c: f"{r['seconds']:.0f}"),
                    ("events", lambda r, c: r["events"]),
                    (first + ", median, max", lambda r, c: f"{statistics.median(r['gaps']):.0f}, {max(r['gaps'])}")]
            if then:
                rows.append((then + ", median, max",
                             lambda r, c: f"{statistics.median(r['back gaps']):.0f}, {max(r['back gaps'])}"))
            rows += [(f"silent (a stream on no device for over {MARGIN:.0f} s)", lambda r, c: r["silent"]),
                     ("not at its level where it belongs 1.5 s on", lambda r, c: r["not followed"]),
                     ("after quit on its device (streams)", lambda r, c: f"{r['quit home']} of {r['quit streams']}"),
                     ("players crashed, hung at their end", lambda r, c: f"{r['crashed']}, {r['hung']}"),
                     ("program starts that failed", lambda r, c: None if c else r["start failed"])]
            pair(phase, f"{title} ({a.events})", rows)
    if "kills" in paired:
        pair("kills", f"Starts and kills ({a.cycles} cycles; control: a plain pw-cat)", [
            ("seconds", lambda r, c: f"{r['seconds']:.0f}"),
            ("starts", lambda r, c: r["starts"]),
            ("starts with a copy not at its level within 5 s", lambda r, c: None if c else r["late"]),
            ("untapped starts (a copy at full level all the while)", lambda r, c: None if c else r["untapped"]),
            ("kills (by SIGTERM, by SIGKILL)", lambda r, c: f"{r['kills']} ({r['term']},{r['kill']})"),
            (f"stalls (every device silent over {MARGIN:.0f} s after)", lambda r, c: r["stalls"]),
            ("players heard on no device 3-4 s after a kill", lambda r, c: r["silent after"]),
            ("runs in which the devices delivered under half", lambda r, c: r["stopped runs"]),
            ("server deaths", lambda r, c: r["server deaths"]),
            ("players crashed (killed by a signal)", lambda r, c: r["crashed"]),
            ("players hung (not gone 5 s after SIGTERM)", lambda r, c: r["hung"]),
            ("players that ended by themselves", lambda r, c: r["failed"]),
            ("SIGTERM: not gone in 10 s", lambda r, c: r["no exit"]),
            ("starts that failed", lambda r, c: r["start failed"]),
            ("'Default device read failed' in the log", lambda r, c: None if c else r["read failed"]),
        ])
    if "buffer" in paired:
        rows = [("seconds", lambda r, c: f"{r['seconds']:.0f}")]
        for size in sizes:
            rows += [
                (f"{size} frames: rounds", lambda r, c, size=size: r[size]["rounds"]),
                (f"{size} frames: server deaths", lambda r, c, size=size: r[size]["deaths"]),
                (f"{size} frames: players crashed (short, long)",
                 lambda r, c, size=size: f"{r[size]['players'].crashed}, {r[size]['long crashed']}"),
                (f"{size} frames: short players hung", lambda r, c, size=size: r[size]["players"].hung),
                (f"{size} frames: short players failed", lambda r, c, size=size: r[size]["players"].failed),
                (f"{size} frames: program starts that failed",
                 lambda r, c, size=size: None if c else r[size]["start failed"]),
                (f"{size} frames: negative requests (rounds with any)",
                 lambda r, c, size=size: r[size]["spans requests"]),
            ]
        if a.buffer_moves:
            for size in sizes:
                rows += [
                    (f"{size} frames: moves", lambda r, c, size=size: r[size]["moves"]),
                    ("  players crashed (short, moved)",
                     lambda r, c, size=size: f"{r[size]['move players'].crashed}, {r[size]['moved crashed']}"),
                    ("  players hung (short, moved)",
                     lambda r, c, size=size: f"{r[size]['move players'].hung}, {r[size]['moved hung']}"),
                    ("  short players failed", lambda r, c, size=size: r[size]["move players"].failed),
                    ("  negative requests (rounds of 5 moves with any)",
                     lambda r, c, size=size: r[size]["move spans requests"]),
                    ("  server deaths (rounds and moves)", lambda r, c, size=size: r[size]["deaths"]),
                    ("  program starts that failed",
                     lambda r, c, size=size: None if c else r[size]["move start failed"]),
                ]
        for side in (paired.get("buffer") or {}).values():
            side["notes"] = side["notes"] + [f"{size} frames: {note}" for size in sizes for note in
                                             side[size]["players"].notes + side[size]["move players"].notes] + [
                f"kernel: {line}" for line in side["traps"]]
        pair("buffer", f"Buffer size ({a.rounds} rounds and {a.buffer_moves} moves a size; control: pw-cat)", rows)
    if "levels" in paired:
        sides = paired["levels"]
        ctl, prog = sides.get("control") or {}, sides.get("program") or {}
        with open(os.path.join(a.work, "levels-notes.log"), "w") as f:
            f.writelines(f"{side}: {note}\n" for side, r in sides.items() for note in r["notes"])
        counts = sorted({ch for _, ch in prog.get("cases", {})})
        columns = [(ch, "MAIN") for ch in counts] + [(ch, "PHONES") for ch in counts if ch >= 4]
        columns.sort()
        lines.append(f"Levels: worst tone against the readout (fader {FADER}: MAIN {db(FADER ** 3):.2f} dB; cue "
                     f"{CUE_LEVEL:.3f}: PHONES {db(CUE_LEVEL ** 3):.2f} dB) times the control, dB")
        lines.append(f"  {'player':<24}{'control L':>10}" + "".join(f"{f'{ch} ch {bus}':>13}" for ch, bus in columns))
        within = judged = extra = others = 0
        largest = 0.0
        for label in dict.fromkeys(label for label, _ in list(ctl.get("cases", {})) + list(prog.get("cases", {}))):
            ref = next((c["levels"][0] for (l, _), c in ctl.get("cases", {}).items() if l == label), None)
            cells = []
            for ch, bus in columns:
                case = prog.get("cases", {}).get((label, ch))
                verdict = case and case.get("main" if bus == "MAIN" else "phones")
                if not verdict:
                    cells.append(f"{'-':>13}")
                    continue
                worst, counted = verdict
                judged += 1
                largest = max(largest, abs(worst))
                within += abs(worst) <= LEVELS_TOLERANCE and not counted
                extra += counted
                others += bus == "MAIN" and case["other"] > 0.001
                cells.append(f"{worst:>+12.3f}{'*' if counted else ' '}")
            lines.append(f"  {label:<24}{(f'{ref[0][0]:.4f}' if ref else '-'):>10}" + "".join(cells))
        row(f"pairs within {LEVELS_TOLERANCE} dB of the readout", f"{within} of {judged}")
        row("largest difference of a tone from the readout (dB)", f"{largest:.4f}")
        row("pairs with a tone the stereo device does not play (*)", extra)
        row("devices whose other channels were heard (over 0.001)", others)
        for side, r in sides.items():
            row(f"{side}: players crashed, program starts failed", f"{r['crashed']}, {r['start failed']}")
            for note in r["notes"][:20]:
                lines.append(f"    {side}: {note}")
    if "takes" in paired:
        for side in (paired.get("takes") or {}).values():
            side["notes"] = side["notes"] + side["players"].notes
        pair("takes", f"Takes ({a.takes} of {TAKE_SECONDS} s; control: a recording of the device)", [
            ("seconds", lambda r, c: f"{r['seconds']:.0f}"),
            ("takes compared with the device", lambda r, c: r["rounds"] - r["no take"]),
            ("takes missing, not whole, nowhere on the device (exactly)",
             lambda r, c: f"{r['no take']}, {r['unplayable']}, {r['unaligned']}"),
            ("copies' sounds heard on the device", lambda r, c: r["sounds"]),
            ("  missing from the take", lambda r, c: r["missing"]),
            ("  short in the take by over 10 ms", lambda r, c: r["short 10"]),
            ("  short in the take by over 100 ms", lambda r, c: r["short 100"]),
            ("  ms at full level on the device (outside the strip)", lambda r, c: None if c else block_ms(r["loud"])),
            ("  whose first 10 ms are not the device's", lambda r, c: r["first differ"]),
            ("quarter seconds not the device's, sample for sample",
             lambda r, c: f"{r['segments differ']} of {r['segments']}"),
            ("holes in the take (the steady tone missing)", lambda r, c: r["holes"]),
            ("  longest (ms)", lambda r, c: block_ms(max(r["hole blocks"], default=0))),
            ("ms at full level in the take's last second (per take)",
             lambda r, c: None if c else ", ".join(str(x) for x in r["tail"]) or "-"),
            ("server deaths", lambda r, c: r["server deaths"]),
            ("players crashed, hung", lambda r, c: f"{r['players'].crashed}, {r['players'].hung}"),
            ("program starts that failed", lambda r, c: None if c else r["start failed"]),
        ])
        if a.take_minutes > 0:
            for side in (paired.get("takes") or {}).values():
                side["long"]["notes"] = side["long"]["notes"] + side["long"]["players"].notes
            paired["long-take"] = {name: side["long"] for name, side in (paired.get("takes") or {}).items()}

            def ms(frames):
                return None if frames is None else f"{frames * 1000 / RATE:.0f}"

            def spans(key, figure):
                """A row's cell of the spans `key`: their count, their ms in all or the longest's ms."""
                def cell(r, c):
                    found = r.get(key, []) if r.get("aligned") else None
                    if found is None:
                        return None
                    return {"count": len(found), "all": ms(sum(found)), "longest": ms(max(found, default=0))}[figure]
                return cell

            pair("long-take", f"Long take ({a.take_minutes:g} min of a podcast; control: a recording of the device)", [
                ("take compared with the device", lambda r, c: "yes" if r.get("aligned") else "NO"),
                ("take missing, not whole", lambda r, c: f"{'yes' if r['no take'] else 'no'}, "
                                                         f"{'yes' if r['unplayable'] else 'no'}"),
                ("seconds in the take", lambda r, c: f"{r['seconds']:.1f}"),
                ("exact zeros at its start, at its end (ms)", lambda r, c: f"{ms(r['lead'])}, {ms(r['trail'])}"
                 if r.get("lead") is not None else None),
                ("holes: 5 ms+ of exact zeros where the device played", spans("holes", "count")),
                ("  ms in all", spans("holes", "all")),
                ("  the longest (ms)", spans("holes", "longest")),
                ("places where the take is longer (zeros, twice)", spans("longer", "count")),
                ("  ms in all", spans("longer", "all")),
                ("  the longest (ms)", spans("longer", "longest")),
                ("places where it is shorter (device frames not in it)", spans("shorter", "count")),
                ("  ms in all", spans("shorter", "all")),
                ("  the longest (ms)", spans("shorter", "longest")),
                ("drift from the device, first to last quarter (ms)", lambda r, c: ms(r.get("drift"))),
                ("quarter seconds not the device's, sample for sample",
                 lambda r, c: f"{r['differ']}/{r['blocks']}" if r.get("aligned") else None),
                ("server deaths", lambda r, c: r["server deaths"]),
                ("players crashed, hung", lambda r, c: f"{r['players'].crashed}, {r['players'].hung}"),
                ("program starts that failed", lambda r, c: None if c else r["start failed"]),
            ])
    if "stops" in paired:
        def shares(key, k):
            return lambda r, c: "/".join(percent(x) for x in r[key][k]) or None

        rows = [("seconds", lambda r, c: f"{r['seconds']:.0f}"),
                ("rounds (stops)", lambda r, c: f"{r['rounds']} ({r['stops']})")]
        for k in range(STOPS_CONTINUED + 2):
            said = (f"stop {k + 1}" if k < STOPS_CONTINUED else f"stop {k + 1}, not continued" if k == STOPS_CONTINUED
                    else "after the kill")
            rows += [(f"{said}: other tapped at its level (%)", shares("other", k)),
                     ("  untapped at its level (%)", shares("untapped", k))]
            if k <= STOPS_CONTINUED:
                rows.append(("  the stopped one heard (%)", shares("stopped", k)))
        for k in range(STOPS_CONTINUED + 2):
            said = f"stop {k + 1}" if k <= STOPS_CONTINUED else "after the kill"
            rows += [(f"take, {said}: other at its level in it (%)",
                      lambda r, c, k=k: None if c else shares("take other", k)(r, c)),
                     ("  other, untapped on the device (%)",
                      lambda r, c, k=k: None if c else f"{shares('take device other', k)(r, c)}, "
                                                       f"{shares('take device untapped', k)(r, c)}")]
        rows += [("recordings whose stops were not all found; no take",
                  lambda r, c: f"{r['not found']}" if c else f"{r['not found']}; {r['no take']}"),
                 ("stopped player killed by SIGKILL (rounds)", lambda r, c: r["killed"]),
                 ("other players crashed, hung", lambda r, c: f"{r['crashed']}, {r['hung']}"),
                 ("servers at its end", lambda r, c: r["servers"]),
                 ("program starts that failed", lambda r, c: None if c else r["start failed"])]
        pair("stops", f"A tapped player stopped {STOP_SECONDS} s ({a.stops} rounds; % by round)", rows)
    if "suspend" in paired:
        pair("suspend", f"Suspend after a move ({a.suspends} rounds, watched {SUSPEND_WAIT} s)", [
            ("seconds", lambda r, c: f"{r['seconds']:.0f}"),
            ("rounds", lambda r, c: r["rounds"]),
            ("device left suspended after a move (s): median, max",
             lambda r, c: f"{statistics.median(r['left']):.1f}, {max(r['left']):.1f}"),
            ("  not suspended (rounds)", lambda r, c: r["left awake"]),
            ("both suspended once players ended (s): median, max",
             lambda r, c: f"{statistics.median(r['after end']):.1f}, {max(r['after end']):.1f}"),
            ("  not both suspended (rounds)", lambda r, c: r["awake after end"]),
            ("moves not landed", lambda r, c: r["not landed"]),
            ("program's nodes as a stream came back: kept", lambda r, c: None if c else r["kept"]),
            ("  rebuilt (a new serial), new, gone",
             lambda r, c: None if c else f"{r['rebuilt']}, {r['new']}, {r['gone']}"),
            ("players crashed, hung", lambda r, c: f"{r['crashed']}, {r['hung']}"),
            ("program starts that failed", lambda r, c: None if c else r["start failed"]),
        ])
    if "takeloss" in paired:
        def median_max(key):
            return lambda r, c: f"{statistics.median(r[key]):.0f}, {max(r[key])}"

        pair("takeloss", f"A take across its device's loss ({a.losses}; control: a recorder)", [
            ("seconds", lambda r, c: f"{r['seconds']:.0f}"),
            ("rounds", lambda r, c: r["rounds"]),
            ("takes missing, not whole", lambda r, c: f"{r['no take']}, {r['unplayable']}"),
            ("on no device at the loss (ms): median, max", median_max("gaps")),
            ("exact zeros in the take at the loss (ms): med, max", median_max("zeros")),
            ("  beyond the time on no device (ms): median, max", median_max("beyond")),
            ("other runs of 5 ms+ of exact zeros in the take", lambda r, c: r["other zeros"]),
            ("take longer than the time recorded (ms): median, max", median_max("longer")),
            ("50 ms of the lost device in the take (%)", lambda r, c: percent(100 * r["third found"] / r["third"])),
            ("50 ms of the fallback device (MAIN) in the take (%)",
             lambda r, c: percent(100 * r["fallback found"] / r["fallback"])),
            ("players crashed, ended by themselves", lambda r, c: f"{r['crashed']}, {r['failed']}"),
            ("program starts that failed", lambda r, c: None if c else r["start failed"]),
        ])
    lines.append("Session")
    for name, pid in servers.items():
        row(f"{name} (pid {pid})", f"DIED {died[name]}" if name in died else "alive")
    if session.restarts:
        row("session started again after a server died", session.restarts)
    row("restore-stream state file (bytes, lines)",
        f"{state_before[0]}, {state_before[1]} -> {state_after[0]}, {state_after[1]}")
    row("  its lines that name quellor", f"{state_before[2]} -> {state_after[2]}")
    short = any(r["launched"] < a.players for r in results.values()) or len(results) < len(
        [x for x in chosen if x in BURST_PHASES]) or (report is not None and report["quits"] + report["start failed"] < a.quits)
    short = short or any(r.get("moves", a.moves) < a.moves or r.get("kills", a.cycles) < a.cycles
                         or r.get("events", a.events) < a.events
                         for sides in paired.values() for r in sides.values())
    short = short or any(len(sides) < 2 for sides in paired.values())
    short = short or any(r[size]["rounds"] < a.rounds for r in (paired.get("buffer") or {}).values()
                         for size in sizes)
    short = short or any(r["rounds"] < a.takes or (a.take_minutes > 0 and not r["long"]["done"])
                         for r in (paired.get("takes") or {}).values())
    short = short or any(r[size]["moves"] < a.buffer_moves for r in (paired.get("buffer") or {}).values()
                         for size in sizes)
    short = short or any(r["rounds"] < want for phase, want in (("stops", a.stops), ("suspend", a.suspends),
                                                                ("takeloss", a.losses))
                         for r in (paired.get(phase) or {}).values())
    if short or ("quits" in chosen and report is None):
        lines.append("Stopped before the counts were reached (time limit, a server died, or the program did not start).")
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
