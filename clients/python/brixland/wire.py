"""The text of requests and replies.

A request is one line: a command name, then its arguments separated by
commas inside parentheses. The game has no quoting, so an argument must not
contain a comma (it would split in two) or a line break (it would end the
request early and let the rest run as a second request). The helpers here
turn Python values into safe argument texts and read reply lines back into
values; nothing in this module touches a socket.
"""

from __future__ import annotations

import math
import operator
import re
from numbers import Integral, Real
from typing import Iterable, List

from .errors import ProtocolError
from .types import Block, BlockHit, BlockPos, Vec3

INT32_MIN = -(2**31)
INT32_MAX = 2**31 - 1

FAIL = "Fail"

# The commands that answer; every other command of the game answers nothing.
QUERIES = frozenset(
    {
        "player.getPos",
        "player.getTile",
        "world.getBlock",
        "world.getBlockWithData",
        "world.getHeight",
        "world.getPlayerIds",
        "entity.getPos",
        "entity.getTile",
        "events.block.hits",
    }
)
COMMANDS_WITHOUT_REPLY = frozenset(
    {
        "player.setPos",
        "player.setTile",
        "player.setting",
        "world.setBlock",
        "world.setBlocks",
        "world.setting",
        "world.checkpoint.save",
        "world.checkpoint.restore",
        "entity.setPos",
        "entity.setTile",
        "chat.post",
        "camera.setPos",
        "camera.mode.setNormal",
        "camera.mode.setThirdPerson",
        "camera.mode.setFollow",
        "camera.mode.setFixed",
        "camera.mode.setPos",
        "events.clear",
    }
)

_LINE_BREAKS = re.compile(r"\r\n|\r|\n")
_COMMAND_NAME = re.compile(r"[A-Za-z][A-Za-z0-9_.]*")
_INT = re.compile(r"-?[0-9]+")
_REAL = re.compile(r"[+-]?(?:(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?|inf|nan)")


# Said when a float is given for a block coordinate.
CELL_HINT = (
    "pos.tile() gives the block a Vec3 position lies in;"
    " math.floor(value) or int(value) (towards zero) make one number whole"
)


def int_arg(value: object, what: str = "argument", hint: str = "") -> str:
    """The text of a 32-bit integer argument.

    Booleans and floats are refused so that a slip such as passing 1.5 for a
    block coordinate shows at once instead of being rounded silently; the
    hint, when given, follows the message for a float.
    """
    if isinstance(value, bool):
        raise TypeError(f"{what} must be an int, not bool")
    try:
        # int(): before Python 3.11 an IntEnum such as WoolColour prints its name.
        number = int(operator.index(value))  # type: ignore[arg-type]
    except TypeError:
        if isinstance(value, Real) and hint:
            kind = type(value).__name__
            raise TypeError(f"{what} must be an int, not the {kind} {value!r}: {hint}") from None
        raise TypeError(f"{what} must be an int, not {type(value).__name__}") from None
    if not INT32_MIN <= number <= INT32_MAX:
        raise ValueError(f"{what} {number} does not fit in 32 bits")
    return str(number)


def real_arg(value: object, what: str = "argument") -> str:
    """The text of a real-number argument; it must be finite."""
    if isinstance(value, bool) or not isinstance(value, Real):
        raise TypeError(f"{what} must be a number, not {type(value).__name__}")
    number = float(value)
    if not math.isfinite(number):
        raise ValueError(f"{what} must be finite, not {number}")
    # repr() gives the shortest text that reads back as the same double.
    return repr(number)


def bool_arg(value: object) -> str:
    """The text of an on/off setting value: 1 or 0."""
    return "1" if value else "0"


def name_arg(value: object, what: str = "name") -> str:
    """The text of a setting name.

    A comma would split the name into two arguments and a line break would
    end the request, so both are refused.
    """
    if not isinstance(value, str):
        raise TypeError(f"{what} must be a str, not {type(value).__name__}")
    if "," in value or "\n" in value or "\r" in value:
        raise ValueError(f"{what} must not contain a comma or a line break: {value!r}")
    return value


def chat_text(text: object) -> str:
    """The text of a chat line: every line break becomes a space.

    The game ends a request at a line feed, so a line break left in the text
    would cut the message and run whatever follows as a request of its own.
    """
    if not isinstance(text, str):
        raise TypeError(f"chat text must be a str, not {type(text).__name__}")
    return _LINE_BREAKS.sub(" ", text)


def request_line(command: str, args: Iterable[str]) -> bytes:
    """The bytes of one request, line feed included."""
    if not isinstance(command, str) or not _COMMAND_NAME.fullmatch(command):
        raise ValueError(f"not a command name: {command!r}")
    return f"{command}({','.join(args)})\n".encode("utf-8")


def raw_arg(value: object) -> str:
    """The text of an argument of a request built by hand.

    Ints and finite floats are written as the game reads them; a text is
    sent as it is, as long as it holds no comma and no line break.
    """
    if isinstance(value, str):
        return name_arg(value, "argument")
    if isinstance(value, Real) and not isinstance(value, Integral):
        return real_arg(value)
    return int_arg(value)


# Replies.


def _fields(reply: str, count: int, what: str) -> List[str]:
    fields = reply.split(",")
    if len(fields) != count:
        raise ProtocolError(f"expected {what}, got {reply!r}")
    return fields


def parse_int(reply: str, what: str = "an integer") -> int:
    if not _INT.fullmatch(reply):
        raise ProtocolError(f"expected {what}, got {reply!r}")
    return int(reply)


def parse_real(reply: str, what: str = "a number") -> float:
    if not _REAL.fullmatch(reply):
        raise ProtocolError(f"expected {what}, got {reply!r}")
    return float(reply)


def parse_vec3(reply: str) -> Vec3:
    x, y, z = (parse_real(f, "a position x,y,z") for f in _fields(reply, 3, "a position x,y,z"))
    return Vec3(x, y, z)


def parse_block_pos(reply: str) -> BlockPos:
    x, y, z = (parse_int(f, "a block position") for f in _fields(reply, 3, "a block position"))
    return BlockPos(x, y, z)


def parse_block(reply: str) -> Block:
    block_id, data = (parse_int(f, "a block id,data") for f in _fields(reply, 2, "a block id,data"))
    return Block(block_id, data)


def parse_int_list(reply: str) -> List[int]:
    """A list of integers joined by "|"; the empty reply is the empty list."""
    if reply == "":
        return []
    return [parse_int(item, "a list of integers") for item in reply.split("|")]


def parse_block_hits(reply: str) -> List[BlockHit]:
    """Hits written as x,y,z,face,entity and joined by "|"."""
    if reply == "":
        return []
    hits = []
    for item in reply.split("|"):
        x, y, z, face, entity = (
            parse_int(f, "a block hit") for f in _fields(item, 5, "a block hit x,y,z,face,entity")
        )
        hits.append(BlockHit(BlockPos(x, y, z), face, entity))
    return hits
