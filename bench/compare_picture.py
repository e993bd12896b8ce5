"""The picture each player shows, read from the screen, against ffmpeg's own decode.

Runs inside the test bed (tests/testbed/testbed-run): the Xvfb frame buffer file
($REELMOND_FRAMEBUFFER, XWD) is the screen, the null sink's monitor ($REELMOND_NULL_SINK) is
the loudspeaker. Start it through bench/compare-picture.

Fidelity: each player stretches each clip over a 704 x 480 area; five screenshots of that
area are compared, as luma, with every frame of ffmpeg's decode of the clip scaled to 704 x 480
with lanczos (deinterlaced with bwdif first for the interlaced clip). The best-matching frame
is the one shown; SSIM (11-tap Gaussian window, sigma 1.5) and PSNR of that frame, median of
the screenshots. ffmpeg's own bicubic, bilinear and nearest-neighbour scales of the same
frames are scored the same way: they show that the measure tells the scalers apart.

Motion, on the SD and the HD interlaced clip (50 fields a second, each a different instant of
a 50 fps pan of the chart): each player at its best setting for interlaced material (the viewer
as it is, mpv --deinterlace=yes, gst-play-1.0 with deinterlace method=yadif as its video filter,
and with method=linear, each field interpolated on its own, as the methods' reference); the
area is read every ~4 ms for MOTION_SECONDS once the clip runs, and each picture that stays
for two reads is one shown picture: distinct pictures a second, the longest time between two
of them, and the SSIM of each against the 50 fps progressive source (the chart made at 50
pictures a second, lanczos-scaled; the picture of the same instant is the best-matching one),
median.

Timing, on a 25 fps clip with sound whose frames carry their number as eight black or white
bands and flash white once a second while a beep sounds: the longest time the screen shows
one frame after the first (read by polling the frame buffer), and when each beep reaches the
null sink against when its flash reaches the screen.

Usage: compare_picture.py VIEWER [RUNS] [motion]; "motion" measures only the motion.

A benchmark, not a test: nothing fails on a number.
"""

import mmap
import os
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np

AREA_W, AREA_H = 704, 480
# Where the viewer's video area lies in its window (ui/FormLayout.h, TV).
VIEWER_AREA = (32, 40)
SHOTS = 5
FIDELITY_SECONDS = 5
TIMING_SECONDS = 9
MOTION_SECONDS = 1.2
MOTION_POLL = 0.004
TIMING_FPS = 25
BEEP_SECONDS = 0.04
SOUND_RATE = 48000

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(BENCH_DIR)
MAKE_CLIP = os.path.join(SOURCE_DIR, "tools", "make-clip")


def log(text):
    print(text, file=sys.stderr, flush=True)


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "fatal", "-nostdin", "-y", *args],
                   check=True)


# --- clips -------------------------------------------------------------------------------------

def make_chart_clip(path, size, interlaced):
    """make-clip's chart: a zone plate with text panning slowly; for the interlaced clip made
    at 50 pictures a second and woven into top-field-first frames at 25."""
    width, height = size
    args = [MAKE_CLIP, "-s", f"{width}x{height}", "-t", str(FIDELITY_SECONDS), "-p", "chart"]
    if interlaced:
        args += ["-i", "tff"]
    subprocess.run(args + ["--", path], check=True)


def make_source_clip(path, size):
    """make-clip's chart made progressive at 50 pictures a second: the source the interlaced
    chart clip is woven from, picture for picture."""
    width, height = size
    subprocess.run([MAKE_CLIP, "-s", f"{width}x{height}", "-t", str(FIDELITY_SECONDS), "-p", "chart",
                    "-r", "50", "--", path], check=True)


