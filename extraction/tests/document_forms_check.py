#!/usr/bin/env python3
"""Checks the extracted document's MessagePack forms written by zembra_write_document_forms with
python3-msgpack.

The map form must decode completely and hold the values of the JSON form: the same keys in the
same order, the same scalars, byte buffers as bin (a JSON array of numbers), and 32-bit floats
whose JSON text is the shortest form of the 32-bit value. The array form must decode completely,
with every record as an array whose length is the record's number of positions, and hold the same
scalars in the same order as the map form once the keys, nils and falses are dropped (the array
form keeps nil, false or an empty array for a field that the map form leaves out).

usage: document_forms_check.py <zembra_write_document_forms> <scratch folder>
"""

import json
import struct
import subprocess
import sys

import msgpack


class Pairs:
    def __init__(self, items):
        self.items = items


def as_f32(x):
    return struct.unpack(">f", struct.pack(">f", x))[0]


def same(j, m, path):
    """The JSON value j and the MessagePack map-form value m hold the same thing."""
    if isinstance(j, Pairs):
        if not isinstance(m, dict):
            raise AssertionError(f"{path}: expected a map, got {type(m).__name__}")
        if [k for k, _ in j.items] != list(m.keys()):
            raise AssertionError(f"{path}: keys differ: {[k for k, _ in j.items]} vs {list(m.keys())}")
        for k, v in j.items:
            same(v, m[k], f"{path}.{k}")
        return
    if isinstance(m, bytes):
        if j != list(m):
            raise AssertionError(f"{path}: bytes differ")
        return
    if isinstance(j, list):
        if not isinstance(m, list) or len(j) != len(m):
            raise AssertionError(f"{path}: lists differ")
        for i, (a, b) in enumerate(zip(j, m)):
            same(a, b, f"{path}[{i}]")
        return
    if isinstance(j, bool) or isinstance(m, bool):
        if j is not m:
            raise AssertionError(f"{path}: {j!r} vs {m!r}")
        return
    if isinstance(j, float) or isinstance(m, float):
        if not isinstance(m, float):
            raise AssertionError(f"{path}: expected a float, got {m!r}")
        # A float 64 equals its JSON text; a float 32 equals the 32-bit value of its JSON text.
        if j == m or as_f32(float(j)) == m:
            return
        raise AssertionError(f"{path}: {j!r} vs {m!r}")
    if j != m or type(j) is not type(m):
        raise AssertionError(f"{path}: {j!r} vs {m!r}")


def leaves(value, out):
    """Scalars in order, records and maps by their values only. Nil and false are left out: the
    array form holds them for fields that the map form leaves out."""
    if isinstance(value, dict):
        for v in value.values():
            leaves(v, out)
    elif isinstance(value, list):
        for v in value:
            leaves(v, out)
    elif value is not None and value is not False:
        out.append(value)
    return out


def main():
    program, folder = sys.argv[1], sys.argv[2]
    subprocess.run([program, folder], check=True)
    with open(f"{folder}/document.json", "rb") as f:
        text = f.read().decode("utf-8")
    as_json = json.loads(text, object_pairs_hook=Pairs)
    with open(f"{folder}/document.map.msgpack", "rb") as f:
        as_map = msgpack.unpackb(f.read(), raw=False, strict_map_key=False)
    with open(f"{folder}/document.array.msgpack", "rb") as f:
        as_array = msgpack.unpackb(f.read(), raw=False, strict_map_key=False)
    same(as_json, as_map, "$")

    if not isinstance(as_array, list) or len(as_array) != 30:
        raise AssertionError("the array form of a document must hold 30 positions")
    if len(as_array[2]) != 22:
        raise AssertionError("the array form of the metadata must hold 22 positions")
    # Free-form JSON values and the metadata's additional entries stay maps in the array form.
    if not isinstance(as_array[21], dict) or not isinstance(as_array[2][21], dict):
        raise AssertionError("free-form values must stay maps")
    # Nested documents: an archive entry is [path, mime_type, document]; three levels down.
    level = as_array
    for depth in range(3):
        entry = level[18][0]
        if len(entry) != 3 or len(entry[2]) != 30:
            raise AssertionError(f"archive entry at depth {depth + 1} is not [path, mime_type, document]")
        level = entry[2]
    # The document structure: [nodes, source_format, relationships, node_types], nodes of 10
    # positions, each content an array led by its tag text.
    structure = as_array[14]
    if len(structure) != 4 or any(len(node) != 10 for node in structure[0]):
        raise AssertionError("a structure must hold 4 positions and its nodes 10")
    if sorted({node[1][0] for node in structure[0]}) != structure[3]:
        raise AssertionError("node contents must lead with their tag text, listed in node_types")
    if len(as_array[12]) != 8:
        raise AssertionError("Djot content must hold 8 positions")
    image = as_array[9][0]
    if len(image) != 19 or not isinstance(image[0], bytes) or len(image[10]) != 30:
        raise AssertionError("an image must hold 19 positions, bin bytes and its OCR document")
    # Same scalars in the same order once names are dropped.
    if leaves(as_array, []) != leaves(as_map, []):
        raise AssertionError("the array form holds other values than the map form")
    print("document forms decode in python3-msgpack to the values of the JSON form")


if __name__ == "__main__":
    main()
