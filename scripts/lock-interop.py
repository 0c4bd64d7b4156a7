#!/usr/bin/env python3
"""Byte-range locks between the Windows build (under wine) and Linux on one table file.

usage: lock-interop.py WIN_LOCK_TOOL.exe FOLDER

Wine turns LockFileEx into POSIX record locks held by its server process, so a lock the Windows
program takes shows to Linux (F_OFD_GETLK), and a Linux open-file-description lock refuses the
Windows program's LockFileEx. The ranges are the table engine's: a record lock and the file lock
of the Clipper scheme, and the index writer's range of the hyper-lock.
"""
import fcntl
import os
import struct
import subprocess
import sys

RANGES = [("record 3", 1000000003, 1), ("file", 1000000001, 1000000000),
          ("index writer", 0xFFFEFFFF, 0x10001)]


def linux_sees_lock(fd, offset, length):
    request = struct.pack("hhqqi4x", fcntl.F_WRLCK, os.SEEK_SET, offset, length, 0)
    reply = fcntl.fcntl(fd, fcntl.F_OFD_GETLK, request)
    return struct.unpack("hhqqi4x", reply)[0] != fcntl.F_UNLCK


def linux_lock(fd, offset, length):
    request = struct.pack("hhqqi4x", fcntl.F_WRLCK, os.SEEK_SET, offset, length, 0)
    fcntl.fcntl(fd, fcntl.F_OFD_SETLK, request)


def linux_unlock(fd, offset, length):
    request = struct.pack("hhqqi4x", fcntl.F_UNLCK, os.SEEK_SET, offset, length, 0)
    fcntl.fcntl(fd, fcntl.F_OFD_SETLK, request)


def wine(*args, **kw):
    return subprocess.Popen(["wine", *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            text=True, **kw)


def main():
    tool, folder = sys.argv[1], sys.argv[2]
    table = os.path.join(folder, "lockprobe.kvx")
    with open(table, "wb") as f:
        f.write(b"x" * 64)
    winpath = subprocess.run(["winepath", "-w", table], capture_output=True, text=True,
                             check=True).stdout.strip()
    failures = []
    fd = os.open(table, os.O_RDWR)
    try:
        for name, offset, length in RANGES:
            # Windows holds, Linux looks.
            holder = wine(tool, "hold", winpath, str(offset), str(length))
            line = holder.stdout.readline().strip()
            if line != "held":
                failures.append(f"{name}: the Windows program could not lock ({line!r})")
            elif not linux_sees_lock(fd, offset, length):
                failures.append(f"{name}: Linux does not see the Windows program's lock")
            holder.stdin.close()
            holder.wait(timeout=30)
            if linux_sees_lock(fd, offset, length):
                failures.append(f"{name}: the lock outlived the Windows program")
            # Linux holds, Windows tries.
            linux_lock(fd, offset, length)
            tried = subprocess.run(["wine", tool, "try", winpath, str(offset), str(length)],
                                   capture_output=True, text=True, timeout=30)
            if tried.stdout.strip() != "locked" or tried.returncode != 3:
                failures.append(f"{name}: the Windows program got a range Linux holds "
                                f"({tried.stdout.strip()!r}, exit {tried.returncode})")
            linux_unlock(fd, offset, length)
            tried = subprocess.run(["wine", tool, "try", winpath, str(offset), str(length)],
                                   capture_output=True, text=True, timeout=30)
            if tried.stdout.strip() != "free":
                failures.append(f"{name}: the range stayed locked after Linux released it")
    finally:
        os.close(fd)
        os.remove(table)
    for f in failures:
        print("lock-interop: " + f, file=sys.stderr)
    if failures:
        sys.exit(1)
    print(f"lock-interop: {len(RANGES)} ranges locked both ways between wine and Linux")


if __name__ == "__main__":
    main()
