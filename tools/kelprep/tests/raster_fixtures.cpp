/*
 * Reads a raster's size, georeference and first band into memory in one call, and writes a
 * one-band GeoTIFF holding a single value. Both functions register GDAL's drivers themselves, so a
 * test can call either one first. Each keeps its data set in a unique pointer, whose release
 * closes it; for the writer that is also what flushes the file to disk.
 */
#include "raster_fixtures.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <stdexcept>

namespace kelvane {

RasterRead read_raster(const std::string& path) {
  GDALAllRegister();
  GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  if (!ds) throw std::runtime_error("GDAL cannot open " + path);
  RasterRead r;
  r.width = ds->GetRasterXSize();
  r.height = ds->GetRasterYSize();
  ds->GetGeoTransform(r.geotransform.data());
  r.driver = ds->GetDriver()->GetDescription();
  if (const OGRSpatialReference* srs = ds->GetSpatialRef()) {
    char* wkt = nullptr;
    srs->exportToWkt(&wkt);
    r.wkt = wkt;
    // GDAL allocated this string, so it is freed with CPLFree once r.wkt has its copy.
    CPLFree(wkt);
    const char* code = srs->GetAuthorityCode(nullptr);
    r.epsg = code ? std::atoi(code) : 0;
  }
  GDALRasterBand* band = ds->GetRasterBand(1);
  int has = FALSE;
  r.no_data = band->GetNoDataValue(&has);
  r.has_no_data = has;
  r.scale = band->GetScale();
  r.offset = band->GetOffset();
  // One factor is widened first, so the product is not computed in 32 bits.
  r.values.resize(size_t(r.width) * r.height);
  // RasterIO converts to float but leaves scale and offset unapplied.
  if (band->RasterIO(GF_Read, 0, 0, r.width, r.height, r.values.data(), r.width, r.height,
                     GDT_Float32, 0, 0, nullptr) != CE_None)
    throw std::runtime_error("GDAL cannot read " + path);
  return r;
}

void write_raster(const std::string& path, int epsg, const std::array<double, 6>& geotransform,
                  int32_t width, int32_t height, float v) {
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  GDALDatasetUniquePtr ds(driver->Create(path.c_str(), width, height, 1, GDT_Float32, nullptr));
  if (!ds) throw std::runtime_error("could not create " + path);
  OGRSpatialReference srs;
  srs.importFromEPSG(epsg);
  std::array<double, 6> gt = geotransform;
  ds->SetGeoTransform(gt.data());
  ds->SetSpatialRef(&srs);
  GDALRasterBand* band = ds->GetRasterBand(1);
  band->SetNoDataValue(-9999.0);
  if (band->Fill(v) != CE_None) throw std::runtime_error("could not fill " + path);
}

}  // namespace kelvane
