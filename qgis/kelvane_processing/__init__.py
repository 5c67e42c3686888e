"""kelvane's QGIS plugin: a Processing provider "kelvane" with the algorithm
"Contours to DEM". The Python module kelvane does the gridding."""


def classFactory(iface):
    from .plugin import KelvanePlugin

    return KelvanePlugin(iface)
