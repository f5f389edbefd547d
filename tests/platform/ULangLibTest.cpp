/*
 * Tests the language-module layer: texts parsed from `@Name=value` header lines and `number=text`
 * entries, looked up by number, with `{n}`, `{n:part}` and `{n,default}` placeholders expanded
 * again and again, and format texts checked against their arguments. The fixture installs one
 * parsed module as the primary module before each test and releases it after, so calls given no
 * module read that shared global. The loading tests point the program directory at a temporary or
 * source data folder and record message boxes so they can be counted. They reset the directory at
 * the end so that later tests do not inherit it.
 */
#include "platform/langmod/ULangLib.h"

#include <gtest/gtest.h>

#include <set>

#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"
#include "platform/langmod/RuntimeFiles.h"
#include "util/UUserDialogs.h"

namespace {

// Builds a module from entry lines placed after a fixed two-line header that gives the language
// name and id. A parse failure fails the test with the parser's message, but the null pointer is
// still returned, so callers must not assume they got a module.
std::unique_ptr<LangModuleCT> Module(const std::string &body, int languageId = 1033) {
  LangLoadErrorT err;
  auto m = LangModuleCT::Parse("@LanguageName=Test\n@LanguageId=" + std::to_string(languageId) + "\n" + body,
                               "test.lng", &err);
  EXPECT_TRUE(m) << err.text;
  return m;
}

class ULangLib : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each entry covers a case. 69 and 70 hold |-separated parts, and 70 also holds an escaped
    // newline. 71 is present but empty. 80 and 81 nest references, 90 to 93 refer to themselves or
    // to each other, 94 holds a {0} that must stay as written, and 100 and 101 are printf-style
    // formats.
    SetPrimaryLangModule(Module(
        "12=twelve\n"
        "13=Ok\n"
        "22=NSEW\n"
        "69=Cancel|Stops the transfer\n"
        "70=Line one\\nLine two|third\n"
        "71=\n"
        "80=has {12} inside\n"
        "81=goes {80} deeper\n"
        "90=self {90}\n"
        "91=ping {92}\n"
        "92=pong {91}\n"
        "93={93}{93}\n"
        "94=zero {0} stays\n"
        "4049=Save flight\n"
        "100=%d flights in %s\n"
        "101=%s flights\n"));
  }
  // Releasing here keeps the primary module from leaking into the loading tests, which check the
  // state with no module.
  void TearDown() override { ReleaseLanguage(); }
};

// One expansion case: the input, the text it must become, and the return code. The table shows 0
// when some placeholder was replaced and -1 when none was.
struct ExpandCase {
  const char *in;
  const char *out;
  int result;
};

TEST_F(ULangLib, PlaceholdersInAllFourForms) {
  const ExpandCase cases[] = {
      {"{4049}", "Save flight", 0},
      {"{4220,Waypoint}", "{_??_4220,Waypoint}", -1},
      {"{69:0}", "Cancel", 0},
      {"{69:1}", "Stops the transfer", 0},
      {"{69:2}", "", 0},
      {"{69}", "Cancel|Stops the transfer", 0},
      {"{69:0,cancel}", "Cancel", 0},
      {"{70:1}", "Line two", 0},
      {"{70:2}", "third", 0},
      {"{12:0}", "twelve", 0},   // a text without separator is its own part 0
      {"{12:1}", "", 0},
      {"{71,fallback}", "fallback", 0},  // present but empty: the default
      {"{71:3,fallback}", "fallback", 0},
      {"{71}", "", 0},
      {"[{13}] and [{12}]", "[Ok] and [twelve]", 0},
      {"{12}{12}", "twelvetwelve", 0},
      {"{80}", "has twelve inside", 0},   // the supplied text is expanded again
      {"{81}", "goes has twelve inside deeper", 0},
      {"{1", "{1", -1},
      {"{x}", "{x}", -1},
      {"{12:}", "twelve", 0},
      {"{12:a}", "{12:a}", -1},
      {"{12,a{b}", "twelve", 0},              // "}" closes at the first one: default "a{b"
      {"{{12}}", "{twelve}", 0},
      {"{_??_12}", "{_??_12}", -1},
      {"{0}", "{0}", -1},
      {"{94}", "zero {0} stays", 0},
      {"{99999999999}", "{_??_99999999999}", -1},
      {"plain text", "plain text", -1},
  };
  for (const auto &c : cases) {
    std::string s = c.in;
    // Passing nullptr selects the primary module set in SetUp.
    EXPECT_EQ(ExpandLangPlaceholders(nullptr, s), c.result) << c.in;
    EXPECT_EQ(s, c.out) << c.in;
  }
}

