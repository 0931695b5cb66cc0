"""Every command of the library against the real headless game."""

from __future__ import annotations

import socket
import threading
import unittest
from typing import List, Sequence

from fixtures import GameTestCase

import brixland
from brixland import Block, BlockPos, CommandFailed, Vec3, blocks, commands


class NewWorldTest(GameTestCase):
    """A world just generated from seed 42, before anything moved or changed."""

    def test_coordinates_are_relative_to_the_spawn_point(self) -> None:
        game = self.connect()
        # The spawn point is the first free cell above the ground of the
        # world's centre column, and the player starts there.
        self.assertEqual(game.player.get_pos(), Vec3(0.0, 0.0, 0.0))
        self.assertEqual(game.player.get_tile(), BlockPos(0, 0, 0))
        self.assertEqual(game.entity.get_pos(0), Vec3(0.0, 0.0, 0.0))
        self.assertEqual(game.world.get_height(0, 0), 0)
        self.assertEqual(game.world.get_block(0, -1, 0), blocks.GRASS)
        self.assertEqual(game.world.get_block_with_data(0, -1, 0), Block(blocks.GRASS, 0))
        self.assertEqual(game.world.get_block(0, 0, 0), blocks.AIR)
        self.assertEqual(game.world.get_player_ids(), [0])
        self.assertEqual(game.events.block.hits(), [])


