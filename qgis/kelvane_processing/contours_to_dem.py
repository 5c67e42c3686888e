"""The Processing algorithm "Contours to DEM": contour lines of any vector layer
gridded by the kelvane Python module into a raster.

The rules around the grid (decimal elevations, where the nodes lie, line
splits, the antimeridian, the border fit) are the library's, kelvane.rules,
the same that kelprep follows; this module reads the layer and writes the
raster."""

import math
import os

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

WGS84 = "EPSG:4326"

# The value of a node without data in kelvane's grid and in the raster.
NODATA = -9999.0

# The resampling methods offered for a target CRS, as GDAL names them.
RESAMPLING = ["near", "bilinear", "cubic"]

# The share of the progress bar that each step takes.
READ_SHARE, GRID_SHARE = 10.0, 80.0


def _number(v):
    return f"{v:.10g}"


class _Contours:
    """The lines read from a layer, ready for kelvane.grid."""

    def __init__(self):
        self.lines = []  # float32 arrays of (latitude, longitude) rows
        self.elevations = []  # one per line, in the layer's units
        self.labels = []  # the feature of each line, for messages
        self.features = 0
        self.skipped_features = 0  # without a line geometry
        self.skipped_parts = 0  # line strings of fewer than two points
        self.split_lines = 0  # lines of more than MAX_LINE_POINTS points
        self.antimeridian_lines = 0  # line strings cut at the antimeridian
        self.points = 0
        self.bounds = None  # (west, south, east, north) of all points


def _feature_label(feature):
    return f"feature FID {feature.id()}"


def _kelvane():
    """The kelvane module, or a processing error that says how to get it."""
    try:
        import kelvane
        import kelvane.rules
    except ImportError as e:
        raise QgsProcessingException(
            f"the kelvane Python module cannot be imported ({e}): install kelvane "
            "(cmake --install) or put the directory that holds the module on PYTHONPATH")
    return kelvane


