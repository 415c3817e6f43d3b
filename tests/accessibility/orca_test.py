#!/usr/bin/python3
"""Plays the real program by keyboard alone, with Orca running, and checks
what Orca said, as a blind player hears it.

orca_test.sh runs it confined, on a private desktop and session bus:
    orca_test.py PROGRAM ORCA_SETTINGS_DIR RUN_DIR PATHS_JSON
Orca's debug log records every utterance ("SPEECH OUTPUT: '...'") and every
line it puts on the braille display ("BRAILLE LINE:  '...'", logged whether
or not a display is attached); the test polls it with generous timeouts
rather than sleeping fixed times. Each start's log is written to RUN_DIR as
it arrives, so that it is there to read however the test ends.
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
# The messages' texts, which are the window's own, not the flow's.
HELP = ("(improve this) Your job: Figure out layout of cave system, kill Vorquat. "
        "You have magic arrows.")
CREDITS = '(improve this) Created from Vorquat in "Brindlecott".'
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


def repeat_phrase():
    """Orca's own words for a run of one punctuation character, as
    (limit, phrase(char, count)): a run of `limit` or more of a character
    that is neither a letter, a digit nor a space can be spoken as "7 -
    characters" (Orca 51) or "7 dash characters" (Orca 43), each version
    naming the character its own way; whether it is so spoken depends on
    the version and on where the text comes from, so either the run or its
    phrase is taken."""
    from orca import messages
    if hasattr(messages, "repeated_char_count"):  # Orca 51: settings in GSettings
        from gi.repository import Gio
        schema = Gio.SettingsSchemaSource.get_default().lookup("org.gnome.Orca.Speech", True)
        limit = schema.get_key("repeated-character-limit").get_default_value().unpack()
        return limit, messages.repeated_char_count
    from orca import settings
    try:
        from orca import chnames  # Orca 43 names the character in words
    except ImportError:  # Orca 48 leaves that to the synthesizer
        return settings.repeatCharacterLimit, messages.repeatedCharCount
    return settings.repeatCharacterLimit, lambda char, count: messages.repeatedCharCount(
        chnames.getCharacterName(char), count)


REPEAT_LIMIT, REPEATED = repeat_phrase()


def as_spoken(text):
    """A pattern of what Orca may say for `text`: the text as it is, each run
    of repeated punctuation (see repeat_phrase) as it is or in Orca's words."""
    if REPEAT_LIMIT < 4:  # Orca's rule: under 4 nothing is counted
        return re.escape(text)
    run = re.compile(r"([^a-zA-Z0-9\s])\1{%d,}" % (REPEAT_LIMIT - 1))
    pattern, at = "", 0
    for found in run.finditer(text):
        pattern += re.escape(text[at:found.start()])
        phrase = REPEATED(found.group(1), len(found.group(0)))
        pattern += r"(?:%s|\s?%s)" % (re.escape(found.group(0)), re.escape(phrase))
        at = found.end()
    return pattern + re.escape(text[at:])


def says(utterance, text):
    """Whether an utterance says `text`, as Orca speaks it."""
    return re.search(as_spoken(text), utterance) is not None

