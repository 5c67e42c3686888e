"""The files that write() makes, claimed and put in place by the library as
the program does it (kelvane._kelvane.RunFiles, the program's own file
policy).

Before the passes, every output (<out>.d32, .lbs, .vrt, and temp.dat and
temp.lbl with the image) is claimed under its temporary name beside its own
and locked for the whole run against every other run of
kelvane.distributed and of the program; a name that another run holds, a
directory at an output's name and a name that holds one of the run's inputs
are refused then, with the program's text, naming the file. The workers
write the grid and the image positionally into the claimed files by their
temporary names, checking the inode (Target); once everything is written,
the outputs take their names together, all or none. Until then, and after
any failure or interruption, an earlier run's complete set stays byte for
byte, and the temporary files go."""

import contextlib
import os
import signal
import threading
from typing import NamedTuple

from kelvane import _kelvane

IMAGE = "temp.dat"
IMAGE_LABEL = "temp.lbl"
# The signals that end a process by default and that a person or a system
# sends to end a run.
ENDING_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)

_FILES = {
    "d32": _kelvane.RunFile.grid,
    "lbs": _kelvane.RunFile.grid_label,
    "vrt": _kelvane.RunFile.sidecar,
    IMAGE: _kelvane.RunFile.image,
    IMAGE_LABEL: _kelvane.RunFile.image_label,
}


class Target(NamedTuple):
    """A claimed file as a worker writes it: the temporary name (absolute),
    the name that messages show, and the inode, which tells the claimed file
    from any other later found at the name."""
    path: str
    name: str
    inode: int


def file_identities(names):
    """(device, inode) of each file of names that can be seen here."""
    ids = set()
    for name in names:
        with contextlib.suppress(OSError):
            st = os.stat(name)
            ids.add((st.st_dev, st.st_ino))
    return ids


def remove_unfinished():
    """Removes every temporary file that a run of this process still holds
    unfinished (the last thing before a process that a signal ends goes)."""
    _kelvane.remove_unfinished_run_files()


class Outputs:
    """The claimed outputs of one run: <out>.d32, <out>.lbs and <out>.vrt,
    and with image the image temp.dat and its label temp.lbl in the working
    directory. inputs are the (device, inode) of the files the run reads.

    Raises the program's refusal (a kelvane.Error with `text` and `note`)
    when a name cannot be claimed. Use as a context manager: leaving it
    without commit() removes the temporary files."""

    def __init__(self, out, image, inputs):
        self._files = None
        self._files = _kelvane.RunFiles(out, image=image, inputs=sorted(inputs))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.abandon()

    def __del__(self):
        self.abandon()

    def name(self, which):
        """The name of an output: "d32", "lbs", "vrt", IMAGE or IMAGE_LABEL."""
        return self._files.name(_FILES[which])

    def target(self, which, size):
        """The claimed file of a grid or an image, made size bytes long for
        the workers' positional writes."""
        f = _FILES[which]
        self._files.resize(f, size)
        return Target(os.path.abspath(self._files.written_name(f)), self._files.name(f),
                      self._files.identity(f)[1])

    def write_text(self, which, text):
        """Writes a label or the virtual raster into its claimed file."""
        self._files.write_text(_FILES[which], text)

    def commit(self):
        """Puts every output in its place, all or none; raises the program's
        failure when one cannot take its name (the earlier files are then
        kept)."""
        with _signals_held():
            self._files.commit()
        self.abandon()

    def abandon(self):
        """Removes the temporary files that still hold this run's files and
        gives up the claims."""
        files, self._files = getattr(self, "_files", None), None
        if files is not None:
            files.abandon()


@contextlib.contextmanager
def _signals_held():
    """Holds back the ending signals while the outputs take their names. The
    library blocks them on the thread that commits, but another thread of
    this process (Dask's) may take one, whose default action would end the
    process between two renames: while the block runs, each comes to a
    handler that keeps it, and is raised again afterwards."""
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
