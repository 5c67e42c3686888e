"""The library's texts and checks that a run written in parts needs: the
settings refusal, the labels, the virtual raster and the run report, all the
program's own."""

import kelvane

_library = kelvane._kelvane


def check_settings(spec):
    """Raises ValueError with the program's refusal for settings with which
    no grid can be made."""
    _library.image_label(*spec.settings)


def image_label(spec):
    return _library.image_label(*spec.settings)


def grid_label(spec, input_name, output_name, max_z, min_z):
    return _library.grid_label(*spec.settings, input_name, output_name, max_z, min_z)


def vrt_sidecar(spec, output_name):
    return _library.vrt_sidecar(*spec.settings, output_name)


def run_report(longitude_violations, latitude_violations, nodes_without_value):
    return _library.run_report(longitude_violations, latitude_violations, nodes_without_value)
