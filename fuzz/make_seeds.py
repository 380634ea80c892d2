# Writes the seed corpus of pcx_fuzz into fuzz/corpus (run from the repository root).
import struct, shutil

def header(w, h, bpl, version=5, planes=1, xmin=0, ymin=0, cmap=b""):
    cmap = (cmap + bytes(48))[:48]
    return (struct.pack("<BBBBHHHHHH", 10, version, 1, 8, xmin, ymin, xmin + w - 1, ymin + h - 1, 72, 72)
            + cmap + bytes([0, planes]) + struct.pack("<HHHH", bpl, 1, 0, 0) + bytes(54))

def encode(line):
    out, i = bytearray(), 0
    while i < len(line):
        n = 1
        while i + n < len(line) and line[i + n] == line[i] and n < 63:
            n += 1
        if n > 1 or line[i] >= 0xC0:
            out += bytes([0xC0 | n, line[i]])
        else:
            out.append(line[i])
        i += n
    return bytes(out)

def picture(w, h, px, bpl=None, version=5, trailer=True, planes=1):
    bpl = bpl or w
    data = b"".join(encode(bytes(px[y * w:(y + 1) * w]) + bytes(bpl * planes - w)) for y in range(h))
    tail = bytes([12]) + bytes((i * 7) % 256 for i in range(768)) if trailer else b""
    return header(w, h, bpl, version, planes, cmap=bytes(range(0, 240, 5))) + data + tail

seeds = {
    "one_pixel.pcx": picture(1, 1, [5]),
    "runs_4x3.pcx": header(4, 3, 4) + bytes([1, 2, 3, 4, 0xC4, 9, 5, 6, 7, 0xC1, 0xC8]),
    "count_zero.pcx": header(3, 1, 3) + bytes([0xC0, 0x55, 0xC3, 0x07]),
    "width_319.pcx": picture(319, 2, [(x * 3) % 256 for x in range(319 * 2)], bpl=320),
    "sixteen_colours.pcx": picture(8, 4, [x % 16 for x in range(32)], version=3, trailer=False),
    "three_planes.pcx": picture(6, 2, list(range(12)), planes=3),
    "gradient_40x30.pcx": picture(40, 30, [(x // 4 + y) % 256 for y in range(30) for x in range(40)]),
}
for name, data in seeds.items():
    open("fuzz/corpus/" + name, "wb").write(data)
shutil.copy("tests/data/pil_13x7.pcx", "fuzz/corpus/pil_13x7.pcx")
