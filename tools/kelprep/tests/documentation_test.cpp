// kelprep's man page and bash completion against its help text: the page
// renders without a warning and describes every option that the help lists,
// and the completion offers each of them.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "options.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

using namespace kelvane;

namespace {

// The options that the help text describes: the first word of each line
// that starts with two blanks and a dash.
std::set<std::string> help_options() {
  std::set<std::string> options;
  std::istringstream help(help_text());
  for (std::string line; std::getline(help, line);)
    if (line.rfind("  -", 0) == 0) options.insert(line.substr(2, line.find(' ', 2) - 2));
  return options;
}

// The options that the man page describes: the tag lines of its .TP
// paragraphs, with groff's "\-" read as "-".
std::set<std::string> man_page_options(const std::string& page) {
  std::set<std::string> options;
  std::istringstream in(page);
  bool tag = false;
  for (std::string line; std::getline(in, line);) {
    if (tag && (line.rfind(".B ", 0) == 0 || line.rfind(".BI ", 0) == 0)) {
      std::string word = line.substr(line.find(' ') + 1);
      word = word.substr(0, word.find(' '));
      for (size_t at; (at = word.find("\\-")) != std::string::npos;) word.replace(at, 2, "-");
      if (word.rfind("-", 0) == 0) options.insert(word);
    }
    tag = line == ".TP";
  }
  return options;
}

std::string bash_completion(const std::vector<std::string>& words) {
  std::string script = std::string("source '") + KELPREP_COMPLETION + "'; COMP_WORDS=(";
  for (const std::string& w : words) script += "'" + w + "' ";
  script += "); COMP_CWORD=" + std::to_string(words.size() - 1) +
            "; _kelprep; printf '%s\\n' \"${COMPREPLY[@]}\"";
  TempDir dir;
  const RunResult r = run_program(BASH_PROGRAM, {"-c", script}, dir.path().string(), "");
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

std::set<std::string> lines_of(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.insert(line);
  return lines;
}

TEST(KelprepManPage, RendersWithoutWarnings) {
  ASSERT_NE(std::string(GROFF_PROGRAM), "") << "groff not found (groff-base)";
  TempDir dir;
  const RunResult r =
      run_program(GROFF_PROGRAM, {"-ww", "-man", "-z", KELPREP_MAN_PAGE}, dir.path().string(), "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

TEST(KelprepManPage, DescribesEveryOptionOfTheHelp) {
  const std::set<std::string> help = help_options();
  ASSERT_GT(help.size(), 25u);
  EXPECT_EQ(man_page_options(read_file(KELPREP_MAN_PAGE)), help);
}

TEST(KelprepCompletion, OffersEveryOptionOfTheHelp) {
  EXPECT_EQ(lines_of(bash_completion({"kelprep", "-"})), help_options());
  EXPECT_EQ(lines_of(bash_completion({"kelprep", "-a", "elev", "-b"})),
            (std::set<std::string>{"-batch", "-border"}));
}

TEST(KelprepCompletion, ValuesOfOptions) {
  const std::vector<std::string>& methods = resampling_methods();
  EXPECT_EQ(lines_of(bash_completion({"kelprep", "-t_srs", "EPSG:32632", "-r", ""})),
            std::set<std::string>(methods.begin(), methods.end()));
  // Inside -te's four numbers nothing is offered.
  EXPECT_EQ(bash_completion({"kelprep", "-te", "5", "49", "-"}), "\n");
  EXPECT_NE(lines_of(bash_completion({"kelprep", "-of", "GT"})).count("GTiff"), 0u);
}

}  // namespace
