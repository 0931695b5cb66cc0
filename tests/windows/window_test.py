"""Plays the Windows program of the zip in its window under Wine.

Usage: window_test.py ZIP LINUX_BRIXLAND

Wine runs in the prefix named by WINEPREFIX, which must use Wine's X11
graphics driver (scripts/setup-windows makes one for this test), with the
other Wine variables from scripts/wine-env. The test starts a private X
server (Xvfb), unpacks ZIP into an empty folder and runs its brixland.exe
there with the window on that display. Keys and clicks come from xdotool
(XTest), the way a user's keyboard reaches Wine; pictures are taken with
ImageMagick's import; the API is spoken over TCP from this side.

The steps: the title screen matches the one the Linux build shows; N makes
a world; a held key flies the player; F3 shows the frame overlay; a block a
script sets is drawn; clicks place and break a block; F5 says "World saved"
in the message log; the mouse turns the view; closing the window the way a
window manager does saves a world that the Linux build loads to the same
blocks. Wine's server and
the X server are ended however the test ends.
"""

import contextlib
import ctypes
import fcntl
import os
import pathlib
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

START_TIMEOUT = 120  # Wine's first start in a prefix can be slow
STEP_TIMEOUT = 60  # for anything a frame or two should show
STOP_TIMEOUT = 120

WIDTH, HEIGHT = 848, 480
WINDOW_NAME = "^Brixland - Kite edition"
GAME_NAME_PART = "LMB break"

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
TITLE_BACKGROUND = (95, 163, 225)
TITLE_BOX = (30, 30, 30)

# Blocks read from both programs after the close: the changed ones, the
# cleared room and generated terrain around it.
CHANGES = [(1, 2, 3, 45), (-4, 10, 7, 20), (6, 30, -9, 41)]
PROBES = [(x, y, z) for x, y, z, _ in CHANGES] + [
    (x, y, z) for x in (-14, 0, 5) for z in (-14, 2, 36) for y in range(0, 80, 8)
]


class Screenshot:
    """An RGB picture read from a binary PPM."""

    def __init__(self, data):
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
        if not match:
            raise ValueError("not a binary PPM with 8-bit samples")
        self.width, self.height = int(match.group(1)), int(match.group(2))
        self.rgb = data[match.end():match.end() + self.width * self.height * 3]
        if len(self.rgb) != self.width * self.height * 3:
            raise ValueError("short PPM")

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def is_near(self, x, y, colour, tolerance=2):
        return all(abs(a - b) <= tolerance for a, b in zip(self.at(x, y), colour))

    def count(self, x0, y0, x1, y1, colour, tolerance=2):
        """How many pixels of [x0, x1) x [y0, y1) have the colour."""
        return sum(1 for y in range(y0, y1) for x in range(x0, x1)
                   if self.is_near(x, y, colour, tolerance))

    def differing(self, other, x0=0, y0=0, x1=None, y1=None, tolerance=2):
        """How many pixels of the rectangle differ between the two pictures."""
        x1 = self.width if x1 is None else x1
        y1 = self.height if y1 is None else y1
        n = 0
        for y in range(y0, y1):
            start, end = (y * self.width + x0) * 3, (y * self.width + x1) * 3
            mine, theirs = self.rgb[start:end], other.rgb[start:end]
            if mine == theirs:
                continue
            for i in range(0, end - start, 3):
                if (abs(mine[i] - theirs[i]) > tolerance or
                        abs(mine[i + 1] - theirs[i + 1]) > tolerance or
                        abs(mine[i + 2] - theirs[i + 2]) > tolerance):
                    n += 1
        return n


def shows_title_screen(s):
    """The title's sky-blue background, its dark box and white menu lines."""
    return (s.is_near(20, 20, TITLE_BACKGROUND) and s.is_near(840, 470, TITLE_BACKGROUND) and
            s.is_near(195, 110, TITLE_BOX) and s.is_near(650, 370, TITLE_BOX) and
            s.is_near(185, 100, TITLE_BACKGROUND) and s.count(316, 145, 492, 153, WHITE) > 40 and
            s.count(270, 210, 462, 218, WHITE) > 40 and s.count(270, 300, 366, 308, WHITE) > 20)


