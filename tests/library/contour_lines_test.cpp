// Splitting lines that exceed the data set's point count.
#include "kelvane/contour_lines.h"

#include <gtest/gtest.h>

using namespace kelvane;

namespace {

// Point i lies at latitude i and longitude -i, so a latitude tells a point's place in the line and
// a lost, repeated or reordered point shows up.
ContourLine numbered_line(int n, int32_t attribute) {
  ContourLine line;
  line.attribute = attribute;
  for (int i = 0; i < n; ++i) line.points.push_back({float(i), float(-i)});
  return line;
}

struct SplitCase {
  std::string name;
  int points;
  int32_t max_points;
  std::vector<size_t> piece_sizes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SplitCase.
void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << c.name;
}

class SplitLongLines : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitLongLines, PiecesShareJoinsAndKeepEverySegment) {
  const SplitCase& c = GetParam();
  const std::vector<ContourLine> pieces =
      split_long_lines({numbered_line(2, 7), numbered_line(c.points, 9)}, c.max_points);
  // Fatal, because the loop below indexes pieces by the expected count.
  ASSERT_EQ(pieces.size(), 1 + c.piece_sizes.size());
  EXPECT_EQ(pieces[0].points.size(), 2u);  // a short line passes unchanged
  int next = 0;
  for (size_t k = 0; k < c.piece_sizes.size(); ++k) {
    const ContourLine& piece = pieces[1 + k];
    EXPECT_EQ(piece.attribute, 9);
    ASSERT_EQ(piece.points.size(), c.piece_sizes[k]) << k;
    // Each piece starts where the last ended, so its points run on from there.
    if (k > 0) --next;
    for (const ContourPoint& p : piece.points) EXPECT_EQ(p.lat, float(next++));
  }
  // Catches points dropped from the end of the last piece.
  EXPECT_EQ(next, c.points);
}

// Each join is stored twice, so the sizes add up to the points plus the pieces less one: 32767 +
// 32767 + 4468 = 70002 for 70000 points.
const SplitCase split_cases[] = {
    {"AtTheLimit", 5, 5, {5}},
    {"OneOver", 6, 5, {5, 2}},
    {"TwoFullPieces", 9, 5, {5, 5}},
    {"ThreePieces", 10, 5, {5, 5, 2}},
    {"SegmentEach", 4, 2, {2, 2, 2}},
    {"OneOverTheFormat", 32768, 32767, {32767, 2}},
    {"SeventyThousand", 70000, 32767, {32767, 32767, 4468}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SplitLongLines, testing::ValuesIn(split_cases),
                         [](const testing::TestParamInfo<SplitCase>& i) { return i.param.name; });

}  // namespace
