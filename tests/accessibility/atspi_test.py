#!/usr/bin/python3
"""Plays the real program with real keys and reads it back as a screen reader does.

Run on a desktop with an accessibility bus:
    on_desktop.sh dbus-run-session -- atspi_test.py PROGRAM PATHS_JSON
    on_wayland.sh dbus-run-session -- atspi_test.py PROGRAM PATHS_JSON   (the opt-out only)
PATHS_JSON prints the game's paths (tests/paths_json.cpp): the states, blocks
and lines it expects come from there.
It checks the names, the transcript's text, the enabled states and the
focused control at the W, L or G prompt and at the Yes or No question, and
that every new transcript line reached assistive technology as inserted text.
Then it checks when the player's opt-out, QT_LINUX_ACCESSIBILITY_ALWAYS_ON=0,
keeps the window off the bus: with the session's accessibility status off, on
Qt 6.4 always, on Qt 6.8 only where the X root window does not carry the bus's
address (as under Wayland, which has none); and that it joins when a screen
reader is on as it starts (the status's ScreenReaderEnabled where at-spi2-core
has one, else its IsEnabled, the only one newer at-spi2-core has).
"""

import json
import os
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import Gio, GLib

failures = []
PATHS = {}
SESSION_STATUS = {}  # the session's accessibility status before the test listened


def paths_of(program):
    """The game's paths as the tests write them down (tests/blocks.h)."""
    paths = json.loads(subprocess.run([program], check=True, capture_output=True,
                                      text=True).stdout)
    paths["blocks"] = {int(state): lines for state, lines in paths["blocks"].items()}
    return paths


def last_line(state):
    """The last line of a state's block that is not empty."""
    return [line for line in PATHS["blocks"][state] if line][-1]


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)


def pump(seconds):
    """Lets accessibility events arrive for a while."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while context.iteration(False):
            pass
        time.sleep(0.01)


def wait_for(condition, seconds=15, seen=None):
    """Waits until condition() holds. With `seen`, a wait that gives up says
    how long it waited and what it saw instead (a wait that is to give up,
    as for a window that must stay off the bus, has none)."""
    started = time.monotonic()
    while time.monotonic() - started < seconds:
        try:
            if condition():
                return True
        except Exception:  # the tree may change under us; look again
            pass
        pump(0.05)
    if seen:
        try:
            saw = seen()
        except Exception as error:
            saw = "(could not look: %s)" % error
        print("  gave up after %.0f s; saw %s" % (time.monotonic() - started, saw))
    return False


def apps_on_bus():
    desktop = pyatspi.Registry.getDesktop(0)
    apps = []
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            apps.append("%s (pid %d)" % (app.name, app.get_process_id()))
        except Exception:
            pass
    return "on the bus: %s" % (", ".join(apps) or "nothing")


def focus_name(app):
    node = focused(app)
    return "the focus on %r" % (node.name if node is not None else None)


def transcript_end(transcript):
    return "the transcript ending %r" % text_of(transcript)[-120:]


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find_app(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def by_name(app, name, role=None):
    for node in walk(app):
        if node.name == name and (role is None or node.getRole() == role):
            return node
    return None


def states(node):
    return node.getState()


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def focused(app):
    for node in walk(app):
        if states(node).contains(pyatspi.STATE_FOCUSED):
            return node
    return None


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "60", *keys], check=True)


# How long a shown window is watched before it counts as off the bus. Qt takes
# its decision as the program starts, and a window that joins reaches the
# registry well within a second of being mapped; this is only the settling time
# of that negative check, not a measure of speed. A window expected on the bus
# gets as long as the first start does.
OFF_BUS_SETTLE_SECONDS = 3
ON_BUS_SECONDS = 20
# How long the program's window may take to show: a second or two, but on a
# machine starved of the processor a start was seen to take more than 20 s.
# The wait ends as soon as the window shows.
SHOWN_SECONDS = 60


def a11y_status(name=None, value=None):
    """Reads (all of them, without a name), or with value sets, the properties
    of the session's org.a11y.Status."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    if name is None:
        method, signature, args = "GetAll", "(s)", ("org.a11y.Status",)
    elif value is None:
        method, signature, args = "Get", "(ss)", ("org.a11y.Status", name)
    else:
        method, signature, args = "Set", "(ssv)", ("org.a11y.Status", name,
                                                   GLib.Variant("b", value))
    reply = bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                          method, GLib.Variant(signature, args),
                          None, Gio.DBusCallFlags.NONE, -1, None)
    return None if value is not None else reply.unpack()[0]


