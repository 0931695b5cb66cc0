"""Builds the brixland wheel with the standard library alone.

The package is pure Python, so a wheel is a zip file with the package and
a few metadata files. Building it here needs nothing installed: pip can
install the client offline into a fresh virtual environment, where
setuptools alone (without the separate wheel package) cannot build one.
"""

from __future__ import annotations

import base64
import hashlib
import io
import os
import tarfile
import zipfile
from pathlib import Path

NAME = "brixland"
VERSION = "0.1.0"
SUMMARY = "Script the Brixland block world from Python through its BRIX API"
REQUIRES_PYTHON = ">=3.9"
CLASSIFIERS = [
    "Programming Language :: Python :: 3",
    "Topic :: Games/Entertainment",
    "Topic :: Education",
]

SOURCE = Path(__file__).resolve().parent.parent
PACKAGE = SOURCE / NAME
DIST_INFO = f"{NAME}-{VERSION}.dist-info"
WHEEL_NAME = f"{NAME}-{VERSION}-py3-none-any.whl"


def _metadata() -> str:
    lines = [
        "Metadata-Version: 2.1",
        f"Name: {NAME}",
        f"Version: {VERSION}",
        f"Summary: {SUMMARY}",
        f"Requires-Python: {REQUIRES_PYTHON}",
    ]
    lines += [f"Classifier: {c}" for c in CLASSIFIERS]
    lines.append("Description-Content-Type: text/markdown")
    readme = (SOURCE / "README.md").read_text(encoding="utf-8")
    return "\n".join(lines) + "\n\n" + readme


def _wheel_file() -> str:
    return (
        "Wheel-Version: 1.0\n"
        "Generator: brixland_build\n"
        "Root-Is-Purelib: true\n"
        "Tag: py3-none-any\n"
    )


def _package_files() -> list[Path]:
    return sorted(
        p for p in PACKAGE.rglob("*")
        if p.is_file() and "__pycache__" not in p.parts and p.suffix != ".pyc"
    )  # fmt: skip


def _record_line(name: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def _write_wheel(wheel_directory: str, contents: dict[str, bytes]) -> str:
    contents[f"{DIST_INFO}/METADATA"] = _metadata().encode("utf-8")
    contents[f"{DIST_INFO}/WHEEL"] = _wheel_file().encode("utf-8")
    record = [_record_line(name, data) for name, data in contents.items()]
    record.append(f"{DIST_INFO}/RECORD,,")
    contents[f"{DIST_INFO}/RECORD"] = ("\n".join(record) + "\n").encode("utf-8")
    path = Path(wheel_directory) / WHEEL_NAME
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as wheel:
        for name, data in contents.items():
            wheel.writestr(name, data)
    return WHEEL_NAME


# The build hooks pip calls (PEP 517 and, for editable installs, PEP 660).


def get_requires_for_build_wheel(config_settings=None):  # noqa: ANN001, ANN201
    return []


def get_requires_for_build_sdist(config_settings=None):  # noqa: ANN001, ANN201
    return []


def get_requires_for_build_editable(config_settings=None):  # noqa: ANN001, ANN201
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):  # noqa: ANN001, ANN201
    contents = {
        path.relative_to(SOURCE).as_posix(): path.read_bytes() for path in _package_files()
    }
    return _write_wheel(wheel_directory, contents)


def build_editable(wheel_directory, config_settings=None, metadata_directory=None):  # noqa: ANN001, ANN201
    # A path file puts this source folder on sys.path: edits take effect at once.
    return _write_wheel(wheel_directory, {f"{NAME}.pth": (str(SOURCE) + "\n").encode("utf-8")})


def build_sdist(sdist_directory, config_settings=None):  # noqa: ANN001, ANN201
    base = f"{NAME}-{VERSION}"
    files = [SOURCE / "pyproject.toml", SOURCE / "README.md"]
    files += sorted((SOURCE / "build_backend").glob("*.py")) + _package_files()
    name = f"{base}.tar.gz"
    with tarfile.open(os.path.join(sdist_directory, name), "w:gz") as sdist:
        for path in files:
            sdist.add(path, arcname=f"{base}/{path.relative_to(SOURCE).as_posix()}")
        info = _metadata().encode("utf-8")
        entry = tarfile.TarInfo(f"{base}/PKG-INFO")
        entry.size = len(info)
        sdist.addfile(entry, io.BytesIO(info))
    return name
