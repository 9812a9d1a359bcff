"""A small layer over onnx.helper for writing transformer graphs by hand: named values, weights as
initialisers (optionally int8 with per-output-channel scales), and the few compound operations a
Whisper model is made of."""
import itertools

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 17


class GraphBuilder:
    def __init__(self, quantize: bool):
        self.quantize = quantize
        self.nodes = []
        self.initializers = []
        self._ids = itertools.count()

    def _name(self, hint: str) -> str:
        return f"{hint}_{next(self._ids)}"

    def op(self, op_type: str, *inputs: str, outputs: int = 1, **attributes):
        names = [self._name(op_type) for _ in range(outputs)]
        self.nodes.append(helper.make_node(op_type, list(inputs), names, **attributes))
        return names[0] if outputs == 1 else names

    def output(self, x: str, name: str):
        self.nodes.append(helper.make_node("Identity", [x], [name]))

    def const(self, value, hint: str = "const") -> str:
        name = self._name(hint)
        self.initializers.append(numpy_helper.from_array(np.asarray(value), name))
        return name

    def ints(self, *values: int) -> str:
        return self.const(np.array(values, dtype=np.int64), "shape")

    # x: [..., in]; weight: [out, in] as stored by the model; bias: [out] or None.
    def linear(self, x: str, weight: np.ndarray, bias: np.ndarray | None) -> str:
        transposed = np.ascontiguousarray(weight.T.astype(np.float32))
        if self.quantize:
            y = self._int8_matmul(x, transposed)
        else:
            y = self.op("MatMul", x, self.const(transposed, "weight"))
        return y if bias is None else self.op("Add", y, self.const(bias.astype(np.float32), "bias"))

    # Dynamic quantisation: the input to uint8 per call, the weight to int8 once, with one scale per output
    # column, which keeps the vocabulary projection and small layers as accurate as float within a few tenths.
    def _int8_matmul(self, x: str, weight: np.ndarray) -> str:
        scales = np.maximum(np.abs(weight).max(axis=0), 1e-8) / 127.0
        quantized = np.clip(np.round(weight / scales), -127, 127).astype(np.int8)
        x_quantized, x_scale, x_zero = self.op("DynamicQuantizeLinear", x, outputs=3)
        product = self.op("MatMulInteger", x_quantized, self.const(quantized, "weight_int8"), x_zero,
                          self.const(np.zeros(weight.shape[1], dtype=np.int8), "weight_zero"))
        as_float = self.op("Cast", product, to=TensorProto.FLOAT)
        return self.op("Mul", as_float, self.op("Mul", x_scale, self.const(scales.astype(np.float32), "scale")))

    def layer_norm(self, x: str, weight: np.ndarray, bias: np.ndarray) -> str:
        return self.op("LayerNormalization", x, self.const(weight.astype(np.float32), "ln_weight"),
                       self.const(bias.astype(np.float32), "ln_bias"), axis=-1, epsilon=1e-5)

    def gelu(self, x: str) -> str:
        # The exact (erf) form, as the model was trained with.
        scaled = self.op("Div", x, self.const(np.float32(np.sqrt(2.0))))
        one_plus = self.op("Add", self.op("Erf", scaled), self.const(np.float32(1.0)))
        return self.op("Mul", self.op("Mul", x, one_plus), self.const(np.float32(0.5)))

    # [N, T, heads * head_size] -> [N, heads, T, head_size]
    def split_heads(self, x: str, heads: int) -> str:
        return self.op("Transpose", self.op("Reshape", x, self.ints(0, 0, heads, -1)), perm=[0, 2, 1, 3])

    def merge_heads(self, x: str) -> str:
        return self.op("Reshape", self.op("Transpose", x, perm=[0, 2, 1, 3]), self.ints(0, 0, -1))

    def attention(self, q: str, k: str, v: str, heads: int, head_size: int, mask: str | None = None) -> str:
        qh, kh, vh = (self.split_heads(t, heads) for t in (q, k, v))
        scores = self.op("MatMul", qh, self.op("Transpose", kh, perm=[0, 1, 3, 2]))
        scores = self.op("Mul", scores, self.const(np.float32(head_size ** -0.5)))
        if mask is not None:
            scores = self.op("Add", scores, mask)
        return self.merge_heads(self.op("MatMul", self.op("Softmax", scores, axis=-1), vh))

    def model(self, inputs, outputs, metadata: dict, name: str) -> onnx.ModelProto:
        graph = helper.make_graph(self.nodes, name, inputs, outputs, self.initializers)
        model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)],
                                  producer_name="corvina-models")
        model.ir_version = 8
        for key, value in metadata.items():
            entry = model.metadata_props.add()
            entry.key, entry.value = key, str(value)
        return model