def make_timing_clip(path):
    """320 x 240 at 25 fps: the top half shows the frame number's low 8 bits as bands (white is
    1, the leftmost band bit 0); the bottom half is white on every 25th frame, dark otherwise.
    The sound beeps at 1 kHz for 40 ms at each of those frames' instants, silent otherwise."""
    lum = ("if(lt(Y,H/2),16+219*mod(floor(N/pow(2,floor(X*8/W))),2),"
           f"if(eq(mod(N,{TIMING_FPS}),0),235,40))")
    ffmpeg("-f", "lavfi", "-i", f"color=c=black:s=320x240:r={TIMING_FPS}:d={TIMING_SECONDS},"
                                f"format=yuv420p,geq=lum='{lum}':cb=128:cr=128",
           "-f", "lavfi", "-i", f"aevalsrc='0.5*sin(2*PI*1000*t)*lt(mod(t,1),{BEEP_SECONDS})':"
                                f"s={SOUND_RATE}:d={TIMING_SECONDS}",
           "-c:v", "mpeg2video", "-q:v", "2", "-g", "12", "-pix_fmt", "yuv420p",
           "-colorspace", "smpte170m", "-color_primaries", "smpte170m", "-color_trc", "smpte170m",
           "-color_range", "tv", "-c:a", "mp2", "-b:a", "192k", "-f", "vob", "file:" + path)


def decode_luma(path, chain):
    """Every frame of ffmpeg's decode through the filter chain, as 704 x 480 luma (uint8)."""
    raw = subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", path,
                          "-an", "-vf", chain + ",format=rgb24", "-f", "rawvideo", "-"],
                         check=True, capture_output=True).stdout
    frames = np.frombuffer(raw, dtype=np.uint8).reshape(-1, AREA_H, AREA_W, 3)
    return np.stack([luma(frame) for frame in frames])


# --- measures ----------------------------------------------------------------------------------

def luma(rgb):
    rgb = rgb.astype(np.float32)
    return np.clip(0.299 * rgb[..., 0] + 0.587 * rgb[..., 1] + 0.114 * rgb[..., 2] + 0.5,
                   0, 255).astype(np.uint8)


_taps = np.exp(-0.5 * ((np.arange(11) - 5) / 1.5) ** 2)
GAUSS = (_taps / _taps.sum()).astype(np.float64)


def blur(image):
    """The 11-tap Gaussian over the whole window only ("valid")."""
    rows = sum(w * image[:, i:image.shape[1] - 10 + i] for i, w in enumerate(GAUSS))
    return sum(w * rows[i:rows.shape[0] - 10 + i, :] for i, w in enumerate(GAUSS))


def ssim(a, b):
    a = a.astype(np.float64)
    b = b.astype(np.float64)
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    mu_a, mu_b = blur(a), blur(b)
    var_a = blur(a * a) - mu_a * mu_a
    var_b = blur(b * b) - mu_b * mu_b
    cov = blur(a * b) - mu_a * mu_b
    value = ((2 * mu_a * mu_b + c1) * (2 * cov + c2)) / \
        ((mu_a * mu_a + mu_b * mu_b + c1) * (var_a + var_b + c2))
    return float(value.mean())


def psnr(a, b):
    mse = float(np.mean((a.astype(np.float32) - b.astype(np.float32)) ** 2))
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


class Reference:
    """ffmpeg's frames, with a coarse copy (every fourth pixel) to find candidates fast."""

    def __init__(self, frames):
        self.frames = frames
        self.coarse = frames[:, ::4, ::4].astype(np.float32)

    def __len__(self):
        return len(self.frames)

    def best_match(self, shot):
        """SSIM and PSNR of the shot against the frame it matches best: the three closest by
        squared error on the coarse copies, then the best SSIM among them."""
        errors = ((self.coarse - shot[::4, ::4].astype(np.float32)) ** 2).mean(axis=(1, 2))
        return max((ssim(shot, self.frames[i]), psnr(shot, self.frames[i]))
                   for i in np.argsort(errors)[:3])


# --- the screen --------------------------------------------------------------------------------

class Screen:
    """The Xvfb frame buffer file, mapped: reads are what the X server shows at that moment."""

    def __init__(self, path):
        with open(path, "rb") as file:
            self.map = mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ)
        header = struct.unpack(">25I", self.map[:100])
        header_size, byte_order, bits, self.stride, colours = (header[0], header[7], header[11],
                                                               header[12], header[19])
        self.width, self.height = header[4], header[5]
        if bits != 32 or byte_order != 0:
            raise SystemExit(f"compare_picture: a {bits}-bit frame buffer, byte order {byte_order}: "
                             "only 32-bit little-endian is read")
        self.start = header_size + 12 * colours
        self.pixels = np.frombuffer(self.map, dtype=np.uint8, offset=self.start,
                                    count=self.stride * self.height).reshape(self.height, self.stride)

    def area(self, left, top, width=AREA_W, height=AREA_H):
        """RGB, copied."""
        bgrx = self.pixels[top:top + height, left * 4:(left + width) * 4].reshape(height, width, 4)
        return bgrx[..., 2::-1].copy()


