"""What the workers run: one prepared grid (a kelvane.Gridding) per data set
and grid, shared by the tasks of the runs on that worker, and the tasks of a
run on it. Every task's result, and every write, depends on its arguments
alone, so that Dask may compute a task again elsewhere."""

import os
import stat
import threading

import numpy as np

from . import failures


class _Prepared:
    def __init__(self):
        self.ready = threading.Event()
        self.gridding = None
        self.error = None


_griddings = {}  # (source key, GridSpec) -> _Prepared, the latest used last
_griddings_lock = threading.Lock()
_GRIDDINGS_KEPT = 2


def gridding(source, spec):
    """The prepared grid of source and spec on this worker, built by the
    first task that needs it; the others wait for it."""
    return _prepared(source, spec)[0]


def _prepared(source, spec):
    source_key = source.key()
    key = (source_key, spec)
    with _griddings_lock:
        entry = _griddings.pop(key, None)
        build = entry is None
        if build:
            entry = _Prepared()
        _griddings[key] = entry
        while len(_griddings) > _GRIDDINGS_KEPT:
            del _griddings[next(iter(_griddings))]
    if build:
        try:
            entry.gridding = spec.gridding(*source.read(source_key))
        except Exception as e:
            # Not kept: a task that comes again tries again.
            entry.error = e
            with _griddings_lock:
                if _griddings.get(key) is entry:
                    del _griddings[key]
            raise
        finally:
            entry.ready.set()
    entry.ready.wait()
    if entry.error is not None:
        raise failures.renamed(entry.error, "", "")
    return entry.gridding, source_key


def held(value):
    return value


def prepare(source, spec):
    """The contour values' range (max, min) and the key of the data set as
    read (for files, their stamp)."""
    g, key = _prepared(source, spec)
    return g.data_max_z, g.data_min_z, key


def longitude_border(source, spec):
    return gridding(source, spec).longitude_border()


def latitude_border(source, spec):
    return gridding(source, spec).latitude_border()


def longitude_lines(source, spec, first, end, border):
    return gridding(source, spec).longitude_lines(first, end, border)


def latitude_lines(source, spec, first, end, border):
    return gridding(source, spec).latitude_lines(first, end, border)


def combined_rows(source, spec, first, end, longitude, latitude):
    return gridding(source, spec).combine_rows(first, end, longitude, latitude)


def joined_rows(function, source, spec, first, end, pieces, latitude, *args):
    """function on a row block, its longitude rows joined from the column
    blocks' pieces."""
    longitude = pieces[0] if len(pieces) == 1 else np.concatenate(pieces, axis=1)
    return function(source, spec, first, end, longitude, latitude, *args)


def write_at(target, offset, data):
    """Writes data at offset into the claimed file of target (a
    outputs.Target). The file is opened by its temporary name, never through
    a link and never created: only the file that the run claimed, which the
    inode tells, is written."""
    view = memoryview(np.ascontiguousarray(data)).cast("B")
    try:
        fd = os.open(target.path, os.O_WRONLY | os.O_NOFOLLOW | os.O_CLOEXEC)
    except OSError as e:
        raise failures.failure(failures.OUTPUT, f"Could not write to '{target.name}'",
                               f"could not open '{target.path}': {e.strerror}") from None
    try:
        st = os.fstat(fd)
        claimed = stat.S_ISREG(st.st_mode) and st.st_ino == target.inode
        while claimed and view:
            n = os.pwrite(fd, view, offset)
            if n <= 0:
                raise OSError(28, os.strerror(28))  # ENOSPC
            view, offset = view[n:], offset + n
    except OSError as e:
        raise failures.failure(failures.OUTPUT, f"Could not write to '{target.name}'",
                               f"could not write '{target.path}': {e.strerror}") from None
    finally:
        os.close(fd)
    if not claimed:
        raise failures.failure(failures.OUTPUT, f"Could not write to '{target.name}'",
                               f"'{target.path}' is no longer the file this run claimed")


def combine_and_write(source, spec, first, end, longitude, latitude, grid_file, image_file):
    """Combines a row block and writes it at its offset into the grid (and
    the image); returns its counts."""
    values, image, counts = combined_rows(source, spec, first, end, longitude, latitude)
    write_at(grid_file, 4 * first * spec.cols, values.astype("<f4", copy=False))
    if image_file is not None:
        write_at(image_file, first * spec.cols, image)
    return counts
