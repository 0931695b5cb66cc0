"""Small value types for positions, blocks and block hits."""

from __future__ import annotations

import math
from dataclasses import dataclass
from typing import NamedTuple


class Vec3(NamedTuple):
    """A position in blocks, relative to the spawn point; y points up."""

    x: float
    y: float
    z: float

    def tile(self) -> BlockPos:
        """The block this position lies in (rounded down, also below zero)."""
        return BlockPos(math.floor(self.x), math.floor(self.y), math.floor(self.z))

    def __str__(self) -> str:
        # Positions come back as binary fractions such as 12.700000000000001;
        # a hundredth of a block is finer than anyone needs to read. repr()
        # stays exact.
        return f"Vec3({_rounded(self.x)}, {_rounded(self.y)}, {_rounded(self.z)})"


def _rounded(value: float) -> str:
    text = f"{value:.2f}".rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


class BlockPos(NamedTuple):
    """Whole-block coordinates, relative to the spawn point."""

    x: int
    y: int
    z: int


class Block(NamedTuple):
    """A block id with its data value (colour, orientation and the like)."""

    id: int
    data: int


@dataclass(frozen=True)
class BlockHit:
    """One block the player hit in the game window.

    `pos` is the block's position relative to the spawn point, `face` the
    side that was hit and `entity_id` the id of the player who hit it.
    """

    pos: BlockPos
    face: int
    entity_id: int
