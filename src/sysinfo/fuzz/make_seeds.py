#!/usr/bin/env python3
"""Writes the seed inputs of the SMBIOS fuzz target into Smbios/ beside this script.

The target reads one input as a firmware-table blob, as an entry-point segment and as a structure
table, and asks for the structure type in its first byte: each seed is well formed for one reading.
"""
import pathlib
import struct


def structure(kind, fields, strings):
    body = bytes([kind, 4 + len(fields), 0x34, 0x12]) + bytes(fields)
    text = b"".join(s.encode() + b"\0" for s in strings)
    return body + (text if strings else b"\0") + b"\0"


def table():
    return b"".join([
        structure(0, [1, 2, 0, 0xE0, 3, 0x0F] + [0] * 8, ["BiosCo", "2.7", "06/08/2012"]),
        structure(1, [1, 2, 3, 4] + [0] * 17, ["Maker", "Model", "1.0", "SN1"]),
        structure(2, [1, 2, 3, 4], ["BoardCo", "B-100", "rev A", "BSN"]),
        structure(3, [1, 0x83, 0, 0, 0], ["Case Co"]),
        structure(11, [2], ["  ABC ", "DEF "]),
        structure(127, [], []),
    ])


def blob(kind):
    data = table()
    return bytes([kind, 2, 8, 0]) + struct.pack("<I", len(data)) + data


def sm_segment(kind):
    # "_SM_" at offset 4; the table follows the entry point inside the segment at 0xF0000.
    data = table()
    entry = bytearray(0x1F)
    entry[0:4] = b"_SM_"
    struct.pack_into("<H", entry, 0x08, 0x100)
    struct.pack_into("<H", entry, 0x16, len(data))
    struct.pack_into("<I", entry, 0x18, 0xF0000 + 0x30)
    struct.pack_into("<H", entry, 0x1C, 6)
    head = bytes([kind, 0, 0, 0]) + bytes(entry)
    return head + bytes(0x30 - len(head)) + data


def dmi_segment(kind):
    data = table()
    entry = bytearray(0x10)
    entry[0:5] = b"_dmi_"
    struct.pack_into("<I", entry, 0x08, 0xF0000 + 0x20)
    struct.pack_into("<H", entry, 0x0C, 6)
    head = bytes([kind, 0, 0, 0]) + bytes(entry)
    return head + bytes(0x20 - len(head)) + data


seeds = {
    "blob-type1.bin": blob(1),
    "blob-type11.bin": blob(11),
    "sm-type2.bin": sm_segment(2),
    "dmi-type3.bin": dmi_segment(3),
}
folder = pathlib.Path(__file__).resolve().parent / "Smbios"
folder.mkdir(exist_ok=True)
for name, data in seeds.items():
    (folder / name).write_bytes(data)
