"""The command line: the program's arguments, switches, text and files, on a
Dask cluster, without key waits or display (Dask's progress bars on standard
error).

    python3 -m kelvane.distributed --scheduler ADDRESS [--block N]
        in out lat lon dlat dlon nlat nlon flex [switches]
"""

import ctypes
import math
import os
import re
import signal
import sys
import threading

import numpy as np

from . import graph, runs, texts
from .gridspec import GridSpec
from .outputs import ENDING_SIGNALS

USAGE = """\
usage: python3 -m kelvane.distributed --scheduler ADDRESS [--block N]
           in out lat lon dlat dlon nlat nlon flex [switches]

Grids the data set `in` into `out` as the program kelvane does, with the same
arguments and switches (/b, /v OFF, /g), on the Dask cluster whose scheduler is
at ADDRESS (tcp://host:8786, say). The data set and the outputs must lie on
storage that the workers share with this machine.

  --block N   grid lines per task (default: from the grid and the workers)
  --help      this text
"""

_libc = None


def _scan_float(word):
    """"%f" into a float32, as the program reads its numbers: the leading
    number of the word, 0 when there is none."""
    global _libc
    if _libc is None:
        _libc = ctypes.CDLL(None)
    v = ctypes.c_float(0.0)
    _libc.sscanf(os.fsencode(word), b"%f", ctypes.byref(v))
    return v.value


def _scan_count(word):
    """"%d" into a 32-bit count: the leading integer of the word, 0 when there
    is none, held at the ends of the 32-bit range beyond them."""
    m = re.match(rb"[ \t\n\v\f\r]*([+-]?[0-9]+)", os.fsencode(word))
    if not m:
        return 0
    return max(-2**31, min(2**31 - 1, int(m.group(1))))


def _same_word(a, b):
    # Whole words, ASCII letters in either case.
    return os.fsencode(a).upper() == b.upper()


def _switches(args, say):
    """The program's switch words, with its acknowledgements: border, clamp,
    exact positions."""
    border, clamp, exact = False, True, False

    def extrapolation_word(word):
        if _same_word(word, b"ON"):
            say("Extrapolate=ON   Exrapolated values will be used.\n")
        if _same_word(word, b"NO_USE"):
            say("     UseExt=OFF    Extrapolated values will not be used\n")

    for i, a in enumerate(args):
        if _same_word(a, b"/b"):
            border = True
            say("Spline Border = ON\n")
        elif _same_word(a, b"/e"):
            for w in args[i + 1:i + 3]:
                extrapolation_word(w)
        elif _same_word(a, b"/v"):
            if i + 1 < len(args) and _same_word(args[i + 1], b"OFF"):
                clamp = False
                say("       IsoV=OFF    Values may now exceed isopleth limits.\n")
        elif _same_word(a, b"/g"):
            exact = True
            say("Exact Grid Positions = ON\n")
        elif _same_word(a, b"/p"):
            print("kelvane.distributed: no progress picture (/p) without the progress view",
                  file=sys.stderr)
    return border, clamp, exact


def _summary(args, numbers, say):
    north, west, dlat, dlon, rows, cols, flex = numbers
    with np.errstate(over="ignore", invalid="ignore"):
        south = float(np.float32(north - (rows - 1) * dlat))
        east = float(np.float32((cols - 1) * dlon + west))
    say(f"\n    Input File Name = '{args[0]}'\n")
    say(f"   Output File Name = '{args[1]}'\n")
    say("     Upper Left Lat = %8.4f\n" % north)
    say("     Upper Left Lon = %9.4f\n" % west)
    say("    Lower Right Lat = %8.4f\n" % south)
    say("    Lower Right Lon = %9.4f\n" % east)
    say("       Lat Spaacing = %0.8g\n" % dlat)
    say("        Lon Spacing = %0.8g\n" % dlon)
    say("Number of Lat Lines = %d\n" % rows)
    say("Number of Lon Lines = %d\n" % cols)
    say("        Flexibility = %0.6g\n" % flex)


def _settings_problem(args, numbers):
    for name, value, k in (("lat", numbers[0], 2), ("lon", numbers[1], 3), ("dlat", numbers[2], 4),
                           ("dlon", numbers[3], 5), ("flex", numbers[6], 8)):
        if not math.isfinite(value):
            return f"The {name} argument '{args[k]}' is not a finite number."
    try:
        texts.check_settings(GridSpec(*numbers))
    except ValueError as e:
        return str(e)
    return ""


def _output_problem(out):
    for ext in (".d32", ".lbs"):
        if os.path.isdir(out + ext):
            return f"The output '{out}{ext}' is a directory."
    directory = os.path.dirname(out) or "."
    if not os.access(directory, os.W_OK):
        return f"The output directory '{directory}' cannot be written."
    if not os.access(".", os.W_OK):
        return "The working directory cannot be written."
    return ""


