// Writes the seed corpus of the fuzz targets: small valid data sets and
// data sets broken in the ways a reader must survive, framed for each target.
//
//   make_fuzz_seeds <corpus-directory>
//
// writes <corpus-directory>/<target>/<seed name> for the targets
// data_set_reader, crossing_search and whole_run.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "data_set_blob.h"
#include "run_choice.h"

using namespace kelvane;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Low byte first, whatever the host's order; going through uint16_t keeps the bit pattern of a
// negative value, so -5 becomes fb ff.
void put_i16(Bytes& b, int16_t v) {
  b.push_back(uint8_t(uint16_t(v)));
  b.push_back(uint8_t(uint16_t(v) >> 8));
}

void put_i32(Bytes& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

void put_f32(Bytes& b, float f) {
  int32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  put_i32(b, bits);
}

struct Point {
  float lat;
  float lon;
};

struct SeedLine {
  int32_t attribute = 0;
  std::vector<Point> points;
};

struct SeedFiles {
  Bytes bin, hdr, atr;
};

// The three files of a consistent data set: records one after the other, each
// header's box computed from the line's points.
SeedFiles encode(const std::vector<SeedLine>& lines) {
  SeedFiles f;
  put_i16(f.bin, int16_t(lines.size()));
  put_i16(f.hdr, int16_t(lines.size()));
  for (const SeedLine& line : lines) {
    // The first point replaces these infinities. A line without points would keep them, giving a
    // box with its minimum above its maximum that holds no position.
    float lon_min = INFINITY, lon_max = -INFINITY, lat_min = INFINITY, lat_max = -INFINITY;
    for (const Point& p : line.points) {
      lon_min = std::fmin(lon_min, p.lon);
      lon_max = std::fmax(lon_max, p.lon);
      lat_min = std::fmin(lat_min, p.lat);
      lat_max = std::fmax(lat_max, p.lat);
    }
    // The offset is the size of bin before this line's record is appended, so it has to be taken
    // ahead of the writes to bin below. A ring of five points takes 18 + 5 * 8 = 58 bytes, which
    // puts the three ring records at 2, 60 and 118.
    put_i32(f.hdr, int32_t(f.bin.size()));
    put_f32(f.hdr, lon_min);
    put_f32(f.hdr, lon_max);
    put_f32(f.hdr, lat_min);
    put_f32(f.hdr, lat_max);
    put_i32(f.atr, line.attribute);
    put_i16(f.bin, int16_t(line.points.size()));
    // These zero bytes fill the record between its point count and its first point; first_point_at
    // counts on the 2 + 16 bytes.
    f.bin.insert(f.bin.end(), 16, 0);
    // Points are stored latitude first, while the header's box has its longitudes first.
    for (const Point& p : line.points) {
      put_f32(f.bin, p.lat);
      put_f32(f.bin, p.lon);
    }
  }
  return f;
}

// Overwrites four bytes in place without growing the vector, so at + 4 must not exceed its size.
void set_i32(Bytes& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(uint32_t(v) >> (8 * i));
}

void set_f32(Bytes& b, size_t at, float f) {
  int32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  set_i32(b, at, bits);
}

// Byte offsets of the fields of line k.
size_t header_at(int k) {
  // Two bytes of line count, then 20 per header: the record offset at +0, lon_min at +4, lon_max
  // at +8, lat_min at +12 and lat_max at +16. Header 1 thus starts at 22.
  return 2 + 20 * size_t(k);
}
constexpr size_t first_record_at = 2;
// The first latitude is at byte 20 and the first longitude at 24, so +8 and +12 reach the second
// point's latitude and longitude.
constexpr size_t first_point_at = first_record_at + 18;

// Closed squares around (50.0, 6.0), the innermost highest.
std::vector<SeedLine> rings() {
  std::vector<SeedLine> lines;
  const float half[] = {0.1f, 0.2f, 0.3f};
  const int32_t value[] = {300, 200, 100};
  for (int i = 0; i < 3; ++i) {
    const float h = half[i];
    lines.push_back({value[i],
                     {{50.0f - h, 6.0f - h},
                      {50.0f - h, 6.0f + h},
                      {50.0f + h, 6.0f + h},
                      {50.0f + h, 6.0f - h},
                      {50.0f - h, 6.0f - h}}});
  }
  return lines;
}

// East-west contour lines climbing northwards, with a kink each.
std::vector<SeedLine> slope() {
  std::vector<SeedLine> lines;
  for (int i = 0; i < 6; ++i) {
    const float lat = 49.7f + 0.1f * float(i);
    lines.push_back({100 * (i + 1), {{lat, 5.6f}, {lat + 0.05f, 6.0f}, {lat, 6.4f}}});
  }
  return lines;
}

// The flags mark a file as absent, which differs from one that is present with no bytes.
struct NamedSet {
  std::string name;
  SeedFiles files;
  bool has_bin = true, has_hdr = true, has_atr = true;
};

// The order matters at the front: main takes the rings as sets[0] and the slope as sets[1]. Most
// broken sets start from a fresh copy of ring_files, so that each carries just its own damage.
std::vector<NamedSet> data_sets() {
  std::vector<NamedSet> sets;
  const SeedFiles ring_files = encode(rings());
  sets.push_back({"rings", ring_files});
  sets.push_back({"slope", encode(slope())});
  sets.push_back({"single_segment", encode({{50, {{10, 0}, {20, 10}}}})});
  sets.push_back({"along_the_line", encode({{70, {{15, 0}, {15, 5}, {15, 10}}}})});
  sets.push_back(
      {"equal_values", encode({{200, {{10, 0}, {20, 10}}}, {200, {{10, 5}, {20, 15}}}})});

  SeedFiles f = encode({{40, {{10, 0}, {16, 5}, {10, 10}}}, {60, {{14, 0}, {16, 10}}}});
  // The line still climbs to 16, so latitude 15, which main searches for this set, crosses its
  // points but lies outside its box.
  set_f32(f.hdr, header_at(0) + 16, 14.0f);  // lat_max below the point at 16
  sets.push_back({"box_too_small", f});

  f = ring_files;
  // A point takes eight bytes, so the last one keeps only the first two bytes of its latitude.
  f.bin.resize(f.bin.size() - 6);
  sets.push_back({"bin_truncated_in_a_point", f});
  f = ring_files;
  // The last header now points 100 bytes past the end of bin, at 276 instead of 118.
  set_i32(f.hdr, header_at(2), int32_t(f.bin.size()) + 100);
  sets.push_back({"offset_beyond_bin", f});
  f = ring_files;
  set_i32(f.hdr, header_at(1), -20);
  sets.push_back({"offset_negative", f});
  f = ring_files;
  f.bin[first_record_at] = 0xfb;  // point count -5
  f.bin[first_record_at + 1] = 0xff;
  sets.push_back({"point_count_negative", f});
  f = ring_files;
  f.bin[first_record_at] = 0xff;  // point count 32767, far more than the file holds
  f.bin[first_record_at + 1] = 0x7f;
  sets.push_back({"point_count_huge", f});
  f = ring_files;
  set_f32(f.bin, first_point_at + 8, std::numeric_limits<float>::quiet_NaN());
  sets.push_back({"nan_latitude", f});
  f = ring_files;
  set_f32(f.bin, first_point_at + 12, std::numeric_limits<float>::infinity());
  sets.push_back({"infinite_longitude", f});
  f = ring_files;
  set_f32(f.hdr, header_at(0) + 12, std::numeric_limits<float>::quiet_NaN());
  sets.push_back({"nan_box", f});
  f = ring_files;
  // Only the low byte of the count in bin changes; hdr still holds three headers and its own count
  // of 3.
  f.bin[0] = 9;  // more lines than headers
  sets.push_back({"count_beyond_headers", f});
  f = ring_files;
  // Eight bytes are two attributes, leaving the third line without one.
  f.atr.resize(8);
  sets.push_back({"atr_short", f});
  f = ring_files;
  set_i32(f.atr, 4, -9999);
  sets.push_back({"atr_missing_value", f});
  f = ring_files;
  f.atr.clear();
  sets.push_back({"atr_empty", f});
  f = ring_files;
  f.bin.clear();
  sets.push_back({"bin_empty", f});
  // The hdr bytes stay in the set; only the flag, carried over by blob_of, says that the file is
  // absent.
  sets.push_back({"no_hdr_file", ring_files, true, false, true});
  return sets;
}

// The absence flags are OR-ed into bytes 3 and 7 of the joined blob, so the other bits that
// join_data_set put there are kept.
Bytes blob_of(const NamedSet& s) {
  Bytes b = join_data_set(s.files.bin, s.files.hdr, s.files.atr);
  if (!s.has_bin) b[3] |= 0x80;
  if (!s.has_atr) b[3] |= 0x40;
  if (!s.has_hdr) b[7] |= 0x80;
  return b;
}

void write_seed(const fs::path& dir, const std::string& name, const Bytes& b) {
  fs::create_directories(dir);
  const fs::path path = dir / name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // The order of the tests matters: fclose is reached only after a full write, and its result
  // counts because buffered bytes may fail to reach the disk until then. Any failure ends the
  // program with status 1, leaving the seeds already written in place.
  if (!f || std::fwrite(b.data(), 1, b.size(), f) != b.size() || std::fclose(f) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

// The head is ten bytes: two floats and the limit word, whose bits pass through the int16_t cast
// unchanged, so 0x8000 is stored as 00 80.
Bytes crossing_seed(float phi, float lambda, uint16_t limit_word, const Bytes& data_set) {
  Bytes b;
  put_f32(b, phi);
  put_f32(b, lambda);
  put_i16(b, int16_t(limit_word));
  b.insert(b.end(), data_set.begin(), data_set.end());
  return b;
}

Bytes run_seed(const RunChoice& c, const Bytes& data_set) {
  Bytes b = encode_run_choice(c);
  b.insert(b.end(), data_set.begin(), data_set.end());
  return b;
}

// An 8 x 8 grid over the rings at a spacing of 0.1 degree.
RunChoice ring_grid() {
  // From the upper-left corner, eight nodes at 0.1 span latitudes 50.35 to 49.65 and longitudes
  // 5.65 to 6.35. That encloses the outermost ring, 0.3 either side of its centre, with a margin
  // of about 0.05.
  RunChoice c;
  c.lat = 50.35f;
  c.lon = 5.65f;
  c.dlat = 0.1f;
  c.dlon = 0.1f;
  c.nlat = 8;
  c.nlon = 8;
  c.flex_byte = 125;  // 0.5
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds <corpus-directory>\n");
    return 2;
  }
  const fs::path corpus = argv[1];
  const std::vector<NamedSet> sets = data_sets();

  for (const NamedSet& s : sets) write_seed(corpus / "data_set_reader", s.name, blob_of(s));

  // Sets that do not lie around (50, 6) have to be named in this test; a new one left out would be
  // searched at 50.1 and 6.0, away from its lines.
  for (const NamedSet& s : sets) {
    // Lines through vertices and sides of the rings, of the slope and of the
    // short test lines.
    const bool at_rings = s.name != "single_segment" && s.name != "along_the_line" &&
                          s.name != "equal_values" && s.name != "box_too_small";
    const float phi = at_rings ? 50.1f : 15.0f;
    const float lambda = at_rings ? 6.0f : 5.0f;
    write_seed(corpus / "crossing_search", s.name, crossing_seed(phi, lambda, 0, blob_of(s)));
  }
  write_seed(corpus / "crossing_search", "rings_limit_2",
             crossing_seed(50.0f, 6.0f, 1, blob_of(sets[0])));
  write_seed(corpus / "crossing_search", "rings_no_limit",
             crossing_seed(50.0f, 6.0f, 0x8000, blob_of(sets[0])));

  const Bytes ring_blob = blob_of(sets[0]);
  write_seed(corpus / "whole_run", "rings", run_seed(ring_grid(), ring_blob));
  // Each variant starts again from ring_grid(), so no setting leaks from one seed into the next.
  RunChoice c = ring_grid();
  c.border = true;
  c.threads = 2;
  write_seed(corpus / "whole_run", "rings_border", run_seed(c, ring_blob));
  c = ring_grid();
  c.iso_off = true;
  // Byte 250 is a flexibility of exactly 1, the top of the ordinary range.
  c.flex_byte = 250;
  write_seed(corpus / "whole_run", "rings_iso_off_full_flex", run_seed(c, ring_blob));
  c = ring_grid();
  c.exact_positions = true;
  c.node_buffer = 12;
  c.threads = 4;
  write_seed(corpus / "whole_run", "rings_exact_small_buffer", run_seed(c, ring_blob));
  c = ring_grid();
  c.picture = true;
  c.nlat = 3;
  c.nlon = 5;
  write_seed(corpus / "whole_run", "rings_picture", run_seed(c, ring_blob));
  c = ring_grid();
  c.dlat = 0.0f;
  write_seed(corpus / "whole_run", "zero_spacing", run_seed(c, ring_blob));
  c = ring_grid();
  c.lat = std::numeric_limits<float>::quiet_NaN();
  write_seed(corpus / "whole_run", "nan_corner", run_seed(c, ring_blob));
  c = ring_grid();
  // The rings lie between 49.7 and 50.3, so rows going down from latitude 10 meet none of them.
  c.lat = 10.0f;
  write_seed(corpus / "whole_run", "grid_off_the_data", run_seed(c, ring_blob));
  c = ring_grid();
  c.border = true;
  c.iso_off = true;
  // The ring grid suits the slope too: its columns, 5.65 to 6.35, lie within the lines' 5.6 to
  // 6.4, so each column meets all six lines.
  write_seed(corpus / "whole_run", "slope_border", run_seed(c, blob_of(sets[1])));
  // The remaining sets all run on the plain ring grid; the two skipped here already have their
  // seeds above.
  for (const NamedSet& s : sets)
    if (s.name != "rings" && s.name != "slope")
      write_seed(corpus / "whole_run", s.name, run_seed(ring_grid(), blob_of(s)));
  return 0;
}
