"""Checks the Windows zip as a user gets it.

Usage: package_test.py ZIP LINUX_BRIXLAND

Unpacks ZIP into an empty folder, runs its brixland.exe headless under Wine
(the Wine variables come from scripts/wine-env), installs the zip's Python
wheel into a fresh virtual environment and runs the scripting guide's first
script and an example of the zip against it, changes the world through the
API, stops the program with Ctrl+C and then loads the world file it saved
with the Linux build: both must answer the same blocks. Every link of the
zip's documents must lead to a file in the zip, and so must every file its
README names; the README is the players' one, not the developers'.
"""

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
import venv
import zipfile

EXAMPLES = ["block_hits.py", "checkpoint.py", "house.py", "sphere.py"]
EXPECTED_FILES = {
    "brixland.exe",
    "SDL3.dll",
    "SDL3-LICENSE.txt",
    "README.txt",
    "docs/scripting.md",
    "docs/protocol.md",
} | {"python/examples/" + name for name in EXAMPLES}
# What a player on Windows looks for in the README.
README_TOPICS = ["brixland.exe --headless", "Keys", "Windows Defender Firewall",
                 "--bind 127.0.0.1", "py -m pip install", "%APPDATA%\\brixland\\settings.txt",
                 "world.brixworld"]

# Runs a script as it is, with brixland.connect() reaching the given port
# instead of the default one.
RUN_ON_PORT = (
    "import functools, runpy, sys, brixland\n"
    "brixland.connect = functools.partial(brixland.connect, port=int(sys.argv[1]))\n"
    "sys.argv = sys.argv[2:]\n"
    "runpy.run_path(sys.argv[0], run_name='__main__')\n"
)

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


def markdown_links(text):
    """The targets of the links and pictures of a Markdown text, without anchors."""
    targets = re.findall(r"\]\(([^)\s]+)\)", text)
    return [t.split("#")[0] for t in targets if not re.match(r"[a-z]+:", t) and t.split("#")[0]]


def guide_block(guide, language, containing):
    """The first fenced block of the guide in that language holding the text."""
    for block in re.findall(r"```" + language + r"\n(.*?)```", guide, re.S):
        if containing in block:
            return block
    raise AssertionError(f"no {language} block with {containing!r} in the guide")


class WindowsPackageTest(unittest.TestCase):
    zip_path = None
    linux_program = None

    def install_wheel(self, unpacked, guide, work):
        """A fresh virtual environment with the wheel the guide installs."""
        install = guide_block(guide, "bat", "py -m pip install")
        wheel = re.search(r"py -m pip install (\S+\.whl)", install).group(1)
        wheel_path = unpacked / pathlib.PureWindowsPath(wheel).as_posix()
        self.assertTrue(wheel_path.is_file(), wheel)
        environment = work / "env"
        venv.EnvBuilder(with_pip=True).create(environment)
        python = environment / "bin" / "python"
        done = subprocess.run([str(python), "-m", "pip", "install", "--no-index", str(wheel_path)],
                              capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return python

    def run_python(self, python, *args, cwd):
        done = subprocess.run([str(python), *map(str, args)], capture_output=True, text=True,
                              timeout=300, cwd=cwd)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return done.stdout

    def test_documents_link_only_to_files_in_the_zip(self):
        with tempfile.TemporaryDirectory(prefix="brixland-package-") as temp:
            unpacked = pathlib.Path(temp)
            with zipfile.ZipFile(self.zip_path) as archive:
                archive.extractall(unpacked)
            for document in ["docs/scripting.md", "docs/protocol.md"]:
                text = (unpacked / document).read_text(encoding="utf-8")
                for target in markdown_links(text):
                    linked = (unpacked / document).parent / target
                    self.assertTrue(linked.is_file(), f"{document} links to {target}")

    def test_readme_is_for_players_on_windows(self):
        with zipfile.ZipFile(self.zip_path) as archive:
            raw = archive.read("README.txt")
            names = {n for n in archive.namelist() if not n.endswith("/")}
        # Notepad of every Windows version shows lines that end in CR LF.
        self.assertEqual(raw.count(b"\n"), raw.count(b"\r\n"))
        text = raw.decode("utf-8")
        for topic in README_TOPICS:
            self.assertIn(topic, text)
        # Every file it names, the wheel it installs included, is in the zip.
        named = set(re.findall(r"\b(?:docs|python)\\[\w.\\-]+\.(?:md|py|whl)\b", text))
        self.assertGreaterEqual(len(named), 5, sorted(named))
        for path in named:
            self.assertIn(path.replace("\\", "/"), names)
        # The developers' README (Debian, build scripts) is not shipped.
        self.assertNotIn("README.md", names)
        self.assertNotIn("scripts/", text)
        self.assertNotIn("Debian", text)

    def test_unpacked_program_serves_and_saves_a_world_the_linux_build_loads(self):
        with tempfile.TemporaryDirectory(prefix="brixland-package-") as temp:
            unpacked = pathlib.Path(temp) / "unpacked"
            unpacked.mkdir()
            with zipfile.ZipFile(self.zip_path) as archive:
                names = {n for n in archive.namelist() if not n.endswith("/")}
                wheel = re.compile(r"python/brixland-[\d.]+-py3-none-any\.whl")
                wheels = {n for n in names if wheel.fullmatch(n)}
                self.assertEqual(len(wheels), 1, sorted(names))
                self.assertEqual(names - wheels, EXPECTED_FILES)
                archive.extractall(unpacked)

            # A world name outside any ANSI code page of Windows.
            world_name = "Welt-мир-世界.brixworld"
            # Room for the scripts beside this test's own connection.
            windows = Program(["wine", "brixland.exe", "--headless", "--seed", "42", "--port", "0",
                               "--clients", "2", "--world", world_name], cwd=unpacked)
            origin = windows.ask("world.getBlock(0,0,0)")
            self.assertRegex(origin, r"^\d+$")

            # The guide's first script and an example, with the wheel installed
            # as the guide says, from folders where only the installed copy
            # of the library can be found.
            guide = (unpacked / "docs" / "scripting.md").read_text(encoding="utf-8")
            python = self.install_wheel(unpacked, guide, pathlib.Path(temp))
            hello = pathlib.Path(temp) / "scripts" / "hello.py"
            hello.parent.mkdir()
            hello.write_text(guide_block(guide, "python", "Hello from Python"), encoding="utf-8")
            said = self.run_python(python, "-c", RUN_ON_PORT, windows.port, hello, cwd=hello.parent)
            self.assertEqual(said, "Next to me: 41\n")
            examples = unpacked / "python" / "examples"
            self.run_python(python, examples / "house.py", "--port", windows.port, cwd=examples)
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