class CommandsTest(GameTestCase):
    # Each test works in its own part of the world, above the terrain where
    # it needs empty space, so that the tests of this class stay independent.

    def test_set_block_and_read_it_back(self) -> None:
        game = self.connect()
        cases = [
            # x, y, z, id, data given, what reads back
            (10, 30, 10, blocks.PLANKS, None, Block(blocks.PLANKS, 0)),
            (11, 30, 10, blocks.WOOL, 14, Block(blocks.WOOL, 14)),
            (12, 30, 10, blocks.STONE, 0, Block(blocks.STONE, 0)),
            (10, 30, 10, blocks.AIR, None, Block(blocks.AIR, 0)),
        ]
        for x, y, z, block_id, data, expected in cases:
            with self.subTest(at=(x, y, z), block_id=block_id, data=data):
                game.world.set_block(x, y, z, block_id, data)
                self.assertEqual(game.world.get_block_with_data(x, y, z), expected)
                self.assertEqual(game.world.get_block(x, y, z), expected.id)

    def test_blocks_given_as_block_values(self) -> None:
        game = self.connect()
        game.world.set_block(14, 30, 10, blocks.RED_WOOL)
        self.assertEqual(game.world.get_block_with_data(14, 30, 10), Block(blocks.WOOL, 14))
        # What one cell holds copies to another as it is.
        game.world.set_block(15, 30, 10, game.world.get_block_with_data(14, 30, 10))
        self.assertEqual(game.world.get_block_with_data(15, 30, 10), blocks.RED_WOOL)
        game.world.set_blocks(14, 31, 10, 15, 31, 10, blocks.LIME_WOOL)
        self.assertEqual(game.world.get_block_with_data(15, 31, 10), Block(blocks.WOOL, 5))
        game.world.set_block(16, 30, 10, blocks.SAND)
        self.assertEqual(blocks.name(game.world.get_block(16, 30, 10)), "SAND")

    def test_blocks_the_game_cannot_store_are_refused_before_sending(self) -> None:
        # The game keeps the low 8 bits of an id and the low 4 of a data
        # value: 300 would become 44 and 99 would become 3.
        game = self.connect()
        cases = [
            ((300,), ValueError, "0-255"),
            ((-1,), ValueError, "0-255"),
            ((256,), ValueError, "0-255"),
            ((blocks.WOOL, 99), ValueError, "0-15"),
            ((blocks.WOOL, -1), ValueError, "0-15"),
            ((blocks.WOOL, 16), ValueError, "0-15"),
            ((Block(blocks.WOOL, 16),), ValueError, "0-15"),
            ((Block(300, 0),), ValueError, "0-255"),
            ((blocks.RED_WOOL, 3), TypeError, "not both"),
            ((True,), TypeError, "bool"),
        ]
        for args, error, message in cases:
            with self.subTest(args=args):
                with self.assertRaises(error) as raised:
                    game.world.set_block(17, 30, 10, *args)
                self.assertIn(message, str(raised.exception))
                with self.assertRaises(error):
                    game.world.set_blocks(17, 30, 10, 18, 30, 10, *args)
                self.assertEqual(game.world.get_block_with_data(17, 30, 10), Block(0, 0))
                self.assertEqual(game.world.get_block_with_data(18, 30, 10), Block(0, 0))
        # The ends of both ranges are fine.
        game.world.set_block(17, 30, 10, 255, 15)
        self.assertEqual(game.world.get_block_with_data(17, 30, 10), Block(255, 15))

    def test_writes_outside_the_world_are_ignored(self) -> None:
        game = self.connect()
        # The world is 128 blocks high and the spawn point lies about half way up.
        # The world is 256 blocks wide and the spawn point lies in its middle.
        for x, y, z in [(0, 200, 0), (300, 0, 0), (0, 0, -300)]:
            with self.subTest(at=(x, y, z)):
                game.world.set_block(x, y, z, blocks.STONE)
                self.assertEqual(game.world.get_block(x, y, z), blocks.AIR)

    def test_set_blocks_fills_the_box_between_corners_in_any_order(self) -> None:
        game = self.connect()
        boxes = [
            ((20, 30, 20), (22, 31, 23), blocks.BRICKS, None),
            ((28, 31, 23), (26, 30, 20), blocks.WOOL, 5),
        ]
        for corner1, corner2, block_id, data in boxes:
            with self.subTest(corners=(corner1, corner2)):
                game.world.set_blocks(*corner1, *corner2, block_id, data)
                low = [min(a, b) for a, b in zip(corner1, corner2)]
                high = [max(a, b) for a, b in zip(corner1, corner2)]
                for x in range(low[0] - 1, high[0] + 2):
                    for y in range(low[1] - 1, high[1] + 2):
                        for z in range(low[2] - 1, high[2] + 2):
                            inside = all(lo <= v <= hi for lo, v, hi in zip(low, (x, y, z), high))
                            expected = Block(block_id, data or 0) if inside else Block(0, 0)
                            actual = game.world.get_block_with_data(x, y, z)
                            self.assertEqual(actual, expected, (x, y, z))

    def test_height_follows_a_tower(self) -> None:
        game = self.connect()
        ground = game.world.get_height(-30, -30)
        game.world.set_blocks(-30, ground, -30, -30, ground + 9, -30, blocks.STONE)
        self.assertEqual(game.world.get_height(-30, -30), ground + 10)
        game.world.set_blocks(-30, ground, -30, -30, ground + 9, -30, blocks.AIR)
        self.assertEqual(game.world.get_height(-30, -30), ground)

    def test_player_position_and_tile(self) -> None:
        game = self.connect()
        cases = [
            ((0.5, 10, 0.5), Vec3(0.5, 10.0, 0.5), BlockPos(0, 10, 0)),
            ((-0.5, 3.25, -7.75), Vec3(-0.5, 3.25, -7.75), BlockPos(-1, 3, -8)),
            ((100.125, -20, 0.0625), Vec3(100.125, -20.0, 0.0625), BlockPos(100, -20, 0)),
        ]
        for position, expected_pos, expected_tile in cases:
            with self.subTest(position=position):
                game.player.set_pos(*position)
                self.assertEqual(game.player.get_pos(), expected_pos)
                self.assertEqual(game.player.get_tile(), expected_tile)
        game.player.set_tile(3, 4, -5)
        self.assertEqual(game.player.get_pos(), Vec3(3.0, 4.0, -5.0))

    def test_entity_zero_is_the_player(self) -> None:
        game = self.connect()
        game.entity.set_pos(0, 1.5, 2, -3.5)
        self.assertEqual(game.player.get_pos(), Vec3(1.5, 2.0, -3.5))
        self.assertEqual(game.entity.get_pos(0), Vec3(1.5, 2.0, -3.5))
        self.assertEqual(game.entity.get_tile(0), BlockPos(1, 2, -4))
        game.entity.set_tile(0, -2, 5, 7)
        self.assertEqual(game.player.get_tile(), BlockPos(-2, 5, 7))
        self.assertEqual(game.entity.get_pos(0), Vec3(-2.0, 5.0, 7.0))

    def test_unknown_entity_fails_and_the_connection_stays_usable(self) -> None:
        game = self.connect()
        game.player.set_pos(4, 5, 6)
        for query in (game.entity.get_pos, game.entity.get_tile):
            with self.subTest(query=query.__name__):
                with self.assertRaises(CommandFailed) as raised:
                    query(5)
                self.assertIn("(5)", str(raised.exception))
        game.entity.set_pos(5, 0, 0, 0)  # ignored by the game, and no reply
        game.entity.set_tile(5, 0, 0, 0)
        self.assertEqual(game.player.get_pos(), Vec3(4.0, 5.0, 6.0))

    def test_fail_from_malformed_queries(self) -> None:
        game = self.connect()
        malformed = [("world.getBlock", 1, 2), ("player.getPos", 1), ("world.getHeight", 1, 2, 3)]
        for request in malformed:
            with self.subTest(request=request), self.assertRaises(CommandFailed):
                game.query(*request)
        self.assertEqual(game.query("world.getBlock", 0, -1, 0), str(blocks.GRASS))

    def test_hand_built_requests(self) -> None:
        game = self.connect()
        game.send("world.setBlock", 40, 30, 40, blocks.GLASS)
        self.assertEqual(game.query("world.getBlockWithData", 40, 30, 40), f"{blocks.GLASS},0")
        self.assertEqual(game.query("world.getPlayerIds"), "0")
        # Mixing the two up would leave the connection out of step.
        with self.assertRaises(ValueError):
            game.send("world.getBlock", 40, 30, 40)
        with self.assertRaises(ValueError):
            game.query("world.setBlock", 40, 30, 40, blocks.STONE)
        self.assertEqual(game.world.get_block(40, 30, 40), blocks.GLASS)

    def test_checkpoint_restores_blocks_and_player(self) -> None:
        game = self.connect()
        game.world.set_block(50, 30, 50, blocks.GLASS)
        game.player.set_pos(50.5, 31, 50.5)
        game.world.checkpoint.save()

        game.world.set_block(50, 30, 50, blocks.GOLD_BLOCK)
        game.world.set_block(51, 30, 50, blocks.GOLD_BLOCK)
        game.player.set_pos(0, 40, 0)
        self.assertEqual(game.world.get_block(50, 30, 50), blocks.GOLD_BLOCK)

        for attempt in (1, 2):  # the checkpoint stays saved after a restore
            with self.subTest(restore=attempt):
                game.world.checkpoint.restore()
                self.assertEqual(game.world.get_block(50, 30, 50), blocks.GLASS)
                self.assertEqual(game.world.get_block(51, 30, 50), blocks.AIR)
                self.assertEqual(game.player.get_pos(), Vec3(50.5, 31.0, 50.5))
                game.world.set_block(51, 30, 50, blocks.GOLD_BLOCK)

    def test_commands_without_reply_leave_the_connection_in_step(self) -> None:
        # Each command here must neither wait for a reply nor leave one
        # behind: the query after it must read its own answer.
        game = self.connect(timeout=20)
        game.world.set_block(60, 30, 60, blocks.DIAMOND_BLOCK)
        for name, command in silent_commands(game):
            with self.subTest(command=name):
                command()
                self.assertEqual(game.world.get_block(60, 30, 60), blocks.DIAMOND_BLOCK)

    def test_chat_text_cannot_carry_a_second_request(self) -> None:
        game = self.connect()
        for separator in ["\n", "\r\n", "\r"]:
            with self.subTest(separator=separator):
                # Sent as it is, this would be two well-formed requests.
                game.chat.post(f"hello){separator}world.setBlock(70,30,70,{blocks.TNT}")
                self.assertEqual(game.world.get_block(70, 30, 70), blocks.AIR)

    def test_sync_waits_for_every_command_sent(self) -> None:
        game = self.connect()
        for i in range(8):
            game.world.set_block(80 + i, 30, 80, blocks.STONE)
        game.sync()
        # A second connection only gets served after this one is gone, so it
        # sees the world exactly as the game left it.
        game.close()
        with brixland.connect("127.0.0.1", self.port, timeout=60) as other:
            row = [other.world.get_block(80 + i, 30, 80) for i in range(8)]
            self.assertEqual(row, [blocks.STONE] * 8)


