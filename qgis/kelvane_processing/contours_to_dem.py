"""The Processing algorithm "Contours to DEM": contour lines of any vector layer
gridded by the kelvane Python module into a raster.

The grid is made in the extent's CRS (by default the layer's), natively in
a projected one. Everything from the lines in that CRS to the grid (decimal
elevations, where the nodes lie, line splits, the antimeridian, the border
fit, the fill) is kelvane.dem.prepare_grid's, the road of
kelvane.contours_to_dem, on the library's rules that kelprep follows too; this
module reads the layer and writes the raster."""

import contextlib
import math
import os
import warnings

import numpy as np
from qgis.core import (
    QgsCoordinateReferenceSystem,
    QgsCoordinateTransform,
    QgsCsException,
    QgsFeatureRequest,
    QgsGeometry,
    QgsLineString,
    QgsProcessing,
    QgsProcessingAlgorithm,
    QgsProcessingException,
    QgsProcessingParameterBoolean,
    QgsProcessingParameterCrs,
    QgsProcessingParameterDefinition,
    QgsProcessingParameterEnum,
    QgsProcessingParameterExtent,
    QgsProcessingParameterFeatureSource,
    QgsProcessingParameterField,
    QgsProcessingParameterNumber,
    QgsProcessingParameterRasterDestination,
    QgsProcessingParameterString,
    QgsRasterFileWriter,
    QgsWkbTypes,
)

# The value of a node without data in kelvane's grid and in the raster.
NODATA = -9999.0

# The resampling methods offered for a target CRS, as GDAL names them.
RESAMPLING = ["near", "bilinear", "cubic"]

# The share of the progress bar that each step takes.
READ_SHARE, GRID_SHARE = 10.0, 80.0


def _number(v):
    return f"{v:.10g}"


class _Contours:
    """The lines read from a layer, in the grid's CRS, for prepare_grid."""

    def __init__(self):
        self.lines = []  # float64 arrays of (x, y) rows; (longitude, latitude) in degrees
        self.elevations = []  # one per line, in the layer's units
        self.labels = []  # the feature of each line, for messages
        self.features = 0
        self.skipped_features = 0  # without a line geometry
        self.skipped_parts = 0  # line strings of fewer than two points
        self.points = 0
        self.bounds = None  # (west, south, east, north) of all points


def _feature_label(feature):
    return f"feature FID {feature.id()}"


def _kelvane():
    """The kelvane module, or a processing error that says how to get it."""
    try:
        import kelvane
        import kelvane.dem
        import kelvane.rules
    except ImportError as e:
        raise QgsProcessingException(
            f"the kelvane Python module cannot be imported ({e}): install kelvane "
            "(cmake --install) or put the directory that holds the module on PYTHONPATH")
    return kelvane


def _extent_text(bounds):
    return " ".join(f"{v:.9g}" for v in bounds)


def _crs_name(crs):
    return crs.authid() or crs.description() or "the grid's CRS"


@contextlib.contextmanager
def _gdal_exceptions_kept():
    """GDAL's exception switches as they were before the block: kelvane's
    Python module turns them on, and QGIS's other Python code in this
    process may expect them off."""
    from osgeo import gdal, ogr, osr

    modules = (gdal, ogr, osr)
    before = [m.GetUseExceptions() for m in modules]
    try:
        yield
    finally:
        # Each module's switch holds an error handler on one stack: the last
        # turned on goes first.
        for m, on in reversed(list(zip(modules, before))):
            if m.GetUseExceptions() != on:
                (m.UseExceptions if on else m.DontUseExceptions)()


