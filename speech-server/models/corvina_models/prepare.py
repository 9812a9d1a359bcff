"""From a model's name (or a folder) to a checked folder that the speech server's neural engine loads."""
import json
import os
from pathlib import Path

from . import hub, prepared_model, whisper_export
from .checksums import sha256_of
from .progress import Progress


def converted_models_dir() -> Path:
    cache = os.environ.get("XDG_CACHE_HOME") or Path.home() / ".cache"
    return Path(cache) / "corvina" / "models"


def _convert_into(folder: Path, snapshot: Path, name: str, source: dict, progress: Progress) -> Path:
    config = json.loads((snapshot / "config.json").read_text())
    if config.get("model_type") != "whisper":
        raise hub.ModelUnavailable(f"{source['source']} is not a Whisper model (model_type "
                                   f"{config.get('model_type')!r}); the recogniser runs Whisper models only")
    def report(file: str, step: int):
        progress.stage("convert", file, step, 3, 0)

    prepared_model.write(folder, source, lambda out: whisper_export.convert(snapshot, name, out, report))
    return folder


def _ready_or_none(folder: Path, progress: Progress):
    if not folder.exists():
        return None
    try:
        prepared_model.verify(folder)
        return folder
    except prepared_model.DamagedModel as damage:
        progress.note(f"{damage}; converting the model again")
        return None


def from_hub(repo: str, progress: Progress, cache_dir: Path | None = None) -> Path:
    snapshot = hub.fetch(repo, whisper_export.SOURCE_FILES, progress, cache_dir)
    revision = snapshot.name
    folder = converted_models_dir() / repo.replace("/", "--") / revision
    if ready := _ready_or_none(folder, progress):
        return ready
    hub.check_snapshot(repo, snapshot, whisper_export.SOURCE_FILES)
    name = repo.split("/")[-1].removeprefix("whisper-")
    return _convert_into(folder, snapshot, name, {"source": repo, "revision": revision}, progress)


def from_folder(folder: Path, progress: Progress) -> Path:
    """A folder given by the user: an already converted model, or a Hugging Face snapshot to convert."""
    if (folder / prepared_model.MANIFEST).exists():
        try:
            prepared_model.verify(folder)
        except prepared_model.DamagedModel as damage:
            raise hub.ModelUnavailable(str(damage)) from damage
        return folder
    if all((folder / name).is_file() for name in (whisper_export.ENCODER, whisper_export.DECODER,
                                                  whisper_export.TOKENS)):
        return folder  # converted elsewhere: nothing to check it against
    if all((folder / name).is_file() for name in whisper_export.SOURCE_FILES):
        digest = sha256_of(folder / "model.safetensors")[:16]
        target = converted_models_dir() / f"local--{digest}"
        if ready := _ready_or_none(target, progress):
            return ready
        return _convert_into(target, folder, folder.name.removeprefix("whisper-"),
                             {"source": str(folder), "revision": digest}, progress)
    raise hub.ModelUnavailable(f"{folder} holds no model: it needs {', '.join(whisper_export.SOURCE_FILES)} "
                               f"(a Hugging Face Whisper snapshot) or a converted model")
