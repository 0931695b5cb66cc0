"""Request texts and reply parsing, checked without a game."""

from __future__ import annotations

import sys
import unittest
from fractions import Fraction
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from brixland import Block, BlockHit, BlockPos, ProtocolError, Vec3, wire  # noqa: E402


class ArgumentTextTest(unittest.TestCase):
    def test_int_arguments(self) -> None:
        cases = [(0, "0"), (-1, "-1"), (2**31 - 1, "2147483647"), (-(2**31), "-2147483648")]
        for value, text in cases:
            with self.subTest(value=value):
                self.assertEqual(wire.int_arg(value), text)

    def test_int_arguments_refused(self) -> None:
        for value, error in [
            (2**31, ValueError),
            (-(2**31) - 1, ValueError),
            (True, TypeError),
            (1.0, TypeError),
            ("1", TypeError),
            (None, TypeError),
        ]:
            with self.subTest(value=value), self.assertRaises(error):
                wire.int_arg(value)

    def test_real_arguments_read_back_exactly(self) -> None:
        for value in [0.5, -0.25, 128, 0.1, 1e20, 1.5e-07, -0.0, 2**53 + 1.0, Fraction(1, 3)]:
            with self.subTest(value=value):
                self.assertEqual(float(wire.real_arg(value)), float(value))

    def test_real_arguments_refused(self) -> None:
        for value, error in [
            (float("nan"), ValueError),
            (float("inf"), ValueError),
            (-float("inf"), ValueError),
            (False, TypeError),
            ("1.5", TypeError),
        ]:
            with self.subTest(value=value), self.assertRaises(error):
                wire.real_arg(value)

    def test_chat_text_never_holds_a_line_break(self) -> None:
        for text, sent in [
            ("Hello, world (again)", "Hello, world (again)"),
            ("one\ntwo", "one two"),
            ("one\r\ntwo", "one two"),
            ("one\rtwo\n", "one two "),
            ("\n\n", "  "),
        ]:
            with self.subTest(text=text):
                self.assertEqual(wire.chat_text(text), sent)

    def test_names_that_would_split_or_end_a_request_are_refused(self) -> None:
        for name in ["a,b", "a\nb", "a\r", "\n"]:
            with self.subTest(name=name), self.assertRaises(ValueError):
                wire.name_arg(name)
        self.assertEqual(wire.name_arg("world_immutable"), "world_immutable")

    def test_request_line(self) -> None:
        self.assertEqual(
            wire.request_line("world.getBlock", ["1", "-2", "3"]), b"world.getBlock(1,-2,3)\n"
        )
        self.assertEqual(wire.request_line("events.clear", []), b"events.clear()\n")
        self.assertEqual(
            wire.request_line("chat.post", ["h\u00e9"]), "chat.post(h\u00e9)\n".encode()
        )
        for bad in ["", "world.getBlock(", "a b", "x\n", "1abc"]:
            with self.subTest(name=bad), self.assertRaises(ValueError):
                wire.request_line(bad, [])

    def test_raw_arguments_keep_ints_as_ints(self) -> None:
        self.assertEqual(wire.raw_arg(7), "7")
        self.assertEqual(wire.raw_arg(0.5), "0.5")
        self.assertEqual(wire.raw_arg("name"), "name")
        with self.assertRaises(ValueError):
            wire.raw_arg("a,b")


class ReplyParsingTest(unittest.TestCase):
    def test_numbers_as_the_game_writes_them(self) -> None:
        for reply, value in [
            ("128.5,64,-0.25", Vec3(128.5, 64.0, -0.25)),
            ("1e+20,1.5e-07,-0", Vec3(1e20, 1.5e-07, -0.0)),
            ("1.23456789012346e+17,0,0", Vec3(1.23456789012346e17, 0.0, 0.0)),
        ]:
            with self.subTest(reply=reply):
                self.assertEqual(wire.parse_vec3(reply), value)
        self.assertEqual(wire.parse_block_pos("0,-1,12"), BlockPos(0, -1, 12))
        self.assertEqual(wire.parse_block("35,14"), Block(35, 14))
        self.assertEqual(wire.parse_int("-7"), -7)

    def test_lists(self) -> None:
        self.assertEqual(wire.parse_int_list(""), [])
        self.assertEqual(wire.parse_int_list("0"), [0])
        self.assertEqual(wire.parse_int_list("0|7"), [0, 7])

    def test_block_hits(self) -> None:
        self.assertEqual(wire.parse_block_hits(""), [])
        self.assertEqual(wire.parse_block_hits("2,6,0,1,0"), [BlockHit(BlockPos(2, 6, 0), 1, 0)])
        self.assertEqual(
            wire.parse_block_hits("2,6,0,1,0|-3,0,4,1,0"),
            [BlockHit(BlockPos(2, 6, 0), 1, 0), BlockHit(BlockPos(-3, 0, 4), 1, 0)],
        )

    def test_malformed_replies(self) -> None:
        cases = [
            (wire.parse_int, ""),
            (wire.parse_int, "+1"),
            (wire.parse_int, " 1"),
            (wire.parse_int, "1_000"),
            (wire.parse_int, "1.5"),
            (wire.parse_vec3, "1,2"),
            (wire.parse_vec3, "1,2,3,4"),
            (wire.parse_vec3, "1,2,x"),
            (wire.parse_vec3, "1,2,1_0"),
            (wire.parse_block_pos, "1,2,3.5"),
            (wire.parse_block, "1"),
            (wire.parse_int_list, "0||1"),
            (wire.parse_block_hits, "2,6,0,1"),
            (wire.parse_block_hits, "2,6,0,1,0|"),
        ]
        for parse, reply in cases:
            with self.subTest(parse=parse.__name__, reply=reply), self.assertRaises(ProtocolError):
                parse(reply)


class ValueTypesTest(unittest.TestCase):
    def test_positions_print_rounded_and_repr_exactly(self) -> None:
        cases = [
            (Vec3(12.700000000000001, 64.0, -3.25), "Vec3(12.7, 64, -3.25)"),
            (Vec3(0.1 + 0.2, -0.001, 1 / 3), "Vec3(0.3, 0, 0.33)"),
            (Vec3(-0.5, 127.999, 2.0), "Vec3(-0.5, 128, 2)"),
        ]
        for position, text in cases:
            with self.subTest(text=text):
                self.assertEqual(str(position), text)
                self.assertEqual(f"{position}", text)
        self.assertEqual(repr(Vec3(0.1 + 0.2, 0.0, 1.0)), "Vec3(x=0.30000000000000004, y=0.0, z=1.0)")

    def test_tile_rounds_down(self) -> None:
        self.assertEqual(Vec3(-0.5, 10.0, 0.99).tile(), BlockPos(-1, 10, 0))
        self.assertEqual(Vec3(-1.0, -0.0, 2.0).tile(), BlockPos(-1, 0, 2))


if __name__ == "__main__":
    unittest.main()
