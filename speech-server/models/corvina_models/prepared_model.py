"""A converted model's folder: written whole into a temporary folder and renamed into place, with a manifest
of each file's size and SHA-256 that is checked before the folder is handed to the engine."""
import json
import os
import shutil
import tempfile
from pathlib import Path

from .checksums import sha256_of

MANIFEST = "manifest.json"


class DamagedModel(Exception):
    pass


def verify(folder: Path) -> dict:
    """The manifest of a complete, undamaged folder; raises DamagedModel naming the first bad file."""
    try:
        manifest = json.loads((folder / MANIFEST).read_text())
        files = manifest["files"]
    except (OSError, ValueError, KeyError) as error:
        raise DamagedModel(f"{folder}: no readable {MANIFEST} ({error})") from error
    for name, expected in files.items():
        path = folder / name
        if not path.is_file() or path.stat().st_size != expected["size"]:
            raise DamagedModel(f"{path} is missing or incomplete")
        if sha256_of(path) != expected["sha256"]:
            raise DamagedModel(f"{path} is damaged (its checksum does not match)")
    return manifest


def write(folder: Path, source: dict, make_files) -> Path:
    """Runs make_files(temporary_folder), then records the files it made and moves the folder into place.
    A folder left half-written by an interrupted run is never at `folder`."""
    folder.parent.mkdir(parents=True, exist_ok=True)
    staging = Path(tempfile.mkdtemp(prefix=f".{folder.name}.", dir=folder.parent))
    try:
        make_files(staging)
        files = {path.name: {"size": path.stat().st_size, "sha256": sha256_of(path)}
                 for path in sorted(staging.iterdir())}
        (staging / MANIFEST).write_text(json.dumps({**source, "files": files}, indent=1) + "\n")
        if folder.exists():
            shutil.rmtree(folder)
        os.rename(staging, folder)
    finally:
        shutil.rmtree(staging, ignore_errors=True)
    return folder
