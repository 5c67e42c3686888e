"""kelvane on a Dask cluster: the grid of kelvane.grid, byte for byte, computed
by the workers of a distributed.Client.

    from distributed import Client, LocalCluster
    import kelvane.distributed
    client = Client(LocalCluster(n_workers=4))
    g = kelvane.distributed.grid(client, "examples/synthetic/hills",
                                 49.75, -120.75, 0.01, 0.01, 430, 500)

Every grid line is independent given the contour set and the spline border,
so a run is a map, a shuffle and a map over tasks of whole grid lines (see
kelvane.distributed.graph). grid() gathers the combined rows into a
kelvane.GridResult. write() instead writes every row block at its offset in
<out>.d32 (and in the image temp.dat) from the worker that combined it, so
the grid is never whole on one machine, and then writes the labels and the
.vrt as the program does: claimed before the passes, written aside and put
in place together at the end (kelvane.distributed.outputs).

The data set is the name of its three files (name.bin, .hdr, .atr) on
storage that every worker can read, or a pair (lines, values) as
kelvane.read_dataset returns it, which is sent to the cluster once. A
worker reads and prepares the data set once and keeps it for the tasks of
the run (and of a next run on the same data set and grid, as long as the
files it sees are the same: their inode, change time and size tell).

Failures are those of kelvane.grid, with the same exceptions and messages,
and the first in the order in which the one-machine run meets them: the
settings and the data set, the longitude border, the longitude lines west
to east, the latitude border, the latitude lines north to south. A worker
lost during a run changes nothing: Dask computes its tasks again elsewhere,
and every task's result, and every write, depends on its arguments alone.

Needs Dask and its distributed scheduler (Debian: python3-dask and
python3-distributed); without them this module imports, and its functions
raise ImportError.

The command line, for a cluster whose workers share the data set's and the
output's storage with the client (the program's arguments and switches,
without key waits or display; Dask's progress bars on standard error):

    python3 -m kelvane.distributed --scheduler ADDRESS [--block N]
        in out lat lon dlat dlon nlat nlon flex [switches]

The modules: sources (the data set as the tasks get it), tasks (what the
workers run), graph (a run's tasks on the cluster), outputs (the files
write() makes), runs (grid and write), command_line.
"""

from .command_line import USAGE, main
from .graph import default_block
from .gridspec import GridSpec
from .runs import grid, write

__all__ = ["grid", "write", "default_block", "main", "GridSpec", "USAGE"]
