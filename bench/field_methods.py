"""How much of a 1080i clip's picture each way of making pictures of its fields keeps, on the
704 x 480 area, measured without a screen: each picture's luma SSIM against the 50 fps
progressive source the clip was woven from (the picture of the same instant is the best-matching
one), both scaled to the area with lanczos. A 1080i field has 540 lines, more than the area's
480: scaling each field on its own, at its own line positions, needs no deinterlacer.

The ways measured: GStreamer's deinterlace element (fields=all) with yadif, linear and greedyh,
then ffmpeg's lanczos; and each field scaled straight to the area with a vertical Lanczos-3
(ffmpeg's lanczos across), placed at its own lines (the top field's line k at frame line 2k, the
bottom's at 2k + 1), or, as the measure's own check, both fields placed alike (bob jitter).

Usage: field_methods.py [seconds]   (default 2). A benchmark, not a test.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare_picture as picture  # noqa: E402

WIDTH, HEIGHT = 1920, 1080
FIELD = HEIGHT // 2


def ffmpeg_gray(source, chain, height, input_args=(), data=None):
    """Every frame of ffmpeg's decode of source ("-": data) through the chain, as luma (uint8)
    of the area's width and the given height."""
    raw = subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", *input_args, "-i", source, "-an",
                          "-vf", chain + ",format=gray", "-f", "rawvideo", "-"],
                         input=data, stdin=None if data is not None else subprocess.DEVNULL,
                         check=True, capture_output=True).stdout
    return np.frombuffer(raw, dtype=np.uint8).reshape(-1, height, picture.AREA_W)


def deinterlaced(clip, method):
    """The clip's frames (decoded by ffmpeg, raw I420) through deinterlace with the method."""
    woven = subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", clip, "-an",
                            "-pix_fmt", "yuv420p", "-f", "rawvideo", "-"], check=True, capture_output=True).stdout
    made = subprocess.run(["gst-launch-1.0", "-q", "fdsrc", "fd=0", "!", "rawvideoparse", f"width={WIDTH}",
                           f"height={HEIGHT}", "format=i420", "framerate=25/1", "interlaced=true",
                           "top-field-first=true", "!", "deinterlace", f"method={method}", "fields=all", "!",
                           "videoconvert", "!", "video/x-raw,format=I420", "!", "fdsink", "fd=1"],
                          input=woven, check=True, capture_output=True).stdout
    return ffmpeg_gray("-", f"scale={picture.AREA_W}:{picture.AREA_H}:flags=lanczos", picture.AREA_H,
                       ("-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", f"{WIDTH}x{HEIGHT}", "-r", "50"),
                       data=made)


def lanczos(x, taps=3):
    weights = np.sinc(x) * np.sinc(x / taps)
    weights[np.abs(x) >= taps] = 0
    return weights


def field_scale(parity):
    """The 540 -> 480 vertical Lanczos-3 of a field whose line k stands at frame line
    2k + parity (centres: frame line y at y + 0.5)."""
    factor = FIELD / picture.AREA_H
    matrix = np.zeros((picture.AREA_H, FIELD))
    for row in range(picture.AREA_H):
        at = ((row + 0.5) * HEIGHT / picture.AREA_H - 0.5 - parity) / 2
        lines = np.arange(int(np.floor(at - 3 * factor)), int(np.ceil(at + 3 * factor)) + 1)
        for line, weight in zip(np.clip(lines, 0, FIELD - 1), lanczos((lines - at) / factor)):
            matrix[row, line] += weight
        matrix[row] /= matrix[row].sum()
    return matrix


def scored(reference, pictures):
    middle = pictures[len(pictures) // 10: len(pictures) * 9 // 10]
    scores = [reference.best_match(p)[0] for p in middle]
    return statistics.median(scores), min(scores), len(middle)


def main():
    seconds = sys.argv[1] if len(sys.argv) > 1 else "2"
    work = tempfile.mkdtemp(prefix="reelmond-fields.")
    try:
        clip, source = os.path.join(work, "1080i.bin"), os.path.join(work, "1080p50.bin")
        subprocess.run([picture.MAKE_CLIP, "-s", f"{WIDTH}x{HEIGHT}", "-t", seconds, "-p", "chart", "-i", "tff",
                        "--", clip], check=True)
        subprocess.run([picture.MAKE_CLIP, "-s", f"{WIDTH}x{HEIGHT}", "-t", seconds, "-p", "chart", "-r", "50",
                        "--", source], check=True)
        reference = picture.Reference(ffmpeg_gray(source, f"scale={picture.AREA_W}:{picture.AREA_H}:flags=lanczos",
                                                  picture.AREA_H))
        rows = []
        for method in ("yadif", "linear", "greedyh"):
            rows.append((f"deinterlace {method}, then lanczos", scored(reference, deinterlaced(clip, method))))
        fields = ffmpeg_gray(clip, f"setfield=tff,separatefields,scale={picture.AREA_W}:{FIELD}:flags=lanczos",
                             FIELD).astype(np.float64)
        for label, parities in (("each field scaled at its own lines", (0, 1)),
                                ("each field scaled, both placed alike", (0, 0))):
            scales = [field_scale(parity) for parity in parities]
            pictures = [np.clip(scales[i % 2] @ field + 0.5, 0, 255).astype(np.uint8) for i, field in enumerate(fields)]
            rows.append((label, scored(reference, pictures)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"\n1080i chart ({seconds} s, TFF) on the {picture.AREA_W} x {picture.AREA_H} area: luma SSIM of each "
          "picture against the 50p source, the middle 80 % of the pictures.\n")
    print(f"| {'pictures made by':<40} | {'median':>7} | {'lowest':>7} | {'pictures':>8} |")
    print(f"|{'-' * 42}|{'-' * 9}|{'-' * 9}|{'-' * 10}|")
    for label, (median, lowest, count) in rows:
        print(f"| {label:<40} | {median:7.4f} | {lowest:7.4f} | {count:8d} |")


if __name__ == "__main__":
    main()
