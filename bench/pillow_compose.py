#!/usr/bin/python3
# Pillow doing the compositor's steps on the same source, for the figures beside bench_compositor:
# convert to RGBA, turn (bicubic, expanded), fit with Lanczos, paste over white by alpha, RGB; with
# "dither", then grey and Floyd-Steinberg to 1 bit as the print roads do.
# Usage: pillow_compose.py SOURCE RUNS W H ROTATION [dither] ...  (groups of four or five words)
import sys
import time

from PIL import Image


def composite(img, W, H, rot):
    img = img.convert("RGBA")
    if rot:
        img = img.rotate(-rot, resample=Image.BICUBIC, expand=True)
    iw, ih = img.size
    fit = min(W / iw, H / ih)
    w, h = max(1, int(iw * fit)), max(1, int(ih * fit))
    img = img.resize((w, h), Image.LANCZOS)
    page = Image.new("RGBA", (W, H), (255, 255, 255, 255))
    page.paste(img, ((W - w) // 2, (H - h) // 2), img)
    return page.convert("RGB")


def main(argv):
    src = Image.open(argv[1])
    src.load()
    runs = int(argv[2])
    words = argv[3:]
    while words:
        W, H, rot = int(words[0]), int(words[1]), int(words[2])
        dither = len(words) > 3 and words[3] == "dither"
        words = words[4 if dither else 3:]
        times = []
        for i in range(runs + 1):
            t = time.perf_counter()
            page = composite(src, W, H, rot)
            if dither:
                page.convert("L").convert("1")
            if i:
                times.append((time.perf_counter() - t) * 1000)
        times.sort()
        print("Pillow %s %dx%d rotation %d: min %.1f ms, median %.1f ms (%d runs)"
              % ("compose+dither" if dither else "compose", W, H, rot, times[0], times[len(times) // 2], runs))


if __name__ == "__main__":
    main(sys.argv)
