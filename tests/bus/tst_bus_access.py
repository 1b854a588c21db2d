"""The window as a screen reader reads it: over the AT-SPI accessibility bus, from another process.

In-process checks of the toolkit's accessible interfaces cannot show what its bridge passes on to
the bus. This test starts the program in a private desktop session and reads its window as a
client such as Orca does: role, name, current value, states and the caption's labelled-by
relation of every control, and the events that announce a change.

Usage: tst_bus_access.py PROGRAM BUS_WINDOW
PROGRAM is the program itself; BUS_WINDOW is its window with a port list the test controls.
"""

import os
import subprocess
import sys
import tempfile
import time
import unittest
import warnings
from dataclasses import dataclass

from private_session import PrivateSession

PROGRAM, BUS_WINDOW = sys.argv[1:3] if len(sys.argv) >= 3 else (None, None)

# The whole run, set-up and every program started included, ends well before CTest's time-out.
DEADLINE_S = 240
# How long a change may take to reach the bus.
EVENT_WAIT_S = 10
# The states a row speaks for; any other state is not checked.
WATCHED_STATES = {"enabled", "focusable", "showing", "checked", "editable"}
SHOWN = {"enabled", "focusable", "showing"}
# The current port of a freshly started program: the first one the system lists, or none.
FIRST_PORT = object()

KEY_SPACE, KEY_UP, KEY_DOWN = 0x20, 0xFF52, 0xFF54
# The events a screen reader listens for. The toolkit sends only what some client listens for,
# and turns a combo box's new value into a name change only for a client that listens for values.
HEARD_EVENTS = ("object:property-change:accessible-name", "object:property-change:accessible-value",
                "object:value-changed", "object:selection-changed", "object:state-changed:checked",
                "object:state-changed:focused", "object:text-caret-moved", "object:text-selection-changed")
FOCUSED = "object:state-changed:focused"

session = None
Atspi = GLib = None


@dataclass
class Row:
    """One control as the bus shows it. A control with a caption is found by the caption (its
    labelled-by relation), any other by its name."""
    role: str
    name: object
    value: object = None
    states: frozenset = frozenset(SHOWN)
    caption: str = None


def combo(caption, value, states=SHOWN):
    # Named by its current item, its text the current item too, labelled by its caption; the item
    # is the one selected in its list.
    return Row("combo box", value, value, frozenset(states), caption)


def button(name):
    return Row("push button", name)


def monitor_value(text):
    return text.startswith("[") and text.rstrip("\n").endswith("ASCII mode enabled")


# The program as it starts: ASCII mode, the HEX line settings hidden.
START_ROWS = [
    Row("filler", "Kivo-SerialMonitor Ver 1.1", states=frozenset({"enabled", "showing"})),
    combo("COM Port", FIRST_PORT),
    Row("filler", "Connection: not connected", states=frozenset({"enabled", "showing"})),
    button("Connect"),
    combo("Baud Rate", "115200"),
    Row("check box", "DTR"),
    Row("check box", "RTS"),
    Row("check box", "Auto-Reconnect"),
    # Named by what checking it turns on, with no caption: a reader speaks a caption in place of
    # the name, and on a toggle only the new state.
    Row("check box", "HEX mode"),
    combo("Line Ending", "None"),
    combo("Data Bits", "8", {"enabled", "focusable"}),
    combo("Parity", "None", {"enabled", "focusable"}),
    combo("Stop Bits", "1", {"enabled", "focusable"}),
    Row("spin button", "Interval", "1 s", frozenset({"enabled", "focusable"}), "Interval"),
    Row("filler", "Input lines", states=frozenset({"enabled", "showing"})),
    Row("check box", "Auto-Scroll", states=frozenset(SHOWN | {"checked"})),
    Row("check box", "Time Stamps"),
    button("Stop"),
    button("Clear"),
    button("TXT"),
    button("CSV"),
    button("JSON"),
    button("HTML"),
    button("Copy"),
    button("REC OFF"),
    Row("text", "Serial log", monitor_value, frozenset(SHOWN | {"editable"})),
    # The command field has no name; readers take its placeholder as its description.
    Row("text", "", "", frozenset(SHOWN | {"editable"})),
    button("Send"),
]

