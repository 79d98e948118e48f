#!/usr/bin/python3
"""Time from starting `TarnwickCAD <drawing>` until the drawing is on screen, against
`bench_engine` loading and rendering the same file; or, with `-` for the drawing, from starting
`TarnwickCAD` alone until its ribbon is on screen.

    /usr/bin/python3 bench/startup/startup_time.py /tmp/plan.dxf build/bin [/tmp/old-bin ...] [--runs 5] [--cpus 0,1]
    /usr/bin/python3 bench/startup/startup_time.py - build/bin [/tmp/old-bin ...] [--runs 5] [--cpus 0,1]

Several program folders (builds to compare) are run in turn within each round. A private Xvfb
(1920x1080x24) and the local platform (testbed/platform.py, written into each program folder's
config.txt as scripts/run does) are started for the whole measurement; every program run gets a
fresh runtime folder and an empty working folder, so it is a first instance and starts without a
saved sign-in (each program folder keeps one config folder, where its engine is registered on the
first run). The screen is read through libX11 every few
milliseconds: the drawing is on screen from the first frame whose drawing area (the middle of the
screen) is what it stays until the program has been still for three seconds, and that area must
not be one plain colour (an empty drawing, or the window not yet shown). Without a drawing the
area watched is the ribbon's instead. Program and engine runs are interleaved; medians are printed
with the ratio of the two.
"""
import argparse
import ctypes
import hashlib
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

SCREEN_W, SCREEN_H = 1920, 1080
# The middle of a maximised main window: inside the drawing view, clear of ribbon and command line.
DRAWING_REGION = (560, 260, 800, 560)
# The ribbon's panels (draw, modify, properties, layers, blocks, annotation), below the title bar.
RIBBON_REGION = (0, 40, 1520, 108)
STILL_SECONDS = 3.0
GIVE_UP_SECONDS = 120.0


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Screen:
    def __init__(self, display, region):
        self.region = region
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)
        self.root = self.x11.XDefaultRootWindow(self.dpy)

    def grab(self):
        x, y, w, h = self.region
        image = self.x11.XGetImage(self.dpy, self.root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return b""
        data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * h)
        self.x11.XFree(image.contents.data)
        self.x11.XFree(image)
        return data


def plain(data):
    """Whether the area is one colour (sampled)."""
    first = data[0:4]
    return all(data[i:i + 4] == first for i in range(0, len(data) - 4, 4 * 997))


def start_xvfb():
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                             f"{SCREEN_W}x{SCREEN_H}x24", "-nolisten", "tcp"],
                            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_fd, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_fd)
    return xvfb, ":" + number.decode().strip()