def window_area(player, process, seconds=15):
    """The screen position of the player's 704 x 480 picture, once its window is shown."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and process.poll() is None:
        if player == "reelmond":
            ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                  r"^Ostrane Add-on : \[Reelmond\]$"],
                                 capture_output=True, text=True).stdout.split()
            if ids:
                info = subprocess.run(["xwininfo", "-id", ids[0]], capture_output=True, text=True).stdout
                x = re.search(r"Absolute upper-left X:\s+(-?\d+)", info)
                y = re.search(r"Absolute upper-left Y:\s+(-?\d+)", info)
                if x and y:
                    return int(x.group(1)) + VIEWER_AREA[0], int(y.group(1)) + VIEWER_AREA[1]
        else:
            # The peers' windows are the only mapped windows of exactly that size.
            tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
            for line in tree.splitlines():
                found = re.search(rf"\s{AREA_W}x{AREA_H}\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$", line)
                if found:
                    window = line.split()[0]
                    state = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
                    if "IsViewable" in state:
                        return int(found.group(1)), int(found.group(2))
        time.sleep(0.05)
    return None


# gst-play-1.0 with deinterlace's method for each field interpolated on its own: not a setting
# of a player, the reference the viewer's choice for fields of at least the area's height is
# measured against.
GST_PLAY_LINEAR = "gst-play-1.0 linear"


def player_command(player, clip, viewer, best_interlaced=False):
    """The player as it plays by default, or at its best setting for interlaced material."""
    if player == GST_PLAY_LINEAR:
        return [arg.replace("method=yadif", "method=linear")
                for arg in player_command("gst-play-1.0", clip, viewer, best_interlaced)]
    if player == "reelmond":
        return [viewer, clip]
    if player == "mpv":
        return ["mpv", "--no-config", "--really-quiet", "--vo=x11", "--ao=pulse",
                f"--geometry={AREA_W}x{AREA_H}", "--keepaspect=no",
                *(["--deinterlace=yes"] if best_interlaced else []), "--", clip]
    # playbin's default flags plus native-video: its own converter would keep the aspect ratio
    # (black bars) ahead of the sink; GStreamer's deinterlace with its defaults stands in for
    # the one it inserts, with its motion-adaptive method for the best setting.
    deinterlace = "deinterlace method=yadif fields=all" if best_interlaced else "deinterlace"
    return ["gst-play-1.0", "--no-interactive", "-q", "--flags=0x657",
            f"--videosink={deinterlace} ! videoscale add-borders=false ! videoconvert ! "
            f"video/x-raw,width={AREA_W},height={AREA_H},pixel-aspect-ratio=1/1 ! ximagesink",
            "--audiosink=pulsesink", clip]


def start_player(player, clip, viewer, best_interlaced=False):
    return subprocess.Popen(player_command(player, clip, viewer, best_interlaced),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def wait_picture(screen, where, seconds=10):
    """Waits until the area shows something other than one flat colour (the first frame)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if luma(screen.area(*where, 64, 64)).std() > 4:
            return True
        time.sleep(0.02)
    return False


def save_pgm(path, image):
    with open(path, "wb") as file:
        file.write(b"P5 %d %d 255\n" % (image.shape[1], image.shape[0]) + image.tobytes())


def screenshots(player, clip, viewer, screen):
    """The player's area, SHOTS times half a second apart once it shows a picture; kept as PGM
    files in $REELMOND_PICTURE_SHOTS when that names a folder."""
    process = start_player(player, clip, viewer)
    try:
        where = window_area(player, process)
        if where is None:
            log(f"  {player}: no window")
            return None
        if not wait_picture(screen, where):
            log(f"  {player}: no picture at {where}")
            return None
        shots = []
        for index in range(SHOTS):
            time.sleep(0.5)
            shots.append(luma(screen.area(*where)))
            if os.environ.get("REELMOND_PICTURE_SHOTS"):
                name = f"{os.path.basename(clip)}-{player}-{index}.pgm"
                save_pgm(os.path.join(os.environ["REELMOND_PICTURE_SHOTS"], name), shots[-1])
        return shots
    finally:
        stop(process)


