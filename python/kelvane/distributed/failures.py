"""The module's failures as the library raises its own: a kelvane.Error of
the kind (kelvane.SettingsError, a ValueError, for settings with which no
grid can be made, an output that cannot be written among them, as the
program counts it; kelvane.BusyError when another run holds a file;
kelvane.OutputError when a file could not be written; kelvane.DataSetError
for a data set that changed during the run). The message is the program's,
the attribute `text` the program's standard output for it, and `note` the
reason for standard error ("" when there is none)."""

import kelvane

SETTINGS = kelvane.SettingsError
BUSY = kelvane.BusyError
OUTPUT = kelvane.OutputError
DATA_SET = kelvane.DataSetError


def failure(kind, message, note=""):
    e = kind(message)
    e.text = f"\n{message}\n\n"
    e.note = note
    return e


def renamed(e, path, name):
    """A copy of the library's exception e with path shown as name."""
    out = type(e)(str(e).replace(path, name) if path else str(e))
    for attribute in ("text", "note"):
        if hasattr(e, attribute):
            value = getattr(e, attribute)
            setattr(out, attribute, value.replace(path, name) if path else value)
    return out
