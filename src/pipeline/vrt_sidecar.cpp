/*
 * Describes a raw float32 grid file to GDAL by writing a small XML file, the VRT, beside it. The
 * text is put together in memory from the grid settings, the data file's bare name and the
 * decimals, then handed to write_whole_file in one piece. Failures come back as false with a
 * message that names the step that failed.
 */
#include "pipeline/vrt_sidecar.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/whole_file.h"
#include "input/data_set_scale.h"

namespace kelvane {

namespace {

// WGS 84 geographic (EPSG:4326) in the WKT form GDAL reads everywhere.
constexpr const char* wgs84_wkt =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,"
    "AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],"
    "PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],"
    "UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],"
    "AXIS[\"Latitude\",NORTH],AXIS[\"Longitude\",EAST],AUTHORITY[\"EPSG\",\"4326\"]]";

// Escapes the characters that XML element text cannot hold as they are.
std::string xml_escaped(const std::string& text) {
  std::string out;
  // Working character by character from the source keeps the ampersand of an inserted entity from
  // being escaped again.
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

// A double printed with enough digits to read back as the same double.
std::string exact(double v) {
  char buf[40];
  // 17 significant digits identify any double; 0.1 becomes 0.10000000000000001.
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

}  // namespace

std::string vrt_data_file_name(const std::string& output_name) {
  // The directory is dropped because the VRT refers to the data relative to its own place: out/dem
  // gives dem.d32.
  const size_t slash = output_name.find_last_of('/');
  return (slash == std::string::npos ? output_name : output_name.substr(slash + 1)) + ".d32";
}

// Grid positions are node centres, while a geotransform starts at the outer corner of the first
// cell, half a step away. An upper left node at longitude 10, latitude 50 with steps of 0.5 gives
// the corner 9.75, 50.25; the row step is negative because rows run southwards.
std::array<double, 6> grid_geotransform(const GridSettings& s) {
  const double dlon = s.dlon, dlat = s.dlat;
  return {double(s.upper_left_lon) - dlon / 2.0, dlon, 0.0,
          double(s.upper_left_lat) + dlat / 2.0, 0.0,  -dlat};
}

std::string vrt_sidecar_text(const GridSettings& s, const std::string& data_file_name,
                             int decimals) {
  const std::array<double, 6> g = grid_geotransform(s);
  // Bytes per row, widened before multiplying so that a wide grid cannot overflow int.
  const int64_t line_offset = 4 * int64_t(s.nlon);

  std::string t;
  t += "<VRTDataset rasterXSize=\"" + std::to_string(s.nlon) + "\" rasterYSize=\"" +
       std::to_string(s.nlat) + "\">\n";
  // EPSG:4326 names latitude first; the mapping 2,1 says that the raster's x is the second axis,
  // longitude.
  t += "  <SRS dataAxisToSRSAxisMapping=\"2,1\">" + xml_escaped(wgs84_wkt) + "</SRS>\n";
  t += "  <GeoTransform>" + exact(g[0]) + ", " + exact(g[1]) + ", 0, " + exact(g[3]) + ", 0, " +
       exact(g[5]) + "</GeoTransform>\n";
  t += "  <VRTRasterBand dataType=\"Float32\" band=\"1\" subClass=\"VRTRawRasterBand\">\n";
  t += "    <NoDataValue>-9999</NoDataValue>\n";
  const std::string scale = zscale_file_text(decimals);
  // The test for empty also keeps size() - 1 from wrapping around.
  if (!scale.empty()) t += "    <Scale>" + scale.substr(0, scale.size() - 1) + "</Scale>\n";
  t += "    <SourceFilename relativeToVRT=\"1\">" + xml_escaped(data_file_name) +
       "</SourceFilename>\n";
  t += "    <ImageOffset>0</ImageOffset>\n";
  t += "    <PixelOffset>4</PixelOffset>\n";
  t += "    <LineOffset>" + std::to_string(line_offset) + "</LineOffset>\n";
  t += "    <ByteOrder>LSB</ByteOrder>\n";
  t += "  </VRTRasterBand>\n";
  t += "</VRTDataset>\n";
  return t;
}

// On failure *error is assigned without a null check, so the caller must pass a string; on success
// it is left untouched.
bool write_vrt_sidecar(const GridSettings& s, const std::string& output_name, std::string* error) {
  const std::string final_name = output_name + ".vrt";
  const WholeFileWrite w =
      write_whole_file(final_name, vrt_sidecar_text(s, vrt_data_file_name(output_name)));
  const std::string reason = std::strerror(w.error_number);
  switch (w.result) {
    case WholeFileResult::written:
      return true;
    case WholeFileResult::not_created:
      *error = "could not create '" + w.temporary + "': " + reason;
      break;
    case WholeFileResult::not_written:
      *error = "could not write '" + w.temporary + "': " + reason;
      break;
    case WholeFileResult::not_renamed:
      *error = "could not rename '" + w.temporary + "' to '" + final_name + "': " + reason;
      break;
  }
  return false;
}

}  // namespace kelvane
