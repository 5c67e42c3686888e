"""The files that write() makes, claimed and put in place as the program
does it.

Before the passes, every output is claimed under its temporary name beside
its own (out.d32.part, ..., temp.dat.part): created fresh (a symbolic link
there is replaced, a file with other names is left to them), and locked
(flock) for the whole run against every other run of kelvane.distributed
and of the program, which lock the same names; the earlier output at its
own name is locked as well. A name that another run holds, a directory at
an output's name and a name that holds one of the run's inputs are refused
then, naming the file. The workers write the grid and the image
positionally into the claimed files; once everything is written, the
outputs take their names together, all or none. Until then, and after any
failure or interruption, an earlier run's complete set stays byte for byte,
and the temporary files go."""

import contextlib
import fcntl
import os
import signal
import stat
import threading
from typing import NamedTuple

from . import failures

IMAGE = "temp.dat"
IMAGE_LABEL = "temp.lbl"
# Attempts at a claim whose name keeps changing under it (another process
# removing or replacing it at the same moment).
_CLAIM_ATTEMPTS = 16
# The signals that end a process by default and that a person or a system
# sends to end a run.
ENDING_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


def temporary_name(name):
    return name + ".part"


class Target(NamedTuple):
    """A claimed file as a worker writes it: the temporary name (absolute),
    the name that messages show, and the inode, which tells the claimed file
    from any other later found at the name."""
    path: str
    name: str
    inode: int


class _Busy(Exception):
    pass


class _NotLocked(Exception):
    pass


def _identity(st):
    return (st.st_dev, st.st_ino)


def _claim(path):
    """A descriptor of a new or emptied-later file of its own at path,
    locked; raises _Busy, _NotLocked or OSError."""
    for _ in range(_CLAIM_ATTEMPTS):
        # Something at the name that is neither a file nor a directory (a
        # symbolic link, a FIFO) is not opened: the name is made new.
        with contextlib.suppress(FileNotFoundError):
            st = os.lstat(path)
            if not stat.S_ISREG(st.st_mode) and not stat.S_ISDIR(st.st_mode):
                with contextlib.suppress(FileNotFoundError):
                    os.unlink(path)
        try:
            fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_NOFOLLOW | os.O_NONBLOCK
                         | os.O_CLOEXEC, 0o666)
        except OSError as e:
            # A link put there since the look is replaced at the next attempt.
            if e.errno in (40, 6):  # ELOOP, ENXIO
                continue
            raise
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError as e:
            os.close(fd)
            raise _Busy(e.strerror) from None
        except OSError as e:
            os.close(fd)
            raise _NotLocked(e.strerror) from None
        opened = os.fstat(fd)
        try:
            now = os.lstat(path)
        except FileNotFoundError:
            now = None
        # The name must still hold the file that was locked; a file with
        # other names belongs to them as well and is left to them.
        if (not stat.S_ISREG(opened.st_mode) or now is None
                or _identity(now) != _identity(opened) or opened.st_nlink > 1):
            if now is not None and _identity(now) == _identity(opened):
                os.unlink(path)
            os.close(fd)
            continue
        os.set_blocking(fd, True)
        return fd
    raise OSError(11, os.strerror(11))  # EAGAIN