class _Warnings:
    """The kelvane warnings of a block, pushed to the log as warnings."""

    def __init__(self, kelvane, feedback):
        self._category = kelvane.KelvaneWarning
        self._feedback = feedback

    def __enter__(self):
        self._catch = warnings.catch_warnings(record=True)
        self._caught = self._catch.__enter__()
        warnings.simplefilter("always", self._category)
        return self

    def __exit__(self, *exc):
        self._catch.__exit__(*exc)
        for w in self._caught:
            if issubclass(w.category, self._category):
                self._feedback.pushWarning(str(w.message).rstrip("\n"))
        return False


class ContoursToDem(QgsProcessingAlgorithm):
    INPUT = "INPUT"
    FIELD = "FIELD"
    USE_Z = "USE_Z"
    EXTENT = "EXTENT"
    PIXEL_SIZE = "PIXEL_SIZE"
    COLUMNS = "COLUMNS"
    ROWS = "ROWS"
    FLEXIBILITY = "FLEXIBILITY"
    BORDER = "BORDER"
    CLAMP = "CLAMP"
    RELAX = "RELAX"
    FILL = "FILL"
    STEPPED = "STEPPED_POSITIONS"
    TARGET_CRS = "TARGET_CRS"
    RESAMPLING = "RESAMPLING"
    OPTIONS = "OPTIONS"
    THREADS = "THREADS"
    OUTPUT = "OUTPUT"

    def name(self):
        return "contourstodem"

    def displayName(self):
        return "Contours to DEM"

    def group(self):
        return "Raster creation"

    def groupId(self):
        return "rastercreation"

    def tags(self):
        return ["contour", "isoline", "isopleth", "dem", "grid", "interpolation", "spline",
                "elevation", "kelvane"]

    def shortHelpString(self):
        return (
            "Grids contour lines into a digital elevation model with kelvane: along every "
            "meridian and every parallel of the grid a cubic spline of the chosen flexibility "
            "runs through the crossings with the contour lines, and the two passes are "
            "combined node by node.\n\n"
            "The grid is made in the extent's CRS, by default the layer's, and the pixel size "
            "is in its units: in a projected CRS (UTM, a national grid) natively in metres, in "
            "a longitude/latitude CRS in degrees. The lines are transformed into it with the "
            "project's transformations. The nodes lie at the pixel centres; a node without "
            "value is -9999 (nodata). Elevations with decimals are kept to up to three "
            "decimals and the raster is in the layer's units. In longitude/latitude, lines of "
            "more than 32767 points are split, and lines that cross the antimeridian are cut "
            "there: a grid cannot span it. A target CRS other than the grid's is a warp: the "
            "grid is resampled into it, a second interpolation.\n\n"
            "The log reports the isopleth violations of each pass and the nodes without value.")

    def createInstance(self):
        return ContoursToDem()

    def initAlgorithm(self, config=None):
        self.addParameter(QgsProcessingParameterFeatureSource(
            self.INPUT, "Contour lines (a line layer in any CRS)",
            [QgsProcessing.TypeVectorLine]))
        self.addParameter(QgsProcessingParameterField(
            self.FIELD, "Elevation field (numeric, or text that reads as a number)",
            parentLayerParameterName=self.INPUT, type=QgsProcessingParameterField.Any,
            optional=True))
        self.addParameter(QgsProcessingParameterBoolean(
            self.USE_Z, "Take the elevation from the lines' Z values instead of a field",
            defaultValue=False))
        self.addParameter(QgsProcessingParameterExtent(
            self.EXTENT, "Grid extent: the outer edges of the cells (default: the lines' extent)",
            optional=True))
        self.addParameter(QgsProcessingParameterNumber(
            self.PIXEL_SIZE, "Pixel size in the units of the grid's CRS, the extent's or "
            "else the layer's: metres in UTM, degrees in longitude/latitude (0: 1/100 of the "
            "extent's longer side, to three significant digits)",
            type=QgsProcessingParameterNumber.Double, defaultValue=0.0, minValue=0.0))
        self.addParameter(QgsProcessingParameterNumber(
            self.COLUMNS, "Columns, in place of the pixel size (0: from the pixel size)",
            type=QgsProcessingParameterNumber.Integer, defaultValue=0, minValue=0))
        self.addParameter(QgsProcessingParameterNumber(
            self.ROWS, "Rows, in place of the pixel size (0: from the pixel size)",
            type=QgsProcessingParameterNumber.Integer, defaultValue=0, minValue=0))
        self.addParameter(QgsProcessingParameterNumber(
            self.FLEXIBILITY, "Spline flexibility, 0 (straight lines) to 1 (full cubic spline)",
            type=QgsProcessingParameterNumber.Double, defaultValue=0.5, minValue=0.0,
            maxValue=1.0))
        self.addParameter(QgsProcessingParameterBoolean(
            self.BORDER, "Spline border along the grid's edges", defaultValue=False))
        self.addParameter(QgsProcessingParameterBoolean(
            self.CLAMP, "Clamp spline values to the contours around them (isopleth clamp)",
            defaultValue=True))
        self.addParameter(QgsProcessingParameterNumber(
            self.RELAX, "Remove streaks (iterations; 0: off): a relaxation that keeps every node "
            "within its contour band", type=QgsProcessingParameterNumber.Integer, defaultValue=0,
            minValue=0, maxValue=100000))
        self.addParameter(QgsProcessingParameterBoolean(
            self.FILL, "Fill: nodes without value, also beyond the outermost contour up to the "
            "grid's edge, filled from the values around them (within a bounded distance)",
            defaultValue=False))
        self.addParameter(QgsProcessingParameterBoolean(
            self.STEPPED, "Stepped node positions: kelvane's float32 running positions "
            "instead of corner + index x spacing", defaultValue=False))
        self.addParameter(QgsProcessingParameterCrs(
            self.TARGET_CRS, "Target CRS: a CRS other than the grid's warps (resamples) the "
            "grid into it, a second interpolation (default: the grid's CRS, no warp)",
            optional=True))
        advanced = [
            QgsProcessingParameterEnum(
                self.RESAMPLING, "Resampling for the target CRS", options=RESAMPLING,
                defaultValue=1),
            QgsProcessingParameterString(
                self.OPTIONS, "Creation options of the raster format (KEY=VALUE separated by |)",
                defaultValue="", optional=True),
            QgsProcessingParameterNumber(
                self.THREADS, "Threads (0: all cores)", type=QgsProcessingParameterNumber.Integer,
                defaultValue=0, minValue=0),
        ]
        for p in advanced:
            p.setFlags(p.flags() | QgsProcessingParameterDefinition.FlagAdvanced)
            self.addParameter(p)
        self.addParameter(QgsProcessingParameterRasterDestination(self.OUTPUT, "DEM"))

    def checkParameterValues(self, parameters, context):
        # Lets the dialog say what is missing before the run starts.
        ok, message = super().checkParameterValues(parameters, context)
        if ok:
            message = self._elevation_choice_error(parameters, context)
            ok = message is None
        return ok, message or ""

    def _elevation_choice_error(self, parameters, context):
        use_z = self.parameterAsBoolean(parameters, self.USE_Z, context)
        field = self.parameterAsString(parameters, self.FIELD, context)
        if use_z and field:
            return "give either an elevation field or USE_Z, not both"
        if not use_z and not field:
            return ("say where the elevations are: an elevation field (FIELD) or the Z values "
                    "(USE_Z)")
        return None

    # The run.

    def processAlgorithm(self, parameters, context, feedback):
        with _gdal_exceptions_kept():
            return self._process(parameters, context, feedback)

    def _process(self, parameters, context, feedback):
        source = self.parameterAsSource(parameters, self.INPUT, context)
        if source is None:
            raise QgsProcessingException(self.invalidSourceError(parameters, self.INPUT))
        if not source.sourceCrs().isValid():
            raise QgsProcessingException(
                f"the layer '{source.sourceName()}' has no CRS: set its CRS (layer properties) "
                "so that its coordinates can be placed on the grid")
        # A layer of mixed geometries may hold lines: its other features are
        # passed over.
        kind = QgsWkbTypes.geometryType(source.wkbType())
        if kind not in (QgsWkbTypes.LineGeometry, QgsWkbTypes.UnknownGeometry):
            raise QgsProcessingException(
                f"the layer '{source.sourceName()}' holds {QgsWkbTypes.geometryDisplayString(kind)}"
                " geometries; contours are lines")
        field, field_index, field_numeric = self._elevation_source(parameters, context, source)
        kelvane = _kelvane()
        self._output_format(self.parameterAsOutputLayer(parameters, self.OUTPUT, context))

        crs = self._grid_crs(parameters, context, source)
        contours = self._read(source, crs, field, field_index, field_numeric, context, feedback)
        with _Warnings(kelvane, feedback):
            prepared = self._prepare(kelvane, parameters, context, crs, contours)
        if prepared.scale.factor != 1:
            feedback.pushInfo(f"Elevations with decimals: gridded x {prepared.scale.factor} and "
                              "divided back, so the raster is in the layer's units")
        if prepared.antimeridian_lines:
            feedback.pushInfo(
                f"Split {prepared.antimeridian_lines} lines at the antimeridian (longitude 180 = "
                "-180) into pieces on either side")
        if prepared.long_lines:
            feedback.pushInfo(
                f"Split {prepared.long_lines} lines of more than {kelvane.rules.MAX_LINE_POINTS} "
                "points into pieces that share their joining points")
        if prepared.inset:
            feedback.pushInfo(prepared.inset.rstrip("\n"))
        native = ", gridded in it natively" if prepared.planar else ""
        feedback.pushInfo(f"Grid: {prepared!r} in {_crs_name(crs)}{native}")

        with _Warnings(kelvane, feedback):
            dem = self._grid(kelvane, prepared, parameters, context, feedback)
        if feedback.isCanceled():
            raise QgsProcessingException("canceled")
        for line in _result_lines(dem):
            feedback.pushInfo(line)

        output = self.parameterAsOutputLayer(parameters, self.OUTPUT, context)
        self._write(dem, crs, output, parameters, context, feedback)
        feedback.setProgress(100)
        return {self.OUTPUT: output}

    def _grid_crs(self, parameters, context, source):
        """The CRS the grid is made in: the extent's, else the layer's."""
        given = parameters.get(self.EXTENT)
        if given is not None and given != "":
            crs = self.parameterAsExtentCrs(parameters, self.EXTENT, context)
            if crs.isValid():
                return crs
        return source.sourceCrs()

    def _elevation_source(self, parameters, context, source):
        """The elevation field's name, index and whether it is numeric; or
        (None, -1, False) with USE_Z."""
        error = self._elevation_choice_error(parameters, context)
        if error:
            raise QgsProcessingException(error)
        field = self.parameterAsString(parameters, self.FIELD, context)
        if not field:
            if not QgsWkbTypes.hasZ(source.wkbType()):
                raise QgsProcessingException(
                    f"the layer '{source.sourceName()}' has no Z values to take the elevation from")
            return None, -1, False
        index = source.fields().lookupField(field)
        if index < 0:
            names = ", ".join(f"'{f.name()}'" for f in source.fields()) or "none"
            raise QgsProcessingException(
                f"the layer '{source.sourceName()}' has no field '{field}' (its fields: {names})")
        return field, index, source.fields().at(index).isNumeric()

    def _read(self, source, crs, field, field_index, field_numeric, context, feedback):
        """Every line string of the layer's line features, transformed into
        the grid's CRS crs, with its feature's elevation. Features without a
        line geometry and line strings of fewer than two points are passed
        over and counted."""
        transform = QgsCoordinateTransform(source.sourceCrs(), crs, context.transformContext())
        geographic = crs.isGeographic()
        name = _crs_name(crs)
        request = QgsFeatureRequest()
        if field_index >= 0:
            request.setSubsetOfAttributes([field_index])
        else:
            request.setNoAttributes()
        contours = _Contours()
        total = source.featureCount()
        step = READ_SHARE / total if total > 0 else 0.0
        west = south = math.inf
        east = north = -math.inf
        for n, feature in enumerate(source.getFeatures(request)):
            if feedback.isCanceled():
                raise QgsProcessingException("canceled")
            feedback.setProgress(n * step)
            contours.features += 1
            geometry = feature.geometry()
            if geometry.isNull() or geometry.isEmpty() or \
                    geometry.type() != QgsWkbTypes.LineGeometry:
                contours.skipped_features += 1
                continue
            label = _feature_label(feature)
            if field_index >= 0:
                elevation = self._field_elevation(feature, field, field_index, field_numeric,
                                                  label)
            else:
                elevation = self._z_elevation(geometry, label)
            if QgsWkbTypes.isCurvedType(geometry.wkbType()):
                geometry = QgsGeometry(geometry.constGet().segmentize())
            try:
                geometry.transform(transform)
            except QgsCsException as e:
                raise QgsProcessingException(f"{label} cannot be transformed to {name}: {e}")
            for part in geometry.constParts():
                if not isinstance(part, QgsLineString):
                    part = part.curveToLine()
                xy = self._coordinates(part)
                if len(xy) < 2:
                    contours.skipped_parts += 1
                    continue
                x, y = xy[:, 0], xy[:, 1]
                bad = ~(np.isfinite(x) & np.isfinite(y))
                if geographic:
                    bad |= ~((y >= -90.0) & (y <= 90.0) & (x >= -180.0) & (x <= 180.0))
                if bad.any():
                    i = int(np.argmax(bad))
                    why = ("which is not a longitude/latitude within -180 to 180, -90 to 90 (the "
                           "plugin does not wrap coordinates)" if geographic else
                           "which is not a point")
                    raise QgsProcessingException(
                        f"{label}: point {i} becomes ({_number(x[i])} {_number(y[i])}) in {name}, "
                        f"{why}; is the layer's CRS right?")
                contours.points += len(xy)
                west, south = min(west, float(x.min())), min(south, float(y.min()))
                east, north = max(east, float(x.max())), max(north, float(y.max()))
                contours.lines.append(xy)
                contours.elevations.append(elevation)
                contours.labels.append(label)
        if not contours.lines:
            raise QgsProcessingException(
                f"the layer '{source.sourceName()}' holds no contour lines "
                f"({contours.features} features, {contours.skipped_features} without a line "
                f"geometry, {contours.skipped_parts} line strings of fewer than two points)")
        contours.bounds = (west, south, east, north)
        feedback.pushInfo(
            f"Read {contours.features} features: {len(contours.lines)} lines of "
            f"{contours.points} points in all")
        if contours.skipped_features or contours.skipped_parts:
            feedback.pushInfo(
                f"Passed over {contours.skipped_features} features without a line geometry and "
                f"{contours.skipped_parts} line strings of fewer than two points")
        return contours

    @staticmethod
    def _coordinates(line):
        """The x, y coordinates of a line string as an n x 2 float64 array."""
        polygon = line.asQPolygonF()
        pointer = polygon.data()
        if polygon.size() == 0 or pointer is None:
            return np.empty((0, 2))
        pointer.setsize(polygon.size() * 16)
        return np.frombuffer(pointer, dtype=np.float64).reshape(-1, 2).copy()

    @staticmethod
    def _field_elevation(feature, field, index, numeric, label):
        """The feature's elevation by the shared rule (kelvane.dem.field_elevation),
        from its field's value as QGIS gives it."""
        value = feature.attribute(index)
        if value is None or (hasattr(value, "isNull") and value.isNull()):
            value = None
        else:
            value = float(value) if numeric else str(value)
        try:
            return _kelvane().dem.field_elevation(value, field, label)
        except ValueError as e:
            raise QgsProcessingException(str(e))

    @staticmethod
    def _z_elevation(geometry, label):
        if not QgsWkbTypes.hasZ(geometry.wkbType()):
            raise QgsProcessingException(f"{label} has no Z values to take the elevation from")
        z = None
        for vertex in geometry.vertices():
            if z is None:
                z = vertex.z()
            elif vertex.z() != z and not (math.isnan(z) and math.isnan(vertex.z())):
                raise QgsProcessingException(
                    f"{label}: its points lie at different Z values ({_number(z)} and "
                    f"{_number(vertex.z())}), not on one contour")
        return z

    def _extent(self, parameters, context, crs, contours):
        """The extent asked for, in the grid's CRS (west, south, east,
        north), or None for the lines' extent."""
        given = parameters.get(self.EXTENT)
        if given is None or given == "":
            return None
        box = self.parameterAsExtent(parameters, self.EXTENT, context, crs)
        if box.isNull():
            return None
        extent = (box.xMinimum(), box.yMinimum(), box.xMaximum(), box.yMaximum())
        w, s, e, n = contours.bounds
        if not (extent[0] <= e and w <= extent[2] and extent[1] <= n and s <= extent[3]):
            raise QgsProcessingException(
                f"the extent ({_extent_text(extent)} in {_crs_name(crs)}) misses the contour "
                f"lines, which lie in {_extent_text(contours.bounds)}")
        return extent

    def _prepare(self, kelvane, parameters, context, crs, contours):
        """The lines placed on the grid by the shared rules: over the extent
        asked for or the lines' own, in cells of the pixel size or as many as
        the rows and columns, fitted to the spline border when that is asked
        for."""
        extent = self._extent(parameters, context, crs, contours)
        size = self.parameterAsDouble(parameters, self.PIXEL_SIZE, context)
        rows = self.parameterAsInt(parameters, self.ROWS, context)
        cols = self.parameterAsInt(parameters, self.COLUMNS, context)
        if (rows > 0) != (cols > 0):
            raise QgsProcessingException("give both the rows and the columns, or neither")
        wording = kelvane.dem.Wording(
            program="the plugin", bounds=self.EXTENT, res="pixel size", border=self.BORDER,
            inset_remedy="give an extent within them, or leave out the border",
            border_remedy="leave out the border")
        try:
            return kelvane.dem.prepare_grid(
                contours.lines, contours.elevations,
                crs.toWkt(QgsCoordinateReferenceSystem.WKT_PREFERRED_GDAL), bounds=extent,
                res=size if size > 0.0 and rows == 0 else None,
                shape=(rows, cols) if rows > 0 else None,
                border=self.parameterAsBoolean(parameters, self.BORDER, context),
                labels=contours.labels, wording=wording)
        except ValueError as e:
            raise QgsProcessingException(str(e))

    def _output_format(self, output):
        """The GDAL format name and driver for the output's extension; a
        processing error for a format that cannot hold the grid."""
        from osgeo import gdal

        extension = os.path.splitext(output)[1]
        format_name = QgsRasterFileWriter.driverForExtension(extension) or "GTiff"
        driver = gdal.GetDriverByName(format_name)
        if driver is None:
            raise QgsProcessingException(f"GDAL has no raster format '{format_name}'")
        refusal = _kelvane().raster_format_refusal(driver.ShortName, driver.GetMetadata())
        if refusal:
            raise QgsProcessingException(refusal)
        return format_name, driver

    def _grid(self, kelvane, prepared, parameters, context, feedback):
        threads = self.parameterAsInt(parameters, self.THREADS, context)

        def progress(fraction, stage):
            feedback.setProgress(READ_SHARE + GRID_SHARE * float(fraction))
            return not feedback.isCanceled()

        try:
            return prepared.run(
                flex=self.parameterAsDouble(parameters, self.FLEXIBILITY, context),
                clamp=self.parameterAsBoolean(parameters, self.CLAMP, context),
                exact_positions=not self.parameterAsBoolean(parameters, self.STEPPED, context),
                threads=threads if threads > 0 else None,
                relax=self.parameterAsInt(parameters, self.RELAX, context),
                fill=self.parameterAsBoolean(parameters, self.FILL, context),
                progress=progress)
        except kelvane.Cancelled:
            raise QgsProcessingException("canceled")
        except MemoryError:
            raise QgsProcessingException(
                f"the grid of {prepared.rows} x {prepared.cols} nodes is too large for the "
                "memory of this machine: choose a larger pixel size or a smaller extent")
        except (ValueError, RuntimeError, OSError) as e:
            raise QgsProcessingException(f"kelvane: {str(e).strip()}")

    def _write(self, dem, crs, output, parameters, context, feedback):
        """Writes the grid, or its warp into a target CRS other than the
        grid's, in the format of the output's extension; removes a partial
        file when that fails."""
        from osgeo import gdal

        # The geotransform exactly as asked for, float64.
        memory = dem.dataset()
        memory.GetRasterBand(1).SetDescription("elevation")

        format_name, driver = self._output_format(output)
        options = [o.strip() for o in
                   self.parameterAsString(parameters, self.OPTIONS, context).split("|")
                   if o.strip()]
        target = self.parameterAsCrs(parameters, self.TARGET_CRS, context)
        warp = target.isValid() and target != crs

        base = READ_SHARE + GRID_SHARE

        def progress(fraction, message, data):
            feedback.setProgress(base + (100.0 - base) * fraction)
            return 0 if feedback.isCanceled() else 1

        gdal.ErrorReset()
        try:
            if warp:
                resampling = RESAMPLING[self.parameterAsEnum(parameters, self.RESAMPLING,
                                                             context)]
                feedback.pushInfo(f"Warping into {_crs_name(target)} ({resampling})")
                written = gdal.Warp(
                    output, memory, format=format_name,
                    dstSRS=target.toWkt(QgsCoordinateReferenceSystem.WKT_PREFERRED_GDAL),
                    resampleAlg=resampling, srcNodata=NODATA, dstNodata=NODATA,
                    creationOptions=options, callback=progress)
            else:
                written = driver.CreateCopy(output, memory, strict=0, options=options,
                                            callback=progress)
            message = gdal.GetLastErrorMsg()
        except RuntimeError as e:
            written, message = None, str(e)
        failed = written is None or feedback.isCanceled()
        written = None  # closes the file
        if failed:
            # A format's side files go with it; a file GDAL does not know
            # as its own is removed by name.
            gdal.PushErrorHandler("CPLQuietErrorHandler")
            try:
                driver.Delete(output)
            except RuntimeError:
                pass
            gdal.PopErrorHandler()
            if os.path.exists(output):
                os.remove(output)
            if feedback.isCanceled():
                raise QgsProcessingException("canceled")
            raise QgsProcessingException(f"the raster '{output}' could not be written: {message}")


def _result_lines(dem):
    """The log lines of a grid: violations, nodes without value, the nodes
    filled and the grid's range in the elevations' units."""
    rows, cols = dem.values.shape
    nodes = rows * cols
    lines = [
        f"Isopleth violations: {dem.longitude_violations} in the longitude pass, "
        f"{dem.latitude_violations} in the latitude pass",
        f"Nodes without value: {dem.nodes_without_value} of {nodes}",
    ]
    if dem.filled:
        lines.append(f"Filled {dem.filled} nodes without value from the values around them")
    if dem.min_z is not None:
        lines.append(f"Elevations from {_number(dem.min_z)} to {_number(dem.max_z)}")
    return lines