TEST_F(ULangLib, SelfReferencesAndCyclesEnd) {
  // Each of these texts refers to itself, directly or through another entry. Expansion must still
  // end, with success and with a result no longer than twice kMaxLangTextLength.
  for (const char *in : {"{90}", "{91}", "{93}"}) {
    std::string s = in;
    EXPECT_EQ(ExpandLangPlaceholders(nullptr, s), 0) << in;
    EXPECT_LE(s.size(), 2 * kMaxLangTextLength) << in;
  }
  // {90} expands to "self " followed by itself, so the first ten characters show two rounds.
  std::string s = "{90}";
  ExpandLangPlaceholders(nullptr, s);
  EXPECT_EQ(s.substr(0, 10), "self self ");
  // GetLangStr expands too: 92 gives "pong " and then the "ping " of 91.
  EXPECT_EQ(GetLangStr(92).substr(0, 10), "pong ping ");
}

TEST_F(ULangLib, TranslateTextLeavesShortTextsAlone) {
  // A text too short to hold a complete placeholder returns -1 and is left unchanged.
  std::string s = "{1";
  EXPECT_EQ(TranslateText(nullptr, s), -1);
  EXPECT_EQ(s, "{1");
  s = "ab";
  EXPECT_EQ(TranslateText(nullptr, s), -1);
  s = "{13}";
  EXPECT_EQ(TranslateText(nullptr, s), 0);
  EXPECT_EQ(s, "Ok");
  // The text around the placeholder is kept, here a leading & and trailing dots.
  EXPECT_EQ(TranslateStr("&{13}..."), "&Ok...");
  std::vector<std::string> lines{"{12}", "{69:1}", "x"};
  // Each element is translated in place, and an element without a placeholder stays as it is.
  TranslateStrings(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"twelve", "Stops the transfer", "x"}));
}

TEST_F(ULangLib, ExpandsFromTheGivenModule) {
  auto other = Module("12=zwölf\n");
  std::string s = "{12} {13}";
  // Only the module passed in is searched, so 13, which exists in the primary module, is marked
  // unknown here.
  EXPECT_EQ(TranslateText(other.get(), s), 0);
  EXPECT_EQ(s, "zwölf {_??_13}");
}

TEST_F(ULangLib, LookupByNumber) {
  EXPECT_EQ(GetLangStr(22), "NSEW");
  EXPECT_EQ(GetLangStr(80), "has twelve inside");
  EXPECT_EQ(GetLangStr(71), "{71,not found!}");  // an empty entry counts as missing
  EXPECT_EQ(GetLangStr(5000), "{5000,not found!}");
  EXPECT_EQ(GetLangStr(65536 + 22), "NSEW");  // the number is taken as 16 bits
  std::string out;
  // LoadLangResString returns the raw text without expanding it, along with its length: 15 for
  // "has {12} inside". For a missing number it returns 0 and sets out to the number written in
  // decimal.
  EXPECT_EQ(LoadLangResString(PrimaryLangModule(), 80, out), 15u);
  EXPECT_EQ(out, "has {12} inside");
  EXPECT_EQ(LoadLangResString(PrimaryLangModule(), 5000, out), 0u);
  EXPECT_EQ(out, "5000");
}

TEST_F(ULangLib, FormatTextsAreCheckedAgainstTheirArguments) {
  // A format is used only when its conversions match the arguments given. A missing number gives
  // the same not-found marker that GetLangStr gives.
  EXPECT_EQ(FormatLangStr(100, {12, "2024"}), "12 flights in 2024");
  EXPECT_EQ(FormatLangStr(101, {12}), "%s flights");       // a wrong text shows as it stands
  EXPECT_EQ(FormatLangStr(100, {12}), "%d flights in %s");  // too few arguments
  EXPECT_EQ(FormatLangStr(5000, {1}), "{5000,not found!}");
}

