#!/usr/bin/env python3
# usage: file-version.py PROGRAM
# Prints the file version and the language of a Windows program's version resource, as the
# Windows Installer's File table takes them ("1.0.0.0 1033"), or nothing when the file has no
# version resource. The installer compares these versions to decide whether to replace a file.
import struct
import sys

KEY = "VS_VERSION_INFO\0".encode("utf-16-le")
TRANSLATION = "Translation\0".encode("utf-16-le")
FIXED_SIGNATURE = 0xFEEF04BD


def aligned(offset, base):
    """offset moved up to the next multiple of four counted from base (the block's start)."""
    return offset + (-(offset - base) % 4)


def version_of(data):
    key = data.find(KEY)
    if key < 6:
        return None
    block = key - 6  # wLength, wValueLength, wType precede the key
    fixed = aligned(key + len(KEY), block)
    signature, _, ms, ls = struct.unpack_from("<IIII", data, fixed)
    if signature != FIXED_SIGNATURE:
        return None
    version = f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    (length,) = struct.unpack_from("<H", data, block)
    translation = data.find(TRANSLATION, fixed, block + length)
    language = ""
    if translation >= 0:
        (language_id,) = struct.unpack_from("<H", data, aligned(translation + len(TRANSLATION), block))
        language = str(language_id)
    return version, language


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: file-version.py PROGRAM")
    with open(sys.argv[1], "rb") as program:
        found = version_of(program.read())
    if found:
        print(*found)