def silent_commands(game: brixland.Connection) -> List[tuple]:
    """Every command that changes the game but has no visible effect through the API."""
    return [
        ("world.setting", lambda: game.world.setting("nametags_visible", False)),
        ("player.setting", lambda: game.player.setting("autojump", True)),
        ("chat.post", lambda: game.chat.post("Hello, world (again)")),
        ("camera.mode.setNormal", lambda: game.camera.mode.set_normal()),
        ("camera.mode.setNormal(0)", lambda: game.camera.mode.set_normal(0)),
        ("camera.mode.setThirdPerson", lambda: game.camera.mode.set_third_person(0)),
        ("camera.mode.setFollow", lambda: game.camera.mode.set_follow()),
        ("camera.mode.setFixed", lambda: game.camera.mode.set_fixed()),
        ("camera.mode.setPos", lambda: game.camera.mode.set_pos(1.5, 20, -3)),
        ("camera.setPos", lambda: game.camera.set_pos(-1, 22.25, 3)),
        ("events.clear", lambda: game.events.clear()),
    ]


class RequestRecorder:
    """A loopback listener that records the request lines it receives."""

    def __init__(self) -> None:
        self._listener = socket.create_server(("127.0.0.1", 0))
        self.port = self._listener.getsockname()[1]
        self.received = b""
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self) -> None:
        connection, _ = self._listener.accept()
        with connection:
            while True:
                data = connection.recv(4096)
                if not data:
                    break
                self.received += data

    def lines(self) -> List[str]:
        self._thread.join(timeout=10)
        self._listener.close()
        return self.received.decode("utf-8").split("\n")


