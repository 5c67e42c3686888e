"""The Processing algorithm "Contours to DEM": contour lines of any vector layer
gridded by the kelvane Python module into a raster."""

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

from . import contour_rules as rules

WGS84 = "EPSG:4326"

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
        self.points = 0
        self.bounds = None  # Extent of all points


def _feature_label(feature):
    return f"feature FID {feature.id()}"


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
            "raster is in the layer's units. Lines of more than 32767 points are split. With a "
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
        self._output_format(self.parameterAsOutputLayer(parameters, self.OUTPUT, context))

        contours = self._read(source, field, field_index, field_numeric, context, feedback)
        factor, error = rules.elevation_factor(contours.elevations)
        values = self._contour_values(contours, factor, field)
        if factor != 1:
            feedback.pushInfo(f"Elevations with decimals: gridded x {factor} and divided back, "
                              "so the raster is in the layer's units")
        if error > 0.0:
            feedback.pushWarning(
                f"Elevations have more than {rules.MAX_ELEVATION_DECIMALS} decimals: they are "
                f"rounded to {rules.MAX_ELEVATION_DECIMALS}, by at most {_number(error)}")

        extent = self._extent(parameters, context, contours)
        try:
            geometry = rules.grid_geometry(
                extent,
                self.parameterAsDouble(parameters, self.PIXEL_SIZE, context),
                self.parameterAsInt(parameters, self.ROWS, context),
                self.parameterAsInt(parameters, self.COLUMNS, context))
        except ValueError as e:
            raise QgsProcessingException(str(e))
        feedback.pushInfo(f"Grid: {geometry!r}")

        result = self._grid(contours, values, geometry, parameters, context, feedback)
        if feedback.isCanceled():
            raise QgsProcessingException("canceled")
        grid = rules.to_elevation_units(result.values, factor)
        for line in _result_lines(result, factor):
            feedback.pushInfo(line)
        if result.nodes_without_value == result.rows * result.cols:
            feedback.pushWarning("No node got a value: do the grid's meridians and parallels "
                                 "cross the contour lines?")

        output = self.parameterAsOutputLayer(parameters, self.OUTPUT, context)
        self._write(grid, result, output, parameters, context, feedback)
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

    def _read(self, source, field, field_index, field_numeric, context, feedback):
        """Every line string of the layer's line features, in WGS 84, with its
        feature's elevation. Features without a line geometry and line strings
        of fewer than two points are passed over and counted."""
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
                elevation = self._field_elevation(feature, field, field_index, field_numeric, label)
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
                        (lon >= -360.0) & (lon <= 360.0))
                if bad.any():
                    i = int(np.argmax(bad))
                    raise QgsProcessingException(
                        f"{label}: point {i} becomes ({_number(lon[i])} {_number(lat[i])}) in WGS "
                        "84, which is not a longitude/latitude; is the layer's CRS right?")
                points = np.empty((len(xy), 2), dtype=np.float32)
                points[:, 0] = lat
                points[:, 1] = lon
                low, high = points.min(axis=0), points.max(axis=0)
                south, west = min(south, float(low[0])), min(west, float(low[1]))
                north, east = max(north, float(high[0])), max(east, float(high[1]))
                pieces = rules.split_long_line(points)
                contours.split_lines += len(pieces) > 1
                contours.points += len(points)
                for piece in pieces:
                    contours.lines.append(np.ascontiguousarray(piece))
                    contours.elevations.append(elevation)
                    contours.labels.append(label)
        if not contours.lines:
            raise QgsProcessingException(
                f"the layer '{source.sourceName()}' holds no contour lines "
                f"({contours.features} features, {contours.skipped_features} without a line "
                f"geometry, {contours.skipped_parts} line strings of fewer than two points)")
        contours.bounds = rules.Extent(west, south, east, north)
        feedback.pushInfo(
            f"Read {contours.features} features: {len(contours.lines)} lines of "
            f"{contours.points} points in all")
        if contours.skipped_features or contours.skipped_parts:
            feedback.pushInfo(
                f"Passed over {contours.skipped_features} features without a line geometry and "
                f"{contours.skipped_parts} line strings of fewer than two points")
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
    def _field_elevation(feature, field, index, numeric, label):
        value = feature.attribute(index)
        if value is None or (hasattr(value, "isNull") and value.isNull()):
            raise QgsProcessingException(
                f"{label} has no elevation: its field '{field}' is empty")
        if numeric:
            return float(value)
        try:
            return float(str(value).strip(" \t"))
        except ValueError:
            raise QgsProcessingException(
                f"{label}: elevation '{value}' of field '{field}' is not a number")

    @staticmethod
    def _z_elevation(geometry, label):
        if not QgsWkbTypes.hasZ(geometry.wkbType()):
            raise QgsProcessingException(f"{label} has no Z values to take the elevation from")
        z = None
        for vertex in geometry.vertices():
            if z is None:
                z = vertex.z()
            elif vertex.z() != z:
                raise QgsProcessingException(
                    f"{label}: its points lie at different Z values ({_number(z)} and "
                    f"{_number(vertex.z())}), not on one contour")
        return z

    @staticmethod
    def _contour_values(contours, factor, field):
        values = np.empty(len(contours.lines), dtype=np.int32)
        for i, elevation in enumerate(contours.elevations):
            try:
                values[i] = rules.elevation_attribute(elevation, factor)
            except ValueError as why:
                times = f" times {factor}" if factor != 1 else ""
                raise QgsProcessingException(
                    f"{contours.labels[i]}: elevation {_number(elevation)}{times} {why}")
        return values

    def _extent(self, parameters, context, contours):
        """The extent asked for, in WGS 84 degrees, or the lines' extent."""
        given = parameters.get(self.EXTENT)
        if given is None or given == "":
            return contours.bounds
        box = self.parameterAsExtent(parameters, self.EXTENT, context,
                                     QgsCoordinateReferenceSystem(WGS84))
        if box.isNull():
            return contours.bounds
        extent = rules.Extent(box.xMinimum(), box.yMinimum(), box.xMaximum(), box.yMaximum())
        if not extent.intersects(contours.bounds):
            raise QgsProcessingException(
                f"the extent ({extent!r} in WGS 84) misses the contour lines, which lie in "
                f"{contours.bounds!r}")
        return extent

    @staticmethod
    def _kelvane():
        try:
            import kelvane
        except ImportError as e:
            raise QgsProcessingException(
                f"the kelvane Python module cannot be imported ({e}): install kelvane "
                "(cmake --install) or put the directory that holds the module on PYTHONPATH")
        return kelvane

    def _output_format(self, output):
        """The GDAL format name and driver for the output's extension; a
        processing error for a format that cannot hold the grid."""
        from osgeo import gdal

        extension = os.path.splitext(output)[1]
        format_name = QgsRasterFileWriter.driverForExtension(extension) or "GTiff"
        driver = gdal.GetDriverByName(format_name)
        if driver is None:
            raise QgsProcessingException(f"GDAL has no raster format '{format_name}'")
        refusal = self._kelvane().raster_format_refusal(driver.ShortName, driver.GetMetadata())
        if refusal:
            raise QgsProcessingException(refusal)
        return format_name, driver

    def _grid(self, contours, values, geometry, parameters, context, feedback):
        kelvane = self._kelvane()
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
                progress=progress)
        except kelvane.Cancelled:
            raise QgsProcessingException("canceled")
        except (ValueError, RuntimeError) as e:
            raise QgsProcessingException(f"kelvane: {str(e).strip()}")

    def _write(self, grid, result, output, parameters, context, feedback):
        """Writes the grid, or its warp into the target CRS, in the format of
        the output's extension; removes a partial file when that fails."""
        from osgeo import gdal, osr

        rows, cols = grid.shape
        memory = gdal.GetDriverByName("MEM").Create("", cols, rows, 1, gdal.GDT_Float32)
        memory.SetGeoTransform(tuple(float(v) for v in result.geotransform))
        wgs84 = osr.SpatialReference()
        wgs84.ImportFromEPSG(4326)
        memory.SetProjection(wgs84.ExportToWkt())
        band = memory.GetRasterBand(1)
        band.SetNoDataValue(rules.NODATA)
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
                resampleAlg=resampling, srcNodata=rules.NODATA, dstNodata=rules.NODATA,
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
