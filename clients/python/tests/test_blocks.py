"""The block names of brixland.blocks against the game's own tables, read
from its C++ sources so that the two cannot drift apart."""

from __future__ import annotations

import re
import sys
import unittest
from pathlib import Path
from typing import Dict

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from brixland import Block, blocks  # noqa: E402

SOURCE_DIR = Path(__file__).resolve().parents[3]
BLOCK_IDS = SOURCE_DIR / "src" / "world" / "BlockIds.h"
PALETTE = SOURCE_DIR / "src" / "render" / "BlockPalette.cpp"


def snake(words: str) -> str:
    """"lapis lazuli ore" and "LapisLazuliOre" both become LAPIS_LAZULI_ORE."""
    spaced = re.sub(r"(?<=[a-z0-9])(?=[A-Z])", " ", words)
    return "_".join(spaced.upper().split())


def block_ids_header() -> Dict[int, str]:
    """id -> name of every constant in the game's list of block ids."""
    text = BLOCK_IDS.read_text()
    found = re.findall(r"constexpr\s+std::uint8_t\s+k(\w+)\s*=\s*(\d+)\s*;", text)
    return {int(value): snake(name) for name, value in found}


def palette_names() -> Dict[int, str]:
    """id -> name of every block the renderer gives a colour of its own."""
    text = PALETTE.read_text()
    found = re.findall(r"\{\s*(\d+)\s*,\s*\{[^}]*\}\s*\}\s*,\s*//\s*([^\n]+)", text)
    names = {int(value): snake(comment) for value, comment in found}
    wool = re.search(r"constexpr int kWool\s*=\s*(\d+)\s*;", text)
    assert wool is not None, "the palette no longer names wool's id"
    names[int(wool.group(1))] = "WOOL"
    return names


def python_constants() -> Dict[str, object]:
    return {key: value for key, value in vars(blocks).items() if key.isupper()}


class GameTablesTest(unittest.TestCase):
    def test_the_tables_are_found(self) -> None:
        # A parser that silently matched nothing would make the tests below pass.
        self.assertGreaterEqual(len(block_ids_header()), 20)
        self.assertGreaterEqual(len(palette_names()), 60)

    def test_every_id_of_the_game_has_its_name(self) -> None:
        for block_id, name in sorted(block_ids_header().items()):
            with self.subTest(name=name):
                self.assertEqual(getattr(blocks, name, None), block_id)
                self.assertEqual(blocks.name(block_id), name)

    def test_every_block_with_a_colour_has_a_name(self) -> None:
        # The block id list's name wins where both name an id (it calls 91
        # PUMPKIN_LANTERN, the palette "lit pumpkin").
        header = block_ids_header()
        for block_id, name in sorted(palette_names().items()):
            with self.subTest(block_id=block_id, palette=name):
                self.assertEqual(blocks.name(block_id), header.get(block_id, name))

    def test_no_name_the_game_does_not_know(self) -> None:
        known = set(block_ids_header()) | set(palette_names())
        ids = {key: value for key, value in python_constants().items() if type(value) is int}
        for key in ("MIN_ID", "MAX_ID", "MIN_DATA", "MAX_DATA"):
            del ids[key]
        self.assertEqual({k: v for k, v in ids.items() if v not in known}, {})
        # One name per id, so that name() is never ambiguous.
        self.assertEqual(len(set(ids.values())), len(ids))
        self.assertEqual(blocks.NAMES, {value: key for key, value in ids.items()})

    def test_wool_colours_follow_the_palette(self) -> None:
        text = " ".join(PALETTE.read_text().replace("//", " ").split())
        listed = re.search(r"Wool by data value: ([a-z ,]+)\.", text)
        self.assertIsNotNone(listed)
        assert listed is not None
        colours = [snake(word) for word in listed.group(1).split(",")]
        self.assertEqual([colour.name for colour in blocks.WoolColour], colours)
        self.assertEqual([int(colour) for colour in blocks.WoolColour], list(range(16)))
        for colour in blocks.WoolColour:
            with self.subTest(colour=colour.name):
                wool = getattr(blocks, f"{colour.name}_WOOL")
                self.assertEqual(wool, Block(blocks.WOOL, colour.value))
                self.assertEqual(blocks.name(wool), f"{colour.name}_WOOL")


class NameTest(unittest.TestCase):
    def test_names(self) -> None:
        cases = [
            (0, "AIR"),
            (12, "SAND"),
            (35, "WOOL"),
            (255, None),
            (23, None),
            (Block(35, 14), "RED_WOOL"),
            ((35, 0), "WHITE_WOOL"),
            (Block(1, 5), "STONE"),
            (Block(200, 0), None),
        ]
        for block, name in cases:
            with self.subTest(block=block):
                self.assertEqual(blocks.name(block), name)

    def test_refused(self) -> None:
        cases = [
            (256, ValueError, "0-255"),
            (-1, ValueError, "0-255"),
            (Block(35, 16), ValueError, "0-15"),
            (Block(300, 0), ValueError, "0-255"),
            (True, TypeError, "bool"),
            (12.0, TypeError, "float"),
            ("SAND", TypeError, "str"),
        ]
        for block, error, message in cases:
            with self.subTest(block=block):
                with self.assertRaises(error) as raised:
                    blocks.name(block)  # type: ignore[arg-type]
                self.assertIn(message, str(raised.exception))


if __name__ == "__main__":
    unittest.main()
