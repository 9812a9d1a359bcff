"""Content checks of downloaded and converted files, so that a half or damaged file is never loaded."""
import hashlib
from pathlib import Path

_CHUNK = 1 << 20


def sha256_of(path: Path) -> str:
    digest = hashlib.sha256()
    with open(path, "rb") as file:
        while chunk := file.read(_CHUNK):
            digest.update(chunk)
    return digest.hexdigest()


def git_blob_sha1_of(path: Path) -> str:
    digest = hashlib.sha1(f"blob {path.stat().st_size}\0".encode())
    with open(path, "rb") as file:
        while chunk := file.read(_CHUNK):
            digest.update(chunk)
    return digest.hexdigest()


def matches_hub_etag(path: Path, etag: str) -> bool:
    """The hub names each cached blob by its ETag: the SHA-256 of a large (LFS) file, the git blob SHA-1 of
    a small one."""
    if len(etag) == 64:
        return sha256_of(path) == etag
    if len(etag) == 40:
        return git_blob_sha1_of(path) == etag
    return False