def _hold(path):
    """A locked descriptor of the file already at path, or None when there
    is no file there; raises _Busy or _NotLocked."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC)
    except OSError:
        return None
    if not stat.S_ISREG(os.fstat(fd).st_mode):
        os.close(fd)
        return None
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError as e:
        os.close(fd)
        raise _Busy(e.strerror) from None
    except OSError as e:
        os.close(fd)
        raise _NotLocked(e.strerror) from None
    return fd


class _Output:
    def __init__(self, name, in_working_directory):
        self.name = name
        self.temporary = temporary_name(name)
        self.in_working_directory = in_working_directory
        self.fd = None
        self.guard = None

    def held_file(self):
        """True while the temporary name holds the claimed file."""
        if self.fd is None:
            return False
        try:
            return _identity(os.lstat(self.temporary)) == _identity(os.fstat(self.fd))
        except OSError:
            return False

    def close(self):
        for fd in (self.fd, self.guard):
            if fd is not None:
                os.close(fd)
        self.fd = self.guard = None


def _refuse_claim(output, written, error, kind):
    name = output.name
    if kind is _Busy:
        note = f"'{written}' is locked by another process"
        if output.in_working_directory:
            raise failures.failure(
                failures.BUSY,
                "Another run of kelvane is under way in this directory; its work files "
                "'temp1.d32' and 'temp2.d32' would collide. Wait for it to end, or run in "
                "another directory.", note)
        raise failures.failure(
            failures.BUSY, f"Another run of kelvane is writing '{name}'. Wait for it to end, "
            "or choose another output name.", note)
    if kind is _NotLocked:
        raise failures.failure(
            failures.BUSY, f"The output '{name}' cannot be locked against other runs of "
            "kelvane; the run is refused.", f"could not lock '{written}': {error}")
    raise failures.failure(
        failures.SETTINGS, f"The output '{name}' cannot be written: '{written}' could not be "
        "created.", f"could not create '{written}': {error}")


def _is_directory(name):
    try:
        return stat.S_ISDIR(os.lstat(name).st_mode)
    except OSError:
        return False


def file_identities(names):
    """(device, inode) of each file of names that can be seen here."""
    ids = set()
    for name in names:
        with contextlib.suppress(OSError):
            ids.add(_identity(os.stat(name)))
    return ids


class Outputs:
    """The claimed outputs of one run: <out>.d32, <out>.lbs and <out>.vrt,
    and with image the image temp.dat and its label temp.lbl in the working
    directory. inputs are the (device, inode) of the files the run reads.

    Raises the program's refusal when a name cannot be claimed. Use as a
    context manager: leaving it without commit() removes the temporary
    files."""

    def __init__(self, out, image, inputs):
        self._outputs = {}
        if image:
            for name in (IMAGE, IMAGE_LABEL):
                self._outputs[name] = _Output(name, True)
        for ext in ("d32", "lbs", "vrt"):
            self._outputs[ext] = _Output(f"{out}.{ext}", False)
        for output in self._outputs.values():
            self._check(output, output.name, True, inputs)
            self._check(output, output.temporary, False, inputs)
        # A signal is held back while a name is claimed, so that none can
        # come between the creation of a temporary file and its record here
        # and leave it behind; it is handled once every claim is recorded,
        # and abandon() removes them.
        try:
            with _signals_held():
                for output in self._outputs.values():
                    self._claim(output)
        except BaseException:
            self.abandon()
            raise

    @staticmethod
    def _check(output, name, own_name, inputs):
        try:
            st = os.lstat(name)
        except OSError:
            return
        if stat.S_ISDIR(st.st_mode) and own_name:
            raise failures.failure(failures.SETTINGS, f"The output '{output.name}' is a directory.")
        if _identity(st) in inputs:
            advice = ("run in another directory." if output.in_working_directory
                      else "choose another output name.")
            raise failures.failure(
                failures.SETTINGS, f"The output '{output.name}' is one of the run's input files "
                f"under another name; {advice}")

    @staticmethod
    def _claim(output):
        if _is_directory(output.name):
            _refuse_claim(output, output.temporary, os.strerror(21), OSError)  # EISDIR
        try:
            output.fd = _claim(output.temporary)
        except (_Busy, _NotLocked) as e:
            _refuse_claim(output, output.temporary, e, type(e))
        except OSError as e:
            _refuse_claim(output, output.temporary, e.strerror, OSError)
        # The earlier output at its own name, so that a run whose file would
        # land on it while this run replaces it is refused as well.
        try:
            output.guard = _hold(output.name)
        except (_Busy, _NotLocked) as e:
            _refuse_claim(output, output.name, e, type(e))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.abandon()

    def _output(self, which):
        return self._outputs[which]

    def name(self, which):
        """The name of an output: "d32", "lbs", "vrt", IMAGE or IMAGE_LABEL."""
        return self._output(which).name

    def target(self, which, size):
        """The claimed file of a grid or an image, made size bytes long for
        the workers' positional writes."""
        output = self._output(which)
        try:
            os.ftruncate(output.fd, 0)
            os.ftruncate(output.fd, size)
        except OSError as e:
            raise failures.failure(failures.OUTPUT, f"Could not open '{output.name}' to write.",
                                   f"could not write '{output.temporary}': {e.strerror}") from None
        return Target(os.path.abspath(output.temporary), output.name,
                      os.fstat(output.fd).st_ino)

    def write_text(self, which, text):
        """Writes a label or the virtual raster into its claimed file."""
        output = self._output(which)
        data = text.encode("utf-8", "surrogateescape")
        try:
            os.ftruncate(output.fd, 0)
            view = memoryview(data)
            offset = 0
            while offset < len(data):
                n = os.pwrite(output.fd, view[offset:], offset)
                if n <= 0:
                    raise OSError(28, os.strerror(28))  # ENOSPC
                offset += n
        except OSError as e:
            raise failures.failure(failures.OUTPUT, f"Could not write to '{output.name}'.",
                                   f"could not write '{output.temporary}': {e.strerror}") from None

    def commit(self):
        """Puts every output in its place, all or none; raises the program's
        failure when one cannot take its name (the earlier files are then
        kept)."""
        outputs = list(self._outputs.values())
        for output in outputs:
            try:
                os.fsync(output.fd)
            except OSError as e:
                raise failures.failure(failures.OUTPUT, f"Could not write to '{output.name}'.",
                                       f"{output.name}: {e.strerror}") from None
            if _is_directory(output.name):
                raise self._not_placed(output, os.strerror(21))  # EISDIR
        with _signals_held():
            placed = []
            try:
                for output in outputs:
                    placed.append(_take_name(output))
            except OSError as e:
                for move in reversed(placed):
                    _undo(*move)
                raise self._not_placed(outputs[len(placed)], e.strerror) from None
            for output, kept, _ in placed:
                if kept is not None:
                    with contextlib.suppress(OSError):
                        os.unlink(kept)
                output.close()
            self._outputs = {}

    @staticmethod
    def _not_placed(output, reason):
        return failures.failure(
            failures.OUTPUT, f"Could not put the new '{output.name}' in place; the earlier files "
            "are kept.", f"{output.name}: {reason}")

    def abandon(self):
        """Removes the temporary files that still hold this run's files and
        gives up the claims."""
        for output in self._outputs.values():
            if output.held_file():
                with contextlib.suppress(OSError):
                    os.unlink(output.temporary)
            output.close()
        self._outputs = {}


