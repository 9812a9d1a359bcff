"""Whisper's encoder and decoder as the two ONNX graphs that sherpa-onnx runs, written from the model's
published weights (Hugging Face safetensors) without PyTorch.

encoder: mel [N, n_mels, T] -> n_layer_cross_k, n_layer_cross_v [layers, N, T/2, d]
         (the decoder's cross-attention keys and values, computed once per recording)
decoder: tokens [N, n], in_n_layer_self_k_cache, in_n_layer_self_v_cache [layers, N, n_text_ctx, d],
         n_layer_cross_k, n_layer_cross_v, offset [1]
         -> logits [N, n, vocab], out_n_layer_self_k_cache, out_n_layer_self_v_cache
"""
from dataclasses import dataclass

import numpy as np
from onnx import TensorProto, helper

from .graph_builder import GraphBuilder


@dataclass(frozen=True)
class WhisperDims:
    n_mels: int
    d_model: int
    encoder_layers: int
    encoder_heads: int
    decoder_layers: int
    decoder_heads: int
    n_audio_ctx: int
    n_text_ctx: int
    n_vocab: int

    @staticmethod
    def from_config(config: dict) -> "WhisperDims":
        return WhisperDims(
            n_mels=config["num_mel_bins"], d_model=config["d_model"],
            encoder_layers=config["encoder_layers"], encoder_heads=config["encoder_attention_heads"],
            decoder_layers=config["decoder_layers"], decoder_heads=config["decoder_attention_heads"],
            n_audio_ctx=config["max_source_positions"], n_text_ctx=config["max_target_positions"],
            n_vocab=config["vocab_size"])


def _tensor(name, shape):
    return helper.make_tensor_value_info(name, TensorProto.FLOAT, shape)


def _block_weights(weights, prefix):
    return lambda name: weights[f"{prefix}.{name}"]


def _feed_forward(g: GraphBuilder, x, w):
    hidden = g.gelu(g.linear(g.layer_norm(x, w("final_layer_norm.weight"), w("final_layer_norm.bias")),
                             w("fc1.weight"), w("fc1.bias")))
    return g.op("Add", x, g.linear(hidden, w("fc2.weight"), w("fc2.bias")))


def encoder_graph(weights: dict, dims: WhisperDims, metadata: dict, quantize: bool):
    g = GraphBuilder(quantize)
    head_size = dims.d_model // dims.encoder_heads

    def conv(x, name, stride):
        return g.gelu(g.op("Conv", x, g.const(weights[f"model.encoder.{name}.weight"]),
                           g.const(weights[f"model.encoder.{name}.bias"]), pads=[1, 1], strides=[stride]))

    x = g.op("Transpose", conv(conv("mel", "conv1", 1), "conv2", 2), perm=[0, 2, 1])  # [N, T/2, d]
    # Shorter than 30 s is allowed: the positions are cut to the frames there are.
    frames = g.op("Slice", g.op("Shape", x), g.ints(1), g.ints(2))
    positions = g.op("Slice", g.const(weights["model.encoder.embed_positions.weight"]), g.ints(0), frames,
                     g.ints(0))
    x = g.op("Add", x, positions)
    for layer in range(dims.encoder_layers):
        w = _block_weights(weights, f"model.encoder.layers.{layer}")
        h = g.layer_norm(x, w("self_attn_layer_norm.weight"), w("self_attn_layer_norm.bias"))
        q = g.linear(h, w("self_attn.q_proj.weight"), w("self_attn.q_proj.bias"))
        k = g.linear(h, w("self_attn.k_proj.weight"), None)
        v = g.linear(h, w("self_attn.v_proj.weight"), w("self_attn.v_proj.bias"))
        attended = g.attention(q, k, v, dims.encoder_heads, head_size)
        x = g.op("Add", x, g.linear(attended, w("self_attn.out_proj.weight"), w("self_attn.out_proj.bias")))
        x = _feed_forward(g, x, w)
    audio = g.layer_norm(x, weights["model.encoder.layer_norm.weight"], weights["model.encoder.layer_norm.bias"])

    keys, values = [], []
    for layer in range(dims.decoder_layers):
        w = _block_weights(weights, f"model.decoder.layers.{layer}")
        keys.append(g.op("Unsqueeze", g.linear(audio, w("encoder_attn.k_proj.weight"), None), g.ints(0)))
        values.append(g.op("Unsqueeze", g.linear(audio, w("encoder_attn.v_proj.weight"),
                                                 w("encoder_attn.v_proj.bias")), g.ints(0)))
    g.output(g.op("Concat", *keys, axis=0), "n_layer_cross_k")
    g.output(g.op("Concat", *values, axis=0), "n_layer_cross_v")
    cross_shape = [dims.decoder_layers, "n_audio", "T", dims.d_model]
    return g.model([_tensor("mel", ["n_audio", dims.n_mels, "T"])],
                   [_tensor("n_layer_cross_k", cross_shape), _tensor("n_layer_cross_v", cross_shape)],
                   metadata, "whisper_encoder")


