"""A desktop session of its own for reading a window over the accessibility bus.

Starts a virtual X display, a session message bus and the accessibility bus launcher, all
private to this process, and the programs under test inside them. Every process started here,
and everything those start in turn, is ended by its process id when the session closes, also
when the test fails or is interrupted.
"""

import ctypes
import os
import signal
import socket
import subprocess
import tempfile
import time

PR_SET_PDEATHSIG = 1
PR_SET_CHILD_SUBREAPER = 36
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_parent():
    # A child outlives a test runner killed outright only if this is left out.
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def _children_of(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as listing:
            return [int(child) for child in listing.read().split()]
    except OSError:
        return []


def _descendants(pid):
    found, waiting = [], _children_of(pid)
    while waiting:
        child = waiting.pop()
        found.append(child)
        waiting.extend(_children_of(child))
    return found


class Interrupted(KeyboardInterrupt):
    """A time-out or a request to stop: like Ctrl+C, it ends the whole run, not one test."""


def _raise_interrupted(signum, _frame):
    raise Interrupted(f"signal {signum}")


class PrivateSession:
    """Use as a context manager; env is what a program needs to join the session."""

    def __init__(self, deadline_s):
        self.env = None
        self._deadline_s = deadline_s
        self._started = []
        self._dir = tempfile.TemporaryDirectory(prefix="kivo-bus-")

    def __enter__(self):
        # Processes that the launcher and the buses start are re-parented to this one when
        # their parent ends, so that none is left behind unseen.
        _libc.prctl(PR_SET_CHILD_SUBREAPER, 1)
        signal.signal(signal.SIGTERM, _raise_interrupted)
        signal.signal(signal.SIGALRM, _raise_interrupted)
        signal.alarm(self._deadline_s)
        try:
            self._start_session()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *_exc):
        self.close()
        return False

    def _start_session(self):
        runtime_dir = os.path.join(self._dir.name, "runtime")
        os.mkdir(runtime_dir, 0o700)
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("DBUS_", "AT_SPI", "WAYLAND", "QT_", "DISPLAY"))}
        env.update(XDG_RUNTIME_DIR=runtime_dir, HOME=self._dir.name, GSETTINGS_BACKEND="memory")

        # The server takes the first display number no other server holds and says which, so
        # that sessions started at the same time never share one. Without -noreset it resets
        # whenever its last client leaves, the probe below included, and a program that
        # connects meanwhile is refused.
        display_read, display_write = os.pipe()
        self.start(["Xvfb", "-displayfd", str(display_write), "-screen", "0", "1400x1000x24",
                    "-nolisten", "tcp", "-noreset"], env, pass_fds=(display_write,))
        os.close(display_write)
        display = self._read_line(display_read, "Xvfb")
        self._wait_for_display(display)
        env["DISPLAY"] = ":" + display

        address_read, address_write = os.pipe()
        self.start(["dbus-daemon", "--session", "--nofork", f"--print-address={address_write}",
                    f"--address=unix:dir={runtime_dir}"], env, pass_fds=(address_write,))
        os.close(address_write)
        env["DBUS_SESSION_BUS_ADDRESS"] = self._read_line(address_read, "dbus-daemon")

        self.start([BUS_LAUNCHER, "--launch-immediately", "--a11y=1"], env)
        self.env = env

    @staticmethod
    def _wait_for_display(display):
        # The server says its number once it listens; a client's first connection proves it.
        path = f"/tmp/.X11-unix/X{display}"
        for _ in range(100):
            for address in ("\0" + path, path):
                with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
                    try:
                        probe.connect(address)
                        return
                    except OSError:
                        pass
            time.sleep(0.05)
        raise RuntimeError(f"nothing answers on display :{display}")

    @staticmethod
    def _read_line(fd, who):
        # The writer may write its line in pieces; closing early would break its pipe.
        text = b""
        with os.fdopen(fd, "rb", buffering=0) as pipe:
            while not text.endswith(b"\n"):
                piece = pipe.read(256)
                if not piece:
                    break
                text += piece
        if not text.strip():
            raise RuntimeError(f"{who} did not start")
        return text.decode().strip()

    def start(self, command, env, **options):
        process = subprocess.Popen(command, env=env, preexec_fn=_die_with_parent,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=options.pop("stderr", subprocess.DEVNULL), **options)
        self._started.append(process)
        return process

    def stop(self, process):
        """Ends one started process and whatever it started, by their ids."""
        for pid in [process.pid] + _descendants(process.pid):
            self._end(pid)
        process.wait()
        self._reap_orphans()

    def close(self):
        signal.alarm(0)
        # Latest first: the programs before the buses and the display they use.
        for process in reversed(self._started):
            if process.poll() is None:
                self.stop(process)
        # What a process left behind when it ended came to this process to be ended.
        for pid in _descendants(os.getpid()):
            self._end(pid)
        self._reap_orphans()
        self._started.clear()
        self._dir.cleanup()

    @staticmethod
    def _end(pid):
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            return
        for _ in range(100):
            try:
                done, _status = os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                done = 0  # not ours to reap: look whether it is gone
                if not os.path.exists(f"/proc/{pid}"):
                    return
            if done:
                return
            time.sleep(0.02)
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    @staticmethod
    def _reap_orphans():
        while True:
            try:
                pid, _status = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:
                return
            if pid == 0:
                return
