"""The model tool end to end, as the speech server runs it: a child process talking to a local hub."""
import json
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import onnx

from fake_hub import COMMIT, FakeHub, tiny_whisper_files

REPO = "corvina-tests/whisper-mini"
TOOL_DIR = Path(__file__).resolve().parents[1]


class PrepareTest(unittest.TestCase):
    def setUp(self):
        self.home = Path(tempfile.mkdtemp(prefix="corvina-models-test."))
        self.hub_cache = self.home / "hf"
        self.converted = self.home / "xdg" / "corvina" / "models" / REPO.replace("/", "--") / COMMIT

    def prepare(self, endpoint, *extra):
        environment = {k: v for k, v in os.environ.items() if not k.startswith(("HF_", "HUGGINGFACE"))}
        environment |= {"HF_ENDPOINT": endpoint, "HF_HUB_CACHE": str(self.hub_cache), "HF_HUB_DISABLE_XET": "1",
                        "HF_HUB_ETAG_TIMEOUT": "5", "HF_HUB_DOWNLOAD_TIMEOUT": "5",
                        "XDG_CACHE_HOME": str(self.home / "xdg"), "PYTHONPATH": str(TOOL_DIR)}
        run = subprocess.run([sys.executable, "-m", "corvina_models", "prepare", REPO, *extra], env=environment,
                             capture_output=True, text=True, timeout=120)
        events = [json.loads(line) for line in run.stdout.splitlines()]
        return run.returncode, events, run.stderr

    def assert_ready(self, code, events, stderr):
        self.assertEqual(code, 0, stderr)
        self.assertEqual(events[-1], {"event": "ready", "dir": str(self.converted)})

    def test_downloads_into_the_hub_cache_with_progress_then_converts(self):
        files = tiny_whisper_files()
        with FakeHub(files, REPO) as hub:
            code, events, stderr = self.prepare(hub.url)
        self.assert_ready(code, events, stderr)
        downloads = [e for e in events if e.get("stage") == "download" and e["file"] == "model.safetensors"]
        self.assertTrue(downloads, events)
        self.assertEqual(downloads[-1]["done"], len(files["model.safetensors"]))
        self.assertEqual(downloads[-1]["total"], len(files["model.safetensors"]))
        snapshot = self.hub_cache / f"models--{REPO.replace('/', '--')}" / "snapshots" / COMMIT
        self.assertEqual((snapshot / "model.safetensors").read_bytes(), files["model.safetensors"])
        self.assertIn("Downloading model.safetensors", stderr)
        for graph in ("encoder.int8.onnx", "decoder.int8.onnx"):
            onnx.checker.check_model(str(self.converted / graph))
        metadata = {p.key: p.value for p in onnx.load(str(self.converted / "encoder.int8.onnx")).metadata_props}
        self.assertEqual(metadata["all_language_codes"], "en,de")
        self.assertEqual(metadata["n_text_layer"], "1")
        manifest = json.loads((self.converted / "manifest.json").read_text())
        self.assertEqual((manifest["source"], manifest["revision"]), (REPO, COMMIT))

    def test_a_cached_model_is_used_without_the_hub(self):
        with FakeHub(tiny_whisper_files(), REPO) as hub:
            self.assert_ready(*self.prepare(hub.url))
        self.assert_ready(*self.prepare(hub.url))  # the hub has stopped: nothing listens there now

    def test_an_interrupted_download_resumes_where_it_stopped(self):
        files = tiny_whisper_files()
        with FakeHub(files, REPO) as hub:
            hub.cut_next_download = "model.safetensors"
            first = self.prepare(hub.url)
            if first[0] != 0:  # the client may also retry by itself within the same run
                self.assertEqual(first[1][-1]["event"], "error")
                self.assert_ready(*self.prepare(hub.url))
            else:
                self.assert_ready(*first)
            self.assertTrue(any(name == "model.safetensors" and value.startswith("bytes=") and value != "bytes=0-"
                                for name, value in hub.range_requests), hub.range_requests)

    def test_a_damaged_download_is_refused_and_removed(self):
        with FakeHub(tiny_whisper_files(), REPO) as hub:
            hub.damaged.add("model.safetensors")
            code, events, _ = self.prepare(hub.url)
            self.assertEqual(code, 1)
            self.assertIn("damaged", events[-1]["message"])
            self.assertFalse(self.converted.exists())
            blobs = self.hub_cache / f"models--{REPO.replace('/', '--')}" / "blobs"
            self.assertFalse(any(len(blob.name) == 64 for blob in blobs.iterdir()))
            hub.damaged.clear()
            self.assert_ready(*self.prepare(hub.url))

    def test_a_damaged_converted_model_is_converted_again(self):
        with FakeHub(tiny_whisper_files(), REPO) as hub:
            self.assert_ready(*self.prepare(hub.url))
            decoder = self.converted / "decoder.int8.onnx"
            content = bytearray(decoder.read_bytes())
            content[len(content) // 2] ^= 0xFF
            decoder.write_bytes(bytes(content))
            code, events, stderr = self.prepare(hub.url)
        self.assert_ready(code, events, stderr)
        self.assertIn("damaged", stderr)
        self.assertTrue(any(e.get("stage") == "convert" for e in events))

    def test_without_the_hub_or_a_cached_copy_the_error_says_so(self):
        code, events, _ = self.prepare("http://127.0.0.1:9")
        self.assertEqual(code, 1)
        self.assertIn("cannot be reached", events[-1]["message"])
        self.assertIn("--model-dir", events[-1]["message"])

    def test_an_unknown_model_is_named(self):
        with FakeHub(tiny_whisper_files(), "someone/else") as hub:
            code, events, _ = self.prepare(hub.url)
        self.assertEqual(code, 1)
        self.assertIn(REPO, events[-1]["message"])

    def test_a_folder_given_by_the_user(self):
        with FakeHub(tiny_whisper_files(), REPO) as hub:
            self.assert_ready(*self.prepare(hub.url))
        code, events, stderr = self.prepare("http://127.0.0.1:9", "--model-dir", str(self.converted))
        self.assert_ready(code, events, stderr)
        snapshot = self.home / "snapshot"
        snapshot.mkdir()
        for name, content in tiny_whisper_files().items():
            (snapshot / name).write_bytes(content)
        code, events, stderr = self.prepare("http://127.0.0.1:9", "--model-dir", str(snapshot))
        self.assertEqual(code, 0, stderr)
        self.assertTrue((Path(events[-1]["dir"]) / "decoder.int8.onnx").is_file())
        code, events, _ = self.prepare("http://127.0.0.1:9", "--model-dir", str(self.home))
        self.assertEqual(code, 1)
        self.assertIn("holds no model", events[-1]["message"])


if __name__ == "__main__":
    unittest.main()
