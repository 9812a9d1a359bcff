"""What the model tool tells its caller: one JSON object a line on standard output (for the speech server),
and the same progress for a person on standard error, at most a few lines a second."""
import json
import sys
import time

_INTERVAL_SECONDS = 0.5


def _megabytes(count: float) -> str:
    return f"{count / 1e6:.1f} MB"


class Progress:
    def __init__(self, out=sys.stdout, err=sys.stderr, clock=time.monotonic):
        self._out, self._err, self._clock = out, err, clock

    def _emit(self, event: dict):
        self._out.write(json.dumps(event) + "\n")
        self._out.flush()

    def note(self, text: str):
        self._err.write(f"{text}\n")
        self._err.flush()

    def stage(self, stage: str, file: str, done: int, total: int, rate: float):
        self._emit({"event": "progress", "stage": stage, "file": file, "done": done, "total": total,
                    "rate": round(rate)})
        if stage == "download":
            self.note(f"Downloading {file}: {_megabytes(done)} of {_megabytes(total)} ({_megabytes(rate)}/s)")
        else:
            self.note(f"Converting {file} ({done} of {total})")

    def ready(self, folder):
        self._emit({"event": "ready", "dir": str(folder)})

    def error(self, message: str):
        self._emit({"event": "error", "message": message})
        self.note(message)

    def download_bar(self):
        """A progress-bar class for huggingface_hub's downloads that reports through this object."""
        progress = self

        class DownloadBar:
            def __init__(self, *, total=None, initial=0, desc=None, **_):
                self.file = (desc or "model file").rsplit("/", 1)[-1]
                self.total, self.done = total or 0, initial or 0
                self._started, self._started_at = self.done, progress._clock()
                self._last = 0.0

            def update(self, count=1):
                self.done += count
                now = progress._clock()
                if now - self._last >= _INTERVAL_SECONDS or self.done >= self.total:
                    self._last = now
                    elapsed = max(now - self._started_at, 1e-6)
                    progress.stage("download", self.file, self.done, self.total,
                                   (self.done - self._started) / elapsed)

            def close(self):
                pass

            def __enter__(self):
                return self

            def __exit__(self, *_):
                self.close()

        return DownloadBar