def start_platform(repo, bin_dirs):
    port_file = tempfile.mktemp(prefix="startup-port-")
    platform = subprocess.Popen([sys.executable, os.path.join(repo, "testbed", "platform.py"), "--port", "0",
                                 "--port-file", port_file, "--config-out", os.path.join(bin_dirs[0], "config.txt"),
                                 "--time-limit", "0", "--no-release"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(200):
        if os.path.exists(port_file) and os.path.getsize(port_file) > 0:
            break
        time.sleep(0.05)
    else:
        raise RuntimeError("the local platform did not start")
    port = open(port_file).read().strip()
    os.unlink(port_file)
    config = open(os.path.join(bin_dirs[0], "config.txt"), "rb").read()
    for other in bin_dirs[1:]:
        with open(os.path.join(other, "config.txt"), "wb") as f:
            f.write(config)
    return platform, port


def stop_group(process):
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        process.wait(timeout=20)
    except subprocess.TimeoutExpired:
        pass
    try:
        os.killpg(process.pid, signal.SIGKILL)  # helpers of the run (the web engine's processes)
    except ProcessLookupError:
        pass
    process.wait()


def program_run(bin_dir, config_home, drawing, display, port, cpus, screen):
    home = tempfile.mkdtemp(prefix="startup-run-")
    runtime = os.path.join(home, "runtime")
    os.mkdir(runtime, 0o700)
    env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime,
               XDG_CONFIG_HOME=config_home, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CACHE_HOME=os.path.join(home, "cache"),
               TARNWICK_ANALYTICS_URL=f"http://127.0.0.1:{port}/sa?project=production")
    frames = []
    start = time.monotonic()
    program = subprocess.Popen([os.path.join(bin_dir, "TarnwickCAD")] + ([drawing] if drawing else []),
                               cwd=home, env=env,
                               start_new_session=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               preexec_fn=(lambda: os.sched_setaffinity(0, cpus)) if cpus else None)
    try:
        last_change = start
        while True:
            now = time.monotonic()
            data = screen.grab()
            digest = hashlib.blake2b(data, digest_size=16).digest()
            if not frames or frames[-1][1] != digest:
                frames.append((now, digest, plain(data)))
                last_change = now
            if not frames[-1][2] and now - last_change >= STILL_SECONDS:
                return frames[-1][0] - start
            if now - start > GIVE_UP_SECONDS or program.poll() is not None:
                return None
            time.sleep(0.005)
    finally:
        stop_group(program)


def engine_run(bin_dir, drawing, cpus):
    out = tempfile.mktemp(suffix=".png", prefix="startup-engine-")
    result = subprocess.run([os.path.join(bin_dir, "bench_engine"), drawing, out, f"{SCREEN_W}x{SCREEN_H}"],
                            capture_output=True, text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"),
                            preexec_fn=(lambda: os.sched_setaffinity(0, cpus)) if cpus else None)
    if os.path.exists(out):
        os.unlink(out)
    values = dict(line.split(None, 1) for line in result.stdout.splitlines() if " " in line)
    return (float(values["load_ms"]) + float(values["render_ms"])) / 1000.0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("drawing", help="the drawing to open, or - for none (then the ribbon is timed)")
    parser.add_argument("bin_dirs", nargs="+", help="program folders; the first one's bench_engine is used")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cpus", default="", help="run program and engine on these cores only, e.g. 0,1")
    args = parser.parse_args()
    bin_dirs = [os.path.abspath(d) for d in args.bin_dirs]
    drawing = None if args.drawing == "-" else os.path.abspath(args.drawing)
    repo = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    cpus = {int(c) for c in args.cpus.split(",")} if args.cpus else None
    cores = len(cpus) if cpus else len(os.sched_getaffinity(0))

    xvfb, display = start_xvfb()
    platform, port = start_platform(repo, bin_dirs)
    configs = [tempfile.mkdtemp(prefix="startup-config-") for _ in bin_dirs]
    shown = {d: [] for d in bin_dirs}
    engine = []
    try:
        screen = Screen(display, DRAWING_REGION if drawing else RIBBON_REGION)
        for run in range(args.runs):
            for bin_dir, config in zip(bin_dirs, configs):
                seconds = program_run(bin_dir, config, drawing, display, port, cpus, screen)
                shown[bin_dir].append(seconds)
                print(f"run {run + 1} {bin_dir}: on screen {'-' if seconds is None else f'{seconds:.2f}'} s",
                      flush=True)
            if drawing:
                engine.append(engine_run(bin_dirs[0], drawing, cpus))
                print(f"run {run + 1} engine load+render {engine[-1]:.2f} s", flush=True)
    finally:
        platform.terminate()
        platform.wait()
        xvfb.terminate()
        xvfb.wait()
    load_render = statistics.median(engine) if engine else None
    print(f"cores {cores} load_average {os.getloadavg()[0]:.1f}")
    if load_render:
        print(f"engine_median_s {load_render:.2f}")
    failed = False
    for bin_dir in bin_dirs:
        done = [s for s in shown[bin_dir] if s is not None]
        if len(done) < len(shown[bin_dir]):
            failed = True
            print(f"{bin_dir}: {len(shown[bin_dir]) - len(done)} run(s) never showed the drawing "
                  f"within {GIVE_UP_SECONDS:.0f} s")
        if done:
            on_screen = statistics.median(done)
            ratio = f" ratio {on_screen / load_render:.2f}" if load_render else ""
            print(f"{bin_dir}: on_screen_median_s {on_screen:.2f}{ratio}")
    return 1 if failed else 0

if __name__ == "__main__":
    sys.exit(main())
