"""The commands of the BRIX API, grouped as the game names them.

Each method sends one request. Methods named ``get_*`` and
``events.block.hits`` are queries: they wait for the reply and raise
CommandFailed when the game answers "Fail". All other methods change the
game; the game does not answer them, so they return at once.

The groups check and write the arguments, and hand the finished request to
whatever carries it: a `Requests` object, which is usually a Connection.
"""

from __future__ import annotations

from typing import List, Optional, Protocol, Sequence, Tuple, Union

from . import blocks, wire
from .types import Block, BlockHit, BlockPos, Vec3

# A block to write: an id, or a Block of id and data value.
BlockArg = Union[int, Block, Tuple[int, int]]

# World settings the game knows; it stores any name, so a misspelt one
# would be kept without effect and without a word.
WORLD_SETTINGS = frozenset({"world_immutable", "nametags_visible"})
PLAYER_SETTINGS = frozenset({"autojump"})


class Requests(Protocol):
    """What the command groups need from a connection to the game."""

    def send_request(self, command: str, args: Sequence[str]) -> None:
        """Send a command that has no reply; the arguments are finished texts."""
        ...

    def query_request(self, command: str, args: Sequence[str]) -> str:
        """Send a query and return its reply; CommandFailed on "Fail"."""
        ...


def _ints(*pairs: tuple) -> List[str]:
    return [wire.int_arg(value, what) for what, value in pairs]


def _cells(*pairs: tuple) -> List[str]:
    """Block coordinates: a float among them gets a hint how to make a cell of it."""
    return [wire.int_arg(value, what, wire.CELL_HINT) for what, value in pairs]


def _reals(*pairs: tuple) -> List[str]:
    return [wire.real_arg(value, what) for what, value in pairs]


def _block(block: BlockArg, data: Optional[int]) -> List[str]:
    """The id and, when given, the data value of a block to write."""
    if isinstance(block, tuple):
        if data is not None:
            raise TypeError("give the data value inside the Block or as data, not both")
        block_id, data = Block(*block)
    else:
        block_id = block
    args = [str(blocks.check_id(block_id))]
    if data is not None:
        args.append(str(blocks.check_data(data)))
    return args


def _setting(name: str, known: frozenset, what: str) -> str:
    text = wire.name_arg(name, "setting name")
    if text not in known:
        choices = ", ".join(sorted(known))
        raise ValueError(
            f"unknown {what} setting {text!r}: the game knows {choices}"
            f" (game.send(\"{what}.setting\", name, 1) sends any name)"
        )
    return text


class _Group:
    def __init__(self, requests: Requests) -> None:
        self._requests = requests


class Checkpoint(_Group):
    """``world.checkpoint.*``: one saved copy of the whole world."""

    def save(self) -> None:
        """Save a copy of every block and the player's position, replacing any earlier one."""
        self._requests.send_request("world.checkpoint.save", [])

    def restore(self) -> None:
        """Put the saved copy back; does nothing when none was saved.

        The copy stays saved, so it can be restored again.
        """
        self._requests.send_request("world.checkpoint.restore", [])


class World(_Group):
    """``world.*``: blocks, terrain height, checkpoints and world settings."""

    def __init__(self, requests: Requests) -> None:
        super().__init__(requests)
        self.checkpoint = Checkpoint(requests)

    def get_block(self, x: int, y: int, z: int) -> int:
        """The id of the block at (x, y, z); 0 (air) outside the world.

        blocks.name() turns the id into its name.
        """
        reply = self._requests.query_request("world.getBlock", _cells(("x", x), ("y", y), ("z", z)))
        return wire.parse_int(reply, "a block id")

    def get_block_with_data(self, x: int, y: int, z: int) -> Block:
        """The id and data value of the block at (x, y, z)."""
        args = _cells(("x", x), ("y", y), ("z", z))
        return wire.parse_block(self._requests.query_request("world.getBlockWithData", args))

    def set_block(
        self, x: int, y: int, z: int, block_id: BlockArg, data: Optional[int] = None
    ) -> None:
        """Set one block. Writes outside the world are ignored.

        block_id is an id (0-255) with an optional data value (0-15), or a
        Block of both, such as get_block_with_data returns or
        blocks.RED_WOOL. A block that lets light through or gives light
        differently from the one it replaces makes the game relight the
        cells around it; for a box of blocks, set_blocks does that once.
        """
        args = _cells(("x", x), ("y", y), ("z", z)) + _block(block_id, data)
        self._requests.send_request("world.setBlock", args)

    def set_blocks(
        self,
        x1: int,
        y1: int,
        z1: int,
        x2: int,
        y2: int,
        z2: int,
        block_id: BlockArg,
        data: Optional[int] = None,
    ) -> None:
        """Fill the box between two corners (both included, in any order) with one block.

        The block is given as for set_block.
        """
        args = _cells(
            ("x1", x1), ("y1", y1), ("z1", z1), ("x2", x2), ("y2", y2), ("z2", z2)
        ) + _block(block_id, data)  # fmt: skip
        self._requests.send_request("world.setBlocks", args)

    def get_height(self, x: int, z: int) -> int:
        """The y of the first free cell above the highest block of column (x, z).

        Relative to the spawn point like every y: in a new world the spawn
        point stands on the ground, so get_height(0, 0) is 0 there.
        """
        reply = self._requests.query_request("world.getHeight", _cells(("x", x), ("z", z)))
        return wire.parse_int(reply, "a height")

    def get_player_ids(self) -> List[int]:
        """The entity ids of the players in the world."""
        return wire.parse_int_list(self._requests.query_request("world.getPlayerIds", []))

    def setting(self, name: str, value: bool) -> None:
        """Turn a world setting on or off: "world_immutable" (the player in the
        window can neither break nor place blocks) or "nametags_visible".

        Another name raises ValueError: the game would store it and do nothing.
        """
        args = [_setting(name, WORLD_SETTINGS, "world"), wire.bool_arg(value)]
        self._requests.send_request("world.setting", args)


