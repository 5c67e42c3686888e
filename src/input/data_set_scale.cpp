/*
 * Turns a number of decimals into the text of a scale factor and back, by comparing with the texts
 * it would write itself instead of parsing a number.
 */
#include "input/data_set_scale.h"

#include <cstdio>
#include <fstream>

namespace kelvane {

std::string zscale_file_text(int decimals) {
  if (decimals <= 0 || decimals > max_data_set_decimals) return "";
  double factor = 1.0;
  for (int i = 0; i < decimals; ++i) factor *= 10.0;
  char buf[40];
  // Two decimals give the factor 100 and the text 0.01.
  std::snprintf(buf, sizeof buf, "%.*f\n", decimals, 1.0 / factor);
  return buf;
}

int decimals_of_zscale(const std::string& text) {
  // The match is exact: 0.1 without its line feed gives 0.
  for (int d = 1; d <= max_data_set_decimals; ++d)
    if (text == zscale_file_text(d)) return d;
  return 0;
}

int read_data_set_decimals(const std::string& base) {
  std::ifstream in(base + ".zscale", std::ios::binary);
  if (!in) return 0;
  // A recorded factor is a few bytes; anything longer records none.
  std::string text;
  char c;
  while (text.size() < 16 && in.get(c)) text += c;
  return decimals_of_zscale(text);
}

}  // namespace kelvane
