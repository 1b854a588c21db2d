#!/usr/bin/env python3
"""Speed as a user sees it, measured from outside the program.

Each run starts a reader the way a user does (the monitor from its build
folder, or a peer serial program) on a virtual X display, with a
pseudo-terminal relayed by socat standing in as /dev/ttyS0 (a bind mount in a
mount namespace of the run's own, so the system's port is left alone), clicks
Connect and REC with xdotool, and lets a device in a process of its own (the
line writer: numbered 82-byte lines, waiting for room with select()) write
into the other end. It prints one table row a run: the rate taken, whether
the recording holds every line in order, and the CPU of the program (window
thread + the others), the X server, the writer and socat, and how idle the
machine was.

Runs as root (mount namespaces). --user starts the reader as an ordinary
user, whose threads get no real-time priority. Readers:
  kivo[=PATH]  the monitor (default build/bin/KivoSerialMonitor); several
               builds side by side as kivo=old/bin/KivoSerialMonitor ...
  gtkterm      Debian's gtkterm, which keeps no log here
  cutecom      Debian's CuteCom, logging to a file
  dd           dd bs=64k into a file: what the relay gives a reader that
               does nothing else
The peers read their modem lines, which a pseudo-terminal has not, so they
run with modem_lines_shim.so (built from the C file beside this one).

usage: user_side.py [--readers kivo,gtkterm,cutecom] [--rounds N]
                    [--seconds S] [--rate B_PER_S|0] [--mode text|hex]
                    [--user] [--idle] [--writer line_writer.py]
"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SCREEN = "1600x1200x24"
NOBODY = 65534

# Where the window's controls are with the window at its default size at the
# top left of the 1600x1200 screen (no window manager places it elsewhere).
KIVO_CONNECT = (518, 130)
KIVO_MODE = (149, 200)
KIVO_REC = (1102, 267)
CUTECOM_OPEN = (50, 43)
CUTECOM_LOG = (205, 639)
CUTECOM_HEX = (101, 639)

PRINTABLE = bytes(range(33, 127))


def line_bytes(n):
    """The line writer's line number n."""
    o = n % len(PRINTABLE)
    body = (PRINTABLE[o:] + PRINTABLE + PRINTABLE)[:71]
    return b"%08d " % (n % 100000000) + body + b"\r\n"


