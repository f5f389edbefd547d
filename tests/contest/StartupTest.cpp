// The contest tool's command line, pilot-name check and stored window places.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <ostream>

#include "startup.h"

namespace {

// One row of the command-line table: a label, the arguments as given, and the expected file,
// output folder and factor set, where nullopt means the parsed field must stay empty.
struct CommandLineCase {
  const char *what;
  std::vector<std::string> args;
  std::optional<std::string> file;
  std::optional<std::string> output;
  std::optional<int> factorSet;
};

// Printing a row as its label lets gtest name the failing row in its messages.
std::ostream &operator<<(std::ostream &out, const CommandLineCase &c) { return out << c.what; }

class CommandLines : public ::testing::TestWithParam<CommandLineCase> {};

// Every row passes at least one argument, so noArguments must be false in each of them.
TEST_P(CommandLines, ReadAsTheLogBookProgramAndUsersGiveThem) {
  const CommandLineCase &c = GetParam();
  hm::CommandLine line = hm::ParseCommandLine(c.args);
  EXPECT_FALSE(line.noArguments);
  EXPECT_EQ(line.fileName, c.file);
  EXPECT_EQ(line.outputFolder, c.output);
  EXPECT_EQ(line.factorSet, c.factorSet);
}

// The rows fix these rules. A folder after -o gains a trailing "/" unless it already ends in "/"
// or "\", so "/fl" becomes "/fl/" and "" becomes "/". A flag given last with no value leaves its
// field empty. -OLC and any argument beginning with it give factor set 1, and -XC gives 0, with
// the later flag winning. The first plain argument is the file, a later -f replaces it, and -f
// takes the next argument even when it begins with "-".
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

// Only an empty list sets noArguments; a lone "-C" clears it even though it fills no field.
TEST(CommandLine, NoArgumentsAtAllIsReported) {
  hm::CommandLine line = hm::ParseCommandLine({});
  EXPECT_TRUE(line.noArguments);
  EXPECT_FALSE(line.fileName);
  EXPECT_FALSE(hm::ParseCommandLine({"-C"}).noArguments);
}

// Only a program whose last path part is QBWOlcEN, in any letter case, gives "en". The same name
// as a folder, a longer name, another language suffix or an empty string give "".
TEST(TextLanguage, FollowsTheNameTheLogBookStartsTheToolUnder) {
  const std::pair<const char *, const char *> rows[] = {
      {"/opt/quillbar/program/QBWOlcEN", "en"}, {"QBWOLCEN", "en"}, {"./qbwolcen", "en"},
      {"/opt/quillbar/program/QBWOlcGE", ""},   {"hollowmap", ""},  {"/opt/QBWOlcEN/hollowmap", ""},
      {"QBWOlcENX", ""},                        {"", ""},
  };
  // Streaming the program name into the failure message names the row that failed.
  for (const auto &[program, language] : rows) EXPECT_EQ(hm::TextLanguageOfProgram(program), language) << program;
}

// The names differ only when both are non-empty and neither holds the other as a substring,
// compared with letter case: "Meier" sits inside "Hans Meier", but "meier" does not.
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

// An absent, empty, unparsable or one-number entry gives 50 100. A coordinate out of range is
// replaced by 100 on its own axis: "2000 50" gives 100 50, and "30 1001" gives 30 100. Since "1400
// 1000" is kept, y may reach 1000.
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

// Exactly four numbers make a rect, negatives included; three numbers, an empty string or no entry
// give an empty optional. RectText writes the four numbers joined by single spaces, the form the
// reader takes.
TEST(StoredPlaces, WindowRectsNeedFourNumbers) {
  EXPECT_EQ(hm::StoredWindowRect(std::string("10 20 300 400")), (std::array<int, 4>{10, 20, 300, 400}));
  EXPECT_EQ(hm::StoredWindowRect(std::string("-1 -1 300 400")), (std::array<int, 4>{-1, -1, 300, 400}));
  EXPECT_FALSE(hm::StoredWindowRect(std::string("10 20 300")));
  EXPECT_FALSE(hm::StoredWindowRect(std::string("")));
  EXPECT_FALSE(hm::StoredWindowRect(std::nullopt));
  EXPECT_EQ(hm::RectText(-1, 2, 300, 400), "-1 2 300 400");
}

// A stored window rect is moved the least into the screen's free area, and
// cut to its size where larger; a rect that fits stays as it is.
TEST(StoredPlaces, WindowRectsComeInsideTheScreen) {
  using rectT = std::array<int, 4>;
  // Rects are x, y, width, height. For {3000, 3000, 600, 450} the rect moves to x = 1280 − 600 =
  // 680 and y = 1024 − 450 = 574.
  constexpr rectT kScreen{0, 0, 1280, 1024};
  // Int extremes check a placement where x + width cannot be formed in int: a width of max is cut
  // to 1280, and x and y end at the area's corner.
  constexpr int kFar = std::numeric_limits<int>::max(), kFarLeft = std::numeric_limits<int>::min();
  struct Case {
    const char *what;
    rectT stored, area, placed;
  } cases[] = {
      {"fits", {400, 300, 298, 275}, kScreen, {400, 300, 298, 275}},
      {"the whole screen", {0, 0, 1280, 1024}, kScreen, {0, 0, 1280, 1024}},
      {"beyond the right and the lower edge", {3000, 3000, 600, 450}, kScreen, {680, 574, 600, 450}},
      {"beyond the left and the upper edge", {-20, -5000, 300, 200}, kScreen, {0, 0, 300, 200}},
      {"partly over the right edge", {1100, 10, 300, 200}, kScreen, {980, 10, 300, 200}},
      {"wider than the screen", {10, 10, 2000, 300}, kScreen, {0, 10, 1280, 300}},
      {"higher than the screen", {10, 500, 300, 1100}, kScreen, {10, 0, 300, 1024}},
      {"no size", {10, 10, 0, -1}, kScreen, {10, 10, 1, 1}},
      {"at the far ends of the numbers", {kFar, kFarLeft, kFar, 450}, kScreen, {0, 0, 1280, 450}},
      {"under a panel along the top", {0, 0, 600, 450}, {0, 30, 1280, 994}, {0, 30, 600, 450}},
      {"on a second screen", {1300, 100, 600, 450}, {1280, 0, 1920, 1080}, {1300, 100, 600, 450}},
      {"left of a second screen", {100, 100, 600, 450}, {1280, 0, 1920, 1080}, {1280, 100, 600, 450}},
  };
  // A zero or negative size becomes 1, and an area with a nonzero origin, such as a second screen
  // at x 1280, is the bound the rect is moved into.
  for (const Case &c : cases) EXPECT_EQ(hm::RectInside(c.stored, c.area), c.placed) << c.what;
}

}  // namespace