# --- motion ------------------------------------------------------------------------------------

def motion_run(player, clip, viewer, screen, source):
    """The pictures the player shows of the interlaced clip at its best setting, read from the
    screen every MOTION_POLL for MOTION_SECONDS: pictures a second, the longest time between
    two, and their SSIM against the 50 fps source (median); None without a picture."""
    process = start_player(player, clip, viewer, best_interlaced=True)
    try:
        where = window_area(player, process)
        if where is None or not wait_picture(screen, where):
            return None
        time.sleep(1.0)  # well into the clip
        left, top = where
        rows = slice(top, top + AREA_H)
        columns = slice(left * 4, (left + AREA_W) * 4)
        shown, times = [], []
        candidate, candidate_at = None, None
        end = time.monotonic() + MOTION_SECONDS
        while time.monotonic() < end:
            now = time.monotonic()
            area = screen.pixels[rows, columns].copy()
            if candidate is not None and np.array_equal(area, candidate):
                # The same picture on two reads: shown whole (not caught while it was drawn).
                if not shown or not np.array_equal(candidate, shown[-1]):
                    shown.append(candidate)
                    times.append(candidate_at)
            else:
                candidate, candidate_at = area, now
            time.sleep(MOTION_POLL)
    finally:
        stop(process)
    if len(shown) < 2:
        return None
    scores = []
    for picture in shown:
        bgrx = picture.reshape(AREA_H, AREA_W, 4)
        scores.append(source.best_match(luma(bgrx[..., 2::-1]))[0])
    return {
        "rate": (len(shown) - 1) / (times[-1] - times[0]),
        "longest_gap_ms": 1000 * float(max(np.diff(times))),
        "ssim": statistics.median(scores),
    }


# --- timing ------------------------------------------------------------------------------------

