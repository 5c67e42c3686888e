"""The Processing provider "kelvane"."""

from qgis.core import QgsProcessingProvider

from .contours_to_dem import ContoursToDem


class KelvaneProvider(QgsProcessingProvider):
    def id(self):
        return "kelvane"

    def name(self):
        return "kelvane"

    def longName(self):
        return "kelvane: contour lines to elevation grids"

    def loadAlgorithms(self):
        self.addAlgorithm(ContoursToDem())
