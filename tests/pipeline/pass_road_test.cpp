// The passes' road through memory: the longitude pass writing its lines in
// place, and the latitude pass combining as it goes, against the road through
// written stores (the work files' road) at several thread counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "index/contour_index.h"
#include "input/contour_files.h"
#include "input/contour_loader.h"
#include "pipeline/combine.h"
#include "pipeline/engine.h"
#include "pipeline/latitude_pass.h"
#include "pipeline/longitude_pass.h"
#include "pipeline/pass_store.h"
#include "support/data_set.h"
#include "support/temp_dir.h"
#include "support/thrown_error.h"

using namespace kelvane;

namespace {

// What the passes tell their observer, one entry per call, the lines with
// their nodes' bits.
class Recorder : public PipelineObserver {
 public:
  std::vector<std::string> events;
  int stop_after_lines = -1;

  void phase(Phase p) override { events.push_back("phase " + std::to_string(int(p))); }
  void progress_begin(const char* stage, int64_t total) override {
    events.push_back(std::string("begin ") + stage + " " + std::to_string(total));
  }
  void progress(int64_t done) override { events.push_back("at " + std::to_string(done)); }
  void line(LineKind, float g, const std::vector<float>&, const LineNodes& nodes) override {
    std::string e = "line " + std::to_string(std::bit_cast<uint32_t>(g)) + ":";
    for (float z : nodes.z) e += " " + std::to_string(std::bit_cast<uint32_t>(z));
    events.push_back(e);
    ++lines;
  }
  bool stop_requested() override { return stop_after_lines >= 0 && lines >= stop_after_lines; }
  int lines = 0;
};

// A store in memory that the passes must write through write(), as they
// write a work file.
class WrittenMemory final : public PassStore {
 public:
  WrittenMemory(NodeSample* records, size_t count) : memory_(records, count) {}
  void write(int64_t first, const NodeSample* samples, size_t count) override {
    memory_.write(first, samples, count);
  }
  void start_reading() override { memory_.start_reading(); }
  size_t read(NodeSample* out, size_t count) override { return memory_.read(out, count); }
  std::string name() const override { return "written"; }

 private:
  PassMemory memory_;
};

// A grid sink in memory that must be written or may be filled in place,
// that fails to take any write reaching node fail_at_node, and to start
// when it is unopenable.
class TestSink final : public GridSink {
 public:
  TestSink(size_t nodes, bool in_place, size_t fail_at_node, bool unopenable = false)
      : values(nodes),
        image(nodes),
        in_place_(in_place),
        fail_at_(fail_at_node),
        unopenable_(unopenable) {}
  void start() override {
    if (unopenable_) throw Error(ErrorKind::output, "Could not open the grid.");
  }
  void write(const float* v, const uint8_t* b, size_t count) override {
    if (next_ + count > fail_at_) throw Error(ErrorKind::output, "The sink is full.");
    std::memcpy(&values[next_], v, count * sizeof(float));
    std::memcpy(&image[next_], b, count);
    next_ += count;
  }
  void end() override { ended = true; }
  float* values_in_place() override { return in_place_ ? &values[next_] : nullptr; }
  uint8_t* image_in_place() override { return in_place_ ? &image[next_] : nullptr; }
  void skip(size_t count) override { next_ += count; }

  std::vector<float> values;
  std::vector<uint8_t> image;
  bool ended = false;

 private:
  bool in_place_;
  size_t fail_at_;
  bool unopenable_;
  size_t next_ = 0;
};

std::vector<uint32_t> bits(const std::vector<float>& v) {
  std::vector<uint32_t> b;
  for (float x : v) b.push_back(std::bit_cast<uint32_t>(x));
  return b;
}

// The hills data set, indexed, on a grid that reaches west of its contours,
// so that some nodes get no value from either pass.
class PassRoad : public testing::Test {
 protected:
  void SetUp() override { write_hills(dir_.path().string()); }

  // A run's state over the index of the data set on grid s.
  void start(PipelineState& st, GridSettings& s, PipelineObserver& observer, int threads,
             size_t buffer_nodes = 0) {
    files_.emplace();
    open_contour_files(dir_.path().string() + "/hills", *files_);
    options_.attribute_step = scan_attributes(*files_, s);
    ContourData data;
    std::string error;
    ASSERT_TRUE(load_contour_data(*files_, data, &error)) << error;
    index_ = build_contour_index(std::move(data), threads);
    start_pipeline_state(st, s, options_, observer, &*files_, &index_, threads, buffer_nodes);
  }