def message_rows(s, top=340):
    """The character counts of the message log's rows that show text, top to
    bottom: the debug font's cells are 8 pixels wide from x 12, the rows 10
    pixels apart."""
    rows = []
    for row in range(9):
        last = -1
        for y in range(top + 10 * row, top + 8 + 10 * row):
            for x in range(WIDTH - 1, 11, -1):
                if x > last and s.at(x, y) == WHITE:
                    last = x
                    break
        if last >= 0:
            rows.append((last - 12) // 8 + 1)
    return rows


def wait_until(condition, timeout=STEP_TIMEOUT, interval=0.2):
    """Asks again until condition() is true; false when the time runs out."""
    deadline = time.monotonic() + timeout
    while True:
        if condition():
            return True
        if time.monotonic() > deadline:
            return False
        time.sleep(interval)


def request_close(display, window):
    """Asks a window to close as a window manager's close button does: a
    WM_DELETE_WINDOW message, which Wine turns into WM_CLOSE."""

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(Event)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = xlib.XOpenDisplay(display.encode())
    if not connection:
        return False
    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = xlib.XInternAtom(connection, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = xlib.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
    sent = xlib.XSendEvent(connection, window, 0, 0, ctypes.byref(event)) != 0
    xlib.XFlush(connection)
    xlib.XCloseDisplay(connection)
    return sent


class VirtualDisplay:
    """A private Xvfb on a display number it picks itself."""

    def __init__(self, log_path):
        self.log = open(log_path, "wb")
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            # -noreset: the server would reset whenever its last client
            # leaves, and a program connecting during a reset fails.
            ["Xvfb", "-displayfd", str(write_end), "-noreset", "-screen", "0", "1024x768x24",
             "-nolisten", "tcp"],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log, pass_fds=[write_end])
        os.close(write_end)
        with os.fdopen(read_end) as announced:
            number = announced.readline().strip()
        if not number.isdigit():
            self.close()
            raise AssertionError("Xvfb announced no display number")
        self.name = ":" + number
        if not wait_until(lambda: self.xdotool("getdisplaygeometry") is not None, 30):
            self.close()
            raise AssertionError("Xvfb accepts no client")

    def environment(self, **extra):
        env = dict(os.environ, DISPLAY=self.name)
        env.update(extra)
        return env

    def xdotool(self, *args):
        """Runs xdotool here; its output, or None when it failed."""
        done = subprocess.run(["xdotool", *args], env=self.environment(), capture_output=True,
                              text=True, timeout=30)
        return done.stdout if done.returncode == 0 else None

    def find_window(self):
        found = self.xdotool("search", "--onlyvisible", "--name", WINDOW_NAME)
        return found.split()[0] if found and found.split() else None

    def window_name(self, window):
        return (self.xdotool("getwindowname", window) or "").strip()

    def screenshot(self, window, work):
        """The window's picture, or None when import could not take one."""
        file = work / "shot.ppm"
        done = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:" + str(file)],
                              env=self.environment(), capture_output=True, timeout=30)
        if done.returncode != 0 or not file.is_file():
            return None
        try:
            return Screenshot(file.read_bytes())
        except ValueError:
            return None

    def close(self):
        self.server.terminate()
        try:
            self.server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()
        self.log.close()


class Program:
    """A brixland process in a window, with its API connected."""

    def __init__(self, command, cwd, env, display, stderr_path):
        self.display = display
        self.stderr_path = stderr_path
        self.connection = self.reader = self.window = None
        with open(stderr_path, "wb") as stderr:
            self.process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.PIPE, stderr=stderr)

    def come_up(self):
        """Waits for the API and the window; fails the test with the step
        that did not happen."""
        self.port = self._read_port()
        self.connection = socket.create_connection(("127.0.0.1", self.port), timeout=30)
        self.reader = self.connection.makefile("r", encoding="utf-8", newline="\n")
        wait_until(lambda: self.process.poll() is not None or self._found_window(), START_TIMEOUT)
        if not self.window:
            raise AssertionError("no window showed; " + self.describe())
        # No window manager gives the window the keyboard: a window that was
        # on the display before may have left it to nobody. The pointer goes
        # in from outside, so that the window sees it enter.
        if (self.display.xdotool("windowfocus", self.window) is None or
                self.display.xdotool("mousemove", "0", "0") is None or
                self.display.xdotool("mousemove", "--window", self.window, "400", "240") is None):
            raise AssertionError("the window could not be given the keyboard and the pointer")

    def _found_window(self):
        self.window = self.display.find_window()
        return self.window is not None

    def _read_port(self):
        prefix = b"BRIX API listening on port "
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if not line:
                break
            if line.startswith(prefix):
                return int(line[len(prefix):])
        self.process.kill()
        self.process.wait()
        raise AssertionError("no listening line; " + self.describe())

    def describe(self):
        code = self.process.poll()
        state = "running" if code is None else f"exit code {code}"
        return f"{state}; standard error:\n{self.stderr_path.read_text(errors='replace')}"

    def ask(self, request):
        self.connection.sendall((request + "\n").encode())
        return self.reader.readline().rstrip("\n")

    def tell(self, request):
        self.connection.sendall((request + "\n").encode())

    def position(self):
        return tuple(float(v) for v in self.ask("player.getPos()").split(","))

    def blocks(self):
        return {p: self.ask("world.getBlockWithData(%d,%d,%d)" % p) for p in PROBES}

    def key(self, *keys):
        for key in keys:
            if self.display.xdotool("key", key) is None:
                raise AssertionError(f"xdotool could not press {key}")

    def name(self):
        return self.display.window_name(self.window)

    def screenshot(self, work):
        shot = self.display.screenshot(self.window, work)
        return shot if shot and (shot.width, shot.height) == (WIDTH, HEIGHT) else None

    def wait_for_screen(self, work, wanted, timeout=STEP_TIMEOUT):
        """Takes pictures until one shows what wanted() asks for; returns
        (shown, the last picture)."""
        last = [None]

        def shown():
            shot = self.screenshot(work)
            if shot is None:
                return False
            last[0] = shot
            return wanted(shot)

        return wait_until(shown, timeout, 0.3), last[0]

    def wait_for_exit(self, timeout=STOP_TIMEOUT):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
        for stream in (self.reader, self.connection):
            if stream is not None:
                with contextlib.suppress(OSError):
                    stream.close()


