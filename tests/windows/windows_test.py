#!/usr/bin/env python3
"""The Windows build's real dialogs and its bytes, against the Linux build.

Runs under Xvfb with Wine: the three dialogs in order, each answered as a
user would; cancelling each; a folder that does not exist, which the
dialog itself refuses; an existing result file; and complete runs on the
shipped example, a regular grid full of ties and a random grid, whose
console transcript and result files must be those of the Linux build,
byte for byte. Screenshots of the dialogs go to the Windows build folder.
Then Ctrl-C and Ctrl-Break during the search, in a console that the
program shares with zel_ctrl_event.exe: the program must end after a whole
group with its message and the status of a console program that Ctrl-C
stops, its result files the Linux build's bytes up to that group.

Usage: windows_test.py LINUX_BUILD WINDOWS_BUILD
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dialogs  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
LINUX = WINDOWS = DISPLAY = None

NO_ZEL = b" No zel file specified --- Execution terminated.\r\n"
NO_SAVE = b" No save file specified --- Execution terminated.\r\n"
PAUSE = (b"Program paused. Type a command and press Enter to run it, or press Enter alone to "
         b"continue.\n")


class WindowsProgram(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zel_windows_")
        shutil.copy(os.path.join(ROOT, "examples", "sample.zel"), self.dir)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def win(self, name):
        return dialogs.windows_path(self.path(name))

    def session(self, stdin_text, answers, shots=None):
        return dialogs.run(os.path.join(WINDOWS, "zel_analyzer.exe"), self.dir, stdin_text,
                           answers, DISPLAY, shots)

    def test_each_cancelled_dialog_ends_with_its_line(self):
        cases = [([None], NO_ZEL), ([self.win("sample.zel"), None], NO_SAVE),
                 ([self.win("sample.zel"), self.win("d.ngdbin"), None], NO_SAVE)]
        for answers, line in cases:
            with self.subTest(dialogs=len(answers)):
                status, out, _ = self.session("", answers)
                self.assertEqual(0, status)
                self.assertTrue(out.endswith(b"---------\r\n" + line), out[-200:])
                self.assertFalse(os.path.exists(self.path("d.ngdbin")))

    def test_the_second_dialog_starts_with_the_path_of_the_first(self):
        # Enter alone in the second dialog takes its initial name: the ZEL
        # file's path, which exists, so the checks stop the run with a pause.
        status, out, _ = self.session("\n", [self.win("sample.zel"), "", ""])
        self.assertEqual(0, status)
        expected = (b"   File " + self.win("sample.zel").encode() + b"\r\n     already exist.\r\n"
                    b"  Execution aborted.\r\n" + PAUSE)
        self.assertTrue(out.endswith(expected), out[-300:])

    def test_a_folder_that_does_not_exist_is_refused_by_the_dialog(self):
        missing = self.win(os.path.join("no such folder", "grid.zel"))
        status, out, _ = self.session(
            "0.3\n\n", [("refused", missing, self.win("sample.zel")), self.win("d.ngdbin"),
                        self.win("i.ngibin")])
        self.assertEqual(0, status)
        self.assertIn(b" ----- complete -----\r\n", out)

    def test_an_existing_result_file_stops_the_run(self):
        with open(self.path("i.ngibin"), "wb") as f:
            f.write(b"keep")
        status, out, _ = self.session(
            "", [self.win("sample.zel"), self.win("d.ngdbin"), self.win("i.ngibin")])
        self.assertEqual(0, status)
        self.assertTrue(out.endswith(b"   File " + self.win("i.ngibin").encode() +
                                     b"\r\n     already exist.\r\n  Execution aborted.\r\n"),
                        out[-300:])
        with open(self.path("i.ngibin"), "rb") as f:
            self.assertEqual(b"keep", f.read())
        self.assertFalse(os.path.exists(self.path("d.ngdbin")))

    def test_names_without_an_extension_get_the_first_filters_as_on_linux(self):
        # The dialogs add the extension of the file type selected, the first;
        # the Linux prompts do the same, so a session reads the same paths.
        for build in ("windows", "linux"):
            os.mkdir(self.path(build))
            shutil.copy(self.path("sample.zel"), self.path(build))
        status, out, _ = dialogs.run(
            os.path.join(WINDOWS, "zel_analyzer.exe"), self.path("windows"), "0.3\n\n",
            [self.win(os.path.join("windows", n)) for n in ("sample", "run", "run")], DISPLAY)
        self.assertEqual(0, status)
        self.assertIn(b" result 1:  NGD file = run.ngdbin\r\n", out)
        linux = subprocess.run([os.path.join(LINUX, "zel_analyzer")], cwd=self.path("linux"),
                               input=b"sample\nrun\nrun\n0.3\n\n", capture_output=True)
        self.assertEqual(linux.stdout, out)
        for build in ("windows", "linux"):
            self.assertEqual(["run.ngdbin", "run.ngibin", "sample.zel"],
                             sorted(os.listdir(self.path(build))))

    def test_complete_runs_give_the_bytes_of_the_linux_build(self):
        grids = [("sample.zel", None, "0.3"),
                 ("regular.zel", ["regular", "10"], "0.2"),
                 ("random.zel", ["random", "20000", "7"], "0.1")]
        shots = [os.path.join(WINDOWS, "dialog-%d.png" % k) for k in (1, 2, 3)]
        for name, generator, t in grids:
            with self.subTest(grid=name):
                if generator:
                    with open(self.path(name), "w") as f:
                        subprocess.run([sys.executable, os.path.join(ROOT, "tools",
                                                                     "generate_zel.py"),
                                        *generator], stdout=f, check=True)
                # Each build in a folder of its own, under the same names, so
                # that the transcripts name the same files.
                for build in ("windows", "linux"):
                    folder = self.path(build)
                    shutil.rmtree(folder, ignore_errors=True)
                    os.mkdir(folder)
                    shutil.copy(self.path(name), folder)
                replies = "%s\n\n" % t
                status, out, err = dialogs.run(
                    os.path.join(WINDOWS, "zel_analyzer.exe"), self.path("windows"), replies,
                    [self.win(os.path.join("windows", name)),
                     self.win(os.path.join("windows", "run.ngdbin")),
                     self.win(os.path.join("windows", "run.ngibin"))], DISPLAY, shots)
                shots = None
                self.assertEqual(0, status, err)
                linux = subprocess.run([os.path.join(LINUX, "zel_analyzer")],
                                       cwd=self.path("linux"),
                                       input=("%s\nrun.ngdbin\nrun.ngibin\n" % name +
                                              replies).encode(), capture_output=True)
                self.assertEqual(0, linux.returncode)
                self.assertEqual(linux.stdout, out)
                for ext in ("ngdbin", "ngibin"):
                    with open(os.path.join(self.path("windows"), "run." + ext), "rb") as a, \
                            open(os.path.join(self.path("linux"), "run." + ext), "rb") as b:
                        self.assertTrue(a.read() == b.read(), ext)


class WindowsInterrupt(unittest.TestCase):
    """Ctrl-C and Ctrl-Break during the search, sent by zel_ctrl_event.exe,
    which starts the program in a console of its own: under Wine a program
    whose streams are pipes has no console an event could reach."""

    GRID_POINTS = 100000
    THRESHOLD = "0.2"

    @classmethod
    def setUpClass(cls):
        # A grid whose search lasts long after its first progress line, and
        # the Linux build's complete run on it, whose bytes the interrupted
        # runs must begin with.
        cls.dir = tempfile.mkdtemp(prefix="zel_interrupt_")
        cls.linux = os.path.join(cls.dir, "linux")
        os.mkdir(cls.linux)
        with open(os.path.join(cls.linux, "grid.zel"), "w") as f:
            subprocess.run([sys.executable, os.path.join(ROOT, "tools", "generate_zel.py"),
                            "random", str(cls.GRID_POINTS), "7"], stdout=f, check=True)
        run = subprocess.run([os.path.join(LINUX, "zel_analyzer")], cwd=cls.linux,
                             input=("grid.zel\nrun.ngdbin\nrun.ngibin\n%s\n\n" %
                                    cls.THRESHOLD).encode(), capture_output=True, check=True)
        cls.linux_out = run.stdout

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def group_end(self, groups):
        """The bytes that the two headers and the first groups take, from the
        count records of the complete index file."""
        with open(os.path.join(self.linux, "run.ngibin"), "rb") as f:
            records = f.read()
        at = 8
        for _ in range(groups):
            at += 4 * (1 + int.from_bytes(records[at:at + 4], "little", signed=True))
        return at

    def interrupted_run(self, event, folder):
        os.mkdir(folder)
        shutil.copy(os.path.join(self.linux, "grid.zel"), folder)
        # The event goes once the first progress line has shown: the search
        # is then under way, with most of the grid before it.
        return dialogs.run(
            os.path.join(WINDOWS, "zel_ctrl_event.exe"), folder, self.THRESHOLD + "\n\n",
            [dialogs.windows_path(os.path.join(folder, n))
             for n in ("grid.zel", "run.ngdbin", "run.ngibin")], DISPLAY,
            args=[event, "1000 /", dialogs.windows_path(os.path.join(WINDOWS,
                                                                     "zel_analyzer.exe"))])

    def test_ctrl_c_and_ctrl_break_end_after_a_whole_group(self):
        # Wine 8's console carries Ctrl-C only: Ctrl-Break goes the way
        # Windows delivers an event, by a thread at CtrlRoutine.
        cases = [("c", b"CTRL_C_EVENT", [b"by the console"]),
                 ("break", b"CTRL_BREAK_EVENT",
                  [b"by the console", b"by a thread at CtrlRoutine"])]
        n = self.GRID_POINTS
        for event, name, ways in cases:
            with self.subTest(event=event):
                folder = os.path.join(self.dir, event)
                status, out, err = self.interrupted_run(event, folder)
                self.assertEqual(0, status, err)
                # Wine's own lines aside, from the file dialogs.
                lines = [line for line in err.splitlines(keepends=True)
                         if not line.startswith(b"wine: Read access denied")]
                self.assertEqual(2, len(lines), err)
                message, report = lines
                k = int(message.split(b"grid point ")[1].split(b" ")[0])
                self.assertEqual(b"zel_analyzer: interrupted after grid point %d of %d; both "
                                 b"result files hold the complete groups of grid points 1 to "
                                 b"%d\n" % (k, n, k), message)
                # The status of a console program that Ctrl-C stops.
                self.assertIn(report, [b"zel_ctrl_event: %s %s; exit status 0xC000013A\n" %
                                       (name, way) for way in ways])
                self.assertTrue(1000 <= k < n, k)
                # The transcript up to the last progress line shown, and the
                # open line ended.
                self.assertTrue(out.endswith(b"%10d /%10d\r\n" % (k // 1000 * 1000, n)),
                                out[-200:])
                self.assertTrue(self.linux_out.startswith(out[:-2]), out[-200:])
                end = self.group_end(k)
                for ext in ("ngdbin", "ngibin"):
                    with open(os.path.join(folder, "run." + ext), "rb") as a, \
                            open(os.path.join(self.linux, "run." + ext), "rb") as b:
                        self.assertTrue(a.read() == b.read(end), ext)
                check = subprocess.run([os.path.join(LINUX, "zel_inspect"), "check",
                                        os.path.join(folder, "run.ngdbin"),
                                        os.path.join(folder, "run.ngibin")],
                                       capture_output=True)
                self.assertEqual(b"incomplete: the run ended after grid point %d of %d\n" %
                                 (k, n), check.stdout)


def main():
    global LINUX, WINDOWS, DISPLAY
    LINUX, WINDOWS = (os.path.abspath(p) for p in sys.argv[1:3])
    del sys.argv[1:3]
    DISPLAY = ":%d" % (90 + os.getpid() % 100)
    screen = subprocess.Popen(["Xvfb", DISPLAY, "-screen", "0", "1280x1024x24", "-nolisten",
                               "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1)
        unittest.main(verbosity=2)
    finally:
        screen.terminate()


if __name__ == "__main__":
    main()
