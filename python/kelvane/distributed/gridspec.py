"""The grid a run makes, as every task of the run is handed it."""

import dataclasses

import kelvane

from . import texts


# The arguments' checks of kelvane.grid, raising kelvane.SettingsError (a
# ValueError) in the same words.
_number = kelvane._number
_whole = kelvane._count


@dataclasses.dataclass(frozen=True)
class GridSpec:
    """The grid of kelvane.grid: rows x cols nodes from (north, west), spaced
    dlat southward and dlon eastward (degrees), and the switches of the run.
    Hashable, so that a worker keeps one prepared grid per data set and
    GridSpec."""

    north: float
    west: float
    dlat: float
    dlon: float
    rows: int
    cols: int
    flex: float = 0.5
    border: bool = False
    clamp: bool = True
    exact_positions: bool = True
    relax: int = 0  # the relaxation's steps; 0: none
    # The program's reading of its command line: a flexibility outside 0 to
    # 1, of which it warned, is used as given (kelvane.grid's argument).
    flexibility_warned: bool = False

    @classmethod
    def checked(cls, north, west, dlat, dlon, rows, cols, flex=0.5, border=False, clamp=True,
                exact_positions=True, relax=False, flexibility_warned=False):
        """The GridSpec of these arguments; ValueError, with the program's
        refusal, for arguments with which no grid can be made. relax as
        kelvane.grid takes it."""
        steps = kelvane.RELAX_STEPS if relax is True else _whole("relax", relax or 0)
        spec = cls(_number("north", north), _number("west", west), _number("dlat", dlat),
                   _number("dlon", dlon), _whole("rows", rows), _whole("cols", cols),
                   _number("flex", flex), bool(border), bool(clamp), bool(exact_positions),
                   steps, bool(flexibility_warned))
        texts.check_settings(spec)
        return spec

    @property
    def settings(self):
        """(north, west, dlat, dlon, rows, cols, flex): what the labels
        describe."""
        return (self.north, self.west, self.dlat, self.dlon, self.rows, self.cols, self.flex)

    @property
    def halo(self):
        """Rows of halo on each side of a block that its relaxation needs."""
        return kelvane.relax_halo(self.relax)

    @property
    def nodes(self):
        return self.rows * self.cols

    def gridding(self, lines, values):
        # One thread: Dask runs as many tasks at once as a worker has
        # threads.
        return kelvane.Gridding(lines, values, *self.settings, border=self.border,
                                clamp=self.clamp, exact_positions=self.exact_positions,
                                relax=self.relax, threads=1,
                                flexibility_warned=self.flexibility_warned)

    def geotransform(self):
        """GDAL's geotransform of the grid, nodes as pixel centres, from the
        float32 corner and spacings the run uses."""
        return kelvane.geotransform(*self.settings[:6])
