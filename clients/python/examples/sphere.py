#!/usr/bin/env python3
"""Draw a sphere in the sky, one set_block call per block.

Start the game first (scripts/run --headless --seed 42, or with a window),
then run:  python3 clients/python/examples/sphere.py --radius 4
"""

import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))  # the package beside this folder

import brixland  # noqa: E402
from brixland import blocks  # noqa: E402


def draw_sphere(
    game: brixland.Connection, cx: int, cy: int, cz: int, radius: int, block_id: int
) -> int:
    """Set every block whose centre lies within `radius` of (cx, cy, cz); return their number.

    Glass lets light through as the air it replaces does, so it costs no
    relighting; a block that shades or gives light makes the game relight
    the cells around each one it places. set_blocks is the fast way to fill
    boxes.
    """
    count = 0
    for dx in range(-radius, radius + 1):
        for dy in range(-radius, radius + 1):
            for dz in range(-radius, radius + 1):
                if dx * dx + dy * dy + dz * dz <= radius * radius:
                    game.world.set_block(cx + dx, cy + dy, cz + dz, block_id)
                    count += 1
    return count


def block_arg(text: str) -> int:
    """A block id, or a block's name such as sand or GOLD_BLOCK."""
    if text.lstrip("-").isdigit():
        return int(text)
    ids = {name: block_id for block_id, name in blocks.NAMES.items()}
    if text.upper() not in ids:
        raise argparse.ArgumentTypeError(f"no block is called {text}")
    return ids[text.upper()]


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default=brixland.DEFAULT_HOST)
    parser.add_argument("--port", type=int, default=brixland.DEFAULT_PORT)
    parser.add_argument("--radius", type=int, default=4)
    parser.add_argument("--block", type=block_arg, default=blocks.GLASS,
                        help="block id or name (default: glass)")
    parser.add_argument("--at", type=int, nargs=3, metavar=("X", "Y", "Z"),
                        help="centre (default: in the sky in front of the player)")
    args = parser.parse_args()

    with brixland.connect(args.host, args.port) as game:
        if args.at:
            cx, cy, cz = args.at
        else:
            player = game.player.get_tile()
            cx, cz = player.x, player.z + args.radius + 3
            cy = game.world.get_height(cx, cz) + args.radius + 3
        count = draw_sphere(game, cx, cy, cz, args.radius, args.block)
        game.sync()  # wait until the game has placed every block
        print(f"Drew a sphere of {count} blocks around {cx},{cy},{cz}")


if __name__ == "__main__":
    main()
