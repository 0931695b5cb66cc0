"""The package installs with pip, offline, into a fresh virtual environment
of the system's Python, and works from where it was installed."""

from __future__ import annotations

import shutil
import subprocess
import tempfile
import unittest
import venv
from pathlib import Path

from fixtures import GameTestCase
from gameserver import CLIENT_DIR


class InstallTest(GameTestCase):
    def test_pip_installs_a_working_package(self) -> None:
        work = Path(tempfile.mkdtemp(prefix="brix-pip-"))
        self.addCleanup(shutil.rmtree, work)
        # pip builds inside the source folder; a copy keeps the tree clean.
        source = work / "source"
        skipped = shutil.ignore_patterns("__pycache__", "tests", "examples")
        shutil.copytree(CLIENT_DIR, source, ignore=skipped)
        environment = work / "env"
        # Nothing but what venv itself brings (pip and setuptools, no wheel
        # package), and no package index: the command the scripting guide gives.
        venv.EnvBuilder(with_pip=True, system_site_packages=False).create(environment)
        python = environment / "bin" / "python"

        install = subprocess.run(
            [str(python), "-m", "pip", "install", "--no-index", str(source)],
            capture_output=True, text=True, timeout=300,
        )  # fmt: skip
        self.assertEqual(install.returncode, 0, install.stdout + install.stderr)

        script = (
            "import pathlib, sys, brixland\n"
            "package = pathlib.Path(brixland.__file__).parent\n"
            "print(package.is_relative_to(sys.prefix), (package / 'py.typed').is_file())\n"
            f"with brixland.connect('127.0.0.1', {self.port}, timeout=60) as game:\n"
            "    print(game.world.get_player_ids())\n"
        )
        # Run from an empty folder so that only the installed copy can be found.
        used = subprocess.run(
            [str(python), "-c", script], capture_output=True, text=True, timeout=120, cwd=work
        )
        self.assertEqual(used.returncode, 0, used.stderr)
        self.assertEqual(used.stdout.splitlines(), ["True True", "[0]"])


if __name__ == "__main__":
    unittest.main()