def _input_problem(name):
    # The program opens the three files first and names the first that does
    # not open.
    for ext in ("bin", "hdr", "atr"):
        path = f"{name}.{ext}"
        try:
            if os.path.isdir(path):
                raise OSError
            with open(path, "rb"):
                pass
        except OSError:
            return f"could not open '{path}'\n"
    return ""


class _Usage(Exception):
    pass


def _options(argv):
    """--scheduler, --block and the program's arguments; None for --help."""
    scheduler, block, rest = None, None, list(argv)
    while rest and rest[0].startswith("--"):
        option = rest.pop(0)
        name, eq, value = option.partition("=")
        if name == "--help" and not eq:
            return None
        if name not in ("--scheduler", "--block"):
            raise _Usage(f"kelvane.distributed: unknown option {option}")
        if not eq:
            if not rest:
                raise _Usage(f"kelvane.distributed: {name} needs a value")
            value = rest.pop(0)
        if name == "--scheduler":
            scheduler = value
        else:
            try:
                block = int(value)
            except ValueError:
                raise _Usage(f"kelvane.distributed: --block needs a number, not {value!r}")
    return scheduler, block, rest


class _Ended(BaseException):
    """A signal that ends the run."""

    def __init__(self, signum):
        super().__init__(signum)
        self.signum = signum


def _on_ending_signal(signum, frame):
    raise _Ended(signum)


def main(argv=None):
    """The command line; returns the exit status (0 done, 1 failed, 2 usage).
    A signal that ends a process (Ctrl-C, SIGTERM, SIGHUP) ends the run as it
    ends the program's: what the run wrote is removed, the earlier outputs
    stay, and the process ends by that signal (status 130 for Ctrl-C)."""
    argv = sys.argv[1:] if argv is None else argv
    try:
        options = _options(argv)
    except _Usage as e:
        print(e, file=sys.stderr)
        return 1
    if options is None:
        sys.stdout.write(USAGE)
        return 0
    scheduler, block, args = options
    if scheduler is None or len(args) < 9:
        sys.stdout.write(USAGE)
        return 2
    try:
        graph.need_dask()
    except ImportError as e:
        print(e, file=sys.stderr)
        return 1
    # Only the main thread takes the signals; elsewhere they stay with
    # whoever handles them. A signal ignored from the start (nohup) stays
    # ignored.
    on_main_thread = threading.current_thread() is threading.main_thread()
    previous = {}
    if on_main_thread:
        for sig in ENDING_SIGNALS:
            if signal.getsignal(sig) is not signal.SIG_IGN:
                previous[sig] = signal.signal(sig, _on_ending_signal)
    try:
        return _run(scheduler, block, args)
    except (_Ended, KeyboardInterrupt) as e:
        signum = e.signum if isinstance(e, _Ended) else signal.SIGINT
        sys.stdout.flush()
        if not on_main_thread:
            raise
        signal.signal(signum, signal.SIG_DFL)
        os.kill(os.getpid(), signum)
        raise
    finally:
        for sig, handler in previous.items():
            signal.signal(sig, handler)


def _run(scheduler, block, args):
    import distributed

    def say(text):
        sys.stdout.write(text)

    def fail(text):
        say(text)
        sys.stdout.flush()
        return 1

    say("\n\n\n\n\n")
    border, clamp, exact = _switches(args, say)
    problem = _input_problem(args[0])
    if problem:
        return fail(problem)
    numbers = tuple(_scan_float(w) for w in args[2:6]) + (
        _scan_count(args[6]), _scan_count(args[7]), _scan_float(args[8]))
    _summary(args, numbers, say)
    for problem in (_settings_problem(args, numbers), _output_problem(args[1])):
        if problem:
            return fail(f"\n{problem}\n\n")
    sys.stdout.flush()

    def data_range(max_z, min_z):
        say("     Bin File Min Z = %0.6g   Max Z = %0.6g\n" % (min_z, max_z))
        sys.stdout.flush()

    try:
        with distributed.Client(scheduler, timeout="30s") as client:
            g = runs.write(client, args[0], args[1], *numbers, border=border, clamp=clamp,
                           exact_positions=exact, block=block, image=True, input_name=args[0],
                           on_data_range=data_range, show_progress=True)
    except (ValueError, RuntimeError) as e:
        status = fail(getattr(e, "text", f"\n{e}\n\n"))
        if getattr(e, "note", ""):
            print(f"kelvane.distributed: {e.note}", file=sys.stderr)
        return status
    except OSError as e:
        print(f"kelvane.distributed: the scheduler at {scheduler}: {e}", file=sys.stderr)
        return 1
    say(texts.run_report(g.longitude_violations, g.latitude_violations, g.nodes_without_value))
    say(f"\nThe gridded data files '{args[1]}.d32' and '{args[1]}.lbs' have been created.\n")
    return 0