class WindowsWindowTest(unittest.TestCase):
    zip_path = None
    linux_program = None

    def setUp(self):
        self.temp = pathlib.Path(tempfile.mkdtemp(prefix="brixland-window-"))
        self.addCleanup(subprocess.run, ["rm", "-rf", str(self.temp)])
        prefix = pathlib.Path(os.environ.get("WINEPREFIX", ""))
        user_registry = prefix / "user.reg"
        if not user_registry.is_file() or '"Graphics"="x11"' not in user_registry.read_text():
            self.fail(f"WINEPREFIX ({prefix}) names no Wine prefix with the X11 driver; "
                      "scripts/setup-windows makes one")
        # One window test at a time per prefix: its Wine server talks to one
        # X display.
        self.lock = open(prefix / ".window-test.lock", "w")
        self.addCleanup(self.lock.close)
        fcntl.flock(self.lock, fcntl.LOCK_EX)
        self.display = VirtualDisplay(self.temp / "xvfb.log")
        self.addCleanup(self.display.close)
        # A Wine server left from an earlier run may serve a display that is
        # gone; this one is started here, with no pipe of the test's, stays
        # until it is ended with everything it runs when the test is over,
        # before the X server goes.
        self.end_wine()
        subprocess.run(["wineserver", "-p"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        self.addCleanup(self.end_wine)
        # The settings a run stores are kept in the prefix's user folder,
        # where Wine points APPDATA whatever the environment says; each run
        # starts with the defaults.
        for settings in prefix.glob("drive_c/users/*/AppData/Roaming/brixland"):
            subprocess.run(["rm", "-rf", str(settings)], check=True)

    @staticmethod
    def end_wine():
        subprocess.run(["wineserver", "-k"], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)

    def start(self, command, cwd, name, **env):
        program = Program(command, cwd, self.display.environment(**env), self.display,
                          self.temp / (name + "-stderr.txt"))
        self.addCleanup(program.close)
        program.come_up()
        return program

    def linux_title_screen(self):
        """The title screen as the Linux build draws it, on the same display."""
        home = self.temp / "home"
        home.mkdir()
        linux = self.start(
            [self.linux_program, "--port", "0", "--seed", "42", "--world",
             str(self.temp / "linux.brixworld")], self.temp, "linux", HOME=str(home),
            XDG_CONFIG_HOME="", BRIX_ASSETS="", SDL_VIDEO_DRIVER="x11", SDL_AUDIO_DRIVER="dummy",
            SDL_RENDER_DRIVER="software", SDL_OPENGL_LIBRARY="/nonexistent/libGL.so.1")
        shown, shot = linux.wait_for_screen(self.temp, shows_title_screen)
        self.assertTrue(shown, "the Linux build showed no title screen; " + linux.describe())
        linux.key("Escape")
        self.assertEqual(linux.wait_for_exit(), 0, linux.describe())
        return shot

    def test_title_world_flight_overlay_blocks_clicks_save_and_close(self):
        reference = self.linux_title_screen()

        unpacked = self.temp / "unpacked"
        with zipfile.ZipFile(self.zip_path) as archive:
            archive.extractall(unpacked)
        world = unpacked / "world.brixworld"
        game = self.start(["wine", "brixland.exe", "--port", "0", "--seed", "42", "--world",
                           world.name], unpacked, "windows", SDL_AUDIO_DRIVER="dummy")

        # 1. The title screen, as the Linux build draws it: the same pixels,
        # but for a few that a renderer may round differently (a character
        # of the menu is some 20).
        shown, shot = game.wait_for_screen(
            self.temp, lambda s: shows_title_screen(s) and s.differing(reference) <= 8)
        self.assertTrue(shown, "no title screen like the Linux build's: %s pixels differ" %
                        (shot.differing(reference) if shot else "no picture; all"))
        self.assertEqual(game.ask("world.getBlock(0,-1,0)"), "0", "no world before N")

        # 2. N makes a world, saved at once.
        game.key("n")
        self.assertTrue(wait_until(lambda: GAME_NAME_PART in game.name()),
                        "N did not start the game; the window is named " + repr(game.name()))
        self.assertTrue(world.is_file(), "N saves the new world at once")
        self.assertNotEqual(game.ask("world.getBlock(0,-1,0)"), "0", "the spawn stands on ground")

        # A clear room, so that nothing stops the flight and the message log
        # is the only white low on the left.
        game.tell("world.setBlocks(-12,0,-12,12,40,30,0)")
        game.tell("player.setPos(0.5,3,0.5)")
        self.assertEqual(game.ask("world.getBlock(0,3,10)"), "0")

        # 3. W held flies the player straight ahead (along +z, where the view
        # starts) at 5 blocks a second; a single press would not go 2 blocks.
        # Let go, it stops within a frame or two: 3 blocks would take 0.6 s.
        start = game.position()
        self.assertIsNotNone(self.display.xdotool("keydown", "w"))
        moved = wait_until(lambda: game.position()[2] > start[2] + 2)
        self.assertIsNotNone(self.display.xdotool("keyup", "w"))
        released = game.position()
        self.assertTrue(moved, f"holding W did not fly the player from {start}: {released}")
        positions = []

        def still():  # the same position twice, half a second apart
            positions.append(game.position())
            return len(positions) > 1 and positions[-1] == positions[-2]

        self.assertTrue(wait_until(still, interval=0.5),
                        f"the player goes on after W was let go: {positions[-3:]}")
        self.assertLess(positions[-1][2], released[2] + 3,
                        f"the player flew on after W was let go, from {released}")
        self.assertEqual(positions[-1][:2], start[:2], "W flies straight ahead")
        game.tell("player.setPos(0.5,3,0.5)")
        self.assertEqual(game.position(), (0.5, 3.0, 0.5))

        # F3 shows the frame overlay, white text on black at the upper left.
        game.key("F3")
        shown, shot = game.wait_for_screen(
            self.temp, lambda s: s.count(4, 4, 160, 46, BLACK) > 3000 and
            s.count(4, 4, 160, 46, WHITE) > 200)
        self.assertTrue(shown, "F3 showed no overlay")
        game.key("F3")
        shown, _ = game.wait_for_screen(self.temp, lambda s: s.count(4, 4, 160, 46, BLACK) < 400)
        self.assertTrue(shown, "F3 again did not hide the overlay")

        # 4. A gold wall a script builds ahead of the player is drawn, and the
        # view is as before once it is taken away again.
        view = (300, 160, 548, 320)
        shots = [game.screenshot(self.temp)]

        def steady():
            shots.append(game.screenshot(self.temp))
            return None not in shots[-2:] and shots[-1].differing(shots[-2], *view) == 0

        self.assertTrue(wait_until(steady, interval=0.5), "the view does not settle")
        before = shots[-1]
        game.tell("world.setBlocks(-4,0,4,4,8,4,41)")
        self.assertEqual(game.ask("world.getBlock(0,3,4)"), "41")
        shown, shot = game.wait_for_screen(self.temp, lambda s: s.differing(before, *view) > 5000)
        self.assertTrue(shown, "the wall is not drawn: %s pixels changed" %
                        (shot.differing(before, *view) if shot else "no picture;"))

        # Clicks: the right button places the block of hotbar slot 3
        # (cobblestone) against the wall, in the column straight ahead; the
        # left one breaks it again, and scripts hear of the hit.
        self.assertEqual(game.ask("events.block.hits()"), "")
        game.key("3")
        self.assertIsNotNone(self.display.xdotool("click", "3"))
        placed = []

        def placed_ahead():
            placed[:] = [y for y in range(0, 9) if game.ask(f"world.getBlock(0,{y},3)") == "4"]
            return placed

        self.assertTrue(wait_until(placed_ahead), "a right click placed no block ahead")
        self.assertEqual(len(placed), 1, placed)
        self.assertIsNotNone(self.display.xdotool("click", "1"))
        hits = []

        def hit_reported():
            hits.append(game.ask("events.block.hits()"))
            return hits[-1] != ""

        self.assertTrue(wait_until(hit_reported), "a left click reported no hit")
        self.assertEqual(hits[-1], f"0,{placed[0]},3,1,0")
        self.assertEqual(game.ask(f"world.getBlock(0,{placed[0]},3)"), "0")

        game.tell("world.setBlocks(-4,0,4,4,8,4,0)")
        shown, shot = game.wait_for_screen(self.temp, lambda s: s.differing(before, *view) < 50)
        self.assertTrue(shown, "the view did not come back without the wall")

        # 5. F5 saves and the message log says so. N's own lines go first.
        shown, shot = game.wait_for_screen(self.temp, lambda s: message_rows(s) == [])
        self.assertTrue(shown, f"the message log keeps rows {message_rows(shot) if shot else ''}")
        world.unlink()
        game.key("F5")
        shown, shot = game.wait_for_screen(
            self.temp, lambda s: message_rows(s) == [len("World saved")])
        self.assertTrue(shown, f"F5 showed rows {message_rows(shot) if shot else ''}")
        self.assertTrue(world.is_file(), "F5 wrote no world file")

        # The mouse turns the view: moved to the right, W flies off the line
        # along +z that it flew before.
        game.tell("player.setPos(0.5,3,0.5)")
        self.assertEqual(game.position(), (0.5, 3.0, 0.5))
        _, facing = game.wait_for_screen(self.temp, lambda s: True)
        self.assertIsNotNone(self.display.xdotool("mousemove_relative", "--", "200", "0"))
        shown, _ = game.wait_for_screen(self.temp, lambda s: s.differing(facing, *view) > 5000)
        self.assertTrue(shown, "moving the mouse did not turn the view")
        self.assertIsNotNone(self.display.xdotool("keydown", "w"))
        flew = wait_until(lambda: abs(game.position()[2] - 0.5) + abs(game.position()[0] - 0.5) > 2)
        self.assertIsNotNone(self.display.xdotool("keyup", "w"))
        turned = game.position()
        self.assertTrue(flew, f"holding W did not fly the player: {turned}")
        self.assertGreater(abs(turned[0] - 0.5), 0.5, f"W flies along +z after the turn: {turned}")

        # 6. Closing the window saves the world; the Linux build loads it.
        for x, y, z, block in CHANGES:
            game.tell("world.setBlock(%d,%d,%d,%d)" % (x, y, z, block))
        seen = game.blocks()
        for x, y, z, block in CHANGES:
            self.assertEqual(seen[(x, y, z)], "%d,0" % block)
        world.unlink()
        self.assertTrue(request_close(self.display.name, int(game.window)))
        self.assertEqual(game.wait_for_exit(), 0, game.describe())
        self.assertTrue(world.is_file(), "closing the window wrote no world file")

        self.assertEqual(self.linux_blocks(world), seen)

    def linux_blocks(self, world):
        """The probed blocks of the world as the Linux build loads it."""
        linux = subprocess.Popen(
            [self.linux_program, "--headless", "--port", "0", "--world", str(world)],
            cwd=self.temp, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, text=True, errors="replace")
        try:
            prefix = "BRIX API listening on port "
            line = linux.stdout.readline()
            while line and not line.startswith(prefix):
                line = linux.stdout.readline()
            if not line:
                self.fail("the Linux build did not listen: " + linux.stderr.read())
            with socket.create_connection(("127.0.0.1", int(line[len(prefix):])), 30) as api:
                reader = api.makefile("r", encoding="utf-8", newline="\n")
                loaded = {}
                for probe in PROBES:
                    api.sendall(("world.getBlockWithData(%d,%d,%d)\n" % probe).encode())
                    loaded[probe] = reader.readline().rstrip("\n")
                reader.close()
            return loaded
        finally:
            linux.kill()
            linux.communicate()


class Interrupted(Exception):
    """A stop signal, raised as an error of the test so that its cleanups
    still end Wine and the X server."""


def interrupt(signal_number, _frame):
    raise Interrupted(signal.Signals(signal_number).name)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    signal.signal(signal.SIGINT, interrupt)
    signal.signal(signal.SIGTERM, interrupt)
    WindowsWindowTest.zip_path = os.path.abspath(sys.argv[1])
    WindowsWindowTest.linux_program = os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
