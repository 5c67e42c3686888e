"""kelvane._kelvane.RunFiles, the program's file policy as the front ends in
Python get it: the outputs take their names all or none, and a unit that
fails or is given up leaves the earlier set byte for byte."""
import array
import contextlib
import fcntl
import os

import pytest

import kelvane
from kelvane import _kelvane

FS_IOC_GETFLAGS = 0x80086601
FS_IOC_SETFLAGS = 0x40086602
FS_IMMUTABLE_FL = 0x10


@contextlib.contextmanager
def immutable(path):
    """path made immutable (no rename onto it) while the block runs."""
    fd = os.open(path, os.O_RDONLY)
    try:
        flags = array.array("i", [0])
        fcntl.ioctl(fd, FS_IOC_GETFLAGS, flags, True)
        before = flags[0]
        try:
            fcntl.ioctl(fd, FS_IOC_SETFLAGS, array.array("i", [before | FS_IMMUTABLE_FL]))
        except OSError:
            pytest.skip("no immutable files here")
        try:
            yield
        finally:
            fcntl.ioctl(fd, FS_IOC_SETFLAGS, array.array("i", [before]))
    finally:
        os.close(fd)


def test_outputs_take_their_names_all_or_none(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    names = {which: f"out.{ext}" for which, ext in ((_kelvane.RunFile.grid, "d32"),
                                                    (_kelvane.RunFile.grid_label, "lbs"),
                                                    (_kelvane.RunFile.sidecar, "vrt"))}
    for name in names.values():
        (tmp_path / name).write_text(f"earlier {name}")
    earlier = {p.name: p.read_bytes() for p in tmp_path.iterdir()}

    def written():
        files = _kelvane.RunFiles("out", image=False)
        for which, name in names.items():
            files.write_text(which, f"new {name}")
        return files

    # The sidecar, the last to take its name, cannot be replaced: the names
    # already taken get their earlier files back.
    files = written()
    with immutable(tmp_path / "out.vrt"):
        with pytest.raises(kelvane.OutputError) as e:
            files.commit()
    assert str(e.value) == "Could not put the new 'out.vrt' in place; the earlier files are kept."
    assert e.value.note == "out.vrt: Operation not permitted"
    files.abandon()
    assert {p.name: p.read_bytes() for p in tmp_path.iterdir()} == earlier

    # A unit dropped without a commit leaves nothing of its own.
    written()
    assert {p.name: p.read_bytes() for p in tmp_path.iterdir()} == earlier

    files = written()
    files.commit()
    files.abandon()
    assert {p.name: p.read_text() for p in tmp_path.iterdir()} == {
        name: f"new {name}" for name in names.values()}
