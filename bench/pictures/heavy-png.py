import os, struct, sys, zlib
def chunk(kind, data):
    c = struct.pack(">I", len(data)) + kind + data
    return c + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
def write(path, side, seed):
    rows = []
    noise = os.urandom(side * 4)
    for y in range(side):
        k = (y * 7919 + seed * 131) % (side * 2)
        rows.append(b"\x01" + noise[k // 2:] + noise[:k // 2])
    data = zlib.compress(b"".join(rows), 1)
    ihdr = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)
    with open(path + ".tmp", "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", data) + chunk(b"IEND", b""))
    os.rename(path + ".tmp", path)
for i, p in enumerate(sys.argv[3:]):
    write(p, int(sys.argv[1]), int(sys.argv[2]) + i)
