#!/usr/bin/env python3
"""Build a small house next to the player with a handful of set_blocks calls.

Start the game first (scripts/run --headless --seed 42, or with a window),
then run:  python3 clients/python/examples/house.py
"""

import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))  # the package beside this folder

import brixland  # noqa: E402
from brixland import blocks  # noqa: E402

WIDTH = 7  # along x
DEPTH = 6  # along z
WALL_HEIGHT = 4
# The world is 256 blocks across, centred on the spawn point that API
# coordinates count from. Blocks written outside it are dropped silently.
WORLD_MIN = -128
WORLD_MAX = 127


def fits_in_world(x: int, z: int) -> bool:
    """Whether the house with its roof overhang fits with its corner at (x, z)."""
    return WORLD_MIN <= x - 1 and x + WIDTH <= WORLD_MAX and WORLD_MIN <= z - 1 and (
        z + DEPTH <= WORLD_MAX
    )


def build_house(game: brixland.Connection, x: int, z: int) -> brixland.BlockPos:
    """Build the house with its front left corner at column (x, z); return that corner."""
    y = game.world.get_height(x, z)  # the first free cell above the ground
    x2, z2 = x + WIDTH - 1, z + DEPTH - 1
    top = y + WALL_HEIGHT - 1
    world = game.world

    # Clear the hill the house may stand in, and lay a foundation under it.
    world.set_blocks(x - 1, y, z - 1, x2 + 1, top + 3, z2 + 1, blocks.AIR)
    world.set_blocks(x, y - 3, z, x2, y - 1, z2, blocks.COBBLESTONE)
    # A solid block of planks, hollowed out, makes four walls.
    world.set_blocks(x, y, z, x2, top, z2, blocks.PLANKS)
    world.set_blocks(x + 1, y, z + 1, x2 - 1, top, z2 - 1, blocks.AIR)
    # A door in the front wall and a window in each side wall.
    door_x = x + WIDTH // 2
    world.set_blocks(door_x, y, z, door_x, y + 1, z, blocks.AIR)
    world.set_blocks(x, y + 1, z + 2, x, y + 2, z2 - 2, blocks.GLASS)
    world.set_blocks(x2, y + 1, z + 2, x2, y + 2, z2 - 2, blocks.GLASS)
    # A flat roof that overhangs by one block, and a light inside.
    world.set_blocks(x - 1, top + 1, z - 1, x2 + 1, top + 1, z2 + 1, blocks.BRICKS)
    world.set_block(x + 1, y, z2 - 1, blocks.TORCH)
    return brixland.BlockPos(x, y, z)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default=brixland.DEFAULT_HOST)
    parser.add_argument("--port", type=int, default=brixland.DEFAULT_PORT)
    parser.add_argument("--at", type=int, nargs=2, metavar=("X", "Z"),
                        help="column of the front left corner (default: beside the player)")
    args = parser.parse_args()

    with brixland.connect(args.host, args.port) as game:
        if args.at:
            x, z = args.at
        else:
            player = game.player.get_tile()
            x, z = player.x + 2, player.z + 2
        if not fits_in_world(x, z):
            sys.exit(
                f"{x},{z} is outside the world: the house needs columns {x - 1}..{x + WIDTH}"
                f" by {z - 1}..{z + DEPTH}, and x and z reach from {WORLD_MIN} to {WORLD_MAX}"
            )
        corner = build_house(game, x, z)
        game.chat.post(f"A house stands at {corner.x},{corner.y},{corner.z}")
        game.sync()  # wait until the game has built it
        print(f"Built a house at {corner.x},{corner.y},{corner.z}")


if __name__ == "__main__":
    main()
