#!/usr/bin/env python3
"""Save a checkpoint, blow a crater into the ground, then restore the world.

Start the game first (scripts/run --headless --seed 42, or with a window),
then run:  python3 clients/python/examples/checkpoint.py
"""

import argparse
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))  # the package beside this folder

import brixland  # noqa: E402
from brixland import blocks  # noqa: E402

CRATER_RADIUS = 3


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default=brixland.DEFAULT_HOST)
    parser.add_argument("--port", type=int, default=brixland.DEFAULT_PORT)
    parser.add_argument("--at", type=int, nargs=2, metavar=("X", "Z"),
                        help="column of the crater's centre (default: beside the player)")
    parser.add_argument("--pause", type=float, default=3.0,
                        help="seconds to look at the crater before the world comes back")
    args = parser.parse_args()

    with brixland.connect(args.host, args.port) as game:
        if args.at:
            x, z = args.at
        else:
            player = game.player.get_tile()
            x, z = player.x + CRATER_RADIUS + 2, player.z
        y = game.world.get_height(x, z) - 1  # the surface block
        before = game.world.get_block(x, y, z)

        game.world.checkpoint.save()
        r = CRATER_RADIUS
        game.world.set_blocks(x - r, y - r, z - r, x + r, y + r, z + r, blocks.AIR)
        game.chat.post("Boom! The world comes back in a moment.")
        during = game.world.get_block(x, y, z)
        time.sleep(args.pause)

        game.world.checkpoint.restore()
        after = game.world.get_block(x, y, z)
        print(f"Block at {x},{y},{z}: before {before}, during {during}, after restore {after}")
        if after != before:
            sys.exit("the checkpoint did not bring the block back")


if __name__ == "__main__":
    main()