def decoder_graph(weights: dict, dims: WhisperDims, quantize: bool):
    g = GraphBuilder(quantize)
    head_size = dims.d_model // dims.decoder_heads
    count = g.op("Slice", g.op("Shape", "tokens"), g.ints(1), g.ints(2))  # [1]: tokens in this call
    end = g.op("Add", "offset", count)

    embedding = weights["model.decoder.embed_tokens.weight"]
    positions = g.op("Slice", g.const(weights["model.decoder.embed_positions.weight"]), "offset", end, g.ints(0))
    token_embedding = g.const(embedding, "token_embedding")
    x = g.op("Add", g.op("Gather", token_embedding, "tokens", axis=0), positions)

    # Causal mask over the filled part of the cache: the token at offset + i sees positions up to offset + i.
    query_positions = g.op("Range", g.op("Squeeze", "offset"), g.op("Squeeze", end), g.const(np.int64(1)))
    key_positions = g.op("Range", g.const(np.int64(0)), g.op("Squeeze", end), g.const(np.int64(1)))
    future = g.op("Greater", g.op("Unsqueeze", key_positions, g.ints(0)),
                  g.op("Unsqueeze", query_positions, g.ints(1)))
    mask = g.op("Where", future, g.const(np.float32(-np.inf)), g.const(np.float32(0.0)))

    def updated_cache(cache, layer, fresh):
        # The cache of one layer with this call's keys (or values) written at offset..end.
        layer_cache = g.op("Squeeze", g.op("Slice", cache, g.ints(layer), g.ints(layer + 1), g.ints(0)), g.ints(0))
        before = g.op("Slice", layer_cache, g.ints(0), "offset", g.ints(1))
        after = g.op("Slice", layer_cache, end, g.ints(dims.n_text_ctx), g.ints(1))
        return g.op("Concat", before, fresh, after, axis=1)

    out_keys, out_values = [], []
    for layer in range(dims.decoder_layers):
        w = _block_weights(weights, f"model.decoder.layers.{layer}")
        h = g.layer_norm(x, w("self_attn_layer_norm.weight"), w("self_attn_layer_norm.bias"))
        q = g.linear(h, w("self_attn.q_proj.weight"), w("self_attn.q_proj.bias"))
        k_cache = updated_cache("in_n_layer_self_k_cache", layer,
                                g.linear(h, w("self_attn.k_proj.weight"), None))
        v_cache = updated_cache("in_n_layer_self_v_cache", layer,
                                g.linear(h, w("self_attn.v_proj.weight"), w("self_attn.v_proj.bias")))
        out_keys.append(g.op("Unsqueeze", k_cache, g.ints(0)))
        out_values.append(g.op("Unsqueeze", v_cache, g.ints(0)))
        k = g.op("Slice", k_cache, g.ints(0), end, g.ints(1))
        v = g.op("Slice", v_cache, g.ints(0), end, g.ints(1))
        attended = g.attention(q, k, v, dims.decoder_heads, head_size, mask)
        x = g.op("Add", x, g.linear(attended, w("self_attn.out_proj.weight"), w("self_attn.out_proj.bias")))

        h = g.layer_norm(x, w("encoder_attn_layer_norm.weight"), w("encoder_attn_layer_norm.bias"))
        q = g.linear(h, w("encoder_attn.q_proj.weight"), w("encoder_attn.q_proj.bias"))
        cross_k = g.op("Squeeze", g.op("Slice", "n_layer_cross_k", g.ints(layer), g.ints(layer + 1), g.ints(0)),
                       g.ints(0))
        cross_v = g.op("Squeeze", g.op("Slice", "n_layer_cross_v", g.ints(layer), g.ints(layer + 1), g.ints(0)),
                       g.ints(0))
        attended = g.attention(q, cross_k, cross_v, dims.decoder_heads, head_size)
        x = g.op("Add", x, g.linear(attended, w("encoder_attn.out_proj.weight"), w("encoder_attn.out_proj.bias")))
        x = _feed_forward(g, x, w)

    x = g.layer_norm(x, weights["model.decoder.layer_norm.weight"], weights["model.decoder.layer_norm.bias"])
    # The output projection is the token embedding, kept in float: int8 here cost the end-of-text decision
    # (a short recording was read twice over by whisper-tiny).
    g.output(g.op("MatMul", x, g.op("Transpose", token_embedding, perm=[1, 0])), "logits")
    g.output(g.op("Concat", *out_keys, axis=0), "out_n_layer_self_k_cache")
    g.output(g.op("Concat", *out_values, axis=0), "out_n_layer_self_v_cache")

    cache_shape = [dims.decoder_layers, "n_audio", dims.n_text_ctx, dims.d_model]
    cross_shape = [dims.decoder_layers, "n_audio", "T", dims.d_model]
    inputs = [helper.make_tensor_value_info("tokens", TensorProto.INT64, ["n_audio", "n_tokens"]),
              _tensor("in_n_layer_self_k_cache", cache_shape), _tensor("in_n_layer_self_v_cache", cache_shape),
              _tensor("n_layer_cross_k", cross_shape), _tensor("n_layer_cross_v", cross_shape),
              helper.make_tensor_value_info("offset", TensorProto.INT64, [1])]
    outputs = [_tensor("logits", ["n_audio", "n_tokens", dims.n_vocab]),
               _tensor("out_n_layer_self_k_cache", cache_shape), _tensor("out_n_layer_self_v_cache", cache_shape)]
    return g.model(inputs, outputs, {}, "whisper_decoder")
