"""The plugin: registers the kelvane Processing provider with QGIS."""

from qgis.core import QgsApplication

from .provider import KelvaneProvider


class KelvanePlugin:
    def __init__(self, iface):
        self.iface = iface
        self.provider = None

    def initProcessing(self):
        # Called by QGIS for plugins with hasProcessingProvider=yes, also
        # without a GUI (qgis_process), and by initGui.
        if self.provider is None:
            self.provider = KelvaneProvider()
            QgsApplication.processingRegistry().addProvider(self.provider)

    def initGui(self):
        self.initProcessing()

    def unload(self):
        if self.provider is not None:
            QgsApplication.processingRegistry().removeProvider(self.provider)
            self.provider = None
