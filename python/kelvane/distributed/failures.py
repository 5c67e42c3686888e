"""The module's failures as the library raises its own: ValueError for
settings with which no grid can be made (an output that cannot be written
among them, as the program counts it), RuntimeError for the rest; the
message is the program's, the attribute `text` the program's standard output
for it, and `note` the reason for standard error ("" when there is none)."""

SETTINGS = "settings"
BUSY = "busy"
OUTPUT = "output"
DATA_SET = "data set"


def failure(kind, message, note=""):
    e = (ValueError if kind == SETTINGS else RuntimeError)(message)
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