def _take_name(output):
    """Gives the temporary file its name. The earlier file at the name is
    kept under a second name until the whole unit is in place; returns
    (output, that second name or None, whether there was an earlier file)."""
    existed = os.path.lexists(output.name)
    kept = None
    if existed:
        kept = output.temporary + "~"
        with contextlib.suppress(FileNotFoundError):
            os.unlink(kept)
        try:
            os.link(output.name, kept, follow_symlinks=False)
        except OSError:
            # A file system without hard links: the earlier file cannot come
            # back if a later file of the unit fails.
            kept = None
    try:
        os.replace(output.temporary, output.name)
    except OSError:
        if kept is not None:
            with contextlib.suppress(OSError):
                os.unlink(kept)
        raise
    return output, kept, existed


def _undo(output, kept, existed):
    with contextlib.suppress(OSError):
        if kept is not None:
            os.replace(kept, output.name)
        elif not existed:
            os.rename(output.name, output.temporary)


@contextlib.contextmanager
def _signals_held():
    """Holds back the ending signals (on the main thread, where Python
    handles them) while the outputs take their names, so that an
    interruption cannot leave the unit half in place; a signal that came
    meanwhile is handled afterwards."""
    if threading.current_thread() is not threading.main_thread():
        yield
        return
    came = []
    previous = {}
    for sig in ENDING_SIGNALS:
        previous[sig] = signal.signal(sig, lambda signum, frame: came.append(signum))
    try:
        yield
    finally:
        for sig, handler in previous.items():
            if handler is not None:
                signal.signal(sig, handler)
        for sig in came:
            signal.raise_signal(sig)