# The find bar under the monitor, once Ctrl+F has opened it. The field's caption is the label
# before it; the count is read as its text.
FIND_ROWS = [
    Row("text", "Find", "", frozenset(SHOWN | {"editable"}), "Find"),
    button("Previous"),
    button("Next"),
    Row("check box", "Match Case"),
    button("Close Find"),
]

# What HEX mode changes.
HEX_ROWS = [
    Row("check box", "HEX mode", states=frozenset(SHOWN | {"checked"})),
    combo("Line Ending", "None", {"enabled", "focusable"}),
    combo("Data Bits", "8"),
    combo("Parity", "None"),
    combo("Stop Bits", "1"),
    Row("spin button", "Interval", "1 s", frozenset(SHOWN), "Interval"),
]


def pump(seconds=0.0):
    """Lets the bus deliver what is waiting, for at least the given time."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.iteration(False):
            pass
        if time.monotonic() >= end:
            return
        time.sleep(0.01)


def wait_until(condition, what, seconds=EVENT_WAIT_S):
    end = time.monotonic() + seconds
    while not condition():
        if time.monotonic() >= end:
            raise AssertionError(f"timed out waiting for {what}")
        pump(0.02)


def all_states(accessible):
    return {state.value_nick for state in accessible.get_state_set().get_states()}


def states_of(accessible):
    return all_states(accessible) & WATCHED_STATES


def caption_of(accessible):
    for relation in accessible.get_relation_set():
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            return relation.get_target(0).get_name()
    return None


def value_of(accessible):
    """The current value where a reader looks for it: the text of a control that has text, else
    the value of one that has a value. Orca reads a combo box's value from its text."""
    interfaces = accessible.get_interfaces()
    if "Text" in interfaces:
        return accessible.get_text(0, accessible.get_character_count())
    if "Value" in interfaces:
        return accessible.get_current_value()
    return None


def list_of(combo_box):
    for index in range(combo_box.get_child_count()):
        child = combo_box.get_child_at_index(index)
        if child.get_role_name() == "list":
            return child
    return None


def list_items(combo_box, state=None):
    """The names of the items in a combo box's list, or of those in the given state."""
    found = list_of(combo_box)
    items = [found.get_child_at_index(i) for i in range(found.get_child_count())] if found else []
    return [item.get_name() for item in items if state is None or state in all_states(item)]


def describe(accessible):
    return (f"{accessible.get_role_name()} name={accessible.get_name()!r} value={value_of(accessible)!r} "
            f"states={sorted(states_of(accessible))} caption={caption_of(accessible)!r}")