class SoundRecorder(threading.Thread):
    """parec from the null sink's monitor; each sample's time on the monotonic clock is
    estimated from the arrival of the chunks: the earliest possible time, given that no
    sample arrives before it was recorded."""

    def __init__(self):
        super().__init__(daemon=True)
        self.process = subprocess.Popen(
            ["parec", f"--device={os.environ['REELMOND_NULL_SINK']}.monitor", "--raw",
             "--format=s16le", "--channels=1", f"--rate={SOUND_RATE}", "--latency-msec=10"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.chunks = []
        self.base = None

    def run(self):
        received = 0
        while True:
            data = self.process.stdout.read1(4096)
            if not data:
                break
            now = time.monotonic()
            self.chunks.append(data)
            received += len(data) // 2
            start = now - received / SOUND_RATE
            self.base = start if self.base is None else min(self.base, start)

    def stop(self):
        stop(self.process)
        self.join(5)
        return np.frombuffer(b"".join(self.chunks)[: sum(map(len, self.chunks)) // 2 * 2],
                             dtype=np.int16)

    def beep_onsets(self, samples):
        """Times of each beep's first loud sample after at least half a second of quiet."""
        loud = np.flatnonzero(np.abs(samples.astype(np.int32)) > 3000)
        onsets, last = [], -SOUND_RATE
        for index in loud:
            if index - last > SOUND_RATE // 2:
                onsets.append(self.base + index / SOUND_RATE)
            last = index
        return onsets


def timing_run(player, clip, viewer, screen):
    recorder = SoundRecorder()
    recorder.start()
    time.sleep(0.3)
    process = start_player(player, clip, viewer)
    changes, flashes = [], []
    try:
        where = window_area(player, process)
        if where is None:
            return None
        left, top = where
        # Band centres along the top quarter, and the middle of the bottom half.
        xs = [left + int((i + 0.5) * AREA_W / 8) for i in range(8)]
        y_code, y_flash = top + AREA_H // 4, top + 3 * AREA_H // 4
        code, lit = None, False
        end = time.monotonic() + TIMING_SECONDS + 3
        while time.monotonic() < end and process.poll() is None:
            now = time.monotonic()
            row = screen.pixels[y_code]
            bits = [int(row[x * 4 + 1]) > 128 for x in xs]
            value = sum(bit << i for i, bit in enumerate(bits))
            flash = int(screen.pixels[y_flash][(left + AREA_W // 2) * 4 + 1])
            if value != code and (code is not None or value != 0 or flash > 100):
                changes.append(now)
                code = value
            if flash > 200 and not lit:
                flashes.append(now)
            lit = flash > 200 if flash > 200 or flash < 100 else lit
            time.sleep(0.001)
    finally:
        stop(process)
        samples = recorder.stop()
    beeps = recorder.beep_onsets(samples)
    # The last frames may show until the player ends; the gaps count while the clip runs.
    gaps = np.diff(changes[: TIMING_FPS * (TIMING_SECONDS - 1)]) if len(changes) > 2 else []
    offsets = []
    for flash in flashes:
        nearest = min(beeps, key=lambda beep: abs(beep - flash), default=None)
        if nearest is not None and abs(nearest - flash) < 0.5:
            offsets.append(nearest - flash)
    return {
        "frames": len(changes),
        "longest_gap_ms": 1000 * float(max(gaps)) if len(gaps) else None,
        "offsets_ms": [1000 * o for o in offsets],
    }


# --- the run -----------------------------------------------------------------------------------

def main():
    viewer = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    motion_only = len(sys.argv) > 3 and sys.argv[3] == "motion"
    screen = Screen(os.environ["REELMOND_FRAMEBUFFER"])
    # The frame buffer holds the drawn pointer too: out of the way.
    subprocess.run(["xdotool", "mousemove", "0", "0"], check=False)
    players = ["reelmond", "mpv", "gst-play-1.0"]
    players = [p for p in players if p == "reelmond" or shutil.which(p)]
    work = tempfile.mkdtemp(prefix="reelmond-picture.")
    try:
        clips = [("SD 720x576 progressive detail", (720, 576), False),
                 ("SD 720x576 interlaced TFF", (720, 576), True),
                 ("HD 1920x1080 detail", (1920, 1080), False)]
        if motion_only:
            clips = []
        rows = []
        for label, size, interlaced in clips:
            log(f"clip: {label}")
            path = os.path.join(work, f"{size[0]}{'i' if interlaced else 'p'}.bin")
            make_chart_clip(path, size, interlaced)
            deinterlace = "bwdif," if interlaced else ""
            reference = Reference(decode_luma(path, f"{deinterlace}scale={AREA_W}:{AREA_H}:flags=lanczos"))
            # ffmpeg's own scalers, five frames spread over the clip.
            picks = np.linspace(len(reference) * 0.2, len(reference) * 0.8, SHOTS).astype(int)
            controls = [(f"ffmpeg {deinterlace.rstrip(',') + ' + ' if interlaced else ''}{name}",
                         f"{deinterlace}scale={AREA_W}:{AREA_H}:flags={name}")
                        for name in ("bicubic", "bilinear", "neighbor")]
            if interlaced:
                controls.append(("ffmpeg lanczos, not deinterlaced",
                                 f"scale={AREA_W}:{AREA_H}:flags=lanczos"))
            for name, chain in controls:
                frames = decode_luma(path, chain)
                picked = [frames[min(int(i * len(frames) / len(reference)), len(frames) - 1)]
                          for i in picks]
                scores = [reference.best_match(frame) for frame in picked]
                rows.append((label, name, scores))
            for player in players:
                scores = []
                for run in range(runs):
                    shots = screenshots(player, path, viewer, screen)
                    if shots:
                        scores += [reference.best_match(shot) for shot in shots]
                rows.append((label, player, scores))
                log(f"  {player}: " + (f"SSIM {statistics.median(s for s, _ in scores):.3f}"
                                       if scores else "no picture"))
            del reference

        if rows:
            print("\nPicture fidelity: luma of the shown 704 x 480 area against ffmpeg's decode scaled "
                  "with lanczos (the interlaced clip bwdif-deinterlaced first),\nbest-matching frame, "
                  f"median of {SHOTS} screenshots per run, {runs} run(s).\n")
            print(f"| {'clip':<30} | {'shown by':<34} | {'SSIM':>6} | {'PSNR dB':>7} |")
            print(f"|{'-' * 32}|{'-' * 36}|{'-' * 8}|{'-' * 9}|")
            for label, name, scores in rows:
                if scores:
                    print(f"| {label:<30} | {name:<34} | {statistics.median(s for s, _ in scores):6.3f} | "
                          f"{statistics.median(p for _, p in scores):7.2f} |")
                else:
                    print(f"| {label:<30} | {name:<34} | {'--':>6} | {'--':>7} |")

        # A 1080i field has more lines than the area, a 576i field fewer.
        motion_clips = [("SD 720x576i", (720, 576)), ("HD 1920x1080i", (1920, 1080))]
        motion_players = players + ([GST_PLAY_LINEAR] if "gst-play-1.0" in players else [])
        motion = []
        for label, size in motion_clips:
            log(f"clip: motion, {label}")
            interlaced_clip = os.path.join(work, f"{size[0]}i-motion.bin")
            source_path = os.path.join(work, f"{size[0]}p50.bin")
            make_chart_clip(interlaced_clip, size, True)
            make_source_clip(source_path, size)
            source = Reference(decode_luma(source_path, f"scale={AREA_W}:{AREA_H}:flags=lanczos"))
            for player in motion_players:
                results = [r for r in (motion_run(player, interlaced_clip, viewer, screen, source)
                                       for _ in range(runs)) if r]
                motion.append((label, player, results))
                log(f"  {player}: " + (f"{statistics.median(r['rate'] for r in results):.1f} pictures/s, "
                                       f"SSIM {statistics.median(r['ssim'] for r in results):.4f}"
                                       if results else "no picture"))
            del source
        print(f"\nMotion: the interlaced clips (50 fields a second of a 50 fps pan), each player at "
              f"its best setting for interlaced material;\nthe area read every ~{MOTION_POLL * 1000:.0f} ms "
              f"for {MOTION_SECONDS} s; SSIM (luma) of each picture against the 50 fps progressive "
              "source, median; medians of the runs, the longest gap of all.\n")
        print(f"| {'clip':<14} | {'player':<34} | {'pictures/s':>10} | {'SSIM vs 50p':>11} | {'longest gap ms':>14} |")
        print(f"|{'-' * 16}|{'-' * 36}|{'-' * 12}|{'-' * 13}|{'-' * 16}|")
        settings = {"reelmond": "reelmond", "mpv": "mpv --deinterlace=yes",
                    "gst-play-1.0": "gst-play-1.0 + deinterlace yadif",
                    GST_PLAY_LINEAR: "gst-play-1.0 + deinterlace linear"}
        for label, player, results in motion:
            if results:
                print(f"| {label:<14} | {settings[player]:<34} | "
                      f"{statistics.median(r['rate'] for r in results):10.1f} | "
                      f"{statistics.median(r['ssim'] for r in results):11.4f} | "
                      f"{max(r['longest_gap_ms'] for r in results):14.0f} |")
            else:
                print(f"| {label:<14} | {settings[player]:<34} | {'--':>10} | {'--':>11} | {'--':>14} |")
        if motion_only:
            return

        log("clip: timing")
        timing = os.path.join(work, "timing.bin")
        make_timing_clip(timing)
        print(f"\nTiming: a {TIMING_SECONDS} s 25 fps clip with sound (MP2); frames read from the "
              "frame buffer every ~1 ms, sound from the null sink's monitor.\nGap: the longest time "
              "one frame stays shown after the first frame. Offset: beep onset minus flash onset "
              "(negative: sound early), median and range.\n")
        print(f"| {'player':<14} | {'frames seen':>11} | {'longest gap ms':>14} | "
              f"{'beep - flash ms':>24} |")
        print(f"|{'-' * 16}|{'-' * 13}|{'-' * 16}|{'-' * 26}|")
        for player in players:
            for run in range(runs):
                result = timing_run(player, timing, viewer, screen)
                if not result:
                    print(f"| {player:<14} | {'--':>11} | {'--':>14} | {'no window':>24} |")
                    continue
                gap = f"{result['longest_gap_ms']:.0f}" if result["longest_gap_ms"] else "--"
                offsets = result["offsets_ms"]
                shown = (f"{statistics.median(offsets):+.0f} ({min(offsets):+.0f} to {max(offsets):+.0f})"
                         if offsets else "no beep/flash pair")
                print(f"| {player:<14} | {result['frames']:>11} | {gap:>14} | {shown:>24} |")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