  static GridSettings grid(int32_t nlat, int32_t nlon) {
    return make_grid_settings(10.0f, -3.0f, 12.0f / float(nlat), 21.0f / float(nlon), nlat, nlon,
                              0.5f);
  }

  TempDir dir_;
  std::optional<ContourFileSet> files_;
  GridOptions options_;
  ContourIndex index_;
};

TEST_F(PassRoad, LongitudeLinesWrittenInPlaceAreTheWrittenRecords) {
  const struct {
    int threads;
    size_t buffer_columns;  // 0: the default buffer, one chunk
    LineRange columns;
  } cases[] = {{1, 0, {0, 53}}, {4, 0, {0, 53}}, {4, 7, {0, 53}}, {4, 7, {5, 50}}, {1, 7, {5, 50}}};
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.threads) + " threads, buffer " +
                             std::to_string(c.buffer_columns) + ", columns from " +
                             std::to_string(c.columns.first);
    GridSettings s = grid(31, 53);
    const size_t nodes = size_t(s.nlat) * size_t(c.columns.count());
    std::vector<NodeSample> written(nodes), in_place(nodes, NodeSample{-5.0f, -5.0f});
    Recorder r1, r2;
    PipelineState st1, st2;
    start(st1, s, r1, c.threads, c.buffer_columns * size_t(s.nlat));
    start(st2, s, r2, c.threads, c.buffer_columns * size_t(s.nlat));
    WrittenMemory through_writes(written.data(), nodes);
    PassMemory memory(in_place.data(), nodes);
    const int32_t v1 = longitude_pass(st1, {}, c.columns, through_writes);
    const int32_t v2 = longitude_pass(st2, {}, c.columns, memory);
    EXPECT_EQ(v1, v2) << name;
    EXPECT_GT(v1, 0) << name;
    EXPECT_EQ(r1.events, r2.events) << name;  // the chunks' banners at the same lines
    EXPECT_EQ(std::memcmp(written.data(), in_place.data(), nodes * sizeof(NodeSample)), 0) << name;
  }
}

// The latitude pass followed by the combination, as the work files' road
// runs them, into a sink that must be written.
struct Reference {
  std::vector<std::string> events;
  int32_t violations = 0;
  CombinedGrid grid;
  std::vector<float> values;
  std::vector<uint8_t> image;
};

TEST_F(PassRoad, CombiningAsThePassGoesGivesThePassThenTheCombination) {
  const struct {
    int threads;
    bool in_place;
    LineRange rows;
  } cases[] = {{1, false, {0, 37}}, {1, true, {0, 37}},  {4, false, {0, 37}},
               {4, true, {0, 37}},  {4, false, {3, 35}}, {3, true, {3, 35}}};
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.threads) + " threads, " +
                             (c.in_place ? "in place" : "written") + ", rows from " +
                             std::to_string(c.rows.first);
    // Rows of 4096 nodes: the workers take 8 lines at a time, and on one
    // thread the ring of 24 rows goes round.
    GridSettings s = grid(37, 4096);
    const size_t nlon = size_t(s.nlon), nodes = size_t(c.rows.count()) * nlon;
    // Both roads start from the same longitude pass, kept for the range's rows.
    std::vector<NodeSample> longitude(size_t(s.nlat) * nlon), latitude(nodes);
    Recorder r1, r2;
    PipelineState st1, st2;
    start(st1, s, r1, c.threads);
    start(st2, s, r2, c.threads);
    PassMemory whole(longitude.data(), longitude.size());
    longitude_pass(st1, {}, {0, s.nlon}, whole);
    r1.events.clear();
    PassMemory rows1(longitude.data() + size_t(c.rows.first) * nlon, nodes);
    PassMemory rows2(longitude.data() + size_t(c.rows.first) * nlon, nodes);

    Reference ref;
    WrittenMemory latitude_store(latitude.data(), nodes);
    ref.violations = latitude_pass(st1, {}, c.rows, latitude_store);
    r1.events.push_back("between");
    TestSink ref_sink(nodes, false, SIZE_MAX);
    latitude_store.start_reading();
    ref.grid = combine_rows(st1, c.rows, rows1, latitude_store, ref_sink);

    TestSink sink(nodes, c.in_place, SIZE_MAX);
    int32_t violations = -1;
    const CombinedGrid fused = latitude_pass_combined(
        st2, {}, c.rows, rows2, sink, [&] { r2.events.push_back("between"); }, &violations);

    EXPECT_EQ(violations, ref.violations) << name;
    EXPECT_EQ(r2.events, r1.events) << name;
    EXPECT_EQ(bits(sink.values), bits(ref_sink.values)) << name;
    EXPECT_EQ(sink.image, ref_sink.image) << name;
    EXPECT_TRUE(sink.ended) << name;
    EXPECT_EQ(fused.coincided, ref.grid.coincided) << name;
    EXPECT_GT(fused.coincided, 0) << name;
    EXPECT_EQ(std::bit_cast<uint32_t>(fused.max_z), std::bit_cast<uint32_t>(ref.grid.max_z))
        << name;
    EXPECT_EQ(std::bit_cast<uint32_t>(fused.min_z), std::bit_cast<uint32_t>(ref.grid.min_z))
        << name;
    EXPECT_LT(fused.min_z, fused.max_z) << name;
  }
}

