// The combination rules and the byte scale.
#include "pipeline/combine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

using namespace kelvane;

namespace {

// Checks how a node's two samples, the longitude pass's first and the latitude pass's second,
// become one value, and how that value becomes an image byte. The first two tests pin combine_node
// and image_byte to expected results. The last takes both as the reference for combine_nodes, so
// its results are only as good as those pins.
struct CombineCase {
  const char* name;
  float z1, d1, z2, d2;
  float expected;
  int coincided;
};

TEST(Combine, AppliesTheFirstRuleThatFits) {
  const double d1 = 0.01f, d2 = 0.02f;
  // Each value is weighted by the other's distance to the fourth power, so the nearer one
  // dominates: (100 * 16 + 200 * 1) / 17 = 105.88. The distances start as floats, like the
  // arguments, to carry the same rounding.
  const float weighted = float((100.0 * (d2 * d2) * (d2 * d2) + 200.0 * (d1 * d1) * (d1 * d1)) /
                               ((d1 * d1) * (d1 * d1) + (d2 * d2) * (d2 * d2)));
  const CombineCase cases[] = {
      {"both missing", MISSING_DATA_VALUE, -1, MISSING_DATA_VALUE, -0.5f, MISSING_DATA_VALUE, 1},
      {"longitude missing", MISSING_DATA_VALUE, -1, 42, 0.3f, 42, 0},
      {"latitude missing", 17, 0.3f, MISSING_DATA_VALUE, -0.7f, 17, 0},
      {"on a longitude crossing", 5, 0, 9, 0.1f, 5, 0},
      {"on both crossings", 5, 0, 9, 0, 5, 0},
      {"on a latitude crossing", 5, 0.1f, 9, 0, 9, 0},
      {"weighted", 100, 0.01f, 200, 0.02f, weighted, 0},
  };
  for (const CombineCase& c : cases) {
    int32_t coincided = 0;
    EXPECT_EQ(combine_node(c.z1, c.d1, c.z2, c.d2, &coincided), c.expected) << c.name;
    EXPECT_EQ(coincided, c.coincided) << c.name;
  }
  EXPECT_NEAR(weighted, 105.88, 0.01);
}

TEST(Combine, ScalesBytesOverTheContourRangeAndWraps) {
  const struct {
    float v;
    // The scaled value is cut toward zero, then taken modulo 256: 1010 gives 257.55, 257, then 1;
    // -1 gives -0.255, so 0 and not 255; the missing marker gives -2549, so 11.
    uint8_t expected;
  } cases[] = {{500, 127}, {1000, 255}, {0, 0}, {1010, 1}, {MISSING_DATA_VALUE, 11},
               {-1, 0},    {-4, 255}};
  for (const auto& c : cases) EXPECT_EQ(image_byte(c.v, 0.0f, 1000.0f), c.expected) << c.v;
  EXPECT_EQ(image_byte(3.0e38f, 0.0f, 1.0f), image_byte(3.0e38f, 0.0f, 1.0f));  // no overflow
  EXPECT_EQ(image_byte(123.0f, 100.0f, 0.0f), 0);  // all contours equal
  EXPECT_EQ(image_byte(NAN, 0.0f, 1.0f), 0);
  EXPECT_EQ(image_byte(INFINITY, 0.0f, 1.0f), 0);
}

TEST(Combine, ManyNodesAtOnceAreEachNodeCombinedAlone) {
  // Every pairing of these samples, with values far off the scale, equal and
  // missing distances and distances that are not numbers, in runs whose
  // lengths are not multiples of the nodes done at a time.
  const float zs[] = {100, 250.5f, MISSING_DATA_VALUE, -0.0f, 0.0f, 3.0e9f, -7.0e12f, NAN};
  const float ds[] = {-1, 0, 0.01f, 0.02f, 1.0e-20f, 3.0e10f, NAN, INFINITY};
  std::vector<NodeSample> a;
  std::vector<float> z2, d2;
  for (float za : zs)
    for (float da : ds)
      for (float zb : zs)
        for (float db : ds) {
          // The second distance varies fastest, so the run of 7 below sees only its first seven
          // samples, all with 100 and -1 as the first node.
          a.push_back({za, da});
          z2.push_back(zb);
          d2.push_back(db);
        }
  for (const float range : {1000.0f, 0.0f, 1.0e-30f}) {
    for (const size_t count : {a.size(), size_t(7), size_t(1)}) {
      std::vector<float> values(count);
      std::vector<uint8_t> image(count);
      CombinedRange together;
      combine_nodes(a.data(), z2.data(), d2.data(), count, -50.0f, range, values.data(),
                    image.data(), &together);
      CombinedRange alone;
      for (size_t k = 0; k < count; ++k) {
        // One counter goes through all the calls, so combine_node must add to it, not set it.
        const float v = combine_node(a[k].z, a[k].distance, z2[k], d2[k], &alone.coincided);
        alone.add(v);
        // Bits are compared because a NaN never equals itself and -0.0 equals 0.0.
        ASSERT_EQ(std::bit_cast<uint32_t>(values[k]), std::bit_cast<uint32_t>(v)) << k;
        ASSERT_EQ(image[k], image_byte(v, -50.0f, range)) << k << " range " << range;
      }
      EXPECT_EQ(together.coincided, alone.coincided);
      EXPECT_EQ(std::bit_cast<uint32_t>(together.max), std::bit_cast<uint32_t>(alone.max));
      EXPECT_EQ(std::bit_cast<uint32_t>(together.min), std::bit_cast<uint32_t>(alone.min));
    }
  }
}

}  // namespace
