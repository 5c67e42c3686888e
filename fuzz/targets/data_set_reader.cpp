// Fuzz target: opening a data set and scanning its contour values, and, when
// the program has one, loading the whole data set into memory.
//
// Input: a data set blob (data_set_blob.h). The scan's results are compared
// with the values read straight from the .atr bytes; the loader's result with
// an independent reading of all three files.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/grid_settings.h"
#include "data_set_blob.h"
#include "fuzz_check.h"
#include "fuzz_process.h"
#include "input/contour_files.h"
#include "reference_walk.h"

#if __has_include("input/contour_loader.h")
#include "input/contour_loader.h"

using namespace kelvane;
#define KELVANE_FUZZ_LOADER 1
#endif

namespace {

struct AttributeScan {
  bool ends_run = false;
  float max_z = 0, min_z = 0;
  // Keeps its starting value when no attribute differs from the first one, so a file of equal
  // values expects exactly no_attribute_step.
  int32_t step = no_attribute_step;
};

// The attribute scan worked out from the bytes of the .atr file.
AttributeScan expected_scan(std::span<const uint8_t> atr) {
  AttributeScan r;
  // The division drops a partial value at the end: 10 bytes give two values, and fewer than 4 give
  // none, which must end the run.
  const size_t n = atr.size() / 4;
  if (n == 0) {
    r.ends_run = true;
    return r;
  }
  std::vector<int32_t> v(n);
  for (size_t i = 0; i < n; ++i)
    v[i] = int32_t(uint32_t(atr[4 * i]) | uint32_t(atr[4 * i + 1]) << 8 |
                   uint32_t(atr[4 * i + 2]) << 16 | uint32_t(atr[4 * i + 3]) << 24);
  int32_t max = v[0], min = v[0];
  for (int32_t x : v) {
    if (x == -9999) {
      r.ends_run = true;
      return r;
    }
    max = x > max ? x : max;
    min = x < min ? x : min;
    // The step is the smallest non-zero distance to the first value, not between neighbours: 100,
    // 150, 120 gives distances 0, 50 and 20, of which 20 counts. The subtraction is done in 64
    // bits because two int32 values can lie up to 2^32 - 1 apart; the cast back loses nothing,
    // since d is then below an int32.
    const int64_t d = x > v[0] ? int64_t(x) - v[0] : int64_t(v[0]) - x;
    if (d > 0 && d < r.step) r.step = int32_t(d);
  }
  r.max_z = float(max);
  r.min_z = float(min);
  return r;
}

// fuzz_check aborts rather than throws, so a property broken inside the try block cannot be
// mistaken for a refusal by the catch.
void check_scan(const DataSetBlob& d, ContourFileSet& files) {
  const AttributeScan expected = expected_scan(d.atr);
  GridSettings s;
  try {
    const int32_t step = scan_attributes(files, s);
    fuzz_check(!expected.ends_run, "the attribute scan accepted a file it must refuse");
    fuzz_check(step == expected.step, "attribute step");
    // The expected range comes from int32 values and cannot be NaN, so plain equality serves here.
    fuzz_check(s.max_z == expected.max_z && s.min_z == expected.min_z, "attribute range");
  } catch (const Error& e) {
    fuzz_check(e.kind() == ErrorKind::data_set, "the attribute scan's kind of failure");
    fuzz_check(expected.ends_run, "the attribute scan refused a good file");
  }
}

#ifdef KELVANE_FUZZ_LOADER
// Comparing bits lets identical NaNs match and tells 0.0 from -0.0. The model does not test box
// values for finiteness, so NaN can turn up in them.
bool same_bits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void check_loader(const DataSetBlob& d, ContourFileSet& files) {
  std::vector<ReferenceLine> expected;
  bool readable = reference_lines(d, expected);
  // Records that would expand far beyond the file are refused unread.
  uint64_t claimed = 0;
  // If reference_lines failed, this sums only the lines read before the failure; readable is
  // already false then, so the sum changes nothing.
  for (const ReferenceLine& line : expected) claimed += line.lats.size();
  // Several headers may name the same record, so a small .bin can claim many points: 1000 headers
  // sharing one record of 100 points claim 100000 points from 818 bytes.
  if (readable && points_expand_too_far(claimed, int64_t(d.bin.size()))) readable = false;
  ContourData data;
  std::string error;
  bool loaded = false;
  try {
    loaded = load_contour_data(files, data, &error);
  } catch (const Error&) {
    fuzz_check(false, "load_contour_data threw instead of returning");
  }
  fuzz_check(loaded == readable, loaded ? "the loader accepted a data set that cannot be read"
                                        : "the loader refused a data set that can be read");
  if (!loaded) {
    // A refusal must come with a message, and the message must end its own line.
    fuzz_check(!error.empty() && error.back() == '\n', "the loader's message");
    fuzz_check(data.lines.empty() && data.vertices.empty(), "a refused load left data behind");
    return;
  }
  fuzz_check(data.lines.size() == expected.size(), "number of lines loaded");
  int64_t next_vertex = 0;
  for (size_t k = 0; k < expected.size(); ++k) {
    const ContourDataLine& got = data.lines[k];
    const ReferenceLine& want = expected[k];
    fuzz_check(got.attribute == want.attribute, "a loaded line's attribute");
    fuzz_check(same_bits(got.lon_min, want.lon_min) && same_bits(got.lon_max, want.lon_max) &&
                   same_bits(got.lat_min, want.lat_min) && same_bits(got.lat_max, want.lat_max),
               "a loaded line's box");
    // A negative count in the file gives the model no points, so the loader must report 0 there
    // and not the raw count.
    fuzz_check(got.vertex_count == int32_t(want.lats.size()), "a loaded line's point count");
    // A line without points has no first vertex to check, and the loop below does not run for it.
    if (got.vertex_count > 0)
      fuzz_check(got.first_vertex == next_vertex, "loaded lines follow one another");
    for (size_t j = 0; j < want.lats.size(); ++j) {
      const ContourVertex& v = data.vertices[size_t(got.first_vertex) + j];
      fuzz_check(same_bits(v.lat, want.lats[j]) && same_bits(v.lon, want.lons[j]),
                 "a loaded point");
    }
    next_vertex += got.vertex_count;
  }
  // The checks per line would not notice surplus vertices after the last line; this one does.
  fuzz_check(int64_t(data.vertices.size()) == next_vertex, "number of points loaded");
}
#endif

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  start_fuzz_process(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  clear_work_directory();
  const DataSetBlob d = split_data_set({data, size});
  write_data_set("in", d);
  ContourFileSet files;
  try {
    open_contour_files("in", files);
  } catch (const Error& e) {
    fuzz_check(e.kind() == ErrorKind::input_open, "the opening's kind of failure");
    // Opening may fail only because a file is absent. Empty or truncated files must open too;
    // their contents are judged by the checks that follow.
    fuzz_check(!d.has_bin || !d.has_hdr || !d.has_atr, "a data set that exists was not opened");
    return 0;
  }
  fuzz_check(d.has_bin && d.has_hdr && d.has_atr, "a missing file was opened");
  check_scan(d, files);
#ifdef KELVANE_FUZZ_LOADER
  // The loader gets the same open files the scan has just used, so its result must not depend on
  // their being freshly opened.
  check_loader(d, files);
#endif
  return 0;
}