failures = []
# The run's folder (orca_test.sh names it by the run), where each start of
# Orca leaves its log, orca-N.log and orca-N.log.stderr, and speech-dispatcher
# its own, in speech-dispatcher/ (speech-dispatcher-2/ for a session played
# again).
SETTINGS, RUN_DIR = None, None
# A folder on Orca's module path whose sitecustomize has Python write every
# thread's stack to Orca's error output on SIGUSR1.
THREADS_ON_SIGNAL = None
SPEECH_LOG = None
# The session's speech-dispatcher, which Orca speaks through.
SPEECH = None
STARTS = itertools.count(1)
# Orca 43's hang timer while it starts (10 s of its own), given the room a
# machine starved of the processor needs.
HANG_SECONDS = 60
ORCA = ["orca"]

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
        self.kept = open(log, "w", encoding="utf-8")
        # The test keeps the terminal's own end open too: a terminal that
        # nobody has open reads as an error, not as "nothing yet".
        self.master, self.terminal = os.openpty()
        tty.setraw(self.terminal)  # no line discipline: the log arrives as written
        # Where each of Orca's threads stands, written to its error output
        # when it falls silent (see dump_threads).
        path = [THREADS_ON_SIGNAL] + [p for p in os.environ.get("PYTHONPATH", "").split(":") if p]
        self.dumped = False
        self.process = subprocess.Popen(
            ORCA + ["-u", settings, "--debug-file", os.ttyname(self.terminal)],
            env=dict(os.environ, PYTHONPATH=":".join(path)),
            stdout=subprocess.DEVNULL, stderr=open(log + ".stderr", "w"))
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
                if any(says(said[index], text) for text in texts):
                    self.heard = max(self.heard, index + 1)
                    return said[index]
            if time.monotonic() - started >= seconds:
                break
            # An Orca that has ended says no more, once its last words are in;
            # nor does Orca 43 once speech-dispatcher has gone (see session).
            if self.process.poll() is not None and not self.drain.is_alive():
                break
            if SPEECH is not None and SPEECH.poll() is not None:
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
        if SPEECH is not None and SPEECH.poll() is not None:
            self.missed.append("(speech-dispatcher had ended, with %s)" % SPEECH.returncode)
        return None

    def expect(self, what, *texts, since=None):
        """A check that Orca says one of `texts`; tells, if not, what it said
        instead, and the last lines of Orca's and speech-dispatcher's logs."""
        heard = self.wait_for(*texts, since=since)
        check(heard is not None, what)
        if heard is None:
            for line in self.missed:
                print("  " + line)
            self.dump_threads()
            self.tell_logs()
        return heard is not None

    def dump_threads(self):
        """The first time an Orca that still runs said nothing of what was
        waited for: its threads' stacks, in its error output, to show what
        it was waiting on. Not when speech-dispatcher has gone, which says
        why (and an Orca just started may not have its handler yet)."""
        if self.dumped or self.process.poll() is not None:
            return
        if SPEECH is not None and SPEECH.poll() is not None:
            return
        self.dumped = True
        os.kill(self.process.pid, signal.SIGUSR1)
        time.sleep(1)

    def tell_logs(self):
        with self.lock:
            text = "".join(self.text)
        tail("Orca's log (%s)" % self.log, text)
        for path, lines in ((self.log + ".stderr", 60), (SPEECH_LOG, 25)):
            try:
                with open(path, encoding="utf-8", errors="replace") as kept:
                    tail(path, kept.read(), lines)
            except OSError as error:
                print("  (%s)" % error)

    def fall_behind(self):
        """Orca stands still, as a screen reader starved of the processor
        does, while the game goes on."""
        os.kill(self.process.pid, signal.SIGSTOP)

    def catch_up(self):
        os.kill(self.process.pid, signal.SIGCONT)

    def stop(self, quiet=False):
        status = self.process.poll()
        if not quiet:
            check(status is None, "Orca ran until it was stopped (it ended with %s)" % status)
            if status is not None:
                self.tell_logs()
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



def tail(what, text, lines=25):
    print("  %s, last lines:" % what)
    for line in text.splitlines()[-lines:] or ["(empty)"]:
        print("    " + line[:300])


def start_orca(what):
    """Starts Orca as a desktop starts it, speech-dispatcher already
    answering, and waits for it to say it is on; returns it (None if it
    never does).

    Orca 43 kills itself (SIGKILL) when its start takes longer than its
    hang timer allows, which on a starved machine it can; ORCA gives that
    timer the room a busy machine needs. A start that ends before Orca
    speaks is tried once more, and said so; one that hangs is not."""
    for attempt in (1, 2):
        count = next(STARTS)
        orca = Orca(SETTINGS, os.path.join(RUN_DIR, "orca-%d.log" % count))
        if orca.wait_for("Screen reader on.") is not None:
            check(True, what)
            return orca
        ended = orca.process.poll()
        if ended is None or attempt == 2:
            orca.expect(what, "Screen reader on.")
            orca.stop()
            return None
        print("note  %s: Orca's start %d ended with %s before it spoke; started again "
              "(its log: %s)" % (what, count, ended, orca.log), flush=True)
        orca.tell_logs()
        orca.stop(quiet=True)
    return None


def start_speech_dispatcher():
    """speech-dispatcher, started before Orca and answering, as a desktop has
    it: with Orca autospawning it, its start counts against Orca's hang timer.
    Its log goes to the run's folder."""
    import speechd
    os.makedirs(os.path.dirname(SPEECH_LOG), exist_ok=True)
    process = subprocess.Popen(["speech-dispatcher", "--run-single", "--timeout", "0",
                                "--log-level", "3", "--log-dir", os.path.dirname(SPEECH_LOG)],
                               stdout=subprocess.DEVNULL,
                               stderr=open(SPEECH_LOG + ".stderr", "w"))
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline and process.poll() is None:
        try:
            client = speechd.SSIPClient("orca_test", autospawn=False)
        except Exception:  # not listening yet
            time.sleep(0.2)
            continue
        try:
            voices = client.list_synthesis_voices()
        finally:
            client.close()
        check(bool(voices), "speech-dispatcher answers, with %d voice(s)" % len(voices))
        return process
    check(False, "speech-dispatcher answers (it %s)" % (
        "ended with %s" % process.poll() if process.poll() is not None else "never did"))
    for path in (SPEECH_LOG, SPEECH_LOG + ".stderr"):
        if os.path.exists(path):
            tail(path, open(path, encoding="utf-8", errors="replace").read())
    return process


