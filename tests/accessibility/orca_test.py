#!/usr/bin/python3
"""Plays the real program by keyboard alone, with Orca running, and checks
what Orca said, as a blind player hears it.

orca_test.sh runs it confined, on a private desktop and session bus:
    orca_test.py PROGRAM ORCA_SETTINGS_DIR ORCA_LOG BLOCKS_H
Orca's debug log records every utterance ("SPEECH OUTPUT: '...'") and every
line it puts on the braille display ("BRAILLE LINE:  '...'", logged whether
or not a display is attached); the test polls it with generous timeouts
rather than sleeping fixed times. The log is written to ORCA_LOG as it
arrives, so that it is there to read however the test ends.
"""

import itertools
import json
import os
import re
import signal
import subprocess
import sys
import threading
import time
import tty

CAPTION = "pk4v_vorquat vers:17 Nov 18-2240"
PROMPT = 'Enter W, L or G for simulate "Won",'
HELP = ("(improve this) Your job: Figure out layout of cave system, kill Vorquat. "
        "You have magic arrows.")
# An utterance, and the continuation lines of one that spans several, which
# the log indents by the width of its time stamp.
UTTERANCE = re.compile(r"^\d\d:\d\d:\d\d\.\d+ - SPEECH OUTPUT: '(.*?)' ?\{", re.S | re.M)
# A braille line, which may span several lines of the log too; the next
# entry of the log starts with a time stamp or is an empty line.
BRAILLE_LINE = re.compile(
    r"^\d\d:\d\d:\d\d\.\d+ - BRAILLE LINE:  '(.*?)'\n(?=\n|\d\d:\d\d:\d\d\.|\Z)", re.S | re.M)
CONTINUATION = "\n" + " " * len("00:00:00.000000 - ")

# What Orca itself says differs between its releases: a button's role name,
# and the word it puts before a notification (Orca 48 presents a Qt 6.8
# announcement as it is).
ORCA_MAJOR = int(re.search(r"(\d+)\.\d+", subprocess.run(
    ["orca", "--version"], capture_output=True, text=True, check=True).stdout).group(1))
BUTTON = "push button" if ORCA_MAJOR < 48 else "button"
NOTIFICATION = "notification "

failures = []

# The longest wait for anything Orca is to say. Orca speaks within a second
# or two on a quiet machine; starved of the processor beside other test
# runs and a build, it was seen to fall more than 10 s behind the program,
# and to take longer than that to start. A wait ends as soon as the words
# come, so only a failing run takes this long.
WAIT_SECONDS = 60
# How far Orca is made to fall behind the game once, as on a busy machine,
# where it was seen more than 10 s behind: longer than the 10 s after which
# the game once removed a block's note, read or not.
LAG_SECONDS = 12


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what, flush=True)
    if not ok:
        failures.append(what)


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "80", *keys], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "80", text], check=True)


def paths_of(program):
    """The game's paths as the tests write them down (tests/blocks.h): each
    state's block, the outcome state and the route of each step played."""
    paths = json.loads(subprocess.run([program], check=True, capture_output=True,
                                      text=True).stdout)
    paths["blocks"] = {int(state): lines for state, lines in paths["blocks"].items()}
    return paths