TEST_F(PassRoad, ASinkFailureComesWhereTheCombinationReportsIt) {
  // Rows of 4096 nodes: the combination's progress goes in blocks of 64 rows.
  GridSettings s = grid(140, 4096);
  const size_t nlon = size_t(s.nlon), nodes = size_t(s.nlat) * nlon;
  std::vector<NodeSample> longitude(nodes), latitude(nodes);
  for (int threads : {1, 4}) {
    Recorder r1, r2;
    PipelineState st1, st2;
    start(st1, s, r1, threads);
    start(st2, s, r2, threads);
    PassMemory store(longitude.data(), nodes);
    longitude_pass(st1, {}, {0, s.nlon}, store);
    r1.events.clear();
    // The sink fails to take row 70: after the progress of the first block.
    const size_t fail_at = 70 * nlon;
    WrittenMemory latitude_store(latitude.data(), nodes);
    latitude_pass(st1, {}, {0, s.nlat}, latitude_store);
    r1.events.push_back("between");
    latitude_store.start_reading();
    store.start_reading();
    TestSink ref_sink(nodes, false, fail_at);
    const std::string expected = thrown_text(
        [&] {
          combine_rows(st1, {0, s.nlat}, store, latitude_store, ref_sink);
        },
        ErrorKind::output);
    EXPECT_EQ(expected, "The sink is full.");
    EXPECT_EQ(r1.events.back(), "at 64");

    TestSink sink(nodes, false, fail_at);
    int32_t violations = 0;
    const std::string text = thrown_text(
        [&] {
          latitude_pass_combined(
              st2, {}, {0, s.nlat}, store, sink, [&] { r2.events.push_back("between"); },
              &violations);
        },
        ErrorKind::output);
    EXPECT_EQ(text, expected) << threads;
    EXPECT_EQ(r2.events, r1.events) << threads;
    EXPECT_FALSE(sink.ended);
  }
}

TEST_F(PassRoad, AFailureToOpenTheSinkWaitsForThePassAndYieldsToItsFailures) {
  GridSettings s = grid(37, 61);
  const size_t nodes = size_t(s.nlat) * size_t(s.nlon);
  std::vector<NodeSample> longitude(nodes);
  for (int threads : {1, 4}) {
    for (bool stop : {false, true}) {
      Recorder r;
      PipelineState st;
      start(st, s, r, threads);
      PassMemory store(longitude.data(), nodes);
      longitude_pass(st, {}, {0, s.nlon}, store);
      r.events.clear();
      r.lines = 0;
      r.stop_after_lines = stop ? 20 : -1;
      int32_t violations = 0;
      TestSink unopened(nodes, true, SIZE_MAX, true);
      const std::string text = thrown_text(
          [&] {
            latitude_pass_combined(
                st, {}, {0, s.nlat}, store, unopened, [&] { r.events.push_back("between"); },
                &violations);
          },
          stop ? ErrorKind::cancelled : ErrorKind::output);
      if (stop) {
        EXPECT_EQ(r.lines, 20) << threads;
        EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "between"), 0) << threads;
      } else {
        EXPECT_EQ(text, "Could not open the grid.");
        EXPECT_EQ(r.lines, 37) << threads;
        EXPECT_EQ(r.events.back(), "between") << threads;
      }
    }
  }
}

}  // namespace