class RequestTextTest(unittest.TestCase):
    """The exact request of each command whose effect the API cannot read back,
    and the mistakes that are refused before anything is sent."""

    def test_request_lines(self) -> None:
        recorder = RequestRecorder()
        with brixland.connect("127.0.0.1", recorder.port, timeout=10) as game:
            for _, command in silent_commands(game):
                command()
            game.world.setting("world_immutable", True)
            # The game would store a misspelt name and go on without it.
            for setting in (game.world.setting, game.player.setting):
                with self.subTest(setting=setting), self.assertRaises(ValueError) as raised:
                    setting("world_imutable", True)
                self.assertIn("'world_imutable'", str(raised.exception))
            with self.assertRaises(ValueError) as raised:
                game.world.setting("autojump", True)
            self.assertIn("nametags_visible, world_immutable", str(raised.exception))
            # A float where a block is meant says how to make one.
            position = brixland.Vec3(1.5, 2.0, -0.5)
            for command in (
                lambda: game.world.set_block(*position, blocks.STONE),
                lambda: game.world.get_block(position.x, 0, 0),
                lambda: game.player.set_tile(*position),
            ):
                with self.assertRaises(TypeError) as raised:
                    command()
                self.assertIn("must be an int, not the float", str(raised.exception))
                self.assertIn("tile()", str(raised.exception))
                self.assertIn("int(value)", str(raised.exception))
            game.world.set_block(*position.tile(), blocks.STONE)
            game.chat.post("")
        self.assertEqual(
            recorder.lines(),
            [
                "world.setting(nametags_visible,0)",
                "player.setting(autojump,1)",
                "chat.post(Hello, world (again))",
                "camera.mode.setNormal()",
                "camera.mode.setNormal(0)",
                "camera.mode.setThirdPerson(0)",
                "camera.mode.setFollow()",
                "camera.mode.setFixed()",
                "camera.mode.setPos(1.5,20.0,-3.0)",
                "camera.setPos(-1.0,22.25,3.0)",
                "events.clear()",
                "world.setting(world_immutable,1)",
                "world.setBlock(1,2,-1,1)",
                "chat.post()",
                "",
            ],
        )



class FakeRequests:
    """Anything with the two request methods can carry the commands."""

    def __init__(self) -> None:
        self.sent: List[tuple] = []

    def send_request(self, command: str, args: Sequence[str]) -> None:
        self.sent.append((command, list(args)))

    def query_request(self, command: str, args: Sequence[str]) -> str:
        self.sent.append((command, list(args)))
        return {"world.getBlockWithData": "35,14", "player.getPos": "1.5,2,-3"}[command]


class RequestsProtocolTest(unittest.TestCase):
    def test_command_groups_need_only_the_requests_protocol(self) -> None:
        requests = FakeRequests()
        world = commands.World(requests)
        player = commands.Player(requests)
        world.set_block(1, 2, 3, blocks.RED_WOOL)
        world.set_blocks(1, 2, 3, 4, 5, 6, blocks.SAND, 0)
        world.checkpoint.save()
        self.assertEqual(world.get_block_with_data(1, 2, 3), blocks.RED_WOOL)
        self.assertEqual(player.get_pos(), Vec3(1.5, 2.0, -3.0))
        self.assertEqual(
            requests.sent,
            [
                ("world.setBlock", ["1", "2", "3", "35", "14"]),
                ("world.setBlocks", ["1", "2", "3", "4", "5", "6", "12", "0"]),
                ("world.checkpoint.save", []),
                ("world.getBlockWithData", ["1", "2", "3"]),
                ("player.getPos", []),
            ],
        )


if __name__ == "__main__":
    unittest.main()
