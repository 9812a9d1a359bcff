"""Model files from the Hugging Face hub, kept in the user's Hugging Face cache (so that a model the user
already has is reused), resumed after an interruption and checked against the hub's checksums."""
import os
from pathlib import Path

import huggingface_hub
from huggingface_hub import errors

from .checksums import matches_hub_etag
from .progress import Progress


class ModelUnavailable(Exception):
    """One line for a person: which model, and why it cannot be had."""


def _endpoint() -> str:
    return os.environ.get("HF_ENDPOINT", "https://huggingface.co")


def _check_blob(repo: str, path: Path):
    blob = path.resolve()
    if blob.parent.name == "blobs" and not matches_hub_etag(blob, blob.name):
        # Removing it makes the next start fetch the file afresh.
        blob.unlink()
        path.unlink(missing_ok=True)
        raise ModelUnavailable(f"{repo}: the downloaded {path.name} is damaged (its checksum does not match the "
                               f"hub's); it was removed and will be fetched again on the next start")


def fetch(repo: str, files: list[str], progress: Progress, cache_dir: Path | None = None) -> Path:
    """The snapshot folder holding `files` of `repo`'s main revision, downloading what the cache lacks. Without
    the hub, a complete cached copy is used as it is."""
    try:
        paths = [Path(huggingface_hub.hf_hub_download(repo, name, cache_dir=cache_dir,
                                                      tqdm_class=progress.download_bar()))
                 for name in files]
    except (errors.RepositoryNotFoundError, errors.GatedRepoError) as error:
        raise ModelUnavailable(f"{repo} is not available from {_endpoint()} ({_first_line(error)})") from error
    except (errors.LocalEntryNotFoundError, errors.HfHubHTTPError, OSError) as error:
        paths = _cached(repo, files, cache_dir)
        if paths is None:
            if isinstance(error, errors.RemoteEntryNotFoundError):
                raise ModelUnavailable(f"{repo} has no file the engine needs ({_first_line(error)})") from error
            if status := _refused_status(error):
                raise ModelUnavailable(f"{repo} is not available from {_endpoint()} (HTTP {status}: no such "
                                       f"model, or not one that may be downloaded)") from error
            raise ModelUnavailable(f"Cannot download {repo}: the Hugging Face hub ({_endpoint()}) cannot be "
                                   f"reached ({_first_line(error)}). Connect to the internet, or give a "
                                   f"folder holding the model with --model-dir") from error
        progress.note(f"The hub cannot be reached; using the copy of {repo} in the cache")
    return paths[0].parent


def check_snapshot(repo: str, snapshot: Path, files: list[str]):
    """Refuses (and removes) a cached file whose content is not what the hub published."""
    for name in files:
        _check_blob(repo, snapshot / name)


def _cached(repo: str, files: list[str], cache_dir: Path | None):
    try:
        return [Path(huggingface_hub.hf_hub_download(repo, name, cache_dir=cache_dir, local_files_only=True))
                for name in files]
    except (errors.LocalEntryNotFoundError, OSError):
        return None


def _refused_status(error: Exception) -> int | None:
    """The hub's refusal (401, 403, 404) behind an error, as against a connection that failed."""
    for cause in (error, error.__cause__):
        status = getattr(getattr(cause, "response", None), "status_code", None)
        if status in (401, 403, 404):
            return status
    return None


def _first_line(error: Exception) -> str:
    text = str(error).strip()
    return text.splitlines()[0] if text else type(error).__name__