class Player(_Group):
    """``player.*``: the position and settings of the player."""

    def get_pos(self) -> Vec3:
        """Where the player's feet are."""
        return wire.parse_vec3(self._requests.query_request("player.getPos", []))

    def set_pos(self, x: float, y: float, z: float) -> None:
        """Move the player's feet to (x, y, z)."""
        self._requests.send_request("player.setPos", _reals(("x", x), ("y", y), ("z", z)))

    def get_tile(self) -> BlockPos:
        """The block the player's feet are in."""
        return wire.parse_block_pos(self._requests.query_request("player.getTile", []))

    def set_tile(self, x: int, y: int, z: int) -> None:
        """Move the player to the corner of block (x, y, z)."""
        self._requests.send_request("player.setTile", _cells(("x", x), ("y", y), ("z", z)))

    def setting(self, name: str, value: bool) -> None:
        """Turn the player setting "autojump" on or off.

        Another name raises ValueError: the game would store it and do nothing.
        """
        args = [_setting(name, PLAYER_SETTINGS, "player"), wire.bool_arg(value)]
        self._requests.send_request("player.setting", args)


class Entity(_Group):
    """``entity.*``: any entity by id (the player is entity 0)."""

    def get_pos(self, entity_id: int) -> Vec3:
        """Where the entity is; CommandFailed when the game has no such entity."""
        reply = self._requests.query_request("entity.getPos", _ints(("entity_id", entity_id)))
        return wire.parse_vec3(reply)

    def set_pos(self, entity_id: int, x: float, y: float, z: float) -> None:
        """Move an entity; an unknown id is ignored by the game."""
        args = _ints(("entity_id", entity_id)) + _reals(("x", x), ("y", y), ("z", z))
        self._requests.send_request("entity.setPos", args)

    def get_tile(self, entity_id: int) -> BlockPos:
        """The block the entity is in; CommandFailed when the game has no such entity."""
        reply = self._requests.query_request("entity.getTile", _ints(("entity_id", entity_id)))
        return wire.parse_block_pos(reply)

    def set_tile(self, entity_id: int, x: int, y: int, z: int) -> None:
        """Move an entity to the corner of block (x, y, z)."""
        args = _ints(("entity_id", entity_id)) + _cells(("x", x), ("y", y), ("z", z))
        self._requests.send_request("entity.setTile", args)


class CameraMode(_Group):
    """``camera.mode.*``: how the game window looks at the world."""

    def _set(self, command: str, entity_id: Optional[int]) -> None:
        args = [] if entity_id is None else _ints(("entity_id", entity_id))
        self._requests.send_request(command, args)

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
        self._requests.send_request("camera.mode.setFixed", [])

    def set_pos(self, x: float, y: float, z: float) -> None:
        """Place the fixed camera at (x, y, z); same as camera.set_pos."""
        self._requests.send_request("camera.mode.setPos", _reals(("x", x), ("y", y), ("z", z)))


class Camera(_Group):
    """``camera.*``: the view of the game window."""

    def __init__(self, requests: Requests) -> None:
        super().__init__(requests)
        self.mode = CameraMode(requests)

    def set_pos(self, x: float, y: float, z: float) -> None:
        """Place the fixed camera at (x, y, z)."""
        self._requests.send_request("camera.setPos", _reals(("x", x), ("y", y), ("z", z)))


class Chat(_Group):
    """``chat.*``: messages shown in the game window."""

    def post(self, text: str) -> None:
        """Show one line of text in the game's message log.

        Line breaks in the text are replaced by spaces: a request is a
        single line. Spaces at either end are dropped by the game, and an
        empty text posts nothing.
        """
        text = wire.chat_text(text)
        self._requests.send_request("chat.post", [text] if text else [])


class BlockEvents(_Group):
    """``events.block.*``."""

    def hits(self) -> List[BlockHit]:
        """The blocks hit in the game window since the last call, oldest first.

        Each hit is reported once. The headless game has no window, so it
        never has hits to report.
        """
        return wire.parse_block_hits(self._requests.query_request("events.block.hits", []))


class Events(_Group):
    """``events.*``: things that happened in the game window."""

    def __init__(self, requests: Requests) -> None:
        super().__init__(requests)
        self.block = BlockEvents(requests)

    def clear(self) -> None:
        """Forget every event not read yet."""
        self._requests.send_request("events.clear", [])
