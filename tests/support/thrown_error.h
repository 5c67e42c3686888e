// The text of the Error a call of the core throws, checked for its kind and
// for the core's silence: nothing may reach standard output on the way.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/error.h"

namespace kelvane {

template <typename Call>
std::string thrown_text(Call&& call, ErrorKind kind) {
  testing::internal::CaptureStdout();
  std::string text = "(no error)";
  try {
    call();
  } catch (const Error& e) {
    EXPECT_EQ(int(e.kind()), int(kind)) << e.what();
    text = e.text();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the core printed";
  return text;
}

}  // namespace kelvane
