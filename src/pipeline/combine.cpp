#include "pipeline/combine.h"

#include <cmath>
#include <vector>

#include "display/display.h"
#include "run/run_end.h"

float combine_node(float z1, float d1, float z2, float d2, int32_t* coincided) {
  if (d1 < 0.0f && d2 < 0.0f) {
    ++*coincided;
    return MISSING_DATA_VALUE;
  }
  if (d1 < 0.0f) return z2;
  if (d2 < 0.0f) return z1;
  if (d1 == 0.0f) return z1;
  if (d2 == 0.0f) return z2;
  const double d1_squared = double(d1) * d1, d2_squared = double(d2) * d2;
  const double d1_fourth = d1_squared * d1_squared, d2_fourth = d2_squared * d2_squared;
  return float((z1 * d2_fourth + z2 * d1_fourth) / (d1_fourth + d2_fourth));
}

uint8_t image_byte(float v, float min_z, float range) {
  if (range == 0.0f) return 0;
  const double scaled = std::trunc((double(v) - min_z) / range * 255.0);
  // The low eight bits of the truncated integer, also beyond any integer type.
  double low = std::fmod(scaled, 256.0);
  if (low < 0) low += 256.0;
  return uint8_t(low);
}

namespace {

FileHandle open_or_fail(const std::string& name, const char* mode, const std::string& message) {
  FileHandle f(std::fopen(name.c_str(), mode));
  if (!f) fatal_exit(message);
  return f;
}

void read_row(std::FILE* f, std::vector<NodeSample>& row, const char* message) {
  if (std::fread(row.data(), sizeof(NodeSample), row.size(), f) < row.size()) fatal_exit(message);
}

}  // namespace

void combine_passes(PipelineState& st) {
  const RunSettings& s = st.s;
  const std::string& out = st.values->output_name;
  st.temp1 = open_or_fail(longitude_work_file, "rb", "Could not open 'temp1.d32' to read.");
  st.temp2 = open_or_fail(latitude_work_file, "rb", "Could not open 'temp2.d32' to read.");
  // The labels of an earlier run would describe the grid while it is being
  // rewritten; they are written anew once the grid is complete.
  std::remove((out + ".lbs").c_str());
  std::remove((out + ".vrt").c_str());
  std::remove(image_label_file);
  st.grid = open_or_fail(out + ".d32", "wb", "Could not open '" + out + ".d32' to write.");
  st.image = open_or_fail(image_file, "wb", "Could not open 'temp.dat' to write.");

  const size_t nlon = size_t(s.nlon);
  std::vector<NodeSample> row1(nlon), row2(nlon);
  std::vector<float> grid_row(nlon);
  std::vector<uint8_t> image_row(nlon);
  const float range = float(double(s.max_z) - double(s.min_z));
  progress_begin("combining rows", s.nlat);
  for (int64_t r = 0; r < s.nlat; ++r) {
    read_row(st.temp1.get(), row1, "Hit EOF on 'temp1.d32'\n");
    read_row(st.temp2.get(), row2, "Hit EOF on 'temp2.d32'\n");
    for (size_t j = 0; j < nlon; ++j) {
      const float v = combine_node(row1[j].z, row1[j].distance, row2[j].z, row2[j].distance,
                                   &st.coincided_extrapolations);
      grid_row[j] = v;
      image_row[j] = image_byte(v, s.min_z, range);
      if (st.grid_max_z == MISSING_DATA_VALUE && st.grid_min_z == MISSING_DATA_VALUE) {
        if (v != MISSING_DATA_VALUE) st.grid_max_z = st.grid_min_z = v;
      } else if (v != MISSING_DATA_VALUE) {
        if (v > st.grid_max_z) st.grid_max_z = v;
        if (v < st.grid_min_z) st.grid_min_z = v;
      }
    }
    if (std::fwrite(grid_row.data(), sizeof(float), nlon, st.grid.get()) < nlon)
      fatal_exit("Could not write to '" + out + ".d32'");
    if (std::fwrite(image_row.data(), 1, nlon, st.image.get()) < nlon)
      fatal_exit("Could not write to 'temp.dat'");
    progress_advance(r + 1);
  }
  // The last rows still sit in the streams' buffers: a full disk shows here.
  if (std::fflush(st.grid.get()) != 0) fatal_exit("Could not write to '" + out + ".d32'");
  if (std::fflush(st.image.get()) != 0) fatal_exit("Could not write to 'temp.dat'");
}
