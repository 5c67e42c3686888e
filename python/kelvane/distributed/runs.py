"""grid() and write(): a run on the cluster, gathered or written."""

import os

import numpy as np

import kelvane
import kelvane.rules

from . import graph, outputs, sources, tasks, texts
from .gridspec import GridSpec


def _result(run, data_range, violations, totals, values=None, image=None):
    nodes_without_value, max_z, min_z = totals
    spec = run.spec
    return kelvane.GridResult(dict(
        values=values, image=image, rows=spec.rows, cols=spec.cols,
        longitude_violations=violations[0], latitude_violations=violations[1],
        nodes_without_value=nodes_without_value, max_z=max_z, min_z=min_z,
        data_max_z=data_range[0], data_min_z=data_range[1],
        geotransform=spec.geotransform(), used_work_files=False, threads=1))


def totals(counts):
    """The counts (nodes without value, max z, min z) of the row blocks in
    row order, put together: the count as a Python integer, which a grid of
    2^31 nodes or more needs, the range as the library puts it together."""
    nodes = 0
    zrange = (0, kelvane.NODATA, kelvane.NODATA)
    for c in counts:
        nodes += int(c[0])
        zrange = kelvane.add_rows(zrange, (0, c[1], c[2]))
    return nodes, zrange[1], zrange[2]


def grid(client, dataset, north, west, dlat, dlon, rows, cols, flex=0.5, border=False,
         clamp=True, exact_positions=True, block=None, relax=False, flexibility_warned=False):
    """kelvane.grid on the workers of client: the same arguments (dataset
    for the contour lines, see the module's text) and the same GridResult,
    whose values and image are gathered here (5 bytes per node).

    block  grid lines per task (default: default_block for the grid and the
           cluster's worker threads)
    relax  as kelvane.grid's: each block of rows is relaxed in a window of
           its halo, which gives the one-machine bytes
    flexibility_warned
           as kelvane.grid's: the program's reading of its command line
    """
    spec = GridSpec.checked(north, west, dlat, dlon, rows, cols, flex, border, clamp,
                            exact_positions, relax, flexibility_warned)
    run = graph.Run(client, sources.source_of(dataset), spec, block)
    try:
        data_range = run.data_range()
        violations = run.passes()
        values = np.empty((spec.rows, spec.cols), dtype=np.float32)
        image = np.empty((spec.rows, spec.cols), dtype=np.uint8)
        futures = (run.relaxation(tasks.relaxed_rows) if spec.relax
                   else run.combination(tasks.combined_rows))
        counts = []
        for (a, b), f in zip(run.row_ranges, futures):
            v, im, c = f.result()
            values[a:b], image[a:b] = v, im
            counts.append(c)
            f.release()
        return _result(run, data_range, violations, totals(counts), values, image)
    finally:
        run.release()


def write(client, dataset, out, north, west, dlat, dlon, rows, cols, flex=0.5, border=False,
          clamp=True, exact_positions=True, block=None, image=False, input_name=None,
          on_data_range=None, show_progress=False, relax=False, flexibility_warned=False):
    """Grids as grid() does and writes the program's files instead of
    gathering the grid: <out>.d32 (float32 rows, little-endian), each block
    of rows at its offset by the worker that combined it, its label
    <out>.lbs and the GDAL virtual raster <out>.vrt; with image, also the
    8-bit image temp.dat and its label temp.lbl in the working directory.
    The files must lie on storage that the workers and this process share.

    As the program does, the run claims its outputs once the data set is
    read, before the passes: a second run that would write one of them is
    refused, naming it, as is an output that is one of the data set's files.
    The outputs are written under temporary names beside their own (.part)
    and take their names together at the end: a failed or interrupted run
    leaves earlier outputs byte for byte, and nothing of its own. Returns
    the GridResult without values and image (None).

    input_name      the data set's name in the label (default: dataset as
                    given, or "" for a contour set in memory)
    on_data_range   called with (max, min) of the contour values once the
                    data set is read
    show_progress   Dask's progress bars on standard error
    """
    spec = GridSpec.checked(north, west, dlat, dlon, rows, cols, flex, border, clamp,
                            exact_positions, relax, flexibility_warned)
    out = os.fsdecode(out)
    source = sources.source_of(dataset)
    name = source.name if input_name is None else os.fsdecode(input_name)
    inputs = (outputs.file_identities(source.names()) if isinstance(source, sources.Files)
              else set())
    run = graph.Run(client, source, spec, block, show_progress)
    try:
        data_range = run.data_range()
        if on_data_range:
            on_data_range(*data_range)
        with outputs.Outputs(out, image, inputs) as files:
            violations = run.passes()
            grid_file = files.target("d32", 4 * spec.nodes)
            image_file = files.target(outputs.IMAGE, spec.nodes) if image else None
            futures = (run.relaxation(tasks.relax_and_write, grid_file, image_file)
                       if spec.relax else
                       run.combination(tasks.combine_and_write, grid_file, image_file))
            counts = totals(client.gather(futures))
            del futures
            if image:
                files.write_text(outputs.IMAGE_LABEL, texts.image_label(spec))
            files.write_text("lbs", texts.grid_label(spec, name, out, counts[1], counts[2]))
            # A data set of decimal elevations records its scale beside it
            # (<base>.zscale), which the virtual raster carries as the
            # program's does.
            decimals = (kelvane.rules.data_set_decimals(source.name)
                        if isinstance(source, sources.Files) else 0)
            files.write_text("vrt", texts.vrt_sidecar(spec, out, decimals))
            files.commit()
        return _result(run, data_range, violations, counts)
    finally:
        run.release()
