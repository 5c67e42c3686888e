"""The library's texts and checks that a grid written in parts needs: the
settings refusal, the labels, the virtual raster and the run report, all the
program's own."""

import kelvane


def check_settings(spec):
    """Raises kelvane.SettingsError (a ValueError) with the program's refusal
    for settings with which no grid can be made."""
    image_label(spec)


def image_label(spec):
    return kelvane.image_label(*spec.settings, flexibility_warned=spec.flexibility_warned)


def grid_label(spec, input_name, output_name, max_z, min_z):
    return kelvane.grid_label(*spec.settings, input_name, output_name, max_z, min_z,
                              flexibility_warned=spec.flexibility_warned)


def vrt_sidecar(spec, output_name, decimals=0):
    return kelvane.vrt_sidecar(*spec.settings, output_name, decimals,
                               flexibility_warned=spec.flexibility_warned)


def run_report(longitude_violations, latitude_violations, nodes_without_value):
    return kelvane.run_report(longitude_violations, latitude_violations, nodes_without_value)
