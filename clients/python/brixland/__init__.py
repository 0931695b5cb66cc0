"""A Python client for the BRIX API of Brixland.

    import brixland

    with brixland.connect() as game:
        x, y, z = game.player.get_tile()
        game.world.set_block(x + 1, y, z, brixland.blocks.GOLD_BLOCK)
        game.chat.post("Hello from Python")
"""

from . import blocks
from .connection import DEFAULT_HOST, DEFAULT_PORT, DEFAULT_TIMEOUT, Connection, connect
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
from .types import Block, BlockHit, BlockPos, Vec3

__version__ = "0.1.0"

__all__ = [
    "Block",
    "BlockHit",
    "BlockPos",
    "BrixError",
    "CommandFailed",
    "ConnectFailed",
    "Connection",
    "ConnectionClosed",
    "ConnectionRefused",
    "ConnectTimeout",
    "DEFAULT_HOST",
    "DEFAULT_PORT",
    "DEFAULT_TIMEOUT",
    "ProtocolError",
    "ReplyTimeout",
    "Vec3",
    "blocks",
    "connect",
]
