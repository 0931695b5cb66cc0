"""The commands of the BRIX API, grouped as the game names them.

Each method sends one request. Methods named ``get_*`` and
``events.block.hits`` are queries: they wait for the reply and raise
CommandFailed when the game answers "Fail". All other methods change the
game; the game does not answer them, so they return at once.
"""

from __future__ import annotations

from typing import TYPE_CHECKING, List, Optional

from . import wire
from .types import Block, BlockHit, BlockPos, Vec3

if TYPE_CHECKING:
    from .connection import Connection


def _ints(*pairs: tuple) -> List[str]:
    return [wire.int_arg(value, what) for what, value in pairs]


def _reals(*pairs: tuple) -> List[str]:
    return [wire.real_arg(value, what) for what, value in pairs]


class _Group:
    def __init__(self, connection: Connection) -> None:
        self._connection = connection


class Checkpoint(_Group):
    """``world.checkpoint.*``: one saved copy of the whole world."""

    def save(self) -> None:
        """Save a copy of every block and the player's position, replacing any earlier one."""
        self._connection._send("world.checkpoint.save", [])

    def restore(self) -> None:
        """Put the saved copy back; does nothing when none was saved.

        The copy stays saved, so it can be restored again.
        """
        self._connection._send("world.checkpoint.restore", [])


class World(_Group):
    """``world.*``: blocks, terrain height, checkpoints and world settings."""

    def __init__(self, connection: Connection) -> None:
        super().__init__(connection)
        self.checkpoint = Checkpoint(connection)

    def get_block(self, x: int, y: int, z: int) -> int:
        """The id of the block at (x, y, z); 0 (air) outside the world."""
        reply = self._connection._query("world.getBlock", _ints(("x", x), ("y", y), ("z", z)))
        return wire.parse_int(reply, "a block id")

    def get_block_with_data(self, x: int, y: int, z: int) -> Block:
        """The id and data value of the block at (x, y, z)."""
        args = _ints(("x", x), ("y", y), ("z", z))
        return wire.parse_block(self._connection._query("world.getBlockWithData", args))

    def set_block(self, x: int, y: int, z: int, block_id: int, data: Optional[int] = None) -> None:
        """Set one block. Writes outside the world are ignored.

        Each changed block makes the game recompute the light of the whole
        world: for more than a few blocks, prefer set_blocks.
        """
        args = _ints(("x", x), ("y", y), ("z", z), ("block_id", block_id))
        if data is not None:
            args.append(wire.int_arg(data, "data"))
        self._connection._send("world.setBlock", args)

    def set_blocks(
        self,
        x1: int,
        y1: int,
        z1: int,
        x2: int,
        y2: int,
        z2: int,
        block_id: int,
        data: Optional[int] = None,
    ) -> None:
        """Fill the box between two corners (both included, in any order) with one block."""
        args = _ints(
            ("x1", x1), ("y1", y1), ("z1", z1), ("x2", x2), ("y2", y2), ("z2", z2),
            ("block_id", block_id),
        )  # fmt: skip
        if data is not None:
            args.append(wire.int_arg(data, "data"))
        self._connection._send("world.setBlocks", args)

    def get_height(self, x: int, z: int) -> int:
        """The y of the first free cell above the highest block of column (x, z).

        Relative to the spawn point like every y: in a new world the spawn
        point stands on the ground, so get_height(0, 0) is 0 there.
        """
        reply = self._connection._query("world.getHeight", _ints(("x", x), ("z", z)))
        return wire.parse_int(reply, "a height")

    def get_player_ids(self) -> List[int]:
        """The entity ids of the players in the world."""
        return wire.parse_int_list(self._connection._query("world.getPlayerIds", []))

    def setting(self, name: str, value: bool) -> None:
        """Turn a world setting such as "world_immutable" on or off."""
        args = [wire.name_arg(name, "setting name"), wire.bool_arg(value)]
        self._connection._send("world.setting", args)


