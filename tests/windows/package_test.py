"""Checks the Windows zip as a user gets it.

Usage: package_test.py ZIP LINUX_BRIXLAND

Unpacks ZIP into an empty folder, runs its brixland.exe headless under Wine
(the Wine variables come from scripts/wine-env), changes the world through
the API, stops the program with Ctrl+C and then loads the world file it
saved with the Linux build: both must answer the same blocks.
"""

import os
import pathlib
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

EXPECTED_FILES = {
    "brixland.exe",
    "SDL3.dll",
    "SDL3-LICENSE.txt",
    "README.md",
    "docs/scripting.md",
}

# Blocks read from both programs: the origin, the changed ones, and a few
# columns of generated terrain around them.
PROBES = [(0, 0, 0), (1, 2, 3), (-4, 10, 7), (5, 60, -5)] + [
    (x, y, z) for x in (-2, 0, 3) for z in (-1, 2) for y in range(0, 80, 8)
]
CHANGES = [(1, 2, 3, 45), (-4, 10, 7, 20)]

START_TIMEOUT = 120  # Wine's first start in a prefix can be slow
STOP_TIMEOUT = 60


class Program:
    """A brixland process with its listening line read and a line client."""

    def __init__(self, command, cwd):
        self.process = subprocess.Popen(
            command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, text=True, encoding="utf-8", errors="replace")
        self.port = self._read_port()
        self.connection = socket.create_connection(("127.0.0.1", self.port), timeout=30)
        self.reader = self.connection.makefile("r", encoding="utf-8", newline="\n")

    def _read_port(self):
        deadline = time.monotonic() + START_TIMEOUT
        prefix = "BRIX API listening on port "
        while time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if not line:
                break
            if line.startswith(prefix):
                return int(line[len(prefix):])
        self.process.kill()
        _, err = self.process.communicate()
        raise AssertionError(f"no listening line; exit {self.process.returncode}; stderr: {err}")

    def ask(self, request):
        self.connection.sendall((request + "\n").encode())
        return self.reader.readline().rstrip("\n")

    def tell(self, request):
        self.connection.sendall((request + "\n").encode())

    def interrupt(self):
        """Ctrl+C: Wine turns SIGINT into the console's Ctrl+C event."""
        self.reader.close()
        self.connection.close()
        self.process.send_signal(signal.SIGINT)
        try:
            out, err = self.process.communicate(timeout=STOP_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            out, err = self.process.communicate()
            raise AssertionError(f"did not stop after Ctrl+C; stderr: {err}")
        return self.process.returncode, err

    def blocks(self):
        return {p: self.ask("world.getBlockWithData(%d,%d,%d)" % p) for p in PROBES}


class WindowsPackageTest(unittest.TestCase):
    zip_path = None
    linux_program = None

    def test_unpacked_program_serves_and_saves_a_world_the_linux_build_loads(self):
        with tempfile.TemporaryDirectory(prefix="brixland-package-") as temp:
            unpacked = pathlib.Path(temp) / "unpacked"
            unpacked.mkdir()
            with zipfile.ZipFile(self.zip_path) as archive:
                names = {n for n in archive.namelist() if not n.endswith("/")}
                self.assertEqual(names, EXPECTED_FILES)
                archive.extractall(unpacked)

            # A world name outside any ANSI code page of Windows.
            world_name = "Welt-мир-世界.brixworld"
            windows = Program(["wine", "brixland.exe", "--headless", "--seed", "42",
                               "--port", "0", "--world", world_name], cwd=unpacked)
            origin = windows.ask("world.getBlock(0,0,0)")
            self.assertRegex(origin, r"^\d+$")
            for x, y, z, block in CHANGES:
                windows.tell("world.setBlock(%d,%d,%d,%d)" % (x, y, z, block))
            seen = windows.blocks()
            for x, y, z, block in CHANGES:
                self.assertEqual(seen[(x, y, z)], "%d,0" % block)
            code, err = windows.interrupt()
            self.assertEqual(code, 0, err)
            saved = unpacked / world_name
            self.assertTrue(saved.is_file(), sorted(os.listdir(unpacked)))

            linux = Program([self.linux_program, "--headless", "--port", "0",
                             "--world", str(saved)], cwd=temp)
            self.assertEqual(linux.blocks(), seen)
            code, err = linux.interrupt()
            self.assertEqual(code, 0, err)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    WindowsPackageTest.zip_path = os.path.abspath(sys.argv[1])
    WindowsPackageTest.linux_program = os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