def orca_command():
    """How Orca is started: as it is, or, where it has a hang timer for its
    start (Orca 43), with that timer set to a minute in its settings."""
    try:
        from orca import settings
    except ImportError:
        return ["orca"]
    if getattr(settings, "timeoutTime", 0) <= 0:
        return ["orca"]
    launch = ("import runpy, shutil, sys\n"
              "from orca import settings\n"
              "settings.timeoutTime = %d\n"
              "sys.argv[0] = shutil.which('orca')\n"
              "runpy.run_path(sys.argv[0], run_name='__main__')\n" % HANG_SECONDS)
    return ["/usr/bin/python3", "-c", launch]


def window_of(process):
    found = subprocess.run(["timeout", "20", "xdotool", "search", "--sync", "--pid",
                            str(process.pid), "--name", CAPTION], capture_output=True, text=True)
    return found.stdout.split()[0] if found.returncode == 0 else None


def active_window_is(window):
    active = subprocess.run(["xdotool", "getactivewindow"], capture_output=True, text=True)
    return active.stdout.strip() == window


def main():
    global SETTINGS, RUN_DIR, SPEECH_LOG, ORCA, THREADS_ON_SIGNAL
    program, SETTINGS, RUN_DIR, paths_json = sys.argv[1:5]
    THREADS_ON_SIGNAL = os.path.join(RUN_DIR, "python")
    os.makedirs(THREADS_ON_SIGNAL, exist_ok=True)
    with open(os.path.join(THREADS_ON_SIGNAL, "sitecustomize.py"), "w") as hook:
        hook.write("import faulthandler, signal\n"
                   "faulthandler.register(signal.SIGUSR1, all_threads=True)\n")
    ORCA = orca_command()
    paths = paths_of(paths_json)
    # As on a player's desktop: nothing set that asks the program for its tree.
    env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}

    # speech-dispatcher 0.11 (Debian 12's) can crash when Orca cancels what
    # it is saying (its audio thread finds no speaking module: "Fix crash on
    # cancellation", in 0.12), as it does now and then on a busy machine
    # (some five times in a thousand sessions). Orca 43 then waits for ever
    # on a reply from it and says nothing more, as it would to a player, who
    # would start it again. So does this test: a session in which
    # speech-dispatcher ended by itself and a check failed is played once
    # more from the start, with both started anew, and said so; the first
    # go's checks do not count. A second such end is a failure.
    for attempt in (1, 2):
        SPEECH_LOG = os.path.join(RUN_DIR, "speech-dispatcher" + ("" if attempt == 1 else "-2"),
                                  "speech-dispatcher.log")
        counted = len(failures)
        ended = session(program, env, paths)
        if ended is None:
            return
        if len(failures) == counted:
            print("note  speech-dispatcher ended by itself, with %s, and no check failed"
                  % ended, flush=True)
            return
        if attempt == 1:
            end_every_speech_dispatcher()
            print("note  speech-dispatcher ended by itself, with %s, mid-session; the %d failed "
                  "check(s) above do not count, and the session is played again from the "
                  "start (its log: %s)" % (ended, len(failures) - counted, SPEECH_LOG),
                  flush=True)
            del failures[counted:]
            continue
        check(False, "speech-dispatcher ran until it was stopped (it ended with %s)" % ended)


def end_every_speech_dispatcher():
    """Ends any speech-dispatcher left: Orca starts one of its own when the
    one it spoke through has gone, and a new one started beside it says it
    is already running and ends. The test has a PID namespace of its own
    (orca_test.sh), so every one it sees is the test's; a process's own
    name is cut to 15 characters, so they are found by their command line."""
    command = ["-f", "(^|/)speech-dispatcher( |$)"]
    subprocess.run(["pkill", "-TERM"] + command, check=False)
    deadline = time.monotonic() + 10
    while subprocess.run(["pgrep"] + command, stdout=subprocess.DEVNULL).returncode == 0:
        if time.monotonic() > deadline:
            subprocess.run(["pkill", "-KILL"] + command, check=False)
            time.sleep(1)
            break
        time.sleep(0.2)


