#!/usr/bin/env python3
"""Prints what a Windows shortcut (.lnk) runs, one field a line: the target
path, the arguments, the working directory. Read as Windows reads the file
(the Shell Link format): the target from its link information, the others
from its string data; a field the shortcut lacks is an empty line.

    shortcut_fields.py FILE.lnk
"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH = 0x1, 0x2, 0x4, 0x8
HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION, IS_UNICODE = 0x10, 0x20, 0x40, 0x80
HEADER_SIZE = 0x4C
LINK_CLSID = bytes.fromhex("0114020000000000c000000000000046")


def ansi(data, offset):
    return data[offset:data.index(b"\0", offset)].decode("mbcs" if sys.platform == "win32" else "cp1252")


def main(path):
    data = open(path, "rb").read()
    if len(data) < HEADER_SIZE or struct.unpack_from("<I", data, 0)[0] != HEADER_SIZE or data[4:20] != LINK_CLSID:
        sys.exit(f"shortcut_fields.py: {path} is no Windows shortcut")
    flags = struct.unpack_from("<I", data, 20)[0]
    at = HEADER_SIZE
    if flags & HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = ""
    if flags & HAS_LINK_INFO:
        size, header_size, info_flags, _, base_offset, _, suffix_offset = struct.unpack_from("<7I", data, at)
        # The volume and local base path are there for a target on a local drive.
        if info_flags & 1:
            target = ansi(data, at + base_offset) + ansi(data, at + suffix_offset)
        at += size
    strings = {}
    unicode = flags & IS_UNICODE
    for flag in (HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION):
        if flags & flag:
            count = struct.unpack_from("<H", data, at)[0]
            at += 2
            length = count * 2 if unicode else count
            raw = data[at:at + length]
            # Some writers count the final null in.
            strings[flag] = (raw.decode("utf-16-le") if unicode else raw.decode("cp1252")).rstrip("\0")
            at += length
    print(target)
    print(strings.get(HAS_ARGUMENTS, ""))
    print(strings.get(HAS_WORKING_DIR, ""))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: shortcut_fields.py FILE.lnk")
    main(sys.argv[1])