class Orca:
    """Orca, with its debug log read as it is written.

    Orca writes its log through Python's file buffering, in 8 KiB blocks to a
    file; to a terminal it writes line by line. So the log goes to a pseudo
    terminal of the test's own, which a thread drains as it fills."""

    def __init__(self, settings, log):
        self.log = log
        self.heard = 0  # utterances up to here have been waited for
        self.text = []
        self.lock = threading.Lock()
        self.kept = open(log, "a", encoding="utf-8")
        # The test keeps the terminal's own end open too: a terminal that
        # nobody has open reads as an error, not as "nothing yet".
        self.master, self.terminal = os.openpty()
        tty.setraw(self.terminal)  # no line discipline: the log arrives as written
        self.process = subprocess.Popen(
            ["orca", "-u", settings, "--debug-file", os.ttyname(self.terminal)],
            stdout=subprocess.DEVNULL, stderr=open(log + ".stderr", "a"))
        self.drain = threading.Thread(target=self._drain, daemon=True)
        self.drain.start()

    def _drain(self):
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            text = chunk.decode("utf-8", errors="replace")
            with self.lock:
                self.text.append(text)
                self.kept.write(text)
                self.kept.flush()

    def _entries(self, pattern):
        with self.lock:
            text = "".join(self.text)
        return [m.group(1).replace(CONTINUATION, "\n") for m in pattern.finditer(text)]

    def said(self):
        return self._entries(UTTERANCE)

    def shown(self):
        """The lines put on the braille display, in order."""
        return self._entries(BRAILLE_LINE)

    def wait_for(self, *texts, seconds=WAIT_SECONDS, since=None):
        """Waits until Orca says one of `texts` after what was waited for
        before (or after utterance number `since`), and returns that
        utterance (None if it never does)."""
        first = self.heard if since is None else since
        started = time.monotonic()
        while True:
            said = self.said()
            for index in range(first, len(said)):
                if any(text in said[index] for text in texts):
                    self.heard = max(self.heard, index + 1)
                    return said[index]
            if time.monotonic() - started >= seconds:
                break
            time.sleep(0.1)
        # What it waited for, and what Orca said meanwhile.
        self.missed = ["waited %.0f s for %s; Orca said meanwhile%s:" % (
            time.monotonic() - started, " or ".join(repr(text) for text in texts),
            "" if len(said) - first <= 12 else " (the last 12 of %d)" % (len(said) - first))]
        self.missed += ["  %r" % utterance[:160] for utterance in said[first:][-12:]
                        or ["(nothing)"]]
        if self.process.poll() is not None:
            self.missed.append("(Orca had ended, with %s)" % self.process.returncode)
        return None

    def expect(self, what, *texts, since=None):
        """A check that Orca says one of `texts`; tells, if not, what it said instead."""
        heard = self.wait_for(*texts, since=since)
        check(heard is not None, what)
        if heard is None:
            for line in self.missed:
                print("  " + line)
        return heard is not None

    def fall_behind(self):
        """Orca stands still, as a screen reader starved of the processor
        does, while the game goes on."""
        os.kill(self.process.pid, signal.SIGSTOP)

    def catch_up(self):
        os.kill(self.process.pid, signal.SIGCONT)

    def stop(self):
        status = self.process.poll()
        check(status is None, "Orca ran until it was stopped (it ended with %s)" % status)
        if status is not None:
            print(open(self.log + ".stderr", encoding="utf-8", errors="replace").read()[-3000:])
        self.process.terminate()
        try:
            # Orca 43 runs its handler of the signal only once an event from
            # the desktop wakes it up; an idle one has to be killed.
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.terminal)
        self.drain.join(10)  # the rest of the log, now that nobody writes to it
        self.kept.close()

    def started(self, what):
        """Waits for Orca to come up; tells, if it does not, what it wrote."""
        if self.expect(what, "Screen reader on."):
            return True
        print("  Orca's errors, last lines:")
        with open(self.log + ".stderr", encoding="utf-8", errors="replace") as errors:
            for line in errors.read().splitlines()[-20:]:
                print("    " + line)
        return False


def window_of(process):
    found = subprocess.run(["timeout", "20", "xdotool", "search", "--sync", "--pid",
                            str(process.pid), "--name", CAPTION], capture_output=True, text=True)
    return found.stdout.split()[0] if found.returncode == 0 else None


def active_window_is(window):
    active = subprocess.run(["xdotool", "getactivewindow"], capture_output=True, text=True)
    return active.stdout.strip() == window


def main():
    program, settings, log, paths_json = sys.argv[1:5]
    paths = paths_of(paths_json)
    blocks = paths["blocks"]
    # As on a player's desktop: nothing set that asks the program for its tree.
    env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}

    # The accessibility bridge comes up after the window is shown and active:
    # the game starts before the accessibility bus exists, and the screen
    # reader, started next, brings the bus up. Orca still hears which window
    # is active and what has the focus: the answer field, once the game
    # waits at its prompt.
    late = subprocess.Popen([program], env=env)
    window = window_of(late)
    deadline = time.monotonic() + 30
    while window and not active_window_is(window) and time.monotonic() < deadline:
        time.sleep(0.1)
    check(window is not None and active_window_is(window), "the window is shown and active")
    # Orca 43 can crash (in libatspi) when a program leaves the bus while Orca
    # still works through what it said last, so each program ends only after
    # the screen reader that heard it has.
    for kept in (log, log + ".stderr"):
        open(kept, "w").close()
    orca = Orca(settings, log)
    try:
        if orca.started("Orca is on"):
            orca.expect("a screen reader started after the window hears the window's title",
                        CAPTION)
            orca.expect("... and the control that has the focus", "Answer")
    finally:
        orca.stop()
        late.terminate()
        late.wait(10)

    # The game played from its start, with Orca already running.
    orca = Orca(settings, log)
    process = None
    try:
        if not orca.started("Orca is on again"):
            return
        process = subprocess.Popen([program], env=env)
        play(orca, paths)
    finally:
        orca.stop()
        if process:
            process.terminate()
            process.wait(10)

    # Every block heard once, whole, in the order printed, and shown on
    # the braille display the same way.
    def route(step, outcome=None):
        return ["\n".join(blocks[state] + ([outcome, ""] if state == paths["outcome_state"]
                                            else [])).strip()
                for state in paths["routes"][step]]
    expected = (route("start") + route("w", "You won.") + route("yes")
                + route("l", "You lost.") + route("no") + route("g", "You decided to go on."))
    # Orca 43 speaks a block as a notification; Orca 48 speaks an
    # announcement as it is, and every block starts so.
    spoken_as = NOTIFICATION if ORCA_MAJOR < 48 else ""
    heard = [u[len(spoken_as):] for u in orca.said()
             if u.startswith(spoken_as) and (spoken_as or u.startswith("(Entered "))]
    # Orca ends an utterance with a full stop of its own where the text
    # has no punctuation at its end.
    compare("heard", heard, expected, lambda said, printed: said in (printed, printed + "."))

    # A refresh of the display that shows the line it already shows is
    # not a second showing.
    shown = [line for line, _ in itertools.groupby(orca.shown())]
    printed = set(expected)
    compare("shown in braille", [line for line in shown if line in printed], expected,
            lambda shown, printed: shown == printed)


