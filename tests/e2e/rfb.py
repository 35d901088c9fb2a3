#!/usr/bin/env python3
"""A small remote-framebuffer client: the only way to give a headless
compositor's seat real pointer and keyboard input. It connects to a VNC
server on a Unix socket, asks for no security, and plays a list of steps:

    rfb.py SOCKET STEP...
      move X Y       put the pointer at output coordinates X, Y
      down [B] / up [B]
                     press / release button B (1 left, 2 middle, 3 right; 1 by default)
      click X Y      move there, press and release the left button
      key KEYSYM     press and release a key, e.g. key 0xff1b for Escape
      sleep SECS     wait, e.g. between the steps of a drag

Every step is sent in order on one connection, so a press, the moves and
the release of a drag cannot be split; before it closes, the client waits
for the server to answer, which it does only after the earlier steps.
"""
import socket
import struct
import sys
import time


def recv_exact(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise ConnectionError("the server closed the connection")
        data += chunk
    return data


def handshake(sock):
    version = recv_exact(sock, 12)
    if not version.startswith(b"RFB 003."):
        raise ConnectionError(f"not a remote-framebuffer server: {version!r}")
    sock.sendall(b"RFB 003.008\n")
    count = recv_exact(sock, 1)[0]
    if count == 0:
        length = struct.unpack(">I", recv_exact(sock, 4))[0]
        raise ConnectionError("refused: " + recv_exact(sock, length).decode(errors="replace"))
    types = recv_exact(sock, count)
    if 1 not in types:
        raise ConnectionError(f"the server wants authentication (offers {list(types)})")
    sock.sendall(bytes([1]))
    if struct.unpack(">I", recv_exact(sock, 4))[0] != 0:
        raise ConnectionError("the server refused security type none")
    sock.sendall(bytes([1]))  # share the desktop with other clients
    width, height = struct.unpack(">HH", recv_exact(sock, 4))
    bits_per_pixel = recv_exact(sock, 16)[0]  # the pixel format starts with it
    name_length = struct.unpack(">I", recv_exact(sock, 4))[0]
    recv_exact(sock, name_length)
    return width, height, bits_per_pixel // 8


def read_update(sock, bytes_per_pixel):
    """Reads one whole framebuffer update, in the raw encoding: the only one a
    server may use for a client that announced none."""
    kind = recv_exact(sock, 1)[0]
    if kind != 0:
        raise ConnectionError(f"unexpected server message {kind}")
    rects = struct.unpack(">xH", recv_exact(sock, 3))[0]
    for _ in range(rects):
        _, _, w, h, encoding = struct.unpack(">HHHHi", recv_exact(sock, 12))
        if encoding != 0:
            raise ConnectionError(f"unexpected encoding {encoding}")
        recv_exact(sock, w * h * bytes_per_pixel)


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.connect(argv[0])
    width, height, bytes_per_pixel = handshake(sock)

    x = y = 0
    mask = 0

    def pointer():
        sock.sendall(struct.pack(">BBHH", 5, mask, x, y))

    steps = argv[1:]
    i = 0

    def take(n):
        nonlocal i
        if i + n > len(steps):
            sys.exit(f"step {steps[i - 1]!r} needs {n} argument(s)")
        args = steps[i:i + n]
        i += n
        return args

    def optional_button():
        nonlocal i
        if i < len(steps) and steps[i].isdigit():
            i += 1
            return int(steps[i - 1])
        return 1

    while i < len(steps):
        step = steps[i]
        i += 1
        if step == "move":
            x, y = (int(v) for v in take(2))
            pointer()
        elif step == "down":
            mask |= 1 << (optional_button() - 1)
            pointer()
        elif step == "up":
            mask &= ~(1 << (optional_button() - 1))
            pointer()
        elif step == "click":
            x, y = (int(v) for v in take(2))
            pointer()
            mask |= 1
            pointer()
            mask &= ~1
            pointer()
        elif step == "key":
            keysym = int(take(1)[0], 0)
            sock.sendall(struct.pack(">BBHI", 4, 1, 0, keysym))
            sock.sendall(struct.pack(">BBHI", 4, 0, 0, keysym))
        elif step == "sleep":
            time.sleep(float(take(1)[0]))
        else:
            sys.exit(f"unknown step {step!r}")
        if not (0 <= x < width and 0 <= y < height):
            sys.exit(f"({x},{y}) is outside the {width}x{height} output")

    # An update request is answered after every message before it has been
    # handled. Read all of the answer: a server still writing to a closed
    # connection may be ended by SIGPIPE.
    sock.sendall(struct.pack(">BBHHHH", 3, 0, 0, 0, 1, 1))
    read_update(sock, bytes_per_pixel)
    sock.close()


if __name__ == "__main__":
    try:
        main(sys.argv[1:])
    except (OSError, ConnectionError) as e:
        sys.exit(f"rfb: {e}")
