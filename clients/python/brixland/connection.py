"""The connection to a running game."""

from __future__ import annotations

import socket
from typing import NoReturn, Optional, Sequence

from . import wire
from .commands import Camera, Chat, Entity, Events, Player, World
from .errors import (
    BrixError,
    CommandFailed,
    ConnectFailed,
    ConnectionClosed,
    ConnectionRefused,
    ConnectTimeout,
    ProtocolError,
    ReplyTimeout,
)

DEFAULT_HOST = "localhost"
DEFAULT_PORT = 4711
DEFAULT_TIMEOUT = 30.0

# Replies are short; the longest is a list of block hits. Anything far longer
# is not a reply of this game and must not fill memory.
MAX_REPLY_BYTES = 16 * 1024 * 1024
_RECEIVE_SIZE = 65536

# The game serves as many scripts side by side as its --clients option
# allows, one by default; the requests of the next one wait unread until a
# place comes free. Say so when a wait runs out: this client cannot know how
# the game was started.
_MAY_BE_BUSY = (
    "the game may be serving other scripts: it serves as many at a time as"
    " its --clients option allows (one by default), and the next one waits"
    " for a place"
)


class Connection:
    """One connection to the BRIX API of a running game.

    The commands are grouped as the game names them: ``world.getBlock``
    is ``connection.world.get_block``, ``camera.mode.setFollow`` is
    ``connection.camera.mode.set_follow``. Coordinates are in blocks,
    relative to the world's spawn point.

    Commands that change the game are sent without waiting: the game
    answers none of them, and runs them in the order they were sent.
    Queries wait for their reply, so a query also tells that everything
    sent before it has been done.

    The game serves one connection at a time by default, or as many as its
    ``--clients N`` option allows; a further script waits until one of those
    disconnects, or, after half a minute, until the game closes one that
    has sent nothing all that time.
    Use a connection from one thread at a time.

    ``timeout`` (seconds, or None to wait forever) bounds the connect and
    every wait for a reply or for the game to take a request.
    """

    def __init__(
        self,
        host: str = DEFAULT_HOST,
        port: int = DEFAULT_PORT,
        timeout: Optional[float] = DEFAULT_TIMEOUT,
    ) -> None:
        self.host = host
        self.port = port
        self._socket: Optional[socket.socket] = None
        try:
            self._socket = socket.create_connection((host, port), timeout=timeout)
        except OSError as error:
            raise _socket_error(error, "connect", f"{host}:{port}", timeout) from None
        # Requests are tiny and a script waits for each reply: without this,
        # Nagle's algorithm would hold back a query behind unacknowledged bytes.
        self._socket.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self._pending = bytearray()
        self.world = World(self)
        self.player = Player(self)
        self.entity = Entity(self)
        self.camera = Camera(self)
        self.chat = Chat(self)
        self.events = Events(self)

    # Life cycle.

    def __enter__(self) -> Connection:
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    def close(self) -> None:
        """Close the connection. Requests already sent are still carried out."""
        if self._socket is not None:
            self._socket.close()
            self._socket = None
            self._pending.clear()

    @property
    def closed(self) -> bool:
        return self._socket is None

    @property
    def timeout(self) -> Optional[float]:
        return self._live_socket().gettimeout()

    @timeout.setter
    def timeout(self, seconds: Optional[float]) -> None:
        self._live_socket().settimeout(seconds)

    def fileno(self) -> int:
        return self._live_socket().fileno()

    # Requests.

    def send(self, command: str, *args: object) -> None:
        """Send a command that has no reply, built from its name and arguments.

        Ints and finite floats are written as the game reads them; a text
        argument must hold no comma and no line break. A query sent this way
        would leave its reply behind to be misread later, so it is refused.
        """
        if command in wire.QUERIES:
            raise ValueError(f"{command} has a reply: use query()")
        self._send_line(wire.request_line(command, [wire.raw_arg(a) for a in args]))

    def query(self, command: str, *args: object) -> str:
        """Send a query built by hand and return its reply line.

        Raises CommandFailed when the game answers "Fail". A command that
        the game never answers would only wait for the timeout, so it is
        refused.
        """
        if command in wire.COMMANDS_WITHOUT_REPLY:
            raise ValueError(f"{command} has no reply: use send()")
        return self.query_request(command, [wire.raw_arg(a) for a in args])

    def sync(self, timeout: Optional[float] = None) -> None:
        """Wait until the game has carried out every request sent so far.

        Many block changes can keep the game busy for a long time, so this
        waits as long as it takes unless a timeout (seconds) is given.
        """
        sock = self._live_socket()
        usual = sock.gettimeout()
        sock.settimeout(timeout)
        try:
            self.world.get_player_ids()
        finally:
            if self._socket is not None:
                self._socket.settimeout(usual)

    # The requests of the command groups, whose arguments are finished texts
    # (brixland.commands.Requests).

    def send_request(self, command: str, args: Sequence[str]) -> None:
        """Send a command without reply whose arguments are already argument texts."""
        self._send_line(wire.request_line(command, args))

    def query_request(self, command: str, args: Sequence[str]) -> str:
        """Send a query whose arguments are already argument texts; return its reply."""
        line = wire.request_line(command, args)
        self._send_line(line)
        reply = self._read_line()
        if reply == wire.FAIL:
            raise CommandFailed(line.decode("utf-8").rstrip("\n"))
        return reply

    def _live_socket(self) -> socket.socket:
        if self._socket is None:
            raise ConnectionClosed("the connection is closed")
        return self._socket

    def _send_line(self, line: bytes) -> None:
        sock = self._live_socket()
        try:
            sock.sendall(line)
        except OSError as error:
            self._fail(error, "send")

    def _read_line(self) -> str:
        sock = self._live_socket()
        while True:
            end = self._pending.find(b"\n")
            if end >= 0:
                line = bytes(self._pending[:end])
                del self._pending[: end + 1]
                if line.endswith(b"\r"):
                    line = line[:-1]
                return line.decode("utf-8", errors="replace")
            if len(self._pending) > MAX_REPLY_BYTES:
                self.close()
                raise ProtocolError("reply longer than any the game sends")
            try:
                received = sock.recv(_RECEIVE_SIZE)
            except OSError as error:
                self._fail(error, "receive")
            if not received:
                self.close()
                raise ConnectionClosed("the game closed the connection")
            self._pending += received

    def _fail(self, error: OSError, during: str) -> NoReturn:
        # After a timeout a late reply would be read as the answer to the
        # next query, and after any other error the stream is broken: the
        # connection cannot be used again either way.
        self.close()
        raise _socket_error(error, during, f"{self.host}:{self.port}", None) from None


def _socket_error(
    error: OSError, during: str, address: str, timeout: Optional[float]
) -> BrixError:
    """The error this library raises for a socket error while connecting,
    sending a request or waiting for a reply."""
    timed_out = isinstance(error, socket.timeout)
    if during == "connect":
        if timed_out:
            return ConnectTimeout(f"no connection to {address} within {timeout} s")
        if isinstance(error, ConnectionRefusedError):
            return ConnectionRefused(f"nothing listens on {address}: is the game running?")
        return ConnectFailed(f"cannot connect to {address} ({error})")
    if timed_out and during == "send":
        return ReplyTimeout(f"the game did not take the request in time: {_MAY_BE_BUSY}")
    if timed_out:
        return ReplyTimeout(f"no reply from the game within the timeout: {_MAY_BE_BUSY}")
    return ConnectionClosed(f"the game closed the connection ({error})")


def connect(
    host: str = DEFAULT_HOST,
    port: int = DEFAULT_PORT,
    timeout: Optional[float] = DEFAULT_TIMEOUT,
) -> Connection:
    """Connect to a running game; use the result in a ``with`` block."""
    return Connection(host, port, timeout)
