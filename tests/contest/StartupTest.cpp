// The contest tool's command line, pilot-name check and stored window places.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "startup.h"

namespace {

struct CommandLineCase {
  const char *what;
  std::vector<std::string> args;
  std::optional<std::string> file;
  std::optional<std::string> output;
  std::optional<int> factorSet;
};

std::ostream &operator<<(std::ostream &out, const CommandLineCase &c) { return out << c.what; }

class CommandLines : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLines, ReadAsTheLogBookProgramAndUsersGiveThem) {
  const CommandLineCase &c = GetParam();
  hm::CommandLine line = hm::ParseCommandLine(c.args);
  EXPECT_FALSE(line.noArguments);
  EXPECT_EQ(line.fileName, c.file);
  EXPECT_EQ(line.outputFolder, c.output);
  EXPECT_EQ(line.factorSet, c.factorSet);
}

INSTANTIATE_TEST_SUITE_P(
    Startup, CommandLines,
    ::testing::Values(
        CommandLineCase{"log book call", {"-C", "-f", "/fl/a.igc", "-o", "/fl"}, "/fl/a.igc", "/fl/", std::nullopt},
        CommandLineCase{"-o as last argument", {"-f", "a.igc", "-o"}, "a.igc", std::nullopt, std::nullopt},
        CommandLineCase{"-f as last argument", {"-o", "/x/", "-f"}, std::nullopt, "/x/", std::nullopt},
        CommandLineCase{"folder already ends with a separator", {"-o", "/x/"}, std::nullopt, "/x/", std::nullopt},
        CommandLineCase{"folder ending with a backslash", {"-o", "C:\\fl\\"}, std::nullopt, "C:\\fl\\", std::nullopt},
        CommandLineCase{"empty folder", {"-o", ""}, std::nullopt, "/", std::nullopt},
        CommandLineCase{"OLC factors", {"-OLC"}, std::nullopt, std::nullopt, 1},
        CommandLineCase{"XC factors after OLC", {"-OLC", "-XC"}, std::nullopt, std::nullopt, 0},
        CommandLineCase{"longer argument beginning with -OLC", {"-OLCX"}, std::nullopt, std::nullopt, 1},
        CommandLineCase{"lower case is ignored (-olc is -o without a folder)", {"-xc", "-olc"}, std::nullopt, std::nullopt, std::nullopt},
        CommandLineCase{"first argument is the file", {"a.igc", "-OLC"}, "a.igc", std::nullopt, 1},
        CommandLineCase{"a later -f replaces it", {"a.igc", "-f", "b.igc"}, "b.igc", std::nullopt, std::nullopt},
        CommandLineCase{"later -o replaces earlier", {"-o", "/a", "-o", "/b"}, std::nullopt, "/b/", std::nullopt},
        CommandLineCase{"-f takes an argument beginning with -", {"-f", "-OLC"}, "-OLC", std::nullopt, std::nullopt},
        CommandLineCase{"a second plain argument is ignored", {"a.igc", "b.igc"}, "a.igc", std::nullopt,
                        std::nullopt}));

TEST(CommandLine, NoArgumentsAtAllIsReported) {
  hm::CommandLine line = hm::ParseCommandLine({});
  EXPECT_TRUE(line.noArguments);
  EXPECT_FALSE(line.fileName);
  EXPECT_FALSE(hm::ParseCommandLine({"-C"}).noArguments);
}

TEST(TextLanguage, FollowsTheNameTheLogBookStartsTheToolUnder) {
  const std::pair<const char *, const char *> rows[] = {
      {"/opt/quillbar/program/QBWOlcEN", "en"}, {"QBWOLCEN", "en"}, {"./qbwolcen", "en"},
      {"/opt/quillbar/program/QBWOlcGE", ""},   {"hollowmap", ""},  {"/opt/QBWOlcEN/hollowmap", ""},
      {"QBWOlcENX", ""},                        {"", ""},
  };
  for (const auto &[program, language] : rows) EXPECT_EQ(hm::TextLanguageOfProgram(program), language) << program;
}

TEST(PilotNames, DifferOnlyWhenNeitherContainsTheOther) {
  struct Case {
    const char *file, *profile;
    bool differ;
  } cases[] = {
      {"Hans Meier", "Meier", false},  // the profile holds the family name only
      {"Meier", "Hans Meier", false},
      {"Hans Meier", "Müller", true},
      {"Hans Meier", "meier", true},   // case-sensitive
      {"", "Müller", false},           // no pilot in the file
      {"Hans Meier", "", false},       // no name in the profile
  };
  for (const Case &c : cases) EXPECT_EQ(hm::PilotNamesDiffer(c.file, c.profile), c.differ) << c.file << " / " << c.profile;
}

TEST(StoredPlaces, DialogPlacesFallBackAndStayOnTheScreen) {
  struct Case {
    std::optional<std::string> stored;
    int x, y;
  } cases[] = {
      {std::nullopt, 50, 100}, {"", 50, 100},          {"300 200", 300, 200}, {"2000 50", 100, 50},
      {"-5 300", 100, 300},    {"30 1001", 30, 100},   {"abc", 50, 100},      {"7", 50, 100},
      {"1400 1000", 1400, 1000},
  };
  for (const Case &c : cases) {
    auto place = hm::StoredDialogPlace(c.stored);
    EXPECT_EQ(place[0], c.x) << c.stored.value_or("(absent)");
    EXPECT_EQ(place[1], c.y) << c.stored.value_or("(absent)");
  }
}

TEST(StoredPlaces, WindowRectsNeedFourNumbers) {
  EXPECT_EQ(hm::StoredWindowRect(std::string("10 20 300 400")), (std::array<int, 4>{10, 20, 300, 400}));
  EXPECT_EQ(hm::StoredWindowRect(std::string("-1 -1 300 400")), (std::array<int, 4>{-1, -1, 300, 400}));
  EXPECT_FALSE(hm::StoredWindowRect(std::string("10 20 300")));
  EXPECT_FALSE(hm::StoredWindowRect(std::string("")));
  EXPECT_FALSE(hm::StoredWindowRect(std::nullopt));
  EXPECT_EQ(hm::RectText(-1, 2, 300, 400), "-1 2 300 400");
}

}  // namespace
