"""How a connection behaves around the game: closing, timeouts, a game that goes away."""

from __future__ import annotations

import os
import socket
import time
import unittest

from fixtures import TEST_TIMEOUT, GameTestCase
from gameserver import GameServer

import brixland
from brixland import (
    BrixError,
    ConnectFailed,
    ConnectionClosed,
    ConnectionRefused,
    ConnectTimeout,
    ReplyTimeout,
)


class ConnectionTest(GameTestCase):
    def test_requests_go_out_without_delay(self) -> None:
        game = self.connect()
        probe = socket.socket(fileno=os.dup(game.fileno()))
        try:
            self.assertEqual(probe.getsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY), 1)
        finally:
            probe.close()

    def test_default_host_connects_at_once(self) -> None:
        started = time.monotonic()
        game = brixland.connect(port=self.port, timeout=TEST_TIMEOUT)
        elapsed = time.monotonic() - started
        self.addCleanup(game.close)
        # Where "localhost" names ::1 first and the game does not listen
        # there, Windows retries the refused address for about 2 s before it
        # tries 127.0.0.1. A connection made at once takes milliseconds, even
        # in the sanitizer build; 1 s tells the two apart on a busy machine.
        self.assertLess(elapsed, 1.0)
        # The first address "localhost" names answered: no fall-back to the next.
        first = socket.getaddrinfo("localhost", self.port, type=socket.SOCK_STREAM)[0]
        probe = socket.socket(fileno=os.dup(game.fileno()))
        try:
            self.assertEqual(probe.getpeername()[0], first[4][0])
        finally:
            probe.close()
        self.assertEqual(game.world.get_player_ids(), [0])

    @unittest.skipUnless(socket.has_ipv6, "Python here has no IPv6")
    def test_both_loopback_addresses_answer(self) -> None:
        for host in ("::1", "127.0.0.1"):
            with self.subTest(host=host):
                with brixland.connect(host, self.port, timeout=TEST_TIMEOUT) as game:
                    game.world.get_block(0, 0, 0)

    def test_context_manager_closes_the_connection(self) -> None:
        with brixland.connect("127.0.0.1", self.port, timeout=TEST_TIMEOUT) as game:
            self.assertFalse(game.closed)
            game.world.get_block(0, 0, 0)
        self.assertTrue(game.closed)
        with self.assertRaises(ConnectionClosed):
            game.world.get_block(0, 0, 0)
        with self.assertRaises(ConnectionClosed):
            game.world.set_block(0, 0, 0, 1)
        game.close()  # closing twice is harmless

    def test_a_second_script_waits_for_the_first(self) -> None:
        first = self.connect()
        first.world.get_block(0, 0, 0)
        second = self.connect(timeout=0.5)
        with self.assertRaises(ReplyTimeout) as raised:
            second.world.get_block(0, 0, 0)
        # The message points at the way to run scripts side by side, and
        # claims nothing about how this game was started.
        self.assertIn("the game may be serving other scripts", str(raised.exception))
        self.assertIn("--clients", str(raised.exception))
        self.assertNotIn("unless it was started with", str(raised.exception))
        # A late reply would be read as the answer to the next query, so a
        # timed-out connection is closed rather than reused.
        self.assertTrue(second.closed)
        first.close()
        third = self.connect()
        self.assertEqual(third.world.get_player_ids(), [0])

    def test_timeout_can_be_changed(self) -> None:
        game = self.connect(timeout=5)
        self.assertEqual(game.timeout, 5)
        game.timeout = None
        self.assertIsNone(game.timeout)

    def test_refused_connection_says_the_game_is_not_running(self) -> None:
        with socket.create_server(("127.0.0.1", 0)) as placeholder:
            free_port = placeholder.getsockname()[1]
        with self.assertRaises(ConnectionRefused) as raised:
            brixland.connect("127.0.0.1", free_port, timeout=TEST_TIMEOUT)
        self.assertIn("is the game running?", str(raised.exception))
        # One except clause catches every error of the library; code that
        # catches the standard exception keeps working.
        self.assertIsInstance(raised.exception, BrixError)
        self.assertIsInstance(raised.exception, ConnectionRefusedError)


class ConnectTimeoutTest(unittest.TestCase):
    def test_a_connection_not_made_in_time_is_no_reply_timeout(self) -> None:
        # A listener that never accepts takes one connection into its queue
        # and lets the next attempts wait: fill the queue until one waits.
        listener = socket.create_server(("127.0.0.1", 0), backlog=0)
        self.addCleanup(listener.close)
        port = listener.getsockname()[1]
        for _ in range(16):
            probe = socket.socket()
            self.addCleanup(probe.close)
            probe.settimeout(0.5)
            try:
                probe.connect(("127.0.0.1", port))
            except socket.timeout:
                break
        else:
            self.fail("the listener's queue never filled")
        with self.assertRaises(ConnectTimeout) as raised:
            brixland.connect("127.0.0.1", port, timeout=0.5)
        self.assertIn(f"no connection to 127.0.0.1:{port} within 0.5 s", str(raised.exception))
        self.assertNotIsInstance(raised.exception, ReplyTimeout)
        self.assertIsInstance(raised.exception, ConnectFailed)
        self.assertIsInstance(raised.exception, TimeoutError)


class GameGoesAwayTest(unittest.TestCase):
    def test_query_after_the_game_ended_raises_connection_closed(self) -> None:
        server = GameServer(seed=42)
        self.addCleanup(server.cleanup)
        port = server.start()
        game = brixland.connect("127.0.0.1", port, timeout=TEST_TIMEOUT)
        self.addCleanup(game.close)
        game.sync()
        self.assertEqual(server.stop(), 0)
        with self.assertRaises(ConnectionClosed):
            game.world.get_block(0, 0, 0)
        self.assertTrue(game.closed)


if __name__ == "__main__":
    unittest.main()
