#!/usr/bin/env python3
"""The measurements of scripts/pipewire-soak.sh, run inside the private PipeWire session it sets up
(the environment it exports is this process's): phases of short players in bursts, with no program
(the control) or while the program taps them with their fader moving in one of several patterns,
then quits of the program with three copies of one application tapped. Prints the figures."""

import argparse
import array
import base64
import json
import math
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
PHASES = BURST_PHASES + ("quits",)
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


class Probe:
    """pw-record on a sink's monitor: the first channel of the latest 40 s, counted in frames."""

    KEEP = 40 * RATE

    def __init__(self, sink):
        self.sink = sink
        self.lock = threading.Lock()
        self.samples = array.array("f")
        self.first = 0  # frame number of samples[0]
        self.process = subprocess.Popen(
            ["pw-record", "--target", sink, "-P", "stream.capture.sink=true", "--rate", str(RATE),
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
                extra = len(self.samples) - self.KEEP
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

    def start(self):
        """Starts the program with the faded application at 0; false when it never says it started."""
        volumes = base64.b64encode(json.dumps({APP: {"volume": 0}}).encode()).decode()
        # Settings written anew for every start, as a user would hand them over: without the backup
        # the last run left, which holds pairing codes this file does not, the program would rightly
        # take this one for an emptied file and read the backup instead.
        settings = os.path.join(self.home, "config/Quellor/defaults.json")
        if os.path.exists(settings + ".bak"):
            os.remove(settings + ".bak")
        with open(settings, "w") as f:
            json.dump({"companionPairingPIN": PIN, "oscEnabled": True, "oscPort": self.port,
                       "appVolumes": {"$data": volumes}}, f)
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   XDG_DATA_HOME=os.path.join(self.home, "data"),
                   XDG_RUNTIME_DIR=os.path.join(self.home, "runtime"), QT_QPA_PLATFORM="offscreen",
                   QT_LOGGING_RULES="com.larchfen.quellor.*=true")  # its info lines, which it reads
        self.offset = os.path.getsize(self.log) if os.path.exists(self.log) else 0
        with open(self.log, "ab") as log:
            self.process = subprocess.Popen([self.binary], env=env, stdout=log, stderr=subprocess.STDOUT,
                                            stdin=subprocess.DEVNULL)
        return self.wait_for_log("Quellor started", 60)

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
        f"{APP} (paplay)": lambda f: [paplay, *chosen[1], f],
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
                if program.process.poll() is None:
                    program.process.kill()
                    program.process.wait()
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
        if program.process and program.process.poll() is None:
            program.process.kill()
            program.process.wait()
    return report


def state_file(path):
    try:
        with open(path) as f:
            text = f.read()
    except OSError:
        return 0, 0, 0
    lines = text.splitlines()
    return len(text.encode()), len(lines), sum("quellor." in line for line in lines)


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
    ap.add_argument("--phases", default=",".join(PHASES), help="the phases to run, of " + ",".join(PHASES))
    ap.add_argument("--device", required=True, help="the default sink")
    ap.add_argument("--other", required=True, help="the other sink")
    ap.add_argument("--server", required=True, help="name=pid of a server to watch (repeated)", action="append")
    ap.add_argument("--seed", type=int, default=None)
    a = ap.parse_args()
    chosen = [x for x in a.phases.split(",") if x]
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
                if program.process.poll() is None:
                    program.process.kill()
                    program.process.wait()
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
    if "quits" in chosen and watch("the phase before quits"):
        report = quits(a, program, a.device, a.other, a.work, a.quits, time.monotonic() + 60 + 30 * a.quits, servers)
        watch("quits")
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
    lines.append("Session")
    for name, pid in servers.items():
        row(f"{name} (pid {pid})", f"DIED {died[name]}" if name in died else "alive")
    row("restore-stream state file (bytes, lines)",
        f"{state_before[0]}, {state_before[1]} -> {state_after[0]}, {state_after[1]}")
    row("  its lines that name quellor", f"{state_before[2]} -> {state_after[2]}")
    short = any(r["launched"] < a.players for r in results.values()) or len(results) < len(
        [x for x in chosen if x in BURST_PHASES]) or (report is not None and report["quits"] + report["start failed"] < a.quits)
    if short or ("quits" in chosen and report is None):
        lines.append("Stopped before the counts were reached (time limit, a server died, or the program did not start).")
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
