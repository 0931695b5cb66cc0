"""A test case base class that shares one running game per class."""

from __future__ import annotations

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

import brixland  # noqa: E402
from gameserver import GameServer  # noqa: E402

# Generous, because the test build runs the game under sanitizers.
TEST_TIMEOUT = 60.0


class GameTestCase(unittest.TestCase):
    """Starts one headless game (seed 42) for the class and checks that it
    ends cleanly: a crash or a sanitizer report while serving the class's
    tests shows up as a non-zero exit code."""

    server: GameServer
    port: int

    @classmethod
    def setUpClass(cls) -> None:
        cls.server = GameServer(seed=42)
        cls.port = cls.server.start()

    @classmethod
    def tearDownClass(cls) -> None:
        try:
            code = cls.server.stop()
        finally:
            cls.server.cleanup()
        if code != 0:
            raise AssertionError(f"the game exited with code {code}")

    def connect(self, timeout: float = TEST_TIMEOUT) -> brixland.Connection:
        connection = brixland.connect("127.0.0.1", self.port, timeout=timeout)
        self.addCleanup(connection.close)
        return connection
