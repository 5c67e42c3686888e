// Which GDAL raster formats can hold the grid, from the drivers' own metadata.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "kelvane/kelvane.h"

namespace kelvane {

namespace {

// GDAL's names and flags are read without regard to case.
bool same_word(const std::string& a, const char* b) {
  const std::string bs(b);
  // The sizes are compared first because std::equal reads as many characters of bs as a has.
  return a.size() == bs.size() && std::equal(a.begin(), a.end(), bs.begin(), [](char x, char y) {
           // std::tolower is undefined for negative values other than EOF, and a plain char can be
           // negative, hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Splits at spaces, commas, tabs and newlines. Separators in a row give no empty words, so "Byte,
// Float32" gives two words.
std::vector<std::string> words_of(const std::string& list) {
  std::vector<std::string> words;
  std::string word;
  // The added space ends the last word, which would otherwise not be stored.
  for (const char c : list + " ") {
    if (c == ' ' || c == ',' || c == '\t' || c == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

std::string refusal(const RasterFormat& f, const std::string& why) {
  return "the format '" + f.driver + "' cannot hold the grid's float32 elevations (" + why +
         "): write a format that holds them, such as GTiff (.tif), COG, netCDF (.nc), HFA (.img) "
         "or AAIGrid (.asc)";
}

}  // namespace

// Returns "" for a format that is accepted. The drivers named here are refused first, whatever
// their flags and types say.
std::string raster_format_refusal(const RasterFormat& f) {
  if (same_word(f.driver, "VRT"))
    return refusal(f, "its file would point at a raster that is held only in memory");
  if (same_word(f.driver, "KMLSUPEROVERLAY"))
    return refusal(f, "it stores the raster as 8-bit image tiles");
  if (same_word(f.driver, "CALS")) return refusal(f, "it writes 1-bit images");
  if (!same_word(f.create, "YES") && !same_word(f.create_copy, "YES"))
    return refusal(f, "it does not create files");
  const std::vector<std::string> types = words_of(f.creation_data_types);
  // A driver that lists no types is accepted; a list has to include Float32.
  if (types.empty() || std::any_of(types.begin(), types.end(),
                                   [](const std::string& t) { return same_word(t, "Float32"); }))
    return "";
  std::string listed;
  for (const std::string& t : types) listed += (listed.empty() ? "" : ", ") + t;
  return refusal(f, "its bands are " + listed);
}

}  // namespace kelvane
