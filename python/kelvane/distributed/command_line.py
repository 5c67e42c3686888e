"""The command line: the program's arguments, switches, text and files, on a
Dask cluster, without key waits or display (Dask's progress bars on standard
error).

    python3 -m kelvane.distributed --scheduler ADDRESS [--block N]
        in out lat lon dlat dlon nlat nlon flex [switches]
"""

import contextlib
import os
import signal
import sys
import threading

import kelvane

from . import graph, outputs, runs, texts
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


def _input_problem(name):
    # The program opens the three files first and names the first that does
    # not open. Only the workers read them.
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
    # The run's clean-up is not cut short by a second signal.
    for sig in ENDING_SIGNALS:
        signal.signal(sig, signal.SIG_IGN)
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
        with contextlib.suppress(Exception):
            sys.stdout.flush()
        if not on_main_thread:
            raise
        # What the run still held unfinished (a claim whose record the
        # signal came too early to reach) goes before the process does.
        outputs.remove_unfinished()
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

    def warn(lines):
        sys.stdout.flush()
        for line in lines:
            print(f"kelvane.distributed: {line}", file=sys.stderr)

    def fail(text):
        say(text)
        sys.stdout.flush()
        return 1

    # What the program prints before its first key wait, in its order, and
    # its refusals, from the library's reading of its command line.
    say("\n\n\n\n\n")
    c = kelvane.parse_command_line(args)
    say(c.acknowledgements)
    if c.save_picture:
        warn(["no progress picture (/p) without the progress view"])
    problem = _input_problem(c.input_name)
    if problem:
        return fail(problem)
    say(c.summary)
    # The words passed over, then, when the run goes on, the drift of
    # stepped positions: nothing comes between them on standard output.
    warn(c.warnings)
    if c.problems:
        return fail(f"\n{c.problems[0]}\n\n")

    def data_range(max_z, min_z):
        say("     Bin File Min Z = %0.6g   Max Z = %0.6g\n" % (min_z, max_z))
        sys.stdout.flush()

    try:
        with distributed.Client(scheduler, timeout="30s") as client:
            g = runs.write(client, c.input_name, c.output_name, **c.spec, block=block, image=True,
                           input_name=c.input_name, on_data_range=data_range, show_progress=True)
    except (ValueError, RuntimeError) as e:
        status = fail(getattr(e, "text", f"\n{e}\n\n"))
        if getattr(e, "note", ""):
            warn([e.note])
        return status
    except OSError as e:
        print(f"kelvane.distributed: the scheduler at {scheduler}: {e}", file=sys.stderr)
        return 1
    say(texts.run_report(g.longitude_violations, g.latitude_violations, g.nodes_without_value))
    say(kelvane.relaxation_report(c.spec["relax"]))
    say(f"\nThe gridded data files '{c.output_name}.d32' and '{c.output_name}.lbs' have been "
        "created.\n")
    return 0
