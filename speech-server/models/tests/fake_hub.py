"""A local stand-in for the Hugging Face hub's file endpoints (HEAD and GET of /<repo>/resolve/<rev>/<file>,
with Range), serving a miniature Whisper model, with faults to order: a download cut short, damaged bytes."""
import hashlib
import http.server
import json
import threading

import numpy as np
from safetensors.numpy import save

COMMIT = "0123456789abcdef0123456789abcdef01234567"
D_MODEL, HEADS, VOCAB = 64, 2, 51865
# The hub client writes what it receives in chunks of 10 MiB, so a cut download leaves something to resume
# from only past that.
CUT_AT = 10_600_000


def _random(shape, rng):
    return (rng.standard_normal(shape) * 0.1).astype(np.float32)


def tiny_whisper_files() -> dict:
    """A one-layer Whisper with random weights: every file the converter reads, at a tiny size."""
    rng = np.random.default_rng(7)
    weights = {
        "model.encoder.conv1.weight": _random((D_MODEL, 80, 3), rng), "model.encoder.conv1.bias": _random(D_MODEL, rng),
        "model.encoder.conv2.weight": _random((D_MODEL, D_MODEL, 3), rng),
        "model.encoder.conv2.bias": _random(D_MODEL, rng),
        "model.encoder.embed_positions.weight": _random((1500, D_MODEL), rng),
        "model.encoder.layer_norm.weight": np.ones(D_MODEL, np.float32),
        "model.encoder.layer_norm.bias": np.zeros(D_MODEL, np.float32),
        "model.decoder.embed_tokens.weight": _random((VOCAB, D_MODEL), rng),
        "model.decoder.embed_positions.weight": _random((448, D_MODEL), rng),
        "model.decoder.layer_norm.weight": np.ones(D_MODEL, np.float32),
        "model.decoder.layer_norm.bias": np.zeros(D_MODEL, np.float32),
    }
    attention = lambda prefix: {  # noqa: E731
        f"{prefix}.{name}_proj.weight": _random((D_MODEL, D_MODEL), rng) for name in ("q", "k", "v", "out")} | {
        f"{prefix}.{name}_proj.bias": _random(D_MODEL, rng) for name in ("q", "v", "out")}
    for side, attentions in (("encoder", ["self_attn"]), ("decoder", ["self_attn", "encoder_attn"])):
        layer = f"model.{side}.layers.0"
        for name in attentions:
            weights |= attention(f"{layer}.{name}")
            weights[f"{layer}.{name}_layer_norm.weight"] = np.ones(D_MODEL, np.float32)
            weights[f"{layer}.{name}_layer_norm.bias"] = np.zeros(D_MODEL, np.float32)
        weights |= {f"{layer}.fc1.weight": _random((4 * D_MODEL, D_MODEL), rng),
                    f"{layer}.fc1.bias": _random(4 * D_MODEL, rng),
                    f"{layer}.fc2.weight": _random((D_MODEL, 4 * D_MODEL), rng), f"{layer}.fc2.bias": _random(D_MODEL, rng),
                    f"{layer}.final_layer_norm.weight": np.ones(D_MODEL, np.float32),
                    f"{layer}.final_layer_norm.bias": np.zeros(D_MODEL, np.float32)}
    config = {"model_type": "whisper", "num_mel_bins": 80, "d_model": D_MODEL, "encoder_layers": 1,
              "encoder_attention_heads": HEADS, "decoder_layers": 1, "decoder_attention_heads": HEADS,
              "max_source_positions": 1500, "max_target_positions": 448, "vocab_size": VOCAB}
    languages = {"<|en|>": 50259, "<|de|>": 50261}
    generation = {"is_multilingual": True, "lang_to_id": languages, "suppress_tokens": [1, 2]}
    special = {"<|startoftranscript|>": 50258, "<|transcribe|>": 50359, "<|translate|>": 50358,
               "<|startoflm|>": 50360, "<|startofprev|>": 50361, "<|nocaptions|>": 50362, "<|notimestamps|>": 50363}
    vocab = {"!": 0, "Ġ": 220, "Ġhello": 23748, "<|endoftext|>": 50257}
    text = lambda value: json.dumps(value).encode()  # noqa: E731
    return {"config.json": text(config), "generation_config.json": text(generation),
            "added_tokens.json": text(special), "vocab.json": text(vocab), "model.safetensors": save(weights)}


def _etag(name: str, content: bytes) -> str:
    if name.endswith(".safetensors"):  # large files live in LFS, named by their SHA-256
        return hashlib.sha256(content).hexdigest()
    return hashlib.sha1(f"blob {len(content)}\0".encode() + content).hexdigest()


class FakeHub:
    def __init__(self, files: dict, repo: str):
        self.files, self.repo = files, repo
        self.etags = {name: _etag(name, content) for name, content in files.items()}
        self.cut_next_download = None   # a file name: the next GET of it stops after CUT_AT bytes
        self.damaged = set()            # file names served with one byte changed
        self.range_requests = []        # (file, Range header) of each GET that resumed
        hub = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *_):
                pass

            def _file(self):
                prefix = f"/{hub.repo}/resolve/"
                if not self.path.startswith(prefix):
                    return None
                name = self.path[len(prefix):].split("/", 1)[-1].split("?")[0]
                return name if name in hub.files else None

            def _head(self, name, length):
                self.send_header("X-Repo-Commit", COMMIT)
                self.send_header("ETag", f'"{hub.etags[name]}"')
                if name.endswith(".safetensors"):
                    self.send_header("X-Linked-Etag", f'"{hub.etags[name]}"')
                    self.send_header("X-Linked-Size", str(len(hub.files[name])))
                self.send_header("Content-Length", str(length))
                self.end_headers()

            def do_HEAD(self):
                name = self._file()
                if name is None:
                    self.send_response(404)
                    self.send_header("X-Error-Code", "RepoNotFound")
                    self.end_headers()
                    return
                self.send_response(200)
                self._head(name, len(hub.files[name]))

            def do_GET(self):
                name = self._file()
                if name is None:
                    self.send_response(404)
                    self.end_headers()
                    return
                content = hub.files[name]
                if name in hub.damaged:
                    content = bytes([content[0] ^ 0xFF]) + content[1:]
                start = 0
                if ranged := self.headers.get("Range"):
                    hub.range_requests.append((name, ranged))
                    start = int(ranged.split("=")[1].split("-")[0])
                body = content[start:]
                self.send_response(206 if start else 200)
                self._head(name, len(body))
                if hub.cut_next_download == name:
                    hub.cut_next_download = None
                    self.wfile.write(body[:CUT_AT])
                    self.wfile.flush()
                    self.connection.shutdown(2)
                    return
                self.wfile.write(body)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        self._thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *_):
        self.server.shutdown()
        self.server.server_close()