def screen_reader_switch():
    """The status a screen reader sets as it starts, as this at-spi2-core has
    it: ScreenReaderEnabled where the status has one (a screen reader sets it,
    IsEnabled being any assistive technology's), else IsEnabled, the only
    one that newer at-spi2-core keeps (Orca sets that one there)."""
    status = a11y_status()
    return "ScreenReaderEnabled" if "ScreenReaderEnabled" in status else "IsEnabled"


def root_bus_address():
    """The accessibility bus's address as the bus launcher publishes it on the X root window."""
    out = subprocess.run(["xprop", "-root", "AT_SPI_BUS"], capture_output=True, text=True).stdout
    return out.split(" = ", 1)[1].strip().strip('"') if " = " in out else None


def set_root_bus_address(address):
    if address is None:
        subprocess.run(["xprop", "-root", "-remove", "AT_SPI_BUS"], check=True)
    else:
        subprocess.run(["xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", address],
                       check=True)


def shown_on_x11(pid):
    return subprocess.run(["timeout", str(SHOWN_SECONDS), "xdotool", "search", "--sync",
                           "--pid", str(pid)], capture_output=True).returncode == 0


def shown_on_wayland(pid):
    pattern = re.compile(r'"pid": %d\b' % pid)
    return wait_for(lambda: pattern.search(subprocess.run(
        ["swaymsg", "-t", "get_tree"], capture_output=True, text=True).stdout) is not None,
        SHOWN_SECONDS)


def on_bus(program, env, shown, expected, opted_out=True):
    """Starts the program, with the player's opt-out unless told otherwise, and tells
    whether its shown window reached the accessibility bus (None: it never showed)."""
    if opted_out:
        env = dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="0")
    process = subprocess.Popen([program], env=env)
    try:
        if not shown(process.pid):
            print("  the program's window did not show within %d s" % SHOWN_SECONDS)
            return None
        return wait_for(lambda: find_app(process.pid) is not None,
                        ON_BUS_SECONDS if expected else OFF_BUS_SETTLE_SECONDS,
                        seen=apps_on_bus if expected else None)
    finally:
        process.terminate()
        process.wait(10)


def status_decides(program, env, shown, where):
    """With the opt-out and nothing else to go by, Qt follows the session's status."""
    check(on_bus(program, env, shown, False) is False,
          "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=0 keeps the shown window off the bus while the "
          "status is off, %s" % where)
    switch = screen_reader_switch()
    a11y_status(switch, True)
    try:
        check(on_bus(program, env, shown, True) is True,
              "with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=0 the window joins the bus when a screen "
              "reader is on as it starts (%s), %s" % (switch, where))
    finally:
        a11y_status(switch, False)


def restore_session_status():
    """Sets the status back to what the session had before the test listened
    for events: newer at-spi2-core switches IsEnabled on as soon as anyone
    listens, and the test is such a listener, but what it checks next is a
    session with no assistive technology in it."""
    for name, value in SESSION_STATUS.items():
        if a11y_status(name) != value:
            print("note  %s was switched on by the test's own listening; set back to %s"
                  % (name, value))
            a11y_status(name, value)


def status_is_off():
    status = a11y_status()
    check("IsEnabled" in status and not any(status.values()),
          "the session's accessibility status is off (%s)" % ", ".join(
              "%s=%s" % item for item in sorted(status.items())))


