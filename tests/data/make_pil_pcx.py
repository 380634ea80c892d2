# Writes pil_13x7.pcx with Debian's PIL, a loader fixture from another program.
# Run with /usr/bin/python3 from this directory. The picture: pixel (x, y) is
# (x * 37 + y * 11) % 256, with the runs of rows 2 and 5 made solid; palette
# entry i is (i, 255 - i, (i * 3) % 256).
from PIL import Image

W, H = 13, 7
img = Image.new("P", (W, H))
pixels = []
for y in range(H):
    for x in range(W):
        if y == 2:
            v = 200
        elif y == 5:
            v = 7 if x < 9 else 250
        else:
            v = (x * 37 + y * 11) % 256
        pixels.append(v)
img.putdata(pixels)
pal = []
for i in range(256):
    pal += [i, 255 - i, (i * 3) % 256]
img.putpalette(pal)
img.save("pil_13x7.pcx")