def compare(how, got, expected, same):
    matched = sum(1 for g, e in zip(got, expected) if same(g, e))
    whole = len(got) == len(expected) and matched == len(expected)
    check(whole, "every block %s once, whole, in print order (%d of %d)"
          % (how, matched, len(expected)))
    if not whole:
        for index, (g, e) in enumerate(itertools.zip_longest(got, expected, fillvalue="")):
            if not same(g, e):
                print("  first difference at block %d:\n  %s %r\n  expected %r"
                      % (index + 1, how, g, e))
                break


def play(orca, paths):
    # Orca's speech is waited for by a few lines picked by hand, which it
    # speaks word for word: the welcome, the prompt and the outcomes, which
    # stay what they are whatever states lie between them, and the
    # question's last line, from the paths table. What reached the
    # transcript and the braille display is checked against the table.
    asked = paths["blocks"][paths["routes"]["w"][-1]]
    question = [line for line in asked if line][-1]
    start = orca.heard
    orca.expect("the welcome is heard at start-up", "Welcome to Vorquat!")
    # State 3 focuses the field, then prints its prompt. Orca 48 speaks a
    # change of focus before the announcements it has not spoken yet, so when
    # it lags behind, the field can come before the earlier blocks.
    orca.expect("the answer field is announced", "Answer", since=start)
    orca.expect("the W, L or G prompt is heard at start-up", PROMPT)

    # Every Tab stop at the prompt says what it is.
    for stop in ("Game transcript", "Button1", "Help", "Credits", "Answer"):
        key("Tab")
        orca.expect("Tab at the prompt: %s" % stop, stop)

    type_text("w")
    key("Return")
    orca.expect('"You won." after w', "You won.")
    orca.expect("the question after w", question)
    key("Tab", "Tab", "Tab")
    orca.expect('"Yes" on Tab', "Yes " + BUTTON)
    # The new round is played while Orca lags far behind; when it catches
    # up it still finds every block (checked at the end, with the rest).
    orca.fall_behind()
    try:
        key("Return")
        time.sleep(LAG_SECONDS)
    finally:
        orca.catch_up()
    orca.expect("the new round after Yes", "New Round! Hunt the Vorquat")
    orca.expect("the prompt after Yes", PROMPT)

    type_text("l")
    key("Return")
    orca.expect('"You lost." after l', "You lost.")
    # The buttons take the Tab stops once the question is asked, which may
    # be some states after the outcome.
    orca.expect("the question after l", question)
    key("Tab", "Tab", "Tab", "Tab")
    orca.expect('"No" by keyboard', "No " + BUTTON)
    key("Return")
    # The first block No leads to, where Yes does not lead, is heard (its
    # last line; the new setup's today).
    after_no = paths["routes"]["no"][0]
    if after_no not in paths["routes"]["yes"]:
        last = [line for line in paths["blocks"][after_no] if line][-1]
        orca.expect("state %d's block after No" % after_no, last)
    orca.expect("the prompt after No", PROMPT)

    type_text("g")
    key("Return")
    orca.expect('"You decided to go on." after g', "You decided to go on.")
    orca.expect("the prompt after g", PROMPT)

    key("Tab", "Tab", "Tab")
    orca.expect("Tab reaches Help", "Help " + BUTTON)
    key("Return")
    orca.expect("Help's text is read", HELP)
    key("Escape")
    orca.expect("Help again after Esc", "Help " + BUTTON)


if __name__ == "__main__":
    main()
    print("orca_test: %d check(s) failed" % len(failures))
    if failures:
        print("orca_test: Orca's log is %s (its errors: %s.stderr)" % (sys.argv[3], sys.argv[3]))
    sys.exit(1 if failures else 0)