TEST_F(ULangLib, RingOfTwentyBuffers) {
  // GetLangStrP hands out pointers into a ring of twenty buffers. A pointer stays valid through
  // nineteen further calls, and the twentieth call reuses its buffer.
  const char *first = GetLangStrP(12);
  EXPECT_STREQ(first, "twelve");
  const char *second = GetLangStrP(12);
  EXPECT_NE(first, second);
  for (int i = 0; i < 18; ++i) GetLangStrP(13);
  EXPECT_STREQ(first, "twelve");  // still valid after 19 further lookups
  EXPECT_EQ(GetLangStrP(22), first);
  EXPECT_STREQ(first, "NSEW");
}

TEST(ULangLibLoading, MissingModuleGivesOneBoxAndMarkedTexts) {
  // The program directory is an empty temporary folder, so the module file cannot be found there.
  qbtest::ScopedRecordingDialogs recorder;
  qbtest::TempDir dir;
  SetProgramDir(dir.path());
  SetApplicationTitle("Quillbar");

  EXPECT_FALSE(InitLanguage("QBWRESXX.DLL", ""));
  ASSERT_EQ(recorder->boxes.size(), 1u);
  // The box holds the requested name, two carriage returns, then the system error number and text.
  // Its caption is the application title set above.
  EXPECT_EQ(recorder->boxes[0].text,
            "Could not load language resource file 'QBWRESXX.DLL'!\r\rError 2: No such file or directory");
  EXPECT_EQ(recorder->boxes[0].caption, "Quillbar");
  EXPECT_EQ(recorder->boxes[0].icon, MsgIconET::miErrorEC);
  EXPECT_EQ(PrimaryLangModule(), nullptr);
  EXPECT_EQ(GetLangStr(22), "{22,not found!}");
  EXPECT_EQ(TranslateStr("{4220,Waypoint}"), "{_??_4220,Waypoint}");

  // A broken module names its fault in the box.
  qbtest::WriteFileBytes(dir / "QBWResXY.lng", "@LanguageName=x\n@LanguageId=1\n22\n");
  // The .lng file is found under the name written here, so the DLL name is matched without regard
  // to case. Its third line has no '=', and the box reports error 22 with the file name and that
  // line.
  EXPECT_FALSE(InitLanguage("QBWRESXY.DLL"));
  ASSERT_EQ(recorder->boxes.size(), 2u);
  EXPECT_NE(recorder->boxes[1].text.find("Error 22: QBWResXY.lng, line 3"), std::string::npos)
      << recorder->boxes[1].text;

  // An empty name loads nothing and says nothing.
  EXPECT_TRUE(InitLanguage("", ""));
  // An empty name is accepted without adding a box.
  EXPECT_EQ(recorder->boxes.size(), 2u);

  // Resetting the program directory keeps later tests from searching the temporary folder.
  SetProgramDir({});
}

TEST(ULangLibLoading, ShippedModulesLoadByTheirStoredNames) {
  qbtest::ScopedRecordingDialogs recorder;
  // The source tree's data folder holds the shipped modules, and both an upper-case and a
  // lower-case DLL name resolve there.
  SetProgramDir(qbtest::SourceDir() / "data");
  ASSERT_TRUE(InitLanguage("QBWRESGE.DLL", ""));
  ASSERT_NE(PrimaryLangModule(), nullptr);
  EXPECT_EQ(PrimaryLangModule()->LanguageId(), 1031);
  EXPECT_EQ(GetLangStr(22), "NSOW");
  // Loading a second module replaces the primary one.
  ASSERT_TRUE(InitLanguage("qbwresen.dll", ""));
  EXPECT_EQ(PrimaryLangModule()->LanguageId(), 1033);
  EXPECT_EQ(GetLangStr(22), "NSEW");
  // This module gives charset 1 and code page 0, the same values as after a release.
  EXPECT_EQ(LangCharset(), 1);
  EXPECT_EQ(LangCodePage(), 0);
  EXPECT_TRUE(recorder->boxes.empty());
  ReleaseLanguage();
  SetProgramDir({});
}

TEST(ULangLibLoading, JapaneseModuleSelectsItsCharacterSet) {
  LangLoadErrorT err;
  // The charset and code page follow the module's language id, and after a release they return to
  // 1 and 0.
  SetPrimaryLangModule(LangModuleCT::Parse("@LanguageName=Japanese\n@LanguageId=1041\n1=x\n", "jp.lng", &err));
  EXPECT_EQ(LangCharset(), 128);
  EXPECT_EQ(LangCodePage(), 932);
  ReleaseLanguage();
  EXPECT_EQ(LangCharset(), 1);
  EXPECT_EQ(LangCodePage(), 0);
}

}  // namespace