def cpu_ticks(pid):
    """utime + stime of a process, or of a thread as /proc/PID/task/TID."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, IndexError):
        return 0


def thread_ticks(pid):
    ticks = {}
    try:
        for tid in os.listdir(f"/proc/{pid}/task"):
            ticks[int(tid)] = cpu_ticks(f"{pid}/task/{tid}")
    except OSError:
        pass
    return ticks


def machine_times():
    with open("/proc/stat") as f:
        values = [int(v) for v in f.readline().split()[1:]]
    return sum(values[:8]), values[3] + values[4]  # all, idle + iowait


def children_of(pid):
    """pid and every process below it."""
    out = subprocess.run(["ps", "-e", "-o", "pid=,ppid="], capture_output=True, text=True).stdout
    pairs = [tuple(map(int, r.split())) for r in out.strip().splitlines()]
    found = {pid}
    grew = True
    while grew:
        grew = False
        for child, parent in pairs:
            if parent in found and child not in found:
                found.add(child)
                grew = True
    return found


def find_reader_pid(launcher_pid, name):
    for pid in sorted(children_of(launcher_pid)):
        try:
            with open(f"/proc/{pid}/comm") as f:
                if f.read().strip().startswith(name[:15]):
                    return pid
        except OSError:
            pass
    return None


def port_is_open(pid):
    try:
        return any(os.readlink(f"/proc/{pid}/fd/{fd}") == "/dev/ttyS0" for fd in os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return False


def xdo(display, *args):
    subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display), check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def click(display, point):
    xdo(display, "mousemove", str(point[0]), str(point[1]), "click", "1")
    time.sleep(0.4)


def wait_for(condition, seconds, step=0.1):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return condition()


def kill_tree(pid):
    for p in sorted(children_of(pid), reverse=True):
        try:
            os.kill(p, signal.SIGTERM)
        except OSError:
            pass
    time.sleep(0.5)
    for p in children_of(pid):
        try:
            os.kill(p, signal.SIGKILL)
        except OSError:
            pass


# The shell that a reader starts under, in its own mount namespace: the relay's
# pseudo-terminal bound over /dev/ttyS0, so that the port lists show it, and a
# lock folder of its own; for a
# reader that looks the port up in sysfs, also a sysfs entry of the port's
# device numbers; then the reader, as root or as an ordinary user.
NAMESPACE_SCRIPT = r"""
set -e
mount --bind "$PTS" /dev/ttyS0
# Lock files of the run's own: one a killed reader leaves behind would lock the next out.
mount -t tmpfs -o mode=1777 tmpfs /run/lock
if [ "$FAKE_SYSFS" = 1 ]; then
  maj=$((0x$(stat -c %t "$PTS"))); min=$((0x$(stat -c %T "$PTS")))
  port=$(readlink -f /sys/dev/char/4:64)
  mkdir -p "$WORK/sysdevchar"
  for f in /sys/dev/char/*; do ln -sf "$(readlink -f "$f")" "$WORK/sysdevchar/$(basename "$f")"; done
  ln -sf "$port" "$WORK/sysdevchar/$maj:$min"
  mount --bind "$WORK/sysdevchar" /sys/dev/char
  echo "$maj:$min" > "$WORK/fake_dev"
  printf 'MAJOR=%s\nMINOR=%s\nDEVNAME=ttyS0\n' "$maj" "$min" > "$WORK/fake_uevent"
  mount --bind "$WORK/fake_dev" "$port/dev"
  mount --bind "$WORK/fake_uevent" "$port/uevent"
fi
if [ "$AS_USER" = 1 ]; then
  exec setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all "$@"
fi
exec "$@"
"""


class Run:
    def __init__(self, args, reader, label, program):
        self.args = args
        self.reader = reader
        self.label = label
        self.program = program
        self.work = tempfile.mkdtemp(prefix="kivo-user-side-")
        os.chmod(self.work, 0o755)
        self.home = os.path.join(self.work, "home")
        os.makedirs(self.home)
        self.pids = []

    def start(self, proc):
        self.pids.append(proc.pid)
        return proc

    def close(self):
        for pid in reversed(self.pids):
            kill_tree(pid)
        if self.args.user:
            subprocess.run(["chown", "-R", "root:root", self.work])
        shutil.rmtree(self.work, ignore_errors=True)

    def x_display(self):
        read_fd, write_fd = os.pipe()
        xvfb = self.start(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", SCREEN, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        self.xvfb = xvfb.pid
        return ":" + number

    def relay(self):
        device_in = os.path.join(self.work, "in")
        port = os.path.join(self.work, "out")
        self.socat = self.start(subprocess.Popen(
            ["socat", f"PTY,link={device_in},raw,echo=0", f"PTY,link={port},raw,echo=0"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)).pid
        wait_for(lambda: os.path.exists(device_in) and os.path.exists(port), 5)
        pts = os.path.realpath(port)
        if self.args.user:
            os.chmod(pts, 0o666)
        return device_in, pts

    def launch(self, display, pts, command, fake_sysfs=False, preload=None):
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", HOME=self.home,
                   XDG_DATA_HOME=os.path.join(self.home, "data"), XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   PTS=pts, WORK=self.work, FAKE_SYSFS="1" if fake_sysfs else "0",
                   AS_USER="1" if self.args.user else "0")
        env.pop("XDG_RUNTIME_DIR", None)
        if preload:
            env["LD_PRELOAD"] = preload
        if self.args.user:
            subprocess.run(["chown", "-R", f"{NOBODY}:{NOBODY}", self.home])
        launcher = self.start(subprocess.Popen(
            ["unshare", "-m", "--propagation", "private", "sh", "-c", NAMESPACE_SCRIPT, "sh", *command],
            env=env, cwd=self.work, stdout=open(os.path.join(self.work, "reader.log"), "w"),
            stderr=subprocess.STDOUT))
        return launcher

    # --- the readers -----------------------------------------------------

    def start_kivo(self, display, pts):
        launcher = self.launch(display, pts, [self.program])
        pid = wait_for(lambda: find_reader_pid(launcher.pid, "KivoSerialMonitor"), 10)
        if not pid:
            raise RuntimeError("the monitor did not start: " + self.reader_log())
        wait_for(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Kivo-SerialMonitor"],
                                        env=dict(os.environ, DISPLAY=display),
                                        capture_output=True).returncode == 0, 10)
        time.sleep(1.5)  # the first port poll fills the list
        if not self.args.idle:
            click(display, KIVO_CONNECT)
        if self.args.idle:  # the window as it starts, not connected
            return pid
        if not wait_for(lambda: port_is_open(pid), 5):
            raise RuntimeError("Connect did not open the port")
        if self.args.mode == "hex":
            click(display, KIVO_MODE)
        if self.args.rec:
            click(display, KIVO_REC)
        return pid

    def kivo_record(self):
        folders = [os.path.join(os.path.dirname(self.program), "KivoFiles", "Record"),
                   os.path.join(self.home, "data", "kivo-serialmonitor", "KivoFiles", "Record")]
        newest = None
        for folder in folders:
            for base, _, files in os.walk(folder):
                for name in files:
                    path = os.path.join(base, name)
                    if os.path.getmtime(path) >= self.started and (
                            not newest or os.path.getmtime(path) > os.path.getmtime(newest)):
                        newest = path
        return newest

    def start_gtkterm(self, display, pts):
        config = os.path.join(self.home, ".config")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, ".gtktermrc"), "w") as f:
            f.write("[default]\nport\t= /dev/ttyS0\nspeed\t= 115200\nbits\t= 8\nstopbits\t= 1\n"
                    "parity\t= none\nflow\t= none\nwait_delay\t= 0\nwait_char\t= -1\n")
        if self.args.mode == "hex":
            raise RuntimeError("gtkterm's hex view is not set up here")
        launcher = self.launch(display, pts, ["gtkterm", "-p", "/dev/ttyS0", "-s", "115200"],
                               fake_sysfs=True, preload=self.shim())
        pid = wait_for(lambda: find_reader_pid(launcher.pid, "gtkterm"), 10)
        if not pid or not wait_for(lambda: port_is_open(pid), 10):
            raise RuntimeError("gtkterm did not open the port: " + self.reader_log())
        return pid

    def start_cutecom(self, display, pts):
        config = os.path.join(self.home, ".config", "CuteCom")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "CuteCom5.conf"), "w") as f:
            f.write("[sessions]\n1\\BaudRate=115200\n1\\DataBits=8\n1\\Device=/dev/ttyS0\n1\\FlowControl=0\n"
                    "1\\OpenMode=3\n1\\Parity=0\n1\\StopBits=1\n1\\autoReconnect=false\n1\\name=Default\n"
                    "1\\showCtrlCharacters=false\n1\\showTimestamp=false\nsize=1\n")
        launcher = self.launch(display, pts, ["cutecom"], preload=self.shim())
        pid = wait_for(lambda: find_reader_pid(launcher.pid, "cutecom"), 10)
        time.sleep(2.5)
        click(display, CUTECOM_OPEN)
        if not pid or not wait_for(lambda: port_is_open(pid), 5):
            raise RuntimeError("CuteCom did not open the port: " + self.reader_log())
        if self.args.mode == "hex":
            click(display, CUTECOM_HEX)
        if self.args.rec:
            click(display, CUTECOM_LOG)
        return pid

    def start_dd(self, display, pts):
        self.dd_file = os.path.join(self.home, "dd.out")
        open(self.dd_file, "w").close()
        os.chmod(self.dd_file, 0o666)
        launcher = self.launch(display, pts, ["sh", "-c", 'stty -F /dev/ttyS0 raw -echo 115200 && '
                                              'exec dd if=/dev/ttyS0 of="$0" bs=64k status=none', self.dd_file])
        pid = wait_for(lambda: find_reader_pid(launcher.pid, "dd"), 10)
        if not pid or not wait_for(lambda: port_is_open(pid), 5):
            raise RuntimeError("dd did not open the port: " + self.reader_log())
        return pid

    def shim(self):
        out = os.path.join(self.work, "modem_lines_shim.so")
        subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", out, os.path.join(HERE, "modem_lines_shim.c"),
                        "-ldl"], check=True)
        os.chmod(out, 0o755)
        return out

    def reader_log(self):
        try:
            with open(os.path.join(self.work, "reader.log"), errors="replace") as f:
                return f.read()[-2000:]
        except OSError:
            return ""

    # --- one run ----------------------------------------------------------

    def measure(self):
        display = self.x_display()
        device_in, pts = self.relay()
        self.started = time.time() - 1
        pid = {"kivo": self.start_kivo, "gtkterm": self.start_gtkterm,
               "cutecom": self.start_cutecom, "dd": self.start_dd}[self.reader](display, pts)
        time.sleep(1.0)
        if self.args.idle:
            before = self.sample(pid)
            time.sleep(self.args.seconds)
            after = self.sample(pid)
            stats = dict(rate_achieved=0.0, cpu_s=0.0, duration=self.args.seconds)
            return self.row(stats, before, after, "-")
        stats_file = os.path.join(self.work, "writer.json")
        writer = self.start(subprocess.Popen(
            [sys.executable, self.args.writer, device_in, str(self.args.rate), str(self.args.seconds), stats_file],
            stdout=subprocess.DEVNULL))
        self.writer = writer.pid
        before = self.sample(pid)
        # The writer's CPU is its own (it reports it); sample the others at its end.
        while writer.poll() is None:
            time.sleep(0.05)
            if time.time() - self.started > self.args.seconds + 60:
                break
        after = self.sample(pid)
        with open(stats_file) as f:
            stats = json.load(f)
        verdict = self.check(stats)
        return self.row(stats, before, after, verdict)

    def sample(self, pid):
        all_ticks, idle = machine_times()
        return dict(time=time.monotonic(), program=cpu_ticks(pid), threads=thread_ticks(pid), pid=pid,
                    x=cpu_ticks(self.xvfb), socat=cpu_ticks(self.socat), all=all_ticks, idle=idle)

    def check(self, stats):
        """Whether what the reader recorded is every line written, in order."""
        lines = stats["lines_started"] - (1 if stats["unwritten_tail"] else 0)
        if self.reader == "gtkterm" or not self.args.rec:
            return "-"
        path = {"kivo": self.kivo_record, "cutecom": lambda: os.path.join(self.home, "cutecom.log"),
                "dd": lambda: self.dd_file}[self.reader]()
        if not path:
            return "no record"
        # Wait until the reader has shown everything (its file stops growing).
        last = -1
        for _ in range(600):
            size = os.path.getsize(path)
            if size == last:
                break
            last = size
            time.sleep(0.5)
        if self.reader in ("cutecom", "dd"):
            return compare_raw(path, stats["bytes"])
        return compare_hex(path, stats["bytes"]) if self.args.mode == "hex" else compare_lines(path, lines)

    def row(self, stats, before, after, verdict):
        hz = os.sysconf("SC_CLK_TCK")
        seconds = after["time"] - before["time"]

        def pct(ticks):
            return 100.0 * ticks / hz / seconds

        window = after["threads"].get(before["pid"], 0) - before["threads"].get(before["pid"], 0)
        program = after["program"] - before["program"]
        idle = 100.0 * (after["idle"] - before["idle"]) / max(1, after["all"] - before["all"])
        writer_cpu = 100.0 * stats["cpu_s"] / stats["duration"]
        who = "ordinary user" if self.args.user else "root"
        mode = "idle" if self.args.idle else self.args.mode if not self.args.rate else f"{self.args.mode} at {self.args.rate:.0f} B/s"
        return (f"| {self.label} | {who} | {mode} | {stats['rate_achieved'] / 1e6:.2f} | {verdict} "
                f"| {pct(program):.1f} ({pct(window):.1f} + {pct(program - window):.1f}) "
                f"| {pct(after['x'] - before['x']):.1f} | {writer_cpu:.1f} | {pct(after['socat'] - before['socat']):.1f} "
                f"| {idle:.0f} |")


def compare_lines(path, expected):
    """Every received line of a text recording, numbered from 0, none missing or changed."""
    pattern = re.compile(rb"^(\d{8}) ")
    n = 0
    with open(path, "rb") as f:
        for raw in f:
            if raw.startswith(b"["):  # the window's own log lines
                continue
            if not pattern.match(raw) or raw.rstrip(b"\r\n") != line_bytes(n)[:-2]:
                return f"line {n} differs"
            n += 1
    return "exact" if n == expected else f"{n} of {expected} lines"


def compare_stream(chunks, total):
    """Whether the chunks, joined, are the line writer's first `total` bytes."""
    n = 0
    expected = b""
    seen = 0
    for chunk in chunks:
        if len(expected) < len(chunk):
            lines = (len(chunk) - len(expected)) // 82 + 2
            expected += b"".join(line_bytes(n + i) for i in range(lines))
            n += lines
        if chunk != expected[:len(chunk)]:
            return f"differs near byte {seen}"
        expected = expected[len(chunk):]
        seen += len(chunk)
    return "exact" if seen == total else f"{seen} of {total} bytes"


def compare_raw(path, total):
    def chunks():
        with open(path, "rb") as f:
            while block := f.read(1 << 20):
                yield block
    return compare_stream(chunks(), total)


def compare_hex(path, total):
    def chunks():
        with open(path, "r", errors="replace") as f:
            for text in f:
                if text.startswith("["):
                    continue
                yield bytes.fromhex(text)
    try:
        return compare_stream(chunks(), total)
    except ValueError:
        return "not hex"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--readers", default="kivo")
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--seconds", type=float, default=40)
    parser.add_argument("--rate", type=float, default=0)
    parser.add_argument("--mode", choices=("text", "hex"), default="text")
    parser.add_argument("--rec", choices=("on", "off"), default="on")
    parser.add_argument("--user", action="store_true")
    parser.add_argument("--idle", action="store_true", help="the monitor as it starts, not connected, for --seconds")
    parser.add_argument("--writer", default=os.path.join(os.path.dirname(ROOT), "shared", "devices", "line_writer.py"))
    args = parser.parse_args()
    args.rec = args.rec == "on"
    if os.geteuid() != 0:
        sys.exit("user_side.py runs as root: it binds the relay over /dev/ttyS0 in a mount namespace")
    if not os.path.exists(args.writer):
        sys.exit(f"no line writer at {args.writer}: give it with --writer")
    for tool in ("Xvfb", "socat", "xdotool", "unshare", "setpriv"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: apt-get install -y xvfb socat xdotool util-linux")
    readers = []
    for item in args.readers.split(","):
        name, _, path = item.partition("=")
        if name == "kivo":
            path = os.path.abspath(path or os.path.join(ROOT, "build", "bin", "KivoSerialMonitor"))
            readers.append(("kivo", "kivo, " + (path if item != "kivo" else "this build"), path))
        else:
            readers.append((name, name, None))
    print("| reader | as | mode | MB/s taken | recording | program CPU % (window thread + others) "
          "| X server % | writer % | socat % | machine idle % |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for _ in range(args.rounds):
        for reader, label, path in readers:
            run = Run(args, reader, label, path)
            try:
                print(run.measure(), flush=True)
            except Exception as error:  # one failed run does not end the others
                print(f"| {label} | failed: {error} |", flush=True)
            finally:
                run.close()


if __name__ == "__main__":
    main()
