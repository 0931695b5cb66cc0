"""Names for common block ids, for readable scripts.

Any id from 0 to 255 can be placed; these are the ones the examples use
and the ones the game's own terrain and hotbar are made of.
"""

AIR = 0
STONE = 1
GRASS = 2
DIRT = 3
COBBLESTONE = 4
PLANKS = 5
BEDROCK = 7
WATER = 8
LEAVES = 18
GLASS = 20
WOOL = 35
GOLD_BLOCK = 41
BRICKS = 45
TNT = 46
TORCH = 50
DIAMOND_BLOCK = 57
GLOWSTONE = 89
