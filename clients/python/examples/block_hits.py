#!/usr/bin/env python3
"""React to the blocks the player hits: each hit block turns to gold.

Start the game with a window (scripts/run --seed 42), run this script, then
hit blocks with the left mouse button. Ctrl+C ends the script.
"""

import argparse
import sys
import time
from pathlib import Path
from typing import Optional

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))  # the package beside this folder

import brixland  # noqa: E402
from brixland import blocks  # noqa: E402


def react(game: brixland.Connection, hit: brixland.BlockHit) -> None:
    """Put a gold block where the player hit, and say so in the chat."""
    x, y, z = hit.pos
    game.world.set_block(x, y, z, blocks.GOLD_BLOCK)
    game.chat.post(f"Gold at {x},{y},{z}!")


def watch(game: brixland.Connection, duration: Optional[float], interval: float) -> int:
    """Poll for hits until `duration` seconds have passed (forever when None); return the count."""
    game.events.clear()  # hits from before the script started do not count
    game.chat.post("Hit a block to turn it into gold")
    deadline = None if duration is None else time.monotonic() + duration
    reacted = 0
    while deadline is None or time.monotonic() < deadline:
        for hit in game.events.block.hits():
            react(game, hit)
            reacted += 1
            print(f"hit at {hit.pos.x},{hit.pos.y},{hit.pos.z} (face {hit.face})", flush=True)
        time.sleep(interval)
    return reacted


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default=brixland.DEFAULT_HOST)
    parser.add_argument("--port", type=int, default=brixland.DEFAULT_PORT)
    parser.add_argument("--duration", type=float, help="seconds to run (default: until Ctrl+C)")
    parser.add_argument("--interval", type=float, default=0.1, help="seconds between polls")
    args = parser.parse_args()

    with brixland.connect(args.host, args.port) as game:
        print("Watching for block hits", flush=True)
        try:
            reacted = watch(game, args.duration, args.interval)
        except KeyboardInterrupt:
            print("Stopped")
            return
        print(f"Done: {reacted} hits")


if __name__ == "__main__":
    main()
