"""The token table and the metadata that sherpa-onnx reads with a Whisper model, from the model's
Hugging Face tokenizer and generation files."""
import base64
import json
from pathlib import Path

from .whisper_onnx import WhisperDims


def _byte_decoder() -> dict:
    # Byte-level BPE writes every byte as a printable character; this is its inverse (GPT-2's table).
    printable = list(range(ord("!"), ord("~") + 1)) + list(range(ord("¡"), ord("¬") + 1)) + \
        list(range(ord("®"), ord("ÿ") + 1))
    characters = printable[:]
    extra = 0
    for byte in range(256):
        if byte not in printable:
            printable.append(byte)
            characters.append(256 + extra)
            extra += 1
    return {chr(character): byte for byte, character in zip(printable, characters)}


def token_table(vocab: dict, first_special: int) -> str:
    """Lines of "<base64 of the token's bytes> <id>" for the ordinary (non-special) tokens."""
    decoder = _byte_decoder()
    lines = []
    for text, token_id in sorted(vocab.items(), key=lambda item: item[1]):
        if token_id >= first_special:
            continue
        raw = bytes(decoder[character] for character in text)
        lines.append(f"{base64.b64encode(raw).decode('ascii')} {token_id}\n")
    return "".join(lines)


def _ids(values) -> str:
    return ",".join(str(value) for value in values)


def encoder_metadata(snapshot: Path, dims: WhisperDims, model_name: str) -> dict:
    generation = json.loads((snapshot / "generation_config.json").read_text())
    special = json.loads((snapshot / "added_tokens.json").read_text())
    vocab = json.loads((snapshot / "vocab.json").read_text())
    multilingual = bool(generation.get("is_multilingual", "lang_to_id" in generation))
    languages = sorted(generation.get("lang_to_id", {}).items(), key=lambda item: item[1])
    sot = special["<|startoftranscript|>"]
    eot = vocab.get("<|endoftext|>", special.get("<|endoftext|>"))
    transcribe = special["<|transcribe|>"]
    sot_sequence = [sot, generation["lang_to_id"]["<|en|>"], transcribe] if multilingual else [sot]
    return {
        "model_type": f"whisper-{model_name}",
        "version": "1",
        "maintainer": "corvina",
        "n_mels": dims.n_mels,
        "n_audio_ctx": dims.n_audio_ctx,
        "n_audio_state": dims.d_model,
        "n_audio_head": dims.encoder_heads,
        "n_audio_layer": dims.encoder_layers,
        "n_vocab": dims.n_vocab,
        "n_text_ctx": dims.n_text_ctx,
        "n_text_state": dims.d_model,
        "n_text_head": dims.decoder_heads,
        "n_text_layer": dims.decoder_layers,
        "sot_sequence": _ids(sot_sequence),
        "all_language_tokens": _ids(token for _, token in languages),
        "all_language_codes": ",".join(code.strip("<|>") for code, _ in languages),
        "sot": sot,
        "sot_index": 0,
        "eot": eot,
        "blank_id": vocab["Ġ"],
        "is_multilingual": int(multilingual),
        "no_speech": special.get("<|nocaptions|>", special.get("<|nospeech|>")),
        "non_speech_tokens": _ids(generation.get("suppress_tokens", [])),
        "transcribe": transcribe,
        "translate": special["<|translate|>"],
        "sot_prev": special["<|startofprev|>"],
        "sot_lm": special["<|startoflm|>"],
        "no_timestamps": special["<|notimestamps|>"],
    }
