#!/usr/bin/env python3
"""Drives the Windows program's real file dialogs under Wine and Xvfb.

A session starts zel_analyzer.exe with the given standard input, waits for
each dialog the program shows (a new visible window of the program), and
answers it: a path typed into the name box and Enter, Enter alone (the
initial name), or Escape (cancel). A dialog that refuses a path shows a
message box of its own: that box is dismissed and the next answer goes to
the dialog again. A screenshot of every dialog can be kept.

The dialogs refuse '/' in a name: paths are typed in Windows form, and
Wine maps the Linux root to the drive Z:.
"""

import os
import subprocess
import tempfile
import time

WINE_RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake",
                        "wine-run.sh")


def windows_path(path):
    """The form under which Wine's dialogs take a Linux path."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def xdotool(display, *args):
    result = subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display),
                            capture_output=True, text=True)
    return result.stdout.split()


def program_windows(display):
    # Wine names a program's windows' class after its .exe; the empty title
    # leaves the dialog without a name.
    return set(xdotool(display, "search", "--onlyvisible", "--class", r"\.exe$"))


def wait_for_new_window(display, seen, deadline):
    while time.monotonic() < deadline:
        fresh = program_windows(display) - seen
        if fresh:
            # Drawn and ready for keys a moment after it is mapped.
            time.sleep(0.5)
            return sorted(fresh, key=int)[-1]
        time.sleep(0.1)
    return None


def screenshot(display, window, path):
    subprocess.run(["import", "-display", display, "-window", window, path],
                   capture_output=True)


class Session:
    """One run of the program whose dialogs are answered in turn."""

    def __init__(self, exe, cwd, stdin_text, display, args=()):
        self.display = display
        self.seen = program_windows(display)
        env = dict(os.environ, DISPLAY=display)
        # Standard input from a file: all of it there from the start, as a
        # script's would be.
        self.stdin = tempfile.TemporaryFile()
        self.stdin.write(stdin_text.encode())
        self.stdin.seek(0)
        self.process = subprocess.Popen([WINE_RUN, exe, *args], cwd=cwd, stdin=self.stdin,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)

    def next_window(self, timeout=30):
        window = wait_for_new_window(self.display, self.seen, time.monotonic() + timeout)
        if window is None:
            raise AssertionError("no dialog appeared")
        self.seen.add(window)
        return window

    def answer(self, window, keys=None, text=None, shot=None):
        if shot:
            screenshot(self.display, window, shot)
        # Keys go to the focused window as typed ones do: keys sent to a
        # window directly reach the next dialog as well.
        xdotool(self.display, "windowfocus", window)
        time.sleep(0.2)
        if text is not None:
            # Ctrl+A does not select the name box's text: End, Shift+Home
            # and Delete empty it.
            xdotool(self.display, "key", "End", "shift+Home", "Delete")
            xdotool(self.display, "type", text)
            keys = keys or ["Return"]
        xdotool(self.display, "key", *keys)

    def finish(self, timeout=120):
        out, err = self.process.communicate(timeout=timeout)
        self.stdin.close()
        return self.process.returncode, out, err


def run(exe, cwd, stdin_text, answers, display, shots=None, args=()):
    """A whole session. answers: one per dialog, each a path to type, "" for
    Enter alone, None for Escape, or ("refused", path, then) for a path the
    dialog must refuse with a message box, followed by the answer then.
    shots: a list of file names for screenshots of the dialogs, in order.
    args: the command line after exe (exe may be a tool that starts the
    program whose dialogs these are).
    Returns (exit status, standard output bytes, standard error bytes)."""
    session = Session(exe, cwd, stdin_text, display, args)
    shot_names = list(shots or [])
    try:
        for answer in answers:
            window = session.next_window()
            shot = shot_names.pop(0) if shot_names else None
            if isinstance(answer, tuple):
                _, refused, then = answer
                session.answer(window, text=refused, shot=shot)
                box = session.next_window()
                session.answer(box, keys=["Return"])
                time.sleep(0.5)
                answer = then
            if answer is None:
                session.answer(window, keys=["Escape"], shot=shot)
            elif answer == "":
                session.answer(window, keys=["Return"], shot=shot)
            else:
                session.answer(window, text=answer, shot=shot)
            # The next dialog must not take this one's keys.
            time.sleep(0.5)
        return session.finish()
    except BaseException:
        session.process.kill()
        session.process.communicate()
        raise
