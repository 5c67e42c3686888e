// The progress view drawing the passes' lines on the workers that evaluate
// them leaves the screen that drawing every line in line order leaves.
#include "display/progress_view.h"

#include <random>
#include <vector>

#include "display_fixture.h"
#include "pipeline/ordered_lines.h"

using namespace kelvane;

namespace {

// A pass of random lines whose values reach far beyond the Z range, so that
// the profiles cross the banners, each other and the screen's edges; some
// nodes have no value, some violate their isopleths.
struct Pass {
  LineKind kind;
  std::vector<float> positions, along;
  std::vector<LineNodes> lines;
};

Pass random_pass(LineKind kind, const GridSettings& s, std::mt19937& random) {
  Pass pass{kind, {}, {}, {}};
  const bool longitude = kind == LineKind::longitude_line;
  for (int32_t i = 0; i < (longitude ? s.nlon : s.nlat); ++i)
    pass.positions.push_back(longitude ? s.upper_left_lon + float(i) * s.dlon
                                       : s.upper_left_lat - float(i) * s.dlat);
  for (int32_t j = 0; j < (longitude ? s.nlat : s.nlon); ++j)
    pass.along.push_back(longitude ? s.upper_left_lat - float(j) * s.dlat
                                   : s.upper_left_lon + float(j) * s.dlon);
  std::uniform_real_distribution<float> z(-3000.0f, 4000.0f);
  std::uniform_int_distribution<int> chance(0, 19);
  for (size_t i = 0; i < pass.positions.size(); ++i) {
    LineNodes line;
    for (size_t j = 0; j < pass.along.size(); ++j) {
      line.z.push_back(chance(random) == 0 ? MISSING_DATA_VALUE : z(random));
      line.result.push_back(int8_t(chance(random) < 2 ? 0 : 1));
    }
    pass.lines.push_back(line);
  }
  return pass;
}

class ProgressViewTest : public DisplayTest {
 protected:
  // The passes' drawing as the pipeline does it, with banners between lines
  // (as the chunk saves of the longitude pass draw them) after every third
  // line of both passes, and the screen after the last line. With workers 0
  // the lines are prepared and drawn in line order, without layers. (The
  // combination's banner would cover the banners' box.)
  std::vector<uint8_t> draw_run(char letter, const GridSettings& s, std::vector<Pass> passes,
                                int workers) {
    fresh_display();
    start(letter);
    ProgressView view(display(), s, 0, false);
    view.start();
    view.phase(Phase::making_border);
    for (Pass& pass : passes) {
      const bool longitude = pass.kind == LineKind::longitude_line;
      view.phase(longitude ? Phase::longitude_lines : Phase::latitude_lines);
      const int64_t lines = int64_t(pass.lines.size());
      const auto consume = [&](int64_t i) {
        view.line(pass.kind, pass.positions[size_t(i)], pass.along, pass.lines[size_t(i)]);
        if (i % 3 == 1 && i + 1 < lines) {
          view.phase(Phase::saving_longitude);
          view.phase(longitude ? Phase::longitude_lines : Phase::latitude_lines);
        }
      };
      if (workers == 0) {
        for (int64_t i = 0; i < lines; ++i) {
          view.prepare_line(pass.kind, pass.positions[size_t(i)], pass.along,
                            pass.lines[size_t(i)]);
          consume(i);
        }
      } else {
        view.lines_begin(pass.kind, lines, workers);
        run_lines_in_order(
            lines, workers, 1, 4 * workers,
            [&](int64_t i, int worker) {
              view.prepare_line_at({i, worker}, pass.kind, pass.positions[size_t(i)], pass.along,
                                   pass.lines[size_t(i)]);
            },
            consume);
      }
      if (longitude) view.phase(Phase::saving_longitude);
    }
    view.merge_layers_into_screen();
    return frame_buffer().pixels;
  }
};

TEST_F(ProgressViewTest, LinesDrawnOnWorkersLeaveTheScreenOfLineOrder) {
  GridSettings s = make_grid_settings(50.0f, -120.0f, 0.05f, 0.04f, 60, 90, 0.5f);
  s.min_z = 0.0f;
  s.max_z = 1000.0f;
  std::mt19937 random(11);
  const std::vector<Pass> passes = {random_pass(LineKind::longitude_line, s, random),
                                    random_pass(LineKind::latitude_line, s, random)};
  // More workers than layers take turns on them.
  for (const int workers : {1, 3, ProgressView::max_worker_layers + 4}) {
    for (const char letter : {'X', 'E'}) {
      const std::vector<uint8_t> expected = draw_run(letter, s, passes, 0);
      const std::vector<uint8_t> layered = draw_run(letter, s, passes, workers);
      ASSERT_EQ(layered.size(), expected.size());
      size_t differing = 0;
      for (size_t i = 0; i < expected.size(); ++i) differing += layered[i] != expected[i];
      EXPECT_EQ(differing, 0u) << workers << " workers, type " << letter;
    }
  }
}

}  // namespace
