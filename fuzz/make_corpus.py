#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora into fuzz/corpus/<target>/.

The seeds are the example encodings of RFC 8949 Appendix A (each alone, and as
the value of a one-entry document), documents shaped like the ones the desktop
stores, request bodies as the desktop sends them and event streams as the team
server writes them. Run again after changing this file; the output is the same
on every run (file names are the seeds' own hashes).
"""
import base64
import hashlib
import json
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# RFC 8949 Appendix A: every example's encoding.
APPENDIX_A = """
00 01 0a 17 1818 1819 1864 1903e8 1a000f4240 1b000000e8d4a51000 1bffffffffffffffff
c249010000000000000000 3bffffffffffffffff c349010000000000000000 20 29 3863 3903e7
f90000 f98000 f93c00 fb3ff199999999999a f93e00 f97bff fa47c35000 fa7f7fffff
fb7e37e43c8800759c f90001 f90400 f9c400 fbc010666666666666 f97c00 f97e00 f9fc00
fa7f800000 fa7fc00000 faff800000 fb7ff0000000000000 fb7ff8000000000000 fbfff0000000000000
f4 f5 f6 f7 f0 f8ff
c074323031332d30332d32315432303a30343a30305a c11a514b67b0 c1fb41d452d9ec200000
d74401020304 d818456449455446 d82076687474703a2f2f7777772e6578616d706c652e636f6d
40 4401020304 60 6161 6449455446 62225c 62c3bc 63e6b0b4 64f0908591
80 83010203 8301820203820405
98190102030405060708090a0b0c0d0e0f101112131415161718181819
a0 a201020304 a26161016162820203 826161a161626163
a56161614161626142616361436164614461656145
5f42010243030405ff 7f657374726561646d696e67ff 9fff 9f018202039f0405ffff
9f01820203820405ff 83018202039f0405ff 83019f0203ff820405
9f0102030405060708090a0b0c0d0e0f101112131415161718181819ff
bf61610161629f0203ffff 826161bf61626163ff bf6346756ef563416d7421ff
""".split()


def head(major, n):
    if n < 24:
        return bytes([major << 5 | n])
    for info, fmt in ((24, ">B"), (25, ">H"), (26, ">I"), (27, ">Q")):
        if n < 1 << (8 * struct.calcsize(fmt)):
            return bytes([major << 5 | info]) + struct.pack(fmt, n)
    raise ValueError(n)


class Stamp(str):
    """A date-time as the codec stores it: tag 0 and a 24-character text."""


def cbor(value):
    if value is None:
        return b"\xf6"
    if value is True or value is False:
        return b"\xf5" if value else b"\xf4"
    if isinstance(value, int):
        return head(0, value) if value >= 0 else head(1, -1 - value)
    if isinstance(value, float):
        return b"\xfb" + struct.pack(">d", value)
    if isinstance(value, Stamp):
        return b"\xc0" + cbor(str(value))
    if isinstance(value, str):
        utf8 = value.encode()
        return head(3, len(utf8)) + utf8
    if isinstance(value, bytes):
        return head(2, len(value)) + value
    if isinstance(value, list):
        return head(4, len(value)) + b"".join(cbor(v) for v in value)
    if isinstance(value, dict):
        # encode() writes keys in the order of QString comparison (UTF-16 units).
        keys = sorted(value, key=lambda k: k.encode("utf-16-be"))
        return head(5, len(keys)) + b"".join(cbor(k) + cbor(value[k]) for k in keys)
    raise TypeError(value)


TASK = {
    "taskTitle": "Größe prüfen, 光",
    "status": "todo",
    "phase": "design",
    "created": Stamp("2024-03-07T10:11:12.345Z"),
    "dateStart": Stamp("2024-03-08T00:00:00.000Z"),
    "dateEnd": None,
    "order": 3,
    "estimate": 2.5,
    "done": False,
    "files": [
        {"filename": "plan.pdf", "urlDownload": "https://example.org/files/plan.pdf", "size": 48213},
        {"filename": "photo.jpg", "urlDownload": "https://example.org/files/photo.jpg", "size": -1},
    ],
    "members": {"u1": True, "u2": False},
}
PROJECT = {"name": "Bridge", "owner": "u1", "members": ["u1", "u2"], "created": Stamp("2023-12-31T23:59:59.999Z")}
COMMENT = {"text": "Looks good.\nShip it.", "author": "u2", "createdAt": Stamp("0001-01-01T00:00:00.000Z")}
DOCUMENTS = [TASK, PROJECT, COMMENT, {}, {"deep": [[[{"a": [1, -1, 2**63 - 1, -(2**63)]}]]]}]


def sign_in():
    return cbor({"email": "ana@example.org", "password": "correct horse"})


def batch():
    ops = [
        {"op": "set", "path": "users/u1/departments/d1/projects/p1/tasks/t1", "data": cbor(TASK)},
        {"op": "merge", "path": "users/u1/departments/d1/projects/p1", "data": cbor({"name": "Renamed"})},
        {"op": "add", "path": "users/u1/departments/d1/projects/p1/comments", "data": cbor(COMMENT)},
        {"op": "delete", "path": "users/u1/departments/d1/projects/p1/tasks/t0"},
    ]
    return cbor({"operations": ops})


def event(seq, path, document=None, origin="desktop-1"):
    data = {"path": path, "kind": "removed" if document is None else "written", "origin": origin}
    if document is not None:
        data["document"] = base64.b64encode(cbor(document)).decode()
    return ("id: %d\nevent: change\ndata: %s\n\n" % (seq, json.dumps(data, separators=(",", ":")))).encode()


def streams():
    task_path = "users/u1/departments/d1/projects/p1/tasks/t1"
    whole = (b": ready 41\n\n" + event(42, task_path, TASK) + b": keep-alive\n\n"
             + event(43, task_path) + b"id: 44\nevent: reset\ndata: {}\n\n")
    crlf = whole.replace(b"\n", b"\r\n")
    cr = event(45, "users/u2", PROJECT).replace(b"\n", b"\r")
    lines = b"data: first\ndata: second\n\nid\nevent\ndata\n\nretry: 10\nid: 4\x006\n: comment\n\n"
    # The first byte of a seed says where the target cuts the stream into pieces.
    return [b"\x00" + whole, b"\x06" + crlf, b"\xff" + cr, b"\x02" + lines, b"\x10" + event(46, task_path, COMMENT)]


def corpora():
    vectors = [bytes.fromhex(v) for v in APPENDIX_A]
    in_document = [bytes.fromhex("a16176") + v for v in vectors]  # {"v": <the example>}
    documents = [cbor(d) for d in DOCUMENTS]
    bodies = [bytes.fromhex("a165656d61696c") + v for v in vectors]  # {"email": <the example>}
    return {
        "cbor_codec": vectors + in_document + documents,
        "document_view": in_document + documents,
        "server_wire": bodies + [sign_in(), batch(), cbor({})],
        "event_stream": streams(),
    }


def main():
    for target, seeds in corpora().items():
        folder = os.path.join(HERE, "corpus", target)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for seed in seeds:
            with open(os.path.join(folder, hashlib.sha1(seed).hexdigest()[:16]), "wb") as out:
                out.write(seed)


if __name__ == "__main__":
    main()
