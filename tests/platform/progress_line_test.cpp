/*
 * Compares status lines built from a phase name, a count, a total, seconds elapsed and a width in
 * columns. The bar takes the columns the texts leave over.
 */
#include "platform/progress_line.h"

#include <gtest/gtest.h>

using namespace kelvane;

namespace {

TEST(ProgressLine, PhaseCountBarAndTimeLeft) {
  EXPECT_EQ(format_progress_line("longitude lines", 5, 10, 10.0, 53),
            "longitude lines  5/10 [##########..........] 10s left");
  EXPECT_EQ(format_progress_line("latitude lines", 0, 300, 5.0, 50),
            "latitude lines  0/300 [..................] -- left");
  // 30 rows in 90 s leave 90 * 70 / 30 = 210 s, and 30% of 14 bar columns is 4.2, drawn as 4.
  EXPECT_EQ(format_progress_line("combining rows", 30, 100, 90.0, 50),
            "combining rows  30/100 [####..........] 3m30s left");
  // After only 0.5 s there is no estimate, though half the rows are done.
  EXPECT_EQ(format_progress_line("combining rows", 1, 2, 0.5, 40).find("-- left"), 33u);
}

TEST(ProgressLine, FitsTheWidthAndClampsTheCount) {
  const std::string line = format_progress_line("longitude lines", 12, 10, 3.0, 50);
  EXPECT_EQ(line.size(), 50u);
  EXPECT_NE(line.find("10/10"), std::string::npos);
  EXPECT_NE(line.find("0s left"), std::string::npos);
  // Too narrow a terminal: the bar keeps 10 columns and the line is cut.
  EXPECT_EQ(format_progress_line("latitude lines", 1, 2, 0.5, 20).size(), 20u);
}

TEST(ProgressLine, LastStateSaysDoneAndTheRunsTime) {
  EXPECT_EQ(format_finished_line("combining rows", 12, 0.04, 60),
            "combining rows  12/12 [############] done; the run took 0.0s");
  EXPECT_EQ(format_finished_line("combining rows", 4000, 2.26, 66),
            "combining rows  4000/4000 [##############] done; the run took 2.3s");
  // Rounding comes before the choice of unit, so 59.97 does not print as 60.0s.
  EXPECT_EQ(format_finished_line("combining rows", 10, 59.97, 60),
            "combining rows  10/10 [###########] done; the run took 1m00s");
  // 3725 s is 1 h 2 min 5 s; from an hour up the seconds are dropped.
  EXPECT_EQ(format_finished_line("combining rows", 10, 3725.0, 60),
            "combining rows  10/10 [###########] done; the run took 1h02m");
  EXPECT_EQ(format_finished_line("combining rows", 10, 1.0, 30).size(), 30u);
}

}  // namespace
