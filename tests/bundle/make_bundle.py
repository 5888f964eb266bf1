#!/usr/bin/env python3
"""Writes a release bundle around one download file, with one fault, for the reader's tests.

    make_bundle.py CASE OUT FILE

CASE "good" writes a sound bundle: manifest.json, then FILE as the F/W slot's "fw.hdr", both
stored. Every other case changes one thing (see CASES)."""
import hashlib
import json
import struct
import sys
import zipfile

case, out, path = sys.argv[1:4]
data = open(path, "rb").read()


def entry_for(name, payload):
    return {"slot": "F/W", "file": name, "size": len(payload), "sha256": hashlib.sha256(payload).hexdigest(),
            "port": payload[1], "flashKind": payload[2], "startAddress": int.from_bytes(payload[3:7], "little")}


def member(name, payload, method=zipfile.ZIP_STORED, mode=0o100644):
    return {"name": name, "data": payload, "method": method, "mode": mode}


manifest = {"formatVersion": 1, "label": "Test 1", "created": "2026-01-02T03:04:05Z",
            "slots": [entry_for("fw.hdr", data)]}
members = [member("fw.hdr", data)]
manifest_text = None
entry = manifest["slots"][0]


def renamed(name):
    entry["file"] = name
    members[0]["name"] = name


if case == "good":
    pass
elif case == "hash":
    entry["sha256"] = hashlib.sha256(data + b"x").hexdigest()
elif case == "size":
    entry["size"] = len(data) + 64
elif case == "missing":
    members = []
elif case == "extra":
    members.append(member("notes.txt", b"not in the manifest"))
elif case == "folder":
    renamed("fw/fw.hdr")
elif case == "folder_entry":
    members.append(member("fw/", b"", mode=0o040755))
elif case == "dotdot":
    renamed("../fw.hdr")
elif case == "dotdot_alone":
    renamed("..")
elif case == "drive":
    renamed("C:fw.hdr")
elif case == "absolute":
    renamed("/tmp/fw.hdr")
elif case == "backslash":
    renamed("sub\\fw.hdr")
elif case == "link":
    members[0] = member("fw.hdr", b"/etc/passwd", mode=0o120777)
elif case == "compressed":
    members[0]["method"] = zipfile.ZIP_DEFLATED
elif case == "json":
    manifest_text = '{"formatVersion": 1, "label": "Test 1", '
elif case == "version":
    manifest["formatVersion"] = 2
elif case == "field":
    del manifest["label"]
elif case == "slot_field":
    del entry["sha256"]
elif case == "bomb":
    members.append(member("fill.bin", bytes(48 << 20), method=zipfile.ZIP_DEFLATED))
elif case == "duplicate":
    members.append(member("fw.hdr", data))
elif case == "not_download":
    bad = b"A" + data[1:]
    manifest["slots"] = [entry_for("fw.hdr", bad)]
    members = [member("fw.hdr", bad)]
elif case == "port":
    entry["port"] = data[1] ^ 1
elif case == "flash":
    entry["flashKind"] = data[2] ^ 3
elif case == "address":
    entry["startAddress"] += 0x100
elif case in ("manifest_at_limit", "manifest_over_limit"):
    # The manifest padded with spaces after its JSON to exactly 1 MiB, or one byte more.
    manifest_text = json.dumps(manifest, indent=2)
    target = (1 << 20) + (case == "manifest_over_limit")
    manifest_text += " " * (target - len(manifest_text.encode()))
elif case == "no_manifest":
    manifest = None
elif case == "corrupt":
    pass  # one byte of the member's data turned over below
elif case == "huge_size":
    pass  # the member's declared sizes patched below, in its local header and the central directory
elif case == "label_bidi":
    manifest["label"] = "Release \u202e4.2 UE"
elif case == "label_control":
    manifest["label"] = "Release\u001b[2J 4.2"
elif case == "swapped":
    # The manifest of FILE, a member of the same size whose last byte differs: the archive of a
    # sound bundle with one byte of its member replaced, central directory and CRC made anew.
    members[0] = member("fw.hdr", data[:-1] + bytes([data[-1] ^ 0xFF]))
else:
    sys.exit("unknown case " + case)

with zipfile.ZipFile(out, "w") as archive:
    if manifest is not None:
        text = manifest_text if manifest_text is not None else json.dumps(manifest, indent=2)
        archive.writestr(zipfile.ZipInfo("manifest.json", (2026, 1, 2, 3, 4, 5)), text)
    for m in members:
        info = zipfile.ZipInfo(m["name"], (2026, 1, 2, 3, 4, 5))
        info.compress_type = m["method"]
        info.create_system = 3
        info.external_attr = m["mode"] << 16
        archive.writestr(info, m["data"])

if case == "corrupt":
    with zipfile.ZipFile(out) as archive:
        start = archive.getinfo("fw.hdr").header_offset
    with open(out, "r+b") as f:
        f.seek(start + 26)
        name_length, extra_length = struct.unpack("<HH", f.read(4))
        at = start + 30 + name_length + extra_length + 2000
        f.seek(at)
        byte = f.read(1)[0]
        f.seek(at)
        f.write(bytes([byte ^ 0xFF]))

if case == "huge_size":
    huge = struct.pack("<II", 0xFFFFFFF0, 0xFFFFFFF0)  # its stored and its whole size
    with open(out, "r+b") as f:
        whole = f.read()
        directory = struct.unpack("<I", whole[-6:-2])[0]  # the end record has no comment
        at = directory
        while whole[at:at + 4] == b"PK\x01\x02":
            name_length, extra_length, comment_length = struct.unpack("<HHH", whole[at + 28:at + 34])
            start = struct.unpack("<I", whole[at + 42:at + 46])[0]
            if whole[at + 46:at + 46 + name_length] == b"fw.hdr":
                f.seek(at + 20)
                f.write(huge)
                f.seek(start + 18)
                f.write(huge)
            at += 46 + name_length + extra_length + comment_length