class Window:
    """One program in the session, its window as the bus shows it, and the events it sends."""

    def __init__(self, command):
        env = dict(session.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        if "ASAN_OPTIONS" in env:
            # Under the sanitizers: the X keyboard library copies names that end at a length, not
            # at a NUL, which the strict string checks take for a read past the end.
            env["ASAN_OPTIONS"] += ":strict_string_checks=0"
        self._errors = tempfile.TemporaryFile()
        self.process = session.start(command, env, stderr=self._errors)
        self.events = []
        # Every move of the focus, never cleared: what takes the focus and its name then.
        self.focus_moves = []
        self._listener = Atspi.EventListener.new(self._heard)
        for kind in HEARD_EVENTS:
            self._listener.register(kind)
        self.frame = None
        wait_until(self._found, "the window on the accessibility bus", 30)
        self.activate()

    def close(self):
        for kind in HEARD_EVENTS:
            self._listener.deregister(kind)
        session.stop(self.process)
        self._errors.close()

    def _found(self):
        if self.process.poll() is not None:
            self._errors.seek(0)
            said = self._errors.read().decode(errors="replace")[-4000:]
            raise AssertionError(f"{self.process.args[0]} ended with status {self.process.returncode}:\n{said}")
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            application = desktop.get_child_at_index(index)
            if application and application.get_process_id() == self.process.pid \
                    and application.get_child_count():
                self.frame = application.get_child_at_index(0)
                return self.frame.get_child_count() > 0
        return False

    def _heard(self, event):
        # The name of what takes the focus as it was then: a list's items are relabelled in place.
        data = (event.source.get_role_name(), event.source.get_name()) \
            if event.type == FOCUSED and event.detail1 else event.any_data
        self.events.append((event.type, event.source, event.detail1, data))
        if event.type == FOCUSED and event.detail1:
            self.focus_moves.append((event.source, data))

    def controls(self):
        """The window's controls, with those of a group without a name (the find bar)."""
        found = []
        for child in (self.frame.get_child_at_index(i) for i in range(self.frame.get_child_count())):
            found.append(child)
            if child.get_role_name() == "filler" and not child.get_name():
                found.extend(child.get_child_at_index(i) for i in range(child.get_child_count()))
        return found

    def find(self, row):
        for control in self.controls():
            if control.get_role_name() != row.role:
                continue
            if (caption_of(control) == row.caption) if row.caption else \
                    (caption_of(control) is None and control.get_name() == row.name):
                return control
        raise AssertionError(f"no {row.role} {row.caption or row.name!r} on the bus; the window has:\n"
                             + "\n".join(describe(c) for c in self.controls()))

    def combo(self, caption):
        return self.find(Row("combo box", None, caption=caption))

    def items_focused(self):
        """The list items announced as taking the focus, by name."""
        return [data[1] for kind, _source, detail, data in self.events
                if kind == FOCUSED and detail and data[0] == "list item"]

    def wait_for_item_focus(self, combo_box, name):
        """Waits for the item of the combo box's list that reads name to be announced as taking
        the focus: the only news of a closed combo box's new value that Orca speaks (it skips the
        name change of a combo box, and needs a selection interface for its selection change).
        The item must be in the box's own list, and be that list's current and selected one, and
        the focus must come to it from another object: Orca says nothing of a focus on the object
        it is on already, even one that has been relabelled since."""
        def announced():
            return any(kind == FOCUSED and detail and data == ("list item", name)
                       for kind, _source, detail, data in self.events)
        wait_until(announced, f"the focus on the item {name!r} of {describe(combo_box)}; heard: "
                   + repr([data for _source, data in self.focus_moves]))
        moves = self.focus_moves
        last = max(i for i, (_source, data) in enumerate(moves) if data == ("list item", name))
        first = last
        while first > 0 and moves[first - 1] == moves[last]:
            first -= 1
        item = moves[last][0]
        if first == 0 or moves[first - 1][0] == item:
            raise AssertionError(f"the focus on the item {name!r} did not come from another object: "
                                 + repr([data for _source, data in moves]))
        if item.get_parent() != list_of(combo_box):
            raise AssertionError(f"the item {name!r} is not in the list of {describe(combo_box)}")
        missing = {"focused", "selected"} - all_states(item)
        if missing:
            raise AssertionError(f"the item {name!r} that took the focus lacks {sorted(missing)}")
        return item

    def names_heard(self, accessible):
        """The names announced for a combo box, which sends its new name with the event."""
        return [data for kind, source, _detail, data in self.events
                if kind == "object:property-change:accessible-name" and source == accessible]

    def wait_for_name(self, accessible, name):
        """Waits for the event that announces the new name, then reads the name itself. The
        toolkit sends a combo box's new name with the event, and for other controls a reference
        to the control, whose name the reader then asks for."""
        def announced():
            return any(kind == "object:property-change:accessible-name" and source == accessible
                       and (data == name if isinstance(data, str) else accessible.get_name() == name)
                       for kind, source, _detail, data in self.events)
        wait_until(announced, f"a name change to {name!r} from {describe(accessible)}; heard: "
                   + repr([(kind, source.get_name(), data if isinstance(data, str) else "(the control)")
                           for kind, source, _detail, data in self.events]))
        return accessible.get_name()

    def activate(self):
        """Makes the window the one that takes the keyboard, as a window manager does on a click."""
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(self.process.pid)],
                               env=session.env, capture_output=True, text=True, timeout=EVENT_WAIT_S, check=True)
        subprocess.run(["xdotool", "windowfocus", "--sync", found.stdout.split()[0]],
                       env=session.env, timeout=EVENT_WAIT_S, check=True)
        wait_until(lambda: "active" in all_states(self.frame), "the window to be active")

    def keys(self, *keys):
        """Keys pressed with the window active, as xdotool names them ("ctrl+f")."""
        subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], env=session.env,
                       timeout=EVENT_WAIT_S, check=True)

    def type_text(self, text):
        subprocess.run(["xdotool", "type", "--delay", "20", text], env=session.env,
                       timeout=EVENT_WAIT_S, check=True)

    def toggle(self, accessible):
        """Runs the control's own Toggle action, as a reader's command to press it does."""
        with warnings.catch_warnings():
            # Deprecated in this libatspi, whose bindings offer no other name for it.
            warnings.simplefilter("ignore", DeprecationWarning)
            names = [accessible.get_action_name(i) for i in range(accessible.get_n_actions())]
        if not accessible.do_action(names.index("Toggle")):
            raise AssertionError(f"the Toggle action failed on {describe(accessible)}")

    def wait_for_checked(self, accessible, checked):
        """Waits for the event that announces the new state, then for the state itself."""
        wait_until(lambda: any(kind == "object:state-changed:checked" and source == accessible
                               and detail == int(checked) for kind, source, detail, _data in self.events),
                   f"{describe(accessible)} to be {'checked' if checked else 'unchecked'}")
        wait_until(lambda: ("checked" in all_states(accessible)) == checked, "the state to follow its event")

    def focus(self, accessible):
        if not accessible.grab_focus():
            raise AssertionError(f"cannot focus {describe(accessible)}")
        wait_until(lambda: "focused" in all_states(accessible), f"the focus on {describe(accessible)}")

    def press(self, accessible, key):
        """Gives the control the keyboard focus and presses a key, as a user at the keyboard."""
        self.focus(accessible)
        Atspi.generate_keyboard_event(key, None, Atspi.KeySynthType.SYM)


