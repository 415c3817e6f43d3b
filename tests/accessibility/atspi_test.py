#!/usr/bin/python3
"""Plays the real program with real keys and reads it back as a screen reader does.

Run on a desktop with an accessibility bus:
    on_desktop.sh dbus-run-session -- atspi_test.py PROGRAM
It checks the names, the transcript's text, the enabled states and the
focused control at the W, L or G prompt and at the Yes or No question, and
that every new transcript line reached assistive technology as inserted text.
"""

import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

PROMPT_END = '  do another round".'
failures = []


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


def wait_for(condition, seconds=15):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            if condition():
                return True
        except Exception:  # the tree may change under us; look again
            pass
        pump(0.05)
    return False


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


def main():
    program = sys.argv[1]
    # As on a player's desktop: nothing set that asks the program for its tree.
    env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
    inserted = []
    focus_gained = []
    pyatspi.Registry.registerEventListener(
        lambda event: inserted.append(event.any_data), "object:text-changed:insert")
    pyatspi.Registry.registerEventListener(
        lambda event: event.detail1 and focus_gained.append(event.source.name),
        "object:state-changed:focused")
    pump(0.5)  # let the registry know the listeners before the program asks for them

    # The player's opt-out keeps the window off the bus: it is on screen and
    # plays, but assistive technology never sees it.
    opted_out = subprocess.Popen([program], env=dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="0"))
    try:
        shown = subprocess.run(["timeout", "20", "xdotool", "search", "--sync", "--pid",
                                str(opted_out.pid)], capture_output=True).returncode == 0
        pump(2)
        check(shown and find_app(opted_out.pid) is None,
              "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=0 keeps the shown window off the bus")
    finally:
        opted_out.terminate()
        opted_out.wait(10)

    process = subprocess.Popen([program], env=env)
    try:
        app = None
        if not wait_for(lambda: find_app(process.pid) is not None, 20):
            check(False, "the program shows up on the accessibility bus")
            return
        app = find_app(process.pid)
        check(app.name == "pk4v_vorquat", "the application is named pk4v_vorquat (%r)" % app.name)

        transcript = by_name(app, "Game transcript")
        check(transcript is not None, "the transcript is named Game transcript")
        answer = by_name(app, "Answer")
        check(answer is not None, "the input field is named Answer")
        if transcript is None or answer is None:
            return
        check(wait_for(lambda: text_of(transcript).endswith(PROMPT_END + "\n")),
              "the transcript's text reaches the prompt")

        # At the W, L or G prompt.
        lines = text_of(transcript).split("\n")
        check(lines[0] == "(Entered DoState0Things)" and "(Entered DoState3Things)" in lines,
              "the transcript reads as the game printed it")
        check(states(answer).contains(pyatspi.STATE_ENABLED), "the answer field is enabled")
        check(wait_for(lambda: focused(app) is not None and focused(app).name == "Answer"),
              "the answer field has the focus at the prompt")
        for name in ("Help", "Credits"):
            button = by_name(app, name, pyatspi.ROLE_PUSH_BUTTON)
            check(button is not None and states(button).contains(pyatspi.STATE_ENABLED),
                  "%s is an enabled button" % name)
        slots = [n for n in walk(app)
                 if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == "---"]
        check(len(slots) == 3 and not any(states(s).contains(pyatspi.STATE_ENABLED) for s in slots),
              "three answer buttons, off, read as ---")
        check(by_name(app, "3", pyatspi.ROLE_LABEL) is not None,
              "the status panel reads state 3")
        joined = "".join(inserted)
        check("Welcome to Vorquat!" in joined and PROMPT_END in joined,
              "new lines arrived as inserted text (%d events)" % len(inserted))

        # W, then the question.
        before = len(inserted)
        subprocess.run(["xdotool", "type", "--delay", "60", "w"], check=True)
        key("Return")
        check(wait_for(lambda: by_name(app, "Yes", pyatspi.ROLE_PUSH_BUTTON) is not None),
              "the question is asked after W")
        yes = by_name(app, "Yes", pyatspi.ROLE_PUSH_BUTTON)
        no = by_name(app, "No", pyatspi.ROLE_PUSH_BUTTON)
        check(yes is not None and states(yes).contains(pyatspi.STATE_ENABLED), "Yes is enabled")
        check(no is not None and states(no).contains(pyatspi.STATE_ENABLED), "No is enabled")
        check(not states(answer).contains(pyatspi.STATE_ENABLED), "the answer field is disabled")
        now_focused = focused(app)
        check(now_focused is None or now_focused.name not in ("Answer", "Yes", "No"),
              "no control has the focus when the question is asked")
        check(by_name(app, "7", pyatspi.ROLE_LABEL) is not None, "the status panel reads state 7")
        pump(0.5)
        added = "".join(inserted[before:])
        check("You won." in added and "Same setup as before? Use buttons" in added,
              "the outcome and the question arrived as inserted text")
        check("\nw\n" not in "\n" + text_of(transcript) + "\n",
              "the player's own entry is not echoed into the transcript")

        # Tab to Yes and Enter: focus changes are announced, and the game goes on.
        key("Tab", "Tab", "Tab")
        check(wait_for(lambda: focused(app) is not None and focused(app).name == "Yes"),
              "Tab reaches Yes")
        check(wait_for(lambda: "Yes" in focus_gained),
              "the focus on Yes is announced (%s)" % ", ".join(focus_gained[-4:]))
        key("Return")
        check(wait_for(lambda: text_of(transcript).count(PROMPT_END) == 2, 10),
              "Yes leads to the next prompt")
    finally:
        process.terminate()
        process.wait(10)


if __name__ == "__main__":
    main()
    print("atspi_test: %d check(s) failed" % len(failures))
    sys.exit(1 if failures else 0)