def _extent_text(bounds):
    return " ".join(f"{v:.9g}" for v in bounds)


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
            "The lines are transformed to WGS 84 with the project's transformations. The grid "
            "is in EPSG:4326 with its nodes at the pixel centres; a node without value is "
            "-9999 (nodata). Elevations with decimals are kept to up to three decimals and the "
            "raster is in the layer's units. Lines of more than 32767 points are split, and "
            "lines that cross the antimeridian are cut there: a grid cannot span it. With a "
            "target CRS the grid is warped into it.\n\n"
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
            self.PIXEL_SIZE, "Pixel size in degrees "
            "(0: 1/100 of the extent's longer side, to three significant digits)",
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
            self.STEPPED, "Stepped node positions: kelvane's float32 running positions "
            "instead of corner + index x spacing", defaultValue=False))
        self.addParameter(QgsProcessingParameterCrs(
            self.TARGET_CRS, "Target CRS: warp the grid into it (default: EPSG:4326, no warp)",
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
        source = self.parameterAsSource(parameters, self.INPUT, context)
        if source is None:
            raise QgsProcessingException(self.invalidSourceError(parameters, self.INPUT))
        if not source.sourceCrs().isValid():
            raise QgsProcessingException(
                f"the layer '{source.sourceName()}' has no CRS: set its CRS (layer properties) "
                "so that its coordinates can be transformed to WGS 84")
        # A layer of mixed geometries may hold lines: its other features are
        # passed over.
        kind = QgsWkbTypes.geometryType(source.wkbType())
        if kind not in (QgsWkbTypes.LineGeometry, QgsWkbTypes.UnknownGeometry):
            raise QgsProcessingException(
                f"the layer '{source.sourceName()}' holds {QgsWkbTypes.geometryDisplayString(kind)}"
                " geometries; contours are lines")
        field, field_index, field_numeric = self._elevation_source(parameters, context, source)
        rules = _kelvane().rules
        self._output_format(self.parameterAsOutputLayer(parameters, self.OUTPUT, context))

        contours = self._read(rules, source, field, field_index, field_numeric, context, feedback)
        scale = rules.elevation_scale(contours.elevations)
        values = self._contour_values(rules, contours, scale.factor)
        if scale.factor != 1:
            feedback.pushInfo(f"Elevations with decimals: gridded x {scale.factor} and divided "
                              "back, so the raster is in the layer's units")
        if scale.limited and scale.max_error > 0.0:
            why = ("more would take contour values beyond 16777216, where float32 loses whole "
                   "numbers" if scale.by_float32 else "the most that are kept")
            feedback.pushWarning(
                f"Elevations kept to {scale.decimals} decimals, {why}: they are rounded by at "
                f"most {_number(scale.max_error)} ({contours.labels[scale.worst]}, elevation "
                f"{contours.elevations[scale.worst]:.17g})")

        geometry = self._geometry(rules, parameters, context, contours, feedback)
        feedback.pushInfo(f"Grid: {geometry!r}")

        result = self._grid(contours, values, geometry, parameters, context, feedback)
        if feedback.isCanceled():
            raise QgsProcessingException("canceled")
        grid = rules.to_elevation_units(result.values, scale.decimals)
        for line in _result_lines(result, scale.factor):
            feedback.pushInfo(line)
        if result.nodes_without_value == result.rows * result.cols:
            feedback.pushWarning("No node got a value: do the grid's meridians and parallels "
                                 "cross the contour lines?")

        output = self.parameterAsOutputLayer(parameters, self.OUTPUT, context)
        self._write(grid, geometry, output, parameters, context, feedback)
        feedback.setProgress(100)
        return {self.OUTPUT: output}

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

    def _read(self, rules, source, field, field_index, field_numeric, context, feedback):
        """Every line string of the layer's line features, in WGS 84, cut at
        the antimeridian and split into pieces of at most MAX_LINE_POINTS
        points, with its feature's elevation. Features without a line
        geometry and line strings of fewer than two points are passed over
        and counted."""
        transform = QgsCoordinateTransform(
            source.sourceCrs(), QgsCoordinateReferenceSystem(WGS84), context.transformContext())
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
                elevation = self._field_elevation(rules, feature, field, field_index,
                                                  field_numeric, label)
            else:
                elevation = self._z_elevation(geometry, label)
            if QgsWkbTypes.isCurvedType(geometry.wkbType()):
                geometry = QgsGeometry(geometry.constGet().segmentize())
            try:
                geometry.transform(transform)
            except QgsCsException as e:
                raise QgsProcessingException(
                    f"{label} cannot be transformed to WGS 84 longitude/latitude: {e}")
            for part in geometry.constParts():
                if not isinstance(part, QgsLineString):
                    part = part.curveToLine()
                xy = self._coordinates(part)
                if len(xy) < 2:
                    contours.skipped_parts += 1
                    continue
                lon, lat = xy[:, 0], xy[:, 1]
                bad = ~(np.isfinite(lon) & np.isfinite(lat) & (lat >= -90.0) & (lat <= 90.0) &
                        (lon >= -180.0) & (lon <= 180.0))
                if bad.any():
                    i = int(np.argmax(bad))
                    raise QgsProcessingException(
                        f"{label}: point {i} becomes ({_number(lon[i])} {_number(lat[i])}) in WGS "
                        "84, which is not a longitude/latitude within -180 to 180, -90 to 90 "
                        "(the plugin does not wrap coordinates); is the layer's CRS right?")
                contours.points += len(xy)
                cut = rules.split_at_antimeridian(xy)
                contours.antimeridian_lines += len(cut) > 1
                for part_piece in cut:
                    low, high = part_piece.min(axis=0), part_piece.max(axis=0)
                    south, west = min(south, float(low[0])), min(west, float(low[1]))
                    north, east = max(north, float(high[0])), max(east, float(high[1]))
                    pieces = rules.split_long_line(part_piece)
                    contours.split_lines += len(pieces) > 1
                    for piece in pieces:
                        contours.lines.append(np.ascontiguousarray(piece))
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
        if contours.antimeridian_lines:
            feedback.pushInfo(
                f"Split {contours.antimeridian_lines} lines at the antimeridian (longitude 180 = "
                "-180) into pieces on either side")
        if contours.split_lines:
            feedback.pushInfo(
                f"Split {contours.split_lines} lines of more than {rules.MAX_LINE_POINTS} points "
                "into pieces that share their joining points")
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
    def _field_elevation(rules, feature, field, index, numeric, label):
        value = feature.attribute(index)
        if value is None or (hasattr(value, "isNull") and value.isNull()):
            raise QgsProcessingException(
                f"{label} has no elevation: its field '{field}' is empty")
        if numeric:
            return float(value)
        number = rules.parse_number(str(value))
        if number is None:
            raise QgsProcessingException(
                f"{label}: elevation '{value}' of field '{field}' is not a number")
        return number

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

    @staticmethod
    def _contour_values(rules, contours, factor):
        values = np.empty(len(contours.lines), dtype=np.int32)
        for i, elevation in enumerate(contours.elevations):
            try:
                values[i] = rules.contour_value(elevation, factor)
            except ValueError as why:
                times = f" times {factor}" if factor != 1 else ""
                raise QgsProcessingException(
                    f"{contours.labels[i]}: elevation {_number(elevation)}{times} {why}")
        return values

    def _extent(self, parameters, context, contours):
        """The extent asked for, in WGS 84 degrees (west, south, east,
        north), or None for the lines' extent."""
        given = parameters.get(self.EXTENT)
        if given is None or given == "":
            return None
        box = self.parameterAsExtent(parameters, self.EXTENT, context,
                                     QgsCoordinateReferenceSystem(WGS84))
        if box.isNull():
            return None
        extent = (box.xMinimum(), box.yMinimum(), box.xMaximum(), box.yMaximum())
        w, s, e, n = contours.bounds
        if not (extent[0] <= e and w <= extent[2] and extent[1] <= n and s <= extent[3]):
            raise QgsProcessingException(
                f"the extent ({_extent_text(extent)} in WGS 84) misses the contour lines, which "
                f"lie in {_extent_text(contours.bounds)}")
        return extent

    def _geometry(self, rules, parameters, context, contours, feedback):
        """The grid's nodes by the shared rules: over the extent asked for or
        the lines' own (refused when the lines lie on both sides of the
        antimeridian), in cells of the pixel size or as many as the rows and
        columns, fitted to the spline border when that is asked for."""
        extent = self._extent(parameters, context, contours)
        try:
            if extent is None:
                refusal = rules.antimeridian_refusal(contours.lines, self.EXTENT)
                if refusal:
                    raise ValueError(refusal)
            else:
                rules.check_extent_longitudes(extent, "the plugin")
            size = self.parameterAsDouble(parameters, self.PIXEL_SIZE, context)
            rows = self.parameterAsInt(parameters, self.ROWS, context)
            cols = self.parameterAsInt(parameters, self.COLUMNS, context)
            if (rows > 0) != (cols > 0):
                raise ValueError("give both the rows and the columns, or neither")
            geometry = rules.place_grid(
                extent or contours.bounds, res=size if size > 0.0 and rows == 0 else None,
                shape=(rows, cols) if rows > 0 else None)
            if geometry.rows < 2 or geometry.cols < 2:
                raise ValueError(
                    f"the extent holds {geometry.rows} x {geometry.cols} cells of "
                    f"{geometry.dlat:.9g} x {geometry.dlon:.9g} degrees; a grid needs at least 2 "
                    "in each direction: choose a smaller pixel size")
            if self.parameterAsBoolean(parameters, self.BORDER, context):
                remedy = ("give an extent within them, or leave out the border" if extent is None
                          else "leave out the border")
                geometry, report = rules.fit_border(contours.lines, geometry, extent is None,
                                                    self.BORDER, remedy)
                if report:
                    feedback.pushInfo(report.rstrip("\n"))
        except ValueError as e:
            raise QgsProcessingException(str(e))
        return geometry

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

    def _grid(self, contours, values, geometry, parameters, context, feedback):
        kelvane = _kelvane()
        threads = self.parameterAsInt(parameters, self.THREADS, context)

        def progress(fraction, stage):
            feedback.setProgress(READ_SHARE + GRID_SHARE * float(fraction))
            return not feedback.isCanceled()

        try:
            return kelvane.grid(
                contours.lines, values, geometry.north, geometry.west, geometry.dlat,
                geometry.dlon, geometry.rows, geometry.cols,
                flex=self.parameterAsDouble(parameters, self.FLEXIBILITY, context),
                border=self.parameterAsBoolean(parameters, self.BORDER, context),
                clamp=self.parameterAsBoolean(parameters, self.CLAMP, context),
                exact_positions=not self.parameterAsBoolean(parameters, self.STEPPED, context),
                threads=threads if threads > 0 else None,
                relax=self.parameterAsInt(parameters, self.RELAX, context),
                progress=progress)
        except kelvane.Cancelled:
            raise QgsProcessingException("canceled")
        except MemoryError:
            raise QgsProcessingException(
                f"the grid of {geometry.rows} x {geometry.cols} nodes is too large for the "
                "memory of this machine: choose a larger pixel size or a smaller extent")
        except (ValueError, RuntimeError, OSError) as e:
            raise QgsProcessingException(f"kelvane: {str(e).strip()}")

    def _write(self, grid, geometry, output, parameters, context, feedback):
        """Writes the grid, or its warp into the target CRS, in the format of
        the output's extension; removes a partial file when that fails."""
        from osgeo import gdal, osr

        rows, cols = grid.shape
        memory = gdal.GetDriverByName("MEM").Create("", cols, rows, 1, gdal.GDT_Float32)
        # The geotransform exactly as asked for, float64.
        memory.SetGeoTransform(geometry.geotransform)
        wgs84 = osr.SpatialReference()
        wgs84.ImportFromEPSG(4326)
        memory.SetProjection(wgs84.ExportToWkt())
        band = memory.GetRasterBand(1)
        band.SetNoDataValue(NODATA)
        band.WriteArray(grid)
        band.SetDescription("elevation")

        format_name, driver = self._output_format(output)
        options = [o.strip() for o in
                   self.parameterAsString(parameters, self.OPTIONS, context).split("|")
                   if o.strip()]
        target = self.parameterAsCrs(parameters, self.TARGET_CRS, context)
        warp = target.isValid() and target != QgsCoordinateReferenceSystem(WGS84)

        base = READ_SHARE + GRID_SHARE

        def progress(fraction, message, data):
            feedback.setProgress(base + (100.0 - base) * fraction)
            return 0 if feedback.isCanceled() else 1

        gdal.ErrorReset()
        if warp:
            resampling = RESAMPLING[self.parameterAsEnum(parameters, self.RESAMPLING, context)]
            feedback.pushInfo(f"Warping into {target.authid() or target.description()} "
                              f"({resampling})")
            written = gdal.Warp(
                output, memory, format=format_name,
                dstSRS=target.toWkt(QgsCoordinateReferenceSystem.WKT_PREFERRED_GDAL),
                resampleAlg=resampling, srcNodata=NODATA, dstNodata=NODATA,
                creationOptions=options, callback=progress)
        else:
            written = driver.CreateCopy(output, memory, strict=0, options=options,
                                        callback=progress)
        failed = written is None or feedback.isCanceled()
        message = gdal.GetLastErrorMsg()
        written = None  # closes the file
        if failed:
            # A format's side files go with it; a file GDAL does not know
            # as its own is removed by name.
            gdal.PushErrorHandler("CPLQuietErrorHandler")
            driver.Delete(output)
            gdal.PopErrorHandler()
            if os.path.exists(output):
                os.remove(output)
            if feedback.isCanceled():
                raise QgsProcessingException("canceled")
            raise QgsProcessingException(f"the raster '{output}' could not be written: {message}")


def _result_lines(result, factor):
    """The log lines of a grid result: violations, nodes without value and
    the grid's range in the elevations' units."""
    nodes = result.rows * result.cols
    lines = [
        f"Isopleth violations: {result.longitude_violations} in the longitude pass, "
        f"{result.latitude_violations} in the latitude pass",
        f"Nodes without value: {result.nodes_without_value} of {nodes}",
    ]
    if result.nodes_without_value < nodes:
        lines.append(f"Elevations from {_number(result.min_z / factor)} "
                     f"to {_number(result.max_z / factor)}")
    return lines
