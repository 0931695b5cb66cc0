"""Each example script, run end to end as a user runs it, against the real game."""

from __future__ import annotations

import importlib.util
import re
import unittest

from fixtures import GameTestCase
from gameserver import EXAMPLES_DIR, run_example

import brixland
from brixland import BlockHit, BlockPos, blocks


class ExamplesTest(GameTestCase):
    # Each example works in its own part of the world, so they stay independent.

    def run_ok(self, name: str, *args: str) -> str:
        result = run_example(name, self.port, *args)
        self.assertEqual(result.returncode, 0, f"{name} failed:\n{result.stdout}\n{result.stderr}")
        return result.stdout

    def test_house(self) -> None:
        with self.connect() as game:
            ground = game.world.get_height(-40, 20)
        output = self.run_ok("house.py", "--at", "-40", "20")
        self.assertIn(f"Built a house at -40,{ground},20", output)

        x, y, z = -40, ground, 20
        x2, z2, top = x + 6, z + 5, y + 3
        expected = [
            ((x, y, z + 1), blocks.PLANKS),  # left wall
            ((x2, top, z2), blocks.PLANKS),  # back right corner, top
            ((x + 3, y, z), blocks.AIR),  # door
            ((x + 3, y + 1, z), blocks.AIR),
            ((x + 3, y + 2, z), blocks.PLANKS),  # above the door
            ((x + 2, y + 1, z + 2), blocks.AIR),  # inside
            ((x, y + 1, z + 2), blocks.GLASS),  # windows
            ((x2, y + 2, z2 - 2), blocks.GLASS),
            ((x + 1, y, z2 - 1), blocks.TORCH),
            ((x - 1, top + 1, z - 1), blocks.BRICKS),  # roof overhang
            ((x2 + 1, top + 1, z2 + 1), blocks.BRICKS),
            ((x + 1, y - 1, z + 1), blocks.COBBLESTONE),  # floor
            ((x + 3, top + 2, z + 3), blocks.AIR),  # above the roof
        ]
        with self.connect() as game:
            for position, block_id in expected:
                with self.subTest(position=position):
                    self.assertEqual(game.world.get_block(*position), block_id)
            self.assertEqual(game.world.get_height(x + 3, z + 3), top + 2)

    def test_house_outside_the_world_is_refused(self) -> None:
        # Far outside, and only the roof overhang past the edge.
        for at in (("500", "500"), ("-128", "0"), ("0", "122")):
            with self.subTest(at=at):
                result = run_example("house.py", self.port, "--at", *at)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(f"{at[0]},{at[1]} is outside the world", result.stderr)
                self.assertNotIn("Built a house", result.stdout)
        # The edges themselves are inside.
        self.assertIn("Built a house at -127,", self.run_ok("house.py", "--at", "-127", "-127"))

    def test_house_beside_the_player(self) -> None:
        with self.connect() as game:
            game.player.set_tile(60, 0, -60)
        output = self.run_ok("house.py")
        match = re.search(r"Built a house at (-?\d+),(-?\d+),(-?\d+)", output)
        self.assertIsNotNone(match, output)
        x, y, z = (int(v) for v in match.groups())
        self.assertEqual((x, z), (62, -58))
        with self.connect() as game:
            self.assertEqual(game.world.get_block(x, y, z), blocks.PLANKS)

    def test_sphere(self) -> None:
        cx, cy, cz, radius = 30, 30, -40, 2
        with self.connect() as game:
            # The test needs open sky around the sphere.
            self.assertLess(game.world.get_height(cx, cz), cy - radius - 1)
        output = self.run_ok(
            "sphere.py", "--radius", str(radius), "--block", "gold_block",
            "--at", str(cx), str(cy), str(cz),
        )  # fmt: skip
        self.assertIn(f"Drew a sphere of 33 blocks around {cx},{cy},{cz}", output)
        with self.connect() as game:
            for dx in range(-radius - 1, radius + 2):
                for dy in range(-radius - 1, radius + 2):
                    for dz in range(-radius - 1, radius + 2):
                        inside = dx * dx + dy * dy + dz * dz <= radius * radius
                        expected = blocks.GOLD_BLOCK if inside else blocks.AIR
                        self.assertEqual(
                            game.world.get_block(cx + dx, cy + dy, cz + dz), expected, (dx, dy, dz)
                        )

    def test_checkpoint(self) -> None:
        x, z = -60, -60
        with self.connect() as game:
            y = game.world.get_height(x, z) - 1
            span = range(-4, 5)
            region = [(x + dx, y + dy, z + dz) for dx in span for dy in span for dz in span]
            before = [game.world.get_block_with_data(*p) for p in region]
        output = self.run_ok("checkpoint.py", "--at", str(x), str(z), "--pause", "0")
        self.assertIn(
            f"Block at {x},{y},{z}: before {before[len(region) // 2].id}, during 0, after restore",
            output,
        )
        with self.connect() as game:
            self.assertEqual([game.world.get_block_with_data(*p) for p in region], before)

    def test_block_hits_loop_ends_after_its_duration(self) -> None:
        output = self.run_ok("block_hits.py", "--duration", "0.5", "--interval", "0.05")
        self.assertEqual(output.splitlines(), ["Watching for block hits", "Done: 0 hits"])

    def test_block_hits_reaction(self) -> None:
        # The headless game has no window in which to hit blocks, so the
        # reaction is driven here with a hit like one the game reports.
        spec = importlib.util.spec_from_file_location("block_hits", EXAMPLES_DIR / "block_hits.py")
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        with self.connect() as game:
            game.world.set_block(90, 30, 90, blocks.STONE)
            module.react(game, BlockHit(BlockPos(90, 30, 90), 1, 0))
            self.assertEqual(game.world.get_block(90, 30, 90), blocks.GOLD_BLOCK)


if __name__ == "__main__":
    unittest.main()