class Player(_Group):
    """``player.*``: the position and settings of the player."""

    def get_pos(self) -> Vec3:
        """Where the player's feet are."""
        return wire.parse_vec3(self._connection._query("player.getPos", []))

    def set_pos(self, x: float, y: float, z: float) -> None:
        """Move the player's feet to (x, y, z)."""
        self._connection._send("player.setPos", _reals(("x", x), ("y", y), ("z", z)))

    def get_tile(self) -> BlockPos:
        """The block the player's feet are in."""
        return wire.parse_block_pos(self._connection._query("player.getTile", []))

    def set_tile(self, x: int, y: int, z: int) -> None:
        """Move the player to the corner of block (x, y, z)."""
        self._connection._send("player.setTile", _ints(("x", x), ("y", y), ("z", z)))

    def setting(self, name: str, value: bool) -> None:
        """Turn a player setting such as "autojump" on or off."""
        args = [wire.name_arg(name, "setting name"), wire.bool_arg(value)]
        self._connection._send("player.setting", args)


class Entity(_Group):
    """``entity.*``: any entity by id (the player is entity 0)."""

    def get_pos(self, entity_id: int) -> Vec3:
        """Where the entity is; CommandFailed when the game has no such entity."""
        reply = self._connection._query("entity.getPos", _ints(("entity_id", entity_id)))
        return wire.parse_vec3(reply)

    def set_pos(self, entity_id: int, x: float, y: float, z: float) -> None:
        """Move an entity; an unknown id is ignored by the game."""
        args = _ints(("entity_id", entity_id)) + _reals(("x", x), ("y", y), ("z", z))
        self._connection._send("entity.setPos", args)

    def get_tile(self, entity_id: int) -> BlockPos:
        """The block the entity is in; CommandFailed when the game has no such entity."""
        reply = self._connection._query("entity.getTile", _ints(("entity_id", entity_id)))
        return wire.parse_block_pos(reply)

    def set_tile(self, entity_id: int, x: int, y: int, z: int) -> None:
        """Move an entity to the corner of block (x, y, z)."""
        args = _ints(("entity_id", entity_id), ("x", x), ("y", y), ("z", z))
        self._connection._send("entity.setTile", args)


class CameraMode(_Group):
    """``camera.mode.*``: how the game window looks at the world."""

    def _set(self, command: str, entity_id: Optional[int]) -> None:
        args = [] if entity_id is None else _ints(("entity_id", entity_id))
        self._connection._send(command, args)

    def set_normal(self, entity_id: Optional[int] = None) -> None:
        """Look through the eyes of an entity (the current target when None)."""
        self._set("camera.mode.setNormal", entity_id)

    def set_third_person(self, entity_id: Optional[int] = None) -> None:
        """Look at an entity from behind (the current target when None)."""
        self._set("camera.mode.setThirdPerson", entity_id)

    def set_follow(self, entity_id: Optional[int] = None) -> None:
        """Follow an entity; the game treats this like set_third_person."""
        self._set("camera.mode.setFollow", entity_id)

    def set_fixed(self) -> None:
        """Hold the camera still at the position given by set_pos."""
        self._connection._send("camera.mode.setFixed", [])

    def set_pos(self, x: float, y: float, z: float) -> None:
        """Place the fixed camera at (x, y, z); same as camera.set_pos."""
        self._connection._send("camera.mode.setPos", _reals(("x", x), ("y", y), ("z", z)))


class Camera(_Group):
    """``camera.*``: the view of the game window."""

    def __init__(self, connection: Connection) -> None:
        super().__init__(connection)
        self.mode = CameraMode(connection)

    def set_pos(self, x: float, y: float, z: float) -> None:
        """Place the fixed camera at (x, y, z)."""
        self._connection._send("camera.setPos", _reals(("x", x), ("y", y), ("z", z)))


class Chat(_Group):
    """``chat.*``: messages shown in the game window."""

    def post(self, text: str) -> None:
        """Show one line of text in the game's message log.

        Line breaks in the text are replaced by spaces: a request is a
        single line. Spaces at either end are dropped by the game, and an
        empty text posts nothing.
        """
        text = wire.chat_text(text)
        self._connection._send("chat.post", [text] if text else [])


class BlockEvents(_Group):
    """``events.block.*``."""

    def hits(self) -> List[BlockHit]:
        """The blocks hit in the game window since the last call, oldest first.

        Each hit is reported once. The headless game has no window, so it
        never has hits to report.
        """
        return wire.parse_block_hits(self._connection._query("events.block.hits", []))


class Events(_Group):
    """``events.*``: things that happened in the game window."""

    def __init__(self, connection: Connection) -> None:
        super().__init__(connection)
        self.block = BlockEvents(connection)

    def clear(self) -> None:
        """Forget every event not read yet."""
        self._connection._send("events.clear", [])