def opt_out(program, env, qt):
    """QT_LINUX_ACCESSIBILITY_ALWAYS_ON=0 leaves the choice to Qt, which follows the
    session's accessibility status, except that Qt 6.8 on X11 also takes the bus address
    on the root window, which every X11 session's bus launcher publishes, for "on"."""
    address = root_bus_address()
    check(address is not None, "the bus launcher publishes the bus address on the X root window")
    restore_session_status()
    status_is_off()
    if address is None:
        return
    joins_anyway = qt >= (6, 8)
    opted_out = on_bus(program, env, shown_on_x11, joins_anyway)
    if joins_anyway:
        check(opted_out is True, "Qt %d.%d: the opted-out window is on the bus all the same, "
              "for the root window's bus address" % qt)
    else:
        check(opted_out is False, "Qt %d.%d: QT_LINUX_ACCESSIBILITY_ALWAYS_ON=0 keeps the shown "
              "window off the bus" % qt)
    set_root_bus_address(None)
    try:
        status_decides(program, env, shown_on_x11, "with no bus address on the root window")
    finally:
        set_root_bus_address(address)


def opt_out_on_wayland(program, env):
    """A native Wayland client has no X root window to read: only the status counts."""
    restore_session_status()
    status_is_off()
    check(on_bus(program, env, shown_on_wayland, True, opted_out=False) is True,
          "without the opt-out the window joins the bus on Wayland")
    status_decides(program, env, shown_on_wayland, "on Wayland")


def main():
    program = sys.argv[1]
    PATHS.update(paths_of(sys.argv[2]))
    # As on a player's desktop: nothing set that asks the program for its tree,
    # only the platform on_desktop.sh or on_wayland.sh chose.
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("QT_") or k == "QT_QPA_PLATFORM"}
    SESSION_STATUS.update(a11y_status())
    inserted = []
    focus_gained = []
    pyatspi.Registry.registerEventListener(
        lambda event: inserted.append(event.any_data), "object:text-changed:insert")
    pyatspi.Registry.registerEventListener(
        lambda event: event.detail1 and focus_gained.append(event.source.name),
        "object:state-changed:focused")
    pump(0.5)  # let the registry know the listeners before the program asks for them
    if env.get("QT_QPA_PLATFORM") == "wayland":
        # The keys go in through X here, so on Wayland only the opt-out is checked;
        # the window's tests play there.
        opt_out_on_wayland(program, env)
        return
    qt = play(program, env, inserted, focus_gained)
    if qt is not None:
        opt_out(program, env, qt)


