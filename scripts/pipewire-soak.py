#!/usr/bin/env python3
"""The measurements of scripts/pipewire-soak.sh, run inside the private PipeWire session it sets up
(the environment it exports is this process's): short players in bursts while the program taps
them, then quits of the program with three copies of one application tapped. Prints the figures."""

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
        with open(os.path.join(self.home, "config/Quellor/defaults.json"), "w") as f:
            json.dump({"companionPairingPIN": PIN, "oscEnabled": True, "oscPort": self.port,
                       "appVolumes": {"$data": volumes}}, f)
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   XDG_DATA_HOME=os.path.join(self.home, "data"),
                   XDG_RUNTIME_DIR=os.path.join(self.home, "runtime"), QT_QPA_PLATFORM="offscreen")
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


def nodes_of(pids):
    """The nodes of the clients that these processes opened (a node names its client, the client
    its process)."""
    objects = pw_dump()
    pids = {str(p) for p in pids}
    clients = {o["id"] for o in objects if o.get("type", "").endswith(":Client")
               and str(props(o).get("application.process.id")) in pids}
    return [o for o in objects if o.get("type", "").endswith(":Node") and props(o).get("client.id") in clients]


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

    def __init__(self):
        self.ended = self.hung = self.crashed = self.failed = 0
        self.lateness = []
        self.notes = []

    def run(self, burst, stop_at):
        """Waits for every player of a burst: each ends, or is hung 5 s after its sound should have
        ended (and is killed); `stop_at` is a monotonic time past which it waits no more."""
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
                        self.notes.append(f"{kind} ({seconds} s) killed by {signal.Signals(-code).name}")
                    elif code > 0:
                        self.failed += 1
                        self.notes.append(f"{kind} ({seconds} s) exited with status {code}")
                    else:
                        self.ended += 1
                elif now > started + seconds + 5 or now > stop_at:
                    waiting.remove(p)
                    self.hung += 1
                    self.notes.append(f"{kind} ({seconds} s) still alive {now - started - seconds:.1f} s after its sound")
                    process.kill()
                    process.wait()
            time.sleep(0.02)


