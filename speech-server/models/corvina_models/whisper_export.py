"""A Hugging Face Whisper snapshot (safetensors) converted to the folder sherpa-onnx loads."""
import json
from pathlib import Path

import onnx
from safetensors.numpy import load_file

from .whisper_onnx import WhisperDims, decoder_graph, encoder_graph
from .whisper_tokens import encoder_metadata, token_table

SOURCE_FILES = ["config.json", "generation_config.json", "added_tokens.json", "vocab.json", "model.safetensors"]
ENCODER, DECODER, TOKENS = "encoder.int8.onnx", "decoder.int8.onnx", "tokens.txt"


def convert(snapshot: Path, name: str, out: Path, report):
    config = json.loads((snapshot / "config.json").read_text())
    dims = WhisperDims.from_config(config)
    weights = load_file(snapshot / "model.safetensors")
    metadata = encoder_metadata(snapshot, dims, name)
    report(ENCODER, 1)
    onnx.save(encoder_graph(weights, dims, metadata, quantize=True), out / ENCODER)
    report(DECODER, 2)
    onnx.save(decoder_graph(weights, dims, quantize=True), out / DECODER)
    report(TOKENS, 3)
    vocab = json.loads((snapshot / "vocab.json").read_text())
    (out / TOKENS).write_text(token_table(vocab, metadata["eot"]))