class BusAccessTest(unittest.TestCase):
    def check_rows(self, window, rows):
        for row in rows:
            with self.subTest(control=row.caption or row.name):
                control = window.find(row)
                name, value = row.name, row.value
                if name is FIRST_PORT:
                    items = list_items(control)
                    name = value = items[0] if items else ""
                self.assertEqual(control.get_role_name(), row.role)
                self.assertEqual(control.get_name(), name, describe(control))
                if callable(value):
                    self.assertTrue(value(value_of(control)), describe(control))
                else:
                    self.assertEqual(value_of(control), value, describe(control))
                self.assertEqual(states_of(control), set(row.states), describe(control))
                self.assertEqual(caption_of(control), row.caption, describe(control))
                if row.role == "combo box":
                    self.assertEqual(list_items(control, "selected"), [value] if value else [], describe(control))

    def start(self, *command):
        window = Window(list(command))
        self.addCleanup(window.close)
        return window

    def test_every_control_reads_as_a_reader_expects(self):
        window = self.start(PROGRAM)
        self.check_rows(window, START_ROWS)

    def test_a_new_baud_rate_is_announced_and_read(self):
        window = self.start(PROGRAM)
        baud = window.combo("Baud Rate")
        for key, value in ((KEY_DOWN, "230400"), (KEY_UP, "115200")):
            window.press(baud, key)
            self.assertEqual(window.wait_for_name(baud, value), value)
            window.wait_for_item_focus(baud, value)
            self.assertEqual(list_items(baud, "selected"), [value])
        self.assertEqual(caption_of(baud), "Baud Rate")

    def test_the_mode_and_the_line_settings_it_shows_are_read(self):
        window = self.start(PROGRAM)
        switch = window.find(Row("check box", "HEX mode"))
        window.toggle(switch)
        window.wait_for_checked(switch, True)
        self.check_rows(window, HEX_ROWS)

        parity = window.combo("Parity")
        window.press(parity, KEY_DOWN)
        self.assertEqual(window.wait_for_name(parity, "Even"), "Even")
        window.wait_for_item_focus(parity, "Even")

    def test_a_check_box_turned_on_and_off_reads_so(self):
        # One box by the reader's action, one by the space bar with the focus on it.
        window = self.start(PROGRAM)
        for name, turn in (("DTR", window.toggle), ("Time Stamps", lambda box: window.press(box, KEY_SPACE))):
            with self.subTest(control=name):
                box = window.find(Row("check box", name))
                for checked in (True, False):
                    window.events.clear()
                    turn(box)
                    window.wait_for_checked(box, checked)
                    self.check_rows(window, [Row("check box", name,
                                                 states=frozenset(SHOWN | ({"checked"} if checked else set())))])

    def test_the_find_bar_opens_with_ctrl_f_and_reads_as_expected(self):
        window = self.start(PROGRAM)
        field = window.find(FIND_ROWS[0])
        self.assertNotIn("showing", all_states(field))
        window.events.clear()
        window.keys("ctrl+f")
        wait_until(lambda: any(kind == FOCUSED and detail and source == field
                               for kind, source, detail, _data in window.events), "the focus in the find field")
        self.check_rows(window, FIND_ROWS)
        # The focus is heard before the caret: Orca, which follows the caret, would otherwise take
        # the field for one it has announced already, and say nothing.
        heard = [kind for kind, source, detail, _data in window.events if source == field
                 and (kind != FOCUSED or detail)]
        self.assertEqual(heard[0], FOCUSED, heard)

        # The monitor's first line says the mode: one match, and the count reads so.
        window.type_text("mode")
        wait_until(lambda: value_of(field) == "mode", "the query in the find field")
        wait_until(lambda: any(c.get_role_name() == "label" and c.get_name() == "1 of 1" for c in window.controls()),
                   "a label that reads the count, 1 of 1")

        window.keys("Escape")
        wait_until(lambda: "showing" not in all_states(field), "the find bar to close")

    def test_the_port_list_changes_what_the_port_box_reads(self):
        folder = tempfile.TemporaryDirectory(prefix="kivo-ports-")
        self.addCleanup(folder.cleanup)
        list_path = os.path.join(folder.name, "ports")

        def list_ports(*names):
            with open(list_path + ".new", "w") as listing:
                listing.write("".join(name + "\n" for name in names))
            os.replace(list_path + ".new", list_path)

        list_ports()
        window = self.start(BUS_WINDOW, list_path)
        port = window.combo("COM Port")
        # No ports: the box reads empty, not as its caption.
        self.check_rows(window, [combo("COM Port", "")])
        # The user waits on the box for a device: each new port is announced as a new value is.
        window.focus(port)

        # A device is plugged in: a pseudo-terminal stands for it.
        controller, device = os.openpty()
        self.addCleanup(os.close, controller)
        self.addCleanup(os.close, device)
        device_name = os.ttyname(device)
        list_ports(device_name)
        self.assertEqual(window.wait_for_name(port, device_name), device_name)
        window.wait_for_item_focus(port, device_name)
        self.check_rows(window, [combo("COM Port", device_name)])

        # A second device listed before it keeps the choice, and no other port is announced on
        # the way; unplugging the chosen one moves the choice to the other, and says so.
        window.events.clear()
        list_ports("/dev/ttyKIVO1", device_name)
        wait_until(lambda: list_items(port) == ["/dev/ttyKIVO1", device_name], "the second port in the list")
        pump(0.5)
        self.assertEqual(port.get_name(), device_name)
        self.assertEqual(set(window.names_heard(port)) - {device_name}, set())
        self.assertEqual(window.items_focused(), [])
        list_ports("/dev/ttyKIVO1")
        self.assertEqual(window.wait_for_name(port, "/dev/ttyKIVO1"), "/dev/ttyKIVO1")
        window.wait_for_item_focus(port, "/dev/ttyKIVO1")
        self.assertEqual(set(window.names_heard(port)) - {device_name, "/dev/ttyKIVO1"}, set())
        self.assertEqual(set(window.items_focused()), {"/dev/ttyKIVO1"})
        self.check_rows(window, [combo("COM Port", "/dev/ttyKIVO1")])

        # The last device goes: empty again, and said so.
        window.events.clear()
        list_ports()
        self.assertEqual(window.wait_for_name(port, ""), "")
        self.check_rows(window, [combo("COM Port", "")])

        # With the focus on another control a new port is read, but not announced: the reader
        # stays on the control the user is on.
        window.focus(window.find(Row("check box", "DTR")))
        window.events.clear()
        list_ports(device_name)
        self.assertEqual(window.wait_for_name(port, device_name), device_name)
        pump(0.5)
        self.assertEqual(window.items_focused(), [])
        self.check_rows(window, [combo("COM Port", device_name)])


def main():
    global session, Atspi, GLib
    if not PROGRAM or not BUS_WINDOW:
        print(__doc__, file=sys.stderr)
        return 2
    with PrivateSession(DEADLINE_S) as private_session:
        session = private_session
        # The client joins the private session: libatspi reads these when it first connects.
        for key in [key for key in os.environ if key.startswith(("DBUS_", "AT_SPI"))]:
            del os.environ[key]
        os.environ.update(DISPLAY=session.env["DISPLAY"],
                          DBUS_SESSION_BUS_ADDRESS=session.env["DBUS_SESSION_BUS_ADDRESS"])
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi as atspi, GLib as glib
        Atspi, GLib = atspi, glib
        result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
        return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
