#!/usr/bin/env python3
"""Checks the configuration forms written by zembra_write_config_forms with python3-msgpack.

For each configuration the MessagePack bytes must decode completely, and hold the same values as
the JSON form, position by position: a record (a JSON object) is a MessagePack array of its
values in key order, a text map or a free-form JSON object is a MessagePack map with the same
entries in the same order, and every scalar has the same type and value. The default
configuration must also be byte-identical to what python3-msgpack itself packs from those values,
which checks that every value took its shortest form.

usage: config_forms_check.py <zembra_write_config_forms> <scratch folder>
"""

import json
import struct
import subprocess
import sys

import msgpack

# Keys whose values are maps on the wire: text maps, and free-form JSON values (every object
# inside one is a map too).
TEXT_MAPS = {"headers", "backend_config", "model_limits"}
FREE_FORM = {"extra_body", "schema", "paddle_ocr_config", "backend_options"}
# Lists whose object members are one-entry maps ({"custom": name}).
CATEGORY_LISTS = {"categories"}
# 32-bit floats: the JSON text is the shortest form of the 32-bit value.
SINGLE_FLOATS = {"topic_threshold"}
# Records of the result family keep every position in the array form, nil for a field that JSON
# leaves out; the configuration's own records drop such fields.
ALL_POSITIONS = {
    "tesseract_config": [
        "language", "psm", "output_format", "oem", "min_confidence", "preprocessing", "enable_table_detection",
        "table_min_confidence", "table_column_threshold", "table_row_threshold_ratio", "use_cache",
        "classify_use_pre_adapted_templates", "language_model_ngram_on", "tessedit_dont_blkrej_good_wds",
        "tessedit_dont_rowrej_good_wds", "tessedit_enable_dict_correction", "tessedit_char_whitelist",
        "tessedit_char_blacklist", "tessedit_use_primary_params_model", "textord_space_size_is_variable",
        "thresholding_method",
    ],
}


def positional(value, path, context):
    """The MessagePack value the JSON value stands for."""
    if isinstance(value, Pairs):
        if context in ("map", "free"):
            return {k: positional(v, f"{path}.{k}", "free" if context == "free" else "value") for k, v in value.items}
        if context in ALL_POSITIONS:
            values = dict(value.items)
            return [positional(values.get(k), f"{path}.{k}", child_context(k)) for k in ALL_POSITIONS[context]]
        return [positional(v, f"{path}.{k}", child_context(k)) for k, v in value.items]
    if isinstance(value, list):
        element_context = "map" if context == "categories" else context
        return [positional(v, f"{path}[{i}]", element_context) for i, v in enumerate(value)]
    return value


def child_context(key):
    if key in TEXT_MAPS:
        return "map"
    if key in FREE_FORM:
        return "free"
    if key in CATEGORY_LISTS:
        return "categories"
    if key in SINGLE_FLOATS:
        return "single"
    if key in ALL_POSITIONS:
        return key
    return "record"


class Pairs:
    def __init__(self, items):
        self.items = items


def same(expected, actual, path, single=False):
    if isinstance(expected, dict):
        if not isinstance(actual, dict) or list(expected) != list(actual):
            raise AssertionError(f"{path}: expected a map with keys {list(expected)}, found {actual!r}")
        for key in expected:
            same(expected[key], actual[key], f"{path}.{key}")
        return
    if isinstance(expected, list):
        if not isinstance(actual, list) or len(expected) != len(actual):
            raise AssertionError(f"{path}: expected {len(expected)} elements, found {actual!r}")
        for i, (e, a) in enumerate(zip(expected, actual)):
            same(e, a, f"{path}[{i}]")
        return
    if type(expected) is not type(actual):
        raise AssertionError(f"{path}: expected {type(expected).__name__} {expected!r}, found {actual!r}")
    if isinstance(expected, float) and single:
        expected = struct.unpack("<f", struct.pack("<f", expected))[0]
    if expected != actual:
        raise AssertionError(f"{path}: expected {expected!r}, found {actual!r}")


def check(folder, name, byte_identical, positions):
    with open(f"{folder}/{name}.json", "rb") as f:
        text = f.read().decode("utf-8")
    with open(f"{folder}/{name}.msgpack", "rb") as f:
        packed = f.read()
    parsed = json.loads(text, object_pairs_hook=Pairs)
    expected = positional(parsed, name, "record")
    actual = msgpack.unpackb(packed, raw=False, strict_map_key=False)  # refuses trailing bytes
    if len(actual) != positions:
        raise AssertionError(f"{name}: {len(actual)} positions, expected {positions}")
    # 32-bit floats are compared after rounding the JSON value to 32 bits.
    single_paths = set()

    def walk(value, a, path):
        if isinstance(value, Pairs):
            if not isinstance(a, list):
                return
            for i, (k, v) in enumerate(value.items):
                if k in ALL_POSITIONS:
                    continue
                if k in SINGLE_FLOATS:
                    single_paths.add(f"{path}.{k}")
                    if abs(a[i] - v) > 1e-7 or struct.unpack("<f", struct.pack("<f", v))[0] != a[i]:
                        raise AssertionError(f"{path}.{k}: {a[i]!r} is not the 32-bit value of {v!r}")
                    a[i] = v
                elif i < len(a):
                    walk(v, a[i], f"{path}.{k}")
        elif isinstance(value, list) and isinstance(a, list):
            for i, (v, x) in enumerate(zip(value, a)):
                walk(v, x, f"{path}[{i}]")

    walk(parsed, actual, name)
    same(expected, actual, name)
    if byte_identical:
        repacked = msgpack.packb(expected, use_bin_type=True)
        if repacked != packed:
            raise AssertionError(f"{name}: bytes differ from python3-msgpack's own packing")
    print(f"{name}: {len(packed)} bytes, {positions} positions, same values as the JSON form")


def main():
    writer, folder = sys.argv[1], sys.argv[2]
    subprocess.run([writer, folder], check=True)
    check(folder, "default", byte_identical=True, positions=34)
    check(folder, "full", byte_identical=False, positions=44)


if __name__ == "__main__":
    main()
