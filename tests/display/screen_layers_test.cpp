// Drawing on layers from several threads, merged, against drawing the same
// operations on one screen in order: a random run of lines (each a mixture of
// segments, outlines, boxes, text and points, partly off the screen, in
// colours in and out of range) with draws of the calling thread between them.
#include "display/screen_layers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "display/draw.h"

using namespace kelvane;

namespace {

struct Draw {
  enum Kind { segment, outline, box, text, point } kind;
  int colour, x1, y1, x2, y2;
};

// A canvas-independent record of one draw, replayed on any canvas.
template <class Canvas>
void replay(Canvas& canvas, const Draw& d) {
  switch (d.kind) {
    case Draw::segment:
      draw_line(canvas, d.x1, d.y1, d.x2, d.y2, d.colour);
      break;
    case Draw::outline:
      draw_frame(canvas, d.x1, d.y1, d.colour, d.x2 % 9, d.y2 % 9);
      break;
    case Draw::box:
      draw_box(canvas, d.colour, d.x1, d.y1, d.x2 % 120, d.y2 % 40);
      break;
    case Draw::text:
      draw_text(canvas, d.colour, d.x1, d.y1, "PROCESSING 0123", 1 + d.x2 % 2);
      break;
    case Draw::point:
      draw_point(canvas, d.x1, d.y1, d.colour);
      break;
  }
}

// Draws crowded into a 64 x 48 corner of the screen, spilling over its top
// and left edges, so that lines and the draws between them overlap often.
std::vector<Draw> random_draws(std::mt19937& random, int count) {
  std::uniform_int_distribution<int> kind(0, 4), colour(-2, 258), position(-20, 64), extent(0, 200);
  std::vector<Draw> draws;
  for (int i = 0; i < count; ++i)
    draws.push_back({Draw::Kind(kind(random)), colour(random), position(random), position(random),
                     extent(random), extent(random)});
  return draws;
}

struct DrawRun {
  std::vector<std::vector<Draw>> lines;    // line k at stamp 2 k + 2
  std::vector<std::vector<Draw>> between;  // before line k (the last: after all), at 2 k + 1
};

DrawRun random_run(unsigned seed, int lines) {
  std::mt19937 random(seed);
  DrawRun run;
  std::uniform_int_distribution<int> draws(0, 12), between(0, 3);
  for (int k = 0; k < lines; ++k) {
    run.between.push_back(random_draws(random, k % 5 == 0 ? between(random) : 0));
    run.lines.push_back(random_draws(random, draws(random)));
  }
  run.between.push_back(random_draws(random, 2));
  return run;
}

// The screen after drawing the run in order on it.
std::vector<uint8_t> drawn_in_order(const DrawRun& run, int width, int height, int colours) {
  Screen screen;
  screen.set_graphics_mode(width, height, colours);
  draw_box(screen, 9, 10, 10, 30, 30);  // drawn before the layers
  ScreenCanvas canvas(screen);
  for (size_t k = 0; k <= run.lines.size(); ++k) {
    for (const Draw& d : run.between[k]) replay(canvas, d);
    if (k < run.lines.size())
      for (const Draw& d : run.lines[k]) replay(canvas, d);
  }
  return screen.frame().pixels;
}

// The screen after drawing the run's lines on `workers` threads, each on its
// own layer and taking its lines in a shuffled order, the draws between lines
// on the calling thread's layer, merging while they draw and once at the end.
std::vector<uint8_t> drawn_on_layers(const DrawRun& run, int width, int height, int colours,
                                     int workers, unsigned seed) {
  Screen screen;
  screen.set_graphics_mode(width, height, colours);
  draw_box(screen, 9, 10, 10, 30, 30);
  const uint8_t mask = screen.frame().pixel_mask;
  std::vector<std::unique_ptr<ScreenLayer>> layers;
  for (int w = 0; w <= workers; ++w) layers.push_back(std::make_unique<ScreenLayer>(width, height));

  std::vector<std::vector<size_t>> taken(static_cast<size_t>(workers));
  for (size_t k = 0; k < run.lines.size(); ++k) taken[k % size_t(workers)].push_back(k);
  std::mt19937 random(seed);
  for (std::vector<size_t>& lines : taken) std::shuffle(lines.begin(), lines.end(), random);

  std::atomic<int> running{workers};
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w)
    threads.emplace_back([&, w] {
      for (size_t k : taken[size_t(w)]) {
        LayerCanvas canvas(*layers[size_t(w)], uint32_t(2 * k + 2), mask);
        for (const Draw& d : run.lines[k]) replay(canvas, d);
      }
      --running;
    });
  for (size_t k = 0; k <= run.lines.size(); ++k) {
    LayerCanvas canvas(*layers.back(), uint32_t(2 * k + 1), mask);
    for (const Draw& d : run.between[k]) replay(canvas, d);
    if (running > 0) merge_layers(layers, screen.pixel_data(), 2, true);
  }
  for (std::thread& t : threads) t.join();
  merge_layers(layers, screen.pixel_data(), 3, false);
  return screen.frame().pixels;
}

TEST(ScreenLayers, MergedLayersEqualDrawingInOrder) {
  struct Case {
    int width, height, colours, workers;
  };
  for (const Case& c : {Case{640, 480, 256, 1}, Case{640, 480, 256, 5}, Case{640, 350, 16, 4},
                        Case{320, 200, 256, 7}}) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      const DrawRun run = random_run(seed, 400);
      const std::vector<uint8_t> expected = drawn_in_order(run, c.width, c.height, c.colours);
      const std::vector<uint8_t> layered =
          drawn_on_layers(run, c.width, c.height, c.colours, c.workers, seed);
      ASSERT_EQ(layered.size(), expected.size());
      size_t differing = 0;
      for (size_t i = 0; i < expected.size(); ++i) differing += layered[i] != expected[i];
      EXPECT_EQ(differing, 0u) << c.width << "x" << c.height << "x" << c.colours << ", "
                               << c.workers << " workers, seed " << seed;
    }
  }
}

TEST(ScreenLayers, MergeKeepsPixelsNoLayerDrewAndTellsAChange) {
  Screen screen;
  screen.set_graphics_mode(32, 8, 256);
  draw_box(screen, 5, 0, 0, 32, 8);
  std::vector<std::unique_ptr<ScreenLayer>> layers;
  layers.push_back(std::make_unique<ScreenLayer>(32, 8));
  layers.push_back(std::make_unique<ScreenLayer>(32, 8));
  EXPECT_FALSE(merge_layers(layers, screen.pixel_data(), 1, false));
  LayerCanvas late(*layers[0], 7, 0xFF), early(*layers[1], 3, 0xFF);
  draw_point(late, 1, 1, 0);  // value 0 at a stamp is still a draw
  draw_point(early, 1, 1, 200);
  draw_point(early, 2, 1, 200);
  EXPECT_TRUE(merge_layers(layers, screen.pixel_data(), 1, false));
  EXPECT_EQ(screen.pixel(1, 1), 0);
  EXPECT_EQ(screen.pixel(2, 1), 200);
  EXPECT_EQ(screen.pixel(3, 1), 5);
  EXPECT_FALSE(merge_layers(layers, screen.pixel_data(), 1, false));  // nothing new
}

}  // namespace
