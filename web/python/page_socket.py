"""Sockets to the game in this page, for the unmodified brixland package.

brixland connects with socket.create_connection and then only sends,
receives, and sets timeouts. In the page there is no network: install()
makes create_connection return a PageSocket, whose bytes go to the game's
worker through the page transport (python-worker.mjs), where each request
line runs through the game's own request parser and dispatcher. Every
address reaches the one game of this page.
"""

import itertools
import socket
import sys

import brixpage_transport as transport

_connection_ids = itertools.count(1)
_real_create_connection = socket.create_connection


class PageSocket:
    """The few socket calls brixland makes, carried to the game in this page."""

    def __init__(self, timeout):
        self._id = next(_connection_ids)
        self._timeout = timeout
        self._open = True

    def setsockopt(self, *args):
        pass

    def settimeout(self, seconds):
        self._timeout = seconds

    def gettimeout(self):
        return self._timeout

    def fileno(self):
        self._check_open()
        return -1

    def sendall(self, data):
        self._check_open()
        caught_up = transport.send(self._id, bytes(data))
        if caught_up is True:
            return
        if not transport.shared_memory:
            from pyodide.ffi import run_sync

            caught_up = run_sync(caught_up)
        if caught_up is None:
            # The game ended the connection (a line over its limit), as a
            # server closes a socket.
            raise BrokenPipeError(32, "Broken pipe")

    def recv(self, size):
        self._check_open()
        milliseconds = None if self._timeout is None else self._timeout * 1000.0
        answer = transport.receive(self._id, size, milliseconds)
        if not transport.shared_memory:
            from pyodide.ffi import run_sync

            answer = run_sync(answer)
        if answer is None:
            # The game has run every request sent so far and none of them is
            # answered: no reply can come, so waiting would only end in the
            # timeout.
            raise socket.timeout("timed out")
        return answer.to_bytes()

    def close(self):
        if self._open:
            self._open = False
            transport.close(self._id)

    def _check_open(self):
        if not self._open:
            raise OSError(9, "Bad file descriptor")

    def __enter__(self):
        return self

    def __exit__(self, *exc_info):
        self.close()


def create_connection(address, timeout=socket._GLOBAL_DEFAULT_TIMEOUT, source_address=None, **kwargs):
    if timeout is socket._GLOBAL_DEFAULT_TIMEOUT:
        timeout = socket.getdefaulttimeout()
    return PageSocket(timeout)


def install():
    socket.create_connection = create_connection


def run_script(source, name):
    """Runs a script as its own program: a fresh __main__ namespace, its name
    as argv[0], and sys.exit(0) counting as success."""
    path = f"/home/pyodide/examples/{name}" if name.endswith(".py") else name
    namespace = {"__name__": "__main__", "__file__": path, "__builtins__": __builtins__}
    sys.argv = [path]
    try:
        code = compile(source, path, "exec")
        exec(code, namespace)
    except SystemExit as end:
        if end.code not in (None, 0):
            if not isinstance(end.code, int):
                print(end.code, file=sys.stderr)
            raise RuntimeError(f"the script ended with {end.code!r}") from None
    finally:
        sys.stdout.flush()
        sys.stderr.flush()