def session(program, env, paths):
    """A whole session: Orca started after the window, then the game played
    with Orca running. Returns how speech-dispatcher ended if it did by
    itself before it was stopped, else None."""
    global SPEECH
    blocks = paths["blocks"]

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
    speech = SPEECH = start_speech_dispatcher()
    # Orca 43 can crash (in libatspi) when a program leaves the bus while Orca
    # still works through what it said last, so each program ends only after
    # the screen reader that heard it has.
    orca = start_orca("Orca is on")
    try:
        if orca:
            orca.expect("a screen reader started after the window hears the window's title",
                        CAPTION)
            orca.expect("... and the control that has the focus", "Answer")
    finally:
        if orca:
            orca.stop()
        late.terminate()
        late.wait(10)

    # The game played from its start, with Orca already running.
    orca = start_orca("Orca is on again")
    process = None
    try:
        if not orca:
            return speech.poll()
        process = subprocess.Popen([program], env=env)
        play(orca, paths)
    finally:
        if orca:
            orca.stop()
        if process:
            process.terminate()
            process.wait(10)
        ended = speech.poll()
        speech.terminate()
        speech.wait(10)
        SPEECH = None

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
    compare("heard", heard, expected,
            lambda said, printed: re.fullmatch(as_spoken(printed) + r"\.?", said) is not None)

    # A refresh of the display that shows the line it already shows is
    # not a second showing.
    shown = [line for line, _ in itertools.groupby(orca.shown())]
    printed = set(expected)
    compare("shown in braille", [line for line in shown if line in printed], expected,
            lambda shown, printed: shown == printed)
    return ended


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


def last_line(paths, state):
    return [line for line in paths["blocks"][state] if line.strip()][-1].strip()


def play(orca, paths):
    # Orca's speech is waited for by lines of the paths table, which it
    # speaks word for word (runs of punctuation in its own words): the first
    # block's first line, the last line of the block each step ends at, the
    # outcomes and the first line of a route's first block. What reached the
    # transcript and the braille display is checked against the whole table.
    routes = paths["routes"]
    blocks = paths["blocks"]
    outcome = paths["outcome_lines"]
    question = last_line(paths, routes["w"][-1])

    def prompt_after(step):
        return last_line(paths, routes[step][-1])

    start = orca.heard
    first = routes["start"][0]
    orca.expect("state %d's block is heard at start-up" % first, blocks[first][0])
    # The prompt's state focuses the field, then prints its prompt. Orca 48
    # speaks a change of focus before the announcements it has not spoken
    # yet, so when it lags behind, the field can come before the earlier
    # blocks.
    orca.expect("the answer field is announced", "Answer", since=start)
    orca.expect("the W, L or G prompt is heard at start-up", prompt_after("start"))

    # Every Tab stop at the prompt says what it is.
    for stop in ("Game transcript", "Button1", "Help", "Credits", "Answer"):
        key("Tab")
        orca.expect("Tab at the prompt: %s" % stop, stop)

    type_text("w")
    key("Return")
    orca.expect("%r after w" % outcome["won"], outcome["won"])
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
    after_yes = routes["yes"][0]
    orca.expect("state %d's block after Yes" % after_yes, blocks[after_yes][0])
    orca.expect("the prompt after Yes", prompt_after("yes"))

    type_text("l")
    key("Return")
    orca.expect("%r after l" % outcome["lost"], outcome["lost"])
    # The buttons take the Tab stops once the question is asked, which may
    # be some states after the outcome.
    orca.expect("the question after l", last_line(paths, routes["l"][-1]))
    key("Tab", "Tab", "Tab", "Tab")
    orca.expect('"No" by keyboard', "No " + BUTTON)
    key("Return")
    # The first block No leads to, where Yes does not lead, is heard (the
    # new setup's today).
    after_no = routes["no"][0]
    if after_no not in routes["yes"]:
        orca.expect("state %d's block after No" % after_no, last_line(paths, after_no))
    orca.expect("the prompt after No", prompt_after("no"))

    type_text("g")
    key("Return")
    orca.expect("%r after g" % outcome["go_on"], outcome["go_on"])
    orca.expect("the prompt after g", prompt_after("g"))

    # Each message is read as it opens (Orca 51 reads only an alert's labels
    # that cannot take the focus), and Esc gives the focus back.
    key("Tab", "Tab", "Tab")
    orca.expect("Tab reaches Help", "Help " + BUTTON)
    key("Return")
    orca.expect("Help's text is read", HELP)
    key("Escape")
    orca.expect("Help again after Esc", "Help " + BUTTON)
    key("Tab")
    orca.expect("Tab reaches Credits", "Credits " + BUTTON)
    key("Return")
    orca.expect("Credits' text is read", CREDITS)
    key("Escape")
    orca.expect("Credits again after Esc", "Credits " + BUTTON)


if __name__ == "__main__":
    main()
    print("orca_test: %d check(s) failed" % len(failures))
    if failures:
        print("orca_test: Orca's and speech-dispatcher's logs are in %s" % sys.argv[3])
    sys.exit(1 if failures else 0)
