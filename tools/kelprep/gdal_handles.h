// Owning handles for the GDAL/OGR objects that kelprep opens.
#pragma once

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <memory>

namespace kelvane {

// An open dataset, closed when the handle goes (GDAL's own owning pointer).
using Dataset = GDALDatasetUniquePtr;

struct TransformationDeleter {
  void operator()(OGRCoordinateTransformation* t) const {
    OGRCoordinateTransformation::DestroyCT(t);
  }
};

// A coordinate transformation, destroyed when the handle goes.
using Transformation = std::unique_ptr<OGRCoordinateTransformation, TransformationDeleter>;

}  // namespace kelvane
