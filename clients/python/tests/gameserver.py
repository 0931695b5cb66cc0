"""Starts the real headless game on a free loopback port for the tests.

The program is found through the BRIX_BINARY environment variable (the
build sets it when it runs these tests), or else in the usual build folders
of the source tree.
"""

from __future__ import annotations

import os
import queue
import re
import signal
import subprocess
import sys
import tempfile
import threading
from pathlib import Path
from typing import List, Optional

CLIENT_DIR = Path(__file__).resolve().parent.parent
SOURCE_DIR = CLIENT_DIR.parent.parent
EXAMPLES_DIR = CLIENT_DIR / "examples"

# The sanitizer build is slow; these bound waits for a program that hangs.
START_TIMEOUT = 120.0
STOP_TIMEOUT = 60.0

_LISTENING = re.compile(r"BRIX API listening on port (\d+)")


def find_binary() -> str:
    configured = os.environ.get("BRIX_BINARY")
    if configured:
        return configured
    for build in ("build/test", "build/release"):
        candidate = SOURCE_DIR / build / "src" / "app" / "brixland"
        if candidate.is_file():
            return str(candidate)
    raise RuntimeError("brixland program not found: build it or set BRIX_BINARY to its path")


class GameServer:
    """One headless game with a world generated from a seed, in a temporary folder."""

    def __init__(self, seed: int = 42) -> None:
        self._folder = tempfile.TemporaryDirectory(prefix="brix-python-")
        self.world_path = Path(self._folder.name) / "world.brixworld"
        self.seed = seed
        self.port: Optional[int] = None
        self._process: Optional[subprocess.Popen] = None
        self._output_lines: "queue.Queue[Optional[str]]" = queue.Queue()
        self.output: List[str] = []

    def start(self) -> int:
        command = [
            find_binary(), "--headless", "--port", "0",
            "--seed", str(self.seed), "--world", str(self.world_path),
        ]  # fmt: skip
        self._process = subprocess.Popen(
            command, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True
        )
        self._reader = threading.Thread(target=self._read_output, daemon=True)
        self._reader.start()
        while self.port is None:
            try:
                line = self._output_lines.get(timeout=START_TIMEOUT)
            except queue.Empty:
                self.kill()
                raise RuntimeError("the game did not report its port in time") from None
            if line is None:
                code = self._process.wait()
                raise RuntimeError(f"the game ended with code {code} before listening")
            match = _LISTENING.fullmatch(line.strip())
            if match:
                self.port = int(match.group(1))
        return self.port

    def _read_output(self) -> None:
        assert self._process is not None and self._process.stdout is not None
        for line in self._process.stdout:
            self.output.append(line)
            self._output_lines.put(line)
        self._output_lines.put(None)

    def stop(self) -> int:
        """Interrupt the game as a user would and return its exit code."""
        if self._process is None:
            raise RuntimeError("the game was not started")
        if self._process.poll() is None:
            self._process.send_signal(signal.SIGINT)
        try:
            code = self._process.wait(timeout=STOP_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.kill()
            raise RuntimeError("the game did not end after SIGINT") from None
        self._close_output()
        return code

    def kill(self) -> None:
        if self._process is not None and self._process.poll() is None:
            self._process.kill()
            self._process.wait()
        self._close_output()

    def _close_output(self) -> None:
        # The process has ended, so its output reaches its end soon.
        if self._process is not None and self._process.stdout is not None:
            self._reader.join(timeout=10)
            if not self._reader.is_alive():
                self._process.stdout.close()

    def cleanup(self) -> None:
        self.kill()
        self._folder.cleanup()


def run_example(
    name: str, port: int, *args: str, timeout: float = 300.0
) -> subprocess.CompletedProcess:
    """Run one example script as a user would, against the game on `port`."""
    return subprocess.run(
        [sys.executable, str(EXAMPLES_DIR / name), "--port", str(port), *args],
        capture_output=True,
        text=True,
        timeout=timeout,
    )
