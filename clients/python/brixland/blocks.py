"""Names for the block ids the game knows, for readable scripts.

    from brixland import blocks

    game.world.set_block(x, y, z, blocks.SAND)
    game.world.set_block(x, y + 1, z, blocks.RED_WOOL)    # wool with its colour
    print(blocks.name(12))                                # SAND

Any id from 0 to 255 can be placed; the ids named here are the ones the
game treats or draws as blocks of their own. Wool (id 35) takes its colour
from its data value: `WoolColour` names the sixteen values, and the
`*_WOOL` names (`WHITE_WOOL` ... `BLACK_WOOL`) are ready-made `Block`
values of id and colour that `set_block` and `set_blocks` accept.
"""

from __future__ import annotations

import operator
from enum import IntEnum
from typing import Dict, Optional, Union

from .types import Block

MIN_ID = 0
MAX_ID = 255
MIN_DATA = 0
MAX_DATA = 15

AIR = 0
STONE = 1
GRASS = 2
DIRT = 3
COBBLESTONE = 4
PLANKS = 5
SAPLING = 6
BEDROCK = 7
WATER = 8
STILL_WATER = 9
LAVA = 10
STILL_LAVA = 11
SAND = 12
GRAVEL = 13
GOLD_ORE = 14
IRON_ORE = 15
COAL_ORE = 16
WOOD = 17
LEAVES = 18
SPONGE = 19
GLASS = 20
LAPIS_LAZULI_ORE = 21
LAPIS_LAZULI_BLOCK = 22
SANDSTONE = 24
BED = 26
COBWEB = 30
TALL_GRASS = 31
WOOL = 35
YELLOW_FLOWER = 37
RED_FLOWER = 38
BROWN_MUSHROOM = 39
RED_MUSHROOM = 40
GOLD_BLOCK = 41
IRON_BLOCK = 42
DOUBLE_STONE_SLAB = 43
STONE_SLAB = 44
BRICKS = 45
TNT = 46
BOOKSHELF = 47
MOSSY_COBBLESTONE = 48
OBSIDIAN = 49
TORCH = 50
FIRE = 51
WOODEN_STAIRS = 53
CHEST = 54
DIAMOND_ORE = 56
DIAMOND_BLOCK = 57
CRAFTING_TABLE = 58
WHEAT = 59
FARMLAND = 60
FURNACE = 61
LIT_FURNACE = 62
WOODEN_DOOR = 64
LADDER = 65
COBBLESTONE_STAIRS = 67
IRON_DOOR = 71
REDSTONE_ORE = 73
GLOWING_REDSTONE_ORE = 74
SNOW = 78
ICE = 79
SNOW_BLOCK = 80
CACTUS = 81
CLAY = 82
SUGAR_CANE = 83
FENCE = 85
GLOWSTONE = 89
PUMPKIN_LANTERN = 91
STONE_BRICKS = 98


class WoolColour(IntEnum):
    """The colour of wool (id 35) by its data value."""

    WHITE = 0
    ORANGE = 1
    MAGENTA = 2
    LIGHT_BLUE = 3
    YELLOW = 4
    LIME = 5
    PINK = 6
    GREY = 7
    LIGHT_GREY = 8
    CYAN = 9
    PURPLE = 10
    BLUE = 11
    BROWN = 12
    GREEN = 13
    RED = 14
    BLACK = 15


WHITE_WOOL = Block(WOOL, WoolColour.WHITE)
ORANGE_WOOL = Block(WOOL, WoolColour.ORANGE)
MAGENTA_WOOL = Block(WOOL, WoolColour.MAGENTA)
LIGHT_BLUE_WOOL = Block(WOOL, WoolColour.LIGHT_BLUE)
YELLOW_WOOL = Block(WOOL, WoolColour.YELLOW)
LIME_WOOL = Block(WOOL, WoolColour.LIME)
PINK_WOOL = Block(WOOL, WoolColour.PINK)
GREY_WOOL = Block(WOOL, WoolColour.GREY)
LIGHT_GREY_WOOL = Block(WOOL, WoolColour.LIGHT_GREY)
CYAN_WOOL = Block(WOOL, WoolColour.CYAN)
PURPLE_WOOL = Block(WOOL, WoolColour.PURPLE)
BLUE_WOOL = Block(WOOL, WoolColour.BLUE)
BROWN_WOOL = Block(WOOL, WoolColour.BROWN)
GREEN_WOOL = Block(WOOL, WoolColour.GREEN)
RED_WOOL = Block(WOOL, WoolColour.RED)
BLACK_WOOL = Block(WOOL, WoolColour.BLACK)

# Every named id, id -> name, gathered from the constants above so that a
# name added there is known to name() at once.
NAMES: Dict[int, str] = {
    value: key
    for key, value in list(globals().items())
    if key.isupper() and type(value) is int and not key.startswith(("MIN_", "MAX_"))
}


def check_id(block_id: object, what: str = "block id") -> int:
    """The id as an int; ValueError unless it lies in 0-255."""
    number = _whole(block_id, what)
    if not MIN_ID <= number <= MAX_ID:
        raise ValueError(f"{what} {number} is outside {MIN_ID}-{MAX_ID}")
    return number


def check_data(data: object, what: str = "data value") -> int:
    """The data value as an int; ValueError unless it lies in 0-15."""
    number = _whole(data, what)
    if not MIN_DATA <= number <= MAX_DATA:
        raise ValueError(f"{what} {number} is outside {MIN_DATA}-{MAX_DATA}")
    return number


def name(block: Union[int, Block]) -> Optional[str]:
    """The name of a block id, such as "SAND" for 12; None for an id without one.

    Given a `Block` (as `get_block_with_data` returns it), wool is named by
    its colour: name(Block(35, 14)) is "RED_WOOL".
    """
    if isinstance(block, tuple):
        block_id, data = Block(*block)
        if check_id(block_id) == WOOL:
            return f"{WoolColour(check_data(data)).name}_WOOL"
        return NAMES.get(block_id)
    return NAMES.get(check_id(block))


def _whole(value: object, what: str) -> int:
    if isinstance(value, bool):
        raise TypeError(f"{what} must be an int, not bool")
    try:
        # int(): before Python 3.11 an IntEnum such as WoolColour prints its name.
        return int(operator.index(value))  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(f"{what} must be an int, not {type(value).__name__}") from None