def play(program, env, inserted, focus_gained):
    """Plays one round; returns the Qt version the program runs on, as (major, minor)."""
    prompt = PATHS["routes"]["start"][-1]
    question = PATHS["routes"]["w"][-1]
    prompt_end = last_line(prompt)
    process = subprocess.Popen([program], env=env)
    try:
        app = None
        if not wait_for(lambda: find_app(process.pid) is not None, 20, seen=apps_on_bus):
            check(False, "the program shows up on the accessibility bus")
            return None
        app = find_app(process.pid)
        check(app.name == "pk4v_vorquat", "the application is named pk4v_vorquat (%r)" % app.name)
        toolkit = "%s %s" % (app.get_toolkit_name(), app.get_toolkit_version())
        check(toolkit.startswith("Qt 6."), "the toolkit is Qt 6 (%s)" % toolkit)
        qt = tuple(int(part) for part in toolkit[3:].split(".")[:2])
        # A screen reader looks for the focus in the active top-level window,
        # which it knows by its role: a frame (Orca 51 takes no filler for one).
        windows = [app.getChildAtIndex(i) for i in range(app.childCount)]
        check([w.getRole() for w in windows if w is not None] == [pyatspi.ROLE_FRAME],
              "the window is a frame (%s)" % ", ".join(
                  "%s: %r" % (w.getRoleName(), w.name) for w in windows if w is not None))

        transcript = by_name(app, "Game transcript")
        check(transcript is not None, "the transcript is named Game transcript")
        answer = by_name(app, "Answer")
        check(answer is not None, "the input field is named Answer")
        if transcript is None or answer is None:
            return qt
        check(wait_for(lambda: text_of(transcript).endswith(prompt_end + "\n"),
                       seen=lambda: transcript_end(transcript)),
              "the transcript's text reaches the prompt")

        # At the W, L or G prompt.
        lines = text_of(transcript).split("\n")
        first = PATHS["routes"]["start"][0]
        check(lines[0] == PATHS["blocks"][first][0] and PATHS["blocks"][prompt][0] in lines,
              "the transcript reads as the game printed it")
        check(states(answer).contains(pyatspi.STATE_ENABLED), "the answer field is enabled")
        check(wait_for(lambda: focused(app) is not None and focused(app).name == "Answer",
                       seen=lambda: focus_name(app)),
              "the answer field has the focus at the prompt")
        for name in ("Help", "Credits"):
            button = by_name(app, name, pyatspi.ROLE_PUSH_BUTTON)
            check(button is not None and states(button).contains(pyatspi.STATE_ENABLED),
                  "%s is an enabled button" % name)
        slots = [n for n in walk(app)
                 if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == "---"]
        check(len(slots) == 3 and not any(states(s).contains(pyatspi.STATE_ENABLED) for s in slots),
              "three answer buttons, off, read as ---")
        check(by_name(app, str(prompt), pyatspi.ROLE_LABEL) is not None,
              "the status panel reads state %d" % prompt)
        joined = "".join(inserted)
        check(PATHS["blocks"][first][0] in joined and prompt_end in joined,
              "new lines arrived as inserted text (%d events)" % len(inserted))

        # W, then the question.
        before = len(inserted)
        subprocess.run(["xdotool", "type", "--delay", "60", "w"], check=True)
        key("Return")
        check(wait_for(lambda: by_name(app, "Yes", pyatspi.ROLE_PUSH_BUTTON) is not None,
                       seen=lambda: transcript_end(transcript)),
              "the question is asked after W")
        yes = by_name(app, "Yes", pyatspi.ROLE_PUSH_BUTTON)
        no = by_name(app, "No", pyatspi.ROLE_PUSH_BUTTON)
        check(yes is not None and states(yes).contains(pyatspi.STATE_ENABLED), "Yes is enabled")
        check(no is not None and states(no).contains(pyatspi.STATE_ENABLED), "No is enabled")
        check(not states(answer).contains(pyatspi.STATE_ENABLED), "the answer field is disabled")
        now_focused = focused(app)
        check(now_focused is None or now_focused.name not in ("Answer", "Yes", "No"),
              "no control has the focus when the question is asked")
        check(by_name(app, str(question), pyatspi.ROLE_LABEL) is not None,
              "the status panel reads state %d" % question)
        pump(0.5)
        added = "".join(inserted[before:])
        check(PATHS["outcome_lines"]["won"] in added and last_line(question) in added,
              "the outcome and the question arrived as inserted text")
        check("\nw\n" not in "\n" + text_of(transcript) + "\n",
              "the player's own entry is not echoed into the transcript")

        # Tab to Yes and Enter: focus changes are announced, and the game goes on.
        key("Tab", "Tab", "Tab")
        check(wait_for(lambda: focused(app) is not None and focused(app).name == "Yes",
                       seen=lambda: focus_name(app)),
              "Tab reaches Yes")
        check(wait_for(lambda: "Yes" in focus_gained),
              "the focus on Yes is announced (%s)" % ", ".join(focus_gained[-4:]))
        after_yes = PATHS["routes"]["yes"][-1]
        seen_before = text_of(transcript).count(last_line(after_yes))
        key("Return")
        check(wait_for(lambda: text_of(transcript).count(last_line(after_yes)) > seen_before,
                       10, seen=lambda: transcript_end(transcript)),
              "Yes leads on to state %d" % after_yes)
        return qt
    finally:
        process.terminate()
        process.wait(10)


if __name__ == "__main__":
    main()
    print("atspi_test: %d check(s) failed" % len(failures))
    sys.exit(1 if failures else 0)
