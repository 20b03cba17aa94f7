#!/usr/bin/python3
"""Connects to a VNC server the way a viewer does and says how it answered.

usage: rfb-probe.py HOST PORT [PASSWORD_FILE]

With PASSWORD_FILE (its first line is the password) the VNC authentication is
answered with it; without one the client asks for no authentication when the
server offers that, and else answers the challenge with an empty password.
Prints "connected WIDTHxHEIGHT NAME" and exits with 0 when the server let the
client in and sent its screen, "refused: REASON" with 1 when it did not, and
"error: WHAT" with 2 when the exchange broke off.
"""
import socket
import struct
import sys

from Cryptodome.Cipher import DES


class Refused(Exception):
    pass


def read_exact(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise ConnectionError(f"the server closed the connection after {len(data)} of {n} bytes")
        data += chunk
    return data


def read_reason(sock):
    (length,) = struct.unpack(">I", read_exact(sock, 4))
    if length > 4096:
        raise ConnectionError(f"a reason of {length} bytes")
    return read_exact(sock, length).decode("latin-1")


def vnc_response(password, challenge):
    # The password's first 8 bytes are the DES key, each byte with its bits
    # in reverse order.
    key = password.encode("latin-1")[:8].ljust(8, b"\0")
    key = bytes(int(f"{b:08b}"[::-1], 2) for b in key)
    return DES.new(key, DES.MODE_ECB).encrypt(challenge)


def probe(host, port, password):
    with socket.create_connection((host, port), timeout=10) as sock:
        version = read_exact(sock, 12)
        if not version.startswith(b"RFB 003."):
            raise ConnectionError(f"not an RFB server: {version!r}")
        minor = int(version[8:11])
        if minor < 7:
            sock.sendall(b"RFB 003.003\n")
            (chosen,) = struct.unpack(">I", read_exact(sock, 4))
            if chosen == 0:
                raise Refused(read_reason(sock))
            offered = [chosen]
        else:
            sock.sendall(b"RFB 003.008\n")
            (count,) = struct.unpack(">B", read_exact(sock, 1))
            if count == 0:
                raise Refused(read_reason(sock))
            offered = list(read_exact(sock, count))
        if password is None and 1 in offered:
            chosen = 1
        elif 2 in offered:
            chosen = 2
        else:
            raise ConnectionError(f"no security type this client knows among {offered}")
        if minor >= 7:
            sock.sendall(struct.pack(">B", chosen))
        if chosen == 2:
            challenge = read_exact(sock, 16)
            sock.sendall(vnc_response(password or "", challenge))
        if chosen == 2 or minor >= 8:
            (result,) = struct.unpack(">I", read_exact(sock, 4))
            if result != 0:
                raise Refused(read_reason(sock) if minor >= 8 else "authentication failed")
        sock.sendall(b"\x01")  # shared session
        width, height = struct.unpack(">HH", read_exact(sock, 4))
        read_exact(sock, 16)  # pixel format
        name = read_reason(sock)
        return f"connected {width}x{height} {name}"


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    password = None
    if len(sys.argv) == 4:
        with open(sys.argv[3], encoding="latin-1") as f:
            password = f.readline().rstrip("\n")
    try:
        print(probe(sys.argv[1], int(sys.argv[2]), password))
        return 0
    except Refused as e:
        print(f"refused: {e}")
        return 1
    except (OSError, ValueError, struct.error) as e:
        print(f"error: {e}")
        return 2


if __name__ == "__main__":
    sys.exit(main())
