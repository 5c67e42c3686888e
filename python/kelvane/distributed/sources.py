"""The data set as the tasks get it: the name of its three files on storage
that every worker reads, or a contour set in memory sent to the cluster.

A worker keeps the data set it prepared under the source's key: for files,
what it finds on its own storage and what changes whenever their content
does (inode, change time, modification time and size of each file); for a
contour set in memory, a digest of its arrays."""

import copy
import hashlib
import os

import numpy as np

import kelvane

from . import failures

EXTENSIONS = ("bin", "hdr", "atr")


def _file_stamp(path):
    try:
        st = os.stat(path)
    except OSError:
        return None
    return (st.st_ino, st.st_ctime_ns, st.st_mtime_ns, st.st_size)


class Files:
    """A data set's three files. `name` is the name as the caller gave it,
    which the messages show; `expected` the stamp of the files when the run's
    first task read them: the run's later tasks refuse files that have
    changed since, so that one grid never mixes two data sets."""

    def __init__(self, name, expected=None):
        self.name = os.fsdecode(name)
        self.path = os.path.abspath(self.name)
        self.expected = expected

    def names(self):
        return [f"{self.path}.{ext}" for ext in EXTENSIONS]

    def stamp(self):
        return tuple(_file_stamp(p) for p in self.names())

    def key(self):
        """The key of the prepared data set on this worker; a failure when
        the files changed since the run's first read."""
        stamp = self.stamp()
        if self.expected is not None and stamp != self.expected:
            raise self._changed()
        return ("files", self.path, stamp)

    def read(self, key):
        """(lines, values), as the files held them when key was taken."""
        try:
            lines, values = kelvane.read_dataset(self.path)
        except RuntimeError as e:
            # The message names the files as the caller named them, as the
            # program's does.
            raise failures.renamed(e, self.path, self.name) from None
        if ("files", self.path, self.stamp()) != key:
            raise self._changed()
        return lines, values

    def _changed(self):
        return failures.failure(failures.DATA_SET,
                                f"The data set '{self.name}' changed during the run.")

    def expecting(self, key):
        """This source for the tasks that follow the first read, which saw
        key."""
        files = copy.copy(self)
        files.expected = key[2]
        return files


class Contours:
    """A contour set in memory, as kelvane.grid takes it; the library checks
    it on the worker that first prepares it, with kelvane.grid's refusals."""

    def __init__(self, lines, values):
        # An array of lines is the library's to refuse, as it is given.
        self.lines = lines if isinstance(lines, np.ndarray) else [np.asarray(a) for a in lines]
        self.values = np.asarray(values)
        digest = hashlib.blake2b(digest_size=16)
        for a in (self.values, *list(self.lines)):
            a = np.ascontiguousarray(a)
            digest.update(repr((a.dtype.str, a.shape)).encode())
            digest.update(a.tobytes() if a.dtype != object else repr(a.tolist()).encode())
        self.token = digest.hexdigest()
        self.name = ""
        self.expected = None

    def key(self):
        return ("contours", self.token)

    def read(self, key):
        return self.lines, self.values

    def expecting(self, key):
        return self


def source_of(dataset):
    """The source of a data set as grid() and write() take it: a name (str,
    bytes or os.PathLike) or a pair (lines, values)."""
    if isinstance(dataset, (str, bytes, os.PathLike)):
        return Files(dataset)
    lines, values = dataset
    return Contours(lines, values)
