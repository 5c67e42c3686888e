#!/bin/sh
# Draws the example contour set: 25 m contour lines of the Luxembourg elevation
# model that Debian's r-cran-terra package ships, as a GeoPackage layer
# "contours" with the elevation in the attribute "elev". Needs gdal-bin, and
# r-cran-terra unless the DEM is given as the first argument.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
dem=${1:-/usr/lib/R/site-library/terra/ex/elev.tif}
out="$here/luxembourg_contours.gpkg"

if [ ! -f "$dem" ]; then
  echo "make_example.sh: no elevation model at $dem (apt-get install r-cran-terra)" >&2
  exit 1
fi
rm -f "$out"
gdal_contour -q -a elev -i 25 -f GPKG -nln contours -lco SPATIAL_INDEX=NO "$dem" "$out"
if [ "$dem" != "$here/luxembourg_elev.tif" ]; then
  cp "$dem" "$here/luxembourg_elev.tif"
fi
ogrinfo -so "$out" contours | grep -E 'Feature Count|Extent'
