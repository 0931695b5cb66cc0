"""Exceptions raised by the Brixland client."""

from __future__ import annotations


class BrixError(Exception):
    """Base class of every error this package raises on purpose."""


class CommandFailed(BrixError):
    """The game answered a query with "Fail".

    The game says "Fail" when a query has the wrong number of arguments, an
    argument it cannot read, or names an entity it does not know. The
    connection stays usable.
    """

    def __init__(self, request: str) -> None:
        super().__init__(f"the game answered Fail to {request}")
        self.request = request


class ConnectFailed(BrixError, ConnectionError):
    """No connection to the game could be made (the host is unknown or
    cannot be reached)."""


class ConnectTimeout(ConnectFailed, TimeoutError):
    """No connection could be made within the timeout: the host did not
    answer at all (it may be switched off, or a firewall drops the attempt),
    or the game is too busy to take new connections."""


class ConnectionRefused(ConnectFailed, ConnectionRefusedError):
    """Nothing listens on the port: the game is not running, or it listens
    on another port or address."""


class ConnectionClosed(BrixError, ConnectionError):
    """The game closed the connection, or it was closed on this side."""


class ReplyTimeout(BrixError, TimeoutError):
    """The game did not answer (or take a request) within the timeout on a
    connection that had been made.

    The game serves one script at a time by default, or as many as its
    ``--clients`` option allows: while other scripts hold every place, this
    one waits and may time out.

    A reply may still arrive later and would then be read as the answer to
    the next query, so the connection is closed when this is raised.
    """


class ProtocolError(BrixError):
    """The game sent a reply this client cannot read."""