def churn(a, program, device, other, work, players, deadline, servers):
    """Bursts of 5-9 short players while the faded application's fader jumps between 0 and 1."""
    durations = [0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5]
    for d in durations:
        sound(os.path.join(work, f"short-{d}.wav"), d, 440, 0.5)
    # The faded application plays where the session manager sends it, on the default device, as a
    # chat's notification would; the other players go to the other sink, so that the default device
    # hears the faded application only.
    kinds = {
        f"{APP} (pw-cat)": lambda f: [os.path.join(work, "bin", APP), "--playback", f],
        f"{APP} (paplay)": lambda f: [os.path.join(work, "pa", APP), f],
        "pw-play": lambda f: ["pw-play", "--target", other, f],
    }
    weights = [0.5, 0.25, 0.25]
    probe = Probe(device)
    results = Players()
    leaks, faded_sounds, launched, bursts = [], 0, 0, 0
    fader = 0.0
    try:
        probe.wait_for(RATE // 2, 10)
        while launched < players and time.monotonic() < deadline and all(alive(p) for p in servers.values()):
            # The fader is sent after the last burst ended, a moment before this one starts: the
            # application is away, so the program only stores it.
            program.set_fader(fader)
            time.sleep(random.uniform(0.2, 0.5))
            mark = probe.frames()
            burst = []
            for _ in range(min(random.randint(5, 9), players - launched)):
                kind = random.choices(list(kinds), weights)[0]
                seconds = random.choice(durations)
                process = subprocess.Popen(kinds[kind](os.path.join(work, f"short-{seconds}.wav")),
                                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)
                burst.append((process, kind, seconds, time.monotonic()))
                faded_sounds += fader == 0.0 and kind != "pw-play"
                time.sleep(random.uniform(0, 0.03))
            launched += len(burst)
            bursts += 1
            results.run(burst, deadline + 30)
            if fader == 0.0:
                end = probe.frames() + RATE // 5  # what is still on its way through the graph
                probe.wait_for(end, 5)
                data = probe.segment(mark, end)
                step = RATE // 1000
                loud = [max(map(abs, data[i:i + step])) > LEAK_FLOOR for i in range(0, len(data) - step + 1, step)]
                runs, run = [], 0
                for x in loud + [False]:
                    if x:
                        run += 1
                    elif run:
                        runs.append(run)
                        run = 0
                leaks.append((sum(loud), runs))
            fader = 1.0 - fader
    finally:
        probe.close()
    return results, launched, bursts, leaks, faded_sounds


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
              "copies hung": 0, "copies crashed": 0, "start failed": 0}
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
    ap.add_argument("--players", type=int, required=True)
    ap.add_argument("--quits", type=int, required=True)
    ap.add_argument("--device", required=True, help="the default sink")
    ap.add_argument("--other", required=True, help="the other sink")
    ap.add_argument("--server", required=True, help="name=pid of a server to watch (repeated)", action="append")
    ap.add_argument("--seed", type=int, default=None)
    a = ap.parse_args()
    random.seed(a.seed)
    # Bounded in time: past its share a phase starts nothing new (every wait in it is bounded too).
    start = time.monotonic()
    churn_limit = 60 + 1.5 * a.players
    quits_limit = 60 + 30 * a.quits
    servers = dict(s.split("=") for s in a.server)
    for folder, tool in (("bin", "pw-cat"), ("pa", "paplay")):
        os.makedirs(os.path.join(a.work, folder), exist_ok=True)
        shutil.copy(shutil.which(tool), os.path.join(a.work, folder, APP))
    restore = os.path.join(os.environ["XDG_STATE_HOME"], "wireplumber", "restore-stream")
    state_before = state_file(restore)

    program = Program(a.quellor, a.work)
    program_ok = program.start() and program.connect()
    if not program_ok:
        print(f"The program did not start or never took an OSC message: see {program.log}")
        return 1
    # The program's share of the churn phase's log, for the count of its tap errors.
    churn_log_offset = program.offset
    results, launched, bursts, leaks, faded_sounds = churn(a, program, a.device, a.other, a.work, a.players,
                                                           start + churn_limit, servers)
    program.stop(signal.SIGTERM, 10)
    time.sleep(1)
    churn_entries = target_entries()
    churn_seconds = time.monotonic() - start
    with open(program.log, "rb") as f:
        f.seek(churn_log_offset)
        churn_log = f.read().decode(errors="replace")

    report = quits(a, program, a.device, a.other, a.work, a.quits, time.monotonic() + quits_limit, servers)
    state_after = state_file(restore)

    lines = []

    def row(label, value):
        lines.append(f"  {label:<44} {value}")

    lines.append(f"Churn: {launched} short players in {bursts} bursts over {churn_seconds:.0f} s")
    row("players hung (alive 5 s after their sound)", results.hung)
    row("players crashed (killed by a signal)", results.crashed)
    row("players failed (exit status not 0)", results.failed)
    row("players that ended", results.ended)
    row("end after the sound's length", figures(results.lateness))
    leaked = sum(ms for ms, _ in leaks)
    longest = max((max(runs, default=0) for _, runs in leaks), default=0)
    row(f"{APP}'s new sounds at 0 (in {len(leaks)} bursts)", faded_sounds)
    row("leaked milliseconds, all of them", leaked)
    row("leaked milliseconds per sound", f"{leaked / faded_sounds:.1f}" if faded_sounds else "-")
    row("longest leak without a break", f"{longest} ms")
    row("bursts at 0 with a leak", sum(1 for ms, _ in leaks if ms))
    row("target entries left after its SIGTERM", len(churn_entries))
    row("'Tap failed' lines in the program's log", churn_log.count("Tap failed"))
    for note in results.notes[:20]:
        lines.append(f"    {note}")
    lines.append(f"Quits: {report['quits']} ({report['term']} by SIGTERM, {report['kill']} by SIGKILL)")
    row("copies silent after quit (of 3 per quit)", report["silent"])
    row("copies back on their device after SIGTERM", figures(report["latency"]["SIGTERM"]))
    row("copies on the default device after SIGKILL", figures(report["latency"]["SIGKILL"]))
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
        row(f"{name} (pid {pid})", "alive" if alive(pid) else "DIED")
    row("restore-stream state file (bytes, lines)",
        f"{state_before[0]}, {state_before[1]} -> {state_after[0]}, {state_after[1]}")
    row("  its lines that name quellor", f"{state_before[2]} -> {state_after[2]}")
    if launched < a.players or report["quits"] + report["start failed"] < a.quits:
        lines.append(f"Stopped before the counts were reached (time limit, or a server died).")
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
