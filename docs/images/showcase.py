"""Builds the scene of the README's screenshots beside the spawn point.

Run it against a game started with

    scripts/run --headless --seed 42 --world docs/images/showcase.brixworld

and stop the game with Ctrl+C: the world file then holds the scene, and
brix-render draws it (the README shows the commands).
"""

import brixland
from brixland import blocks

with brixland.connect() as game:
    # Level the ground in front of the player, who starts looking along +z.
    game.world.set_blocks(-10, 0, -2, 10, 20, 20, blocks.AIR)
    game.world.set_blocks(-10, -3, -2, 10, -1, 20, blocks.DIRT)
    game.world.set_blocks(-10, -1, -2, 10, -1, 20, blocks.GRASS)

    # The sixteen wool colours as a wall at the back.
    for colour in range(16):
        game.world.set_blocks(colour - 8, 0, 16, colour - 8, 3, 16, blocks.WOOL, colour)

    # A pond with a sandy shore, a lava pool in gravel.
    game.world.set_blocks(-8, -1, 8, -3, -1, 13, blocks.SAND)
    game.world.set_blocks(-7, -1, 9, -4, -1, 12, blocks.WATER)
    game.world.set_blocks(5, -1, 10, 8, -1, 13, blocks.GRAVEL)
    game.world.set_blocks(6, -1, 11, 7, -1, 12, blocks.STILL_LAVA)

    # Ores and metal blocks on a stone plinth.
    game.world.set_blocks(-2, 0, 9, 3, 0, 9, blocks.STONE)
    for x, block in enumerate(
        [
            blocks.COAL_ORE,
            blocks.IRON_ORE,
            blocks.GOLD_ORE,
            blocks.IRON_BLOCK,
            blocks.GOLD_BLOCK,
            blocks.DIAMOND_BLOCK,
        ]
    ):
        game.world.set_block(x - 2, 1, 9, block)

    # A tree, a glass cube with a glowstone inside, a cobblestone and brick corner.
    game.world.set_blocks(-6, 0, 5, -6, 3, 5, blocks.WOOD)
    game.world.set_blocks(-8, 4, 3, -4, 5, 7, blocks.LEAVES)
    game.world.set_blocks(4, 0, 5, 6, 2, 7, blocks.GLASS)
    game.world.set_block(5, 1, 6, blocks.GLOWSTONE)
    game.world.set_blocks(8, 0, 3, 9, 1, 4, blocks.COBBLESTONE)
    game.world.set_blocks(8, 2, 3, 9, 2, 4, blocks.BRICKS)
    game.sync()
