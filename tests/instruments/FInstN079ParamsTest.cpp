// The N079 settings document: parameter values, the "qbfg" file, and the
// receive and send against the simulator (the send as a byte-exact
// transcript).
#include "instruments/FInstTimings.h"
#include "instruments/N079/QBN079Params.h"
#include "sim/N079Sim/N079Rig.h"
#include "support/ShippedLanguage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>

namespace fs = std::filesystem;
using qbsim::N079Rig;

namespace {

// The definition table holds 23 entries, and the numbers listed have no definition, so Find gives
// nullptr for them. Parameter 11 is the negative range -2000 to -10, the one the clamp of the
// audio sink raises 5 into.
TEST(N079ParamDefs, NumbersWithoutDefinition) {
  const auto &defs = TInstN079ParamDefs::Instance();
  for (int nr : {6, 20, 23, 24, 25, 27, 29, 200}) EXPECT_EQ(defs.Find(nr), nullptr) << nr;
  ASSERT_NE(defs.Find(11), nullptr);
  EXPECT_EQ(defs.Find(11)->minValue, -2000);
  EXPECT_EQ(defs.Find(11)->maxValue, -10);
  EXPECT_EQ(defs.Find(28)->name, "windWheelGain");
  EXPECT_EQ(defs.Defs().size(), 23u);
}

// ---- values

struct ValueCaseT {
  const char *name;
  int nr;
  std::string data;      // before
  const char *setText;   // null: only read
  // The bytes expected after the optional set; a set that leaves them unchanged must not mark the
  // parameter modified.
  std::string dataAfter;
  const char *valueText;  // GetValueText afterwards
  bool modified;
};
void PrintTo(const ValueCaseT &c, std::ostream *os) { *os << c.name; }

class N079ParamValue : public ::testing::TestWithParam<ValueCaseT> {};

// The length passed to the constructor is the size of the case's bytes, and false is what this
// file passes for every FA parameter, true for PA ones. Modified is set only when the bytes
// change.
TEST_P(N079ParamValue, TextAndBytes) {
  const ValueCaseT &c = GetParam();
  TInstN079Param p(c.nr, static_cast<int>(c.data.size()), false);
  p.Data.assign(c.data.begin(), c.data.end());
  if (c.setText) p.SetValueText(c.setText);
  EXPECT_EQ(std::string(p.Data.begin(), p.Data.end()), c.dataAfter);
  EXPECT_EQ(p.GetValueText(), c.valueText);
  EXPECT_EQ(p.Modified, c.modified);
}

// Parameter 8 shows its two bytes 58 02 as "0x5802", written in byte order; a hex text is trimmed
// before it is read, and "0x" empties the value. Parameters 0 and 1 are 16-byte texts, padded with
// spaces or cut at 16.
INSTANTIATE_TEST_SUITE_P(
    Cases, N079ParamValue,
    ::testing::Values(
        ValueCaseT{"WordLowByteFirst", 8, std::string("\x58\x02", 2), nullptr, std::string("\x58\x02", 2), "0x5802", false},
        ValueCaseT{"SameTextChangesNothing", 8, std::string("\x58\x02", 2), "0x5802", std::string("\x58\x02", 2), "0x5802", false},
        ValueCaseT{"HexTextSets", 8, std::string("\x58\x02", 2), " 0x2003 ", std::string("\x20\x03", 2), "0x2003", true},
        ValueCaseT{"EmptyHexEmptiesTheValue", 17, "\x05", "0x", "", "0x", true},
        ValueCaseT{"TextPaddedTo16", 0, std::string(16, ' '), "Anna", "Anna" + std::string(12, ' '), "Anna", true},
        ValueCaseT{"TextCutAt16", 1, std::string(16, ' '), "Very long glider type", "Very long glider", "Very long glider", true},
        // "ü" is one byte in code page 1252: 16 characters, none split.
        ValueCaseT{"TextConvertedBeforeTheCut", 0, std::string(16, ' '), "Jürg Müller-Lüthi",
                   "J\xFCrg M\xFCller-L\xFCth", "Jürg Müller-Lüth", true}),
    [](const auto &info) { return std::string(info.param.name); });

struct ClampCaseT {
  const char *name;
  int nr;
  std::string data, after;
};
void PrintTo(const ClampCaseT &c, std::ostream *os) { *os << c.name; }

class N079ParamClamp : public ::testing::TestWithParam<ClampCaseT> {};

// The width comes from the byte count and the sign from the definition. Worked numbers: parameter
// 19 is a signed byte, so 0x7F (127) is lowered to 13 and 0xF0 (-16) raised to 0xF3 (-13);
// parameter 26 is an unsigned word, so FF FF (65535) is lowered to DA 0A, read low byte first as
// 2778. One byte for a word, no bytes, or no range leave the data as it was.
TEST_P(N079ParamClamp, IntoTheRangeInTheKindsWidthAndSign) {
  const ClampCaseT &c = GetParam();
  TInstN079Param p(c.nr, static_cast<int>(c.data.size()), false);
  p.Data.assign(c.data.begin(), c.data.end());
  p.Clamp();
  EXPECT_EQ(std::string(p.Data.begin(), p.Data.end()), c.after);
  EXPECT_EQ(p.Modified, c.after != c.data);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, N079ParamClamp,
    ::testing::Values(ClampCaseT{"RecIntervalZeroRaised", 17, std::string(1, '\0'), "\x01"},
                      ClampCaseT{"RecIntervalInRange", 17, "\x05", "\x05"},
                      ClampCaseT{"UtcOffsetSignedLowered", 19, "\x7F", "\x0D"},
                      ClampCaseT{"UtcOffsetSignedRaised", 19, "\xF0", "\xF3"},  // -16 to -13
                      ClampCaseT{"AudioSinkPositiveLowered", 11, std::string("\x05\x00", 2), "\xF6\xFF"},
                      ClampCaseT{"StallSpeedUnsignedHigh", 26, "\xFF\xFF", std::string("\xDA\x0A", 2)},
                      ClampCaseT{"ShortWordIsMissingAndStays", 26, "\x01", "\x01"},
                      ClampCaseT{"NoValueStays", 17, "", ""},
                      ClampCaseT{"UnrangedStays", 3, "\xFF\xFF", "\xFF\xFF"}),
    [](const auto &info) { return std::string(info.param.name); });

// A word parameter holding one byte has no value: AsWord gives 0, GetInt gives nothing, and
// SetWord changes neither bytes nor flag. A parameter of length 0 takes no byte even after
// LookupDef, while SetInt on a one-byte parameter clamps 90 to parameter 17's top of 60.
TEST(N079ParamValue, ShortValuesReadAsMissing) {
  TInstN079Param word(26, 1, false);
  word.Data = {0x05};
  EXPECT_FALSE(word.HasValue());
  EXPECT_EQ(word.AsWord(), 0);
  EXPECT_FALSE(word.GetInt().has_value());
  word.SetWord(600);
  EXPECT_EQ(word.Data, TBytes{0x05});
  EXPECT_FALSE(word.Modified);
  TInstN079Param none(17, 0, false);
  none.LookupDef();
  none.SetByte(3);
  none.SetInt(3);
  EXPECT_TRUE(none.Data.empty());
  TInstN079Param ok(17, 1, false);
  ok.SetInt(90);  // clamped to 60
  EXPECT_EQ(ok.AsByte(), 60);
  EXPECT_TRUE(ok.Modified);
}

// ---- the file

const char *const kValid = R"(<?xml version="1.0" encoding="UTF-8"?>
<InstSettings creator="x" version="1.0">
  <Instrument type="N079 GPS" version="1.1.21"/>
  <FA-Table>
    <Param nr="0x00" name="owner" value="Anna"/>
    <Param nr="0x06" value="0x0102"/>
    <Param nr="0x08" name="baseFreqRise" value="0x5802"/>
    <Param nr="0x11" name="recInterval" value="0x05"/>
  </FA-Table>
  <PA-Table>
    <Param nr="0x00" value="0x67120000"/>
    <Param nr="0x01" value="0x01"/>
    <Param nr="0x02" value="0x6104"/>
  </PA-Table>
</InstSettings>
)";

// Replaces only the first occurrence, and throws when the text is absent, so an edit that no
// longer matches kValid cannot quietly test the unedited file.
std::string Edited(std::string text, const std::string &from, const std::string &to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) throw std::logic_error("fixture lacks " + from);
  return text.replace(at, from.size(), to);
}

struct FileCaseT {
  const char *name;
  std::string text;
  const char *error;  // null: loads
};
void PrintTo(const FileCaseT &c, std::ostream *os) { *os << c.name; }

class N079SettingsFile : public ::testing::TestWithParam<FileCaseT> {};

// The document starts with one FA parameter, one PA parameter and the name old.qbfg, so a refused
// file can be shown to leave all three as they were. A file that loads takes its name and is not
// modified; the message of a refusal starts with the file name, a CR and the case's error.
TEST_P(N079SettingsFile, LoadsWholeOrNotAtAll) {
  const FileCaseT &c = GetParam();
  qbsim::ScopedLangTexts texts(qbsim::kN079Texts);
  qbtest::TempDir dir;
  qbtest::WriteFileBytes(dir / "case.qbfg", c.text);
  InstN079ConfigCT doc;
  doc.Params.FA.push_back(std::make_unique<TInstN079Param>(17, 1, false));
  doc.Params.PA.push_back(std::make_unique<TInstN079Param>(9, 1, true));
  doc.SetFileName("old.qbfg");
  if (!c.error) {
    EXPECT_TRUE(doc.LoadFromFile((dir / "case.qbfg").string()));
    EXPECT_EQ(doc.FileName(), (dir / "case.qbfg").string());
    EXPECT_FALSE(doc.IsModified());
    return;
  }
  try {
    doc.LoadFromFile((dir / "case.qbfg").string());
    ADD_FAILURE() << "loaded";
  } catch (const EInstError &e) {
    const std::string head = "Could not load '" + (dir / "case.qbfg").string() + "'.\r";
    EXPECT_EQ(std::string(e.what()).rfind(head + c.error, 0), 0u) << e.what();
  }
  ASSERT_EQ(doc.Params.FA.size(), 1u);
  EXPECT_EQ(doc.Params.FA[0]->Nr, 17);
  ASSERT_EQ(doc.Params.PA.size(), 1u);
  EXPECT_EQ(doc.Params.PA[0]->Nr, 9);
  EXPECT_EQ(doc.FileName(), "old.qbfg");
}

// WordOfTwoMillionBytes uses 4000000 hex digits, 2000000 bytes against the 2 parameter 8 holds. PA
// 0 takes up to 123 bytes: 246 digits load, 248 (124 bytes) are refused. Cut keeps only the first
// 300 characters of the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, N079SettingsFile,
    ::testing::Values(
        FileCaseT{"NoInstrument", Edited(kValid, "<Instrument type=\"N079 GPS\" version=\"1.1.21\"/>", ""), "No <Instrument>"},
        FileCaseT{"NoPaTable", Edited(Edited(kValid, "<PA-Table>", "<Other>"), "</PA-Table>", "</Other>"), "No <PA-Table>"},
        FileCaseT{"EmptyFaTable", Edited(Edited(kValid, "<FA-Table>", "<FA-Table/><X>"), "</FA-Table>", "</X>"),
                  "No <FA-Table>"},
        // Parameters without a value are no table: it would be saved empty.
        FileCaseT{"PaTableWithoutValues",
                  Edited(Edited(Edited(kValid, "<Param nr=\"0x00\" value=\"0x67120000\"/>", "<Param nr=\"0x00\"/>"),
                                "value=\"0x01\"", "value=\"\""),
                         "<Param nr=\"0x02\" value=\"0x6104\"/>", "<Parameter nr=\"0x02\" value=\"0x6104\"/>"),
                  "No <PA-Table>"},
        FileCaseT{"NotXml", "InstSettings", "No XML (1:13): No document element found"},
        FileCaseT{"Cut", std::string(kValid).substr(0, 300), "No XML ("},
        // A value longer than its parameter holds, with and without a definition.
        FileCaseT{"WordOfTwoMillionBytes", Edited(kValid, "value=\"0x5802\"", "value=\"0x" + std::string(4000000, 'A') + "\""),
                  "<FA-Table> 0x08 baseFreqRise: 2000000 bytes for 2"},
        FileCaseT{"ByteOfTwoBytes", Edited(kValid, "value=\"0x05\"", "value=\"0x0505\""),
                  "<FA-Table> 0x11 recInterval: 2 bytes for 1"},
        FileCaseT{"SerialBeyondAnAnswerLine", Edited(kValid, "value=\"0x67120000\"", "value=\"0x" + std::string(248, '1') + "\""),
                  "<PA-Table> 0x00: 124 bytes for 123"},
        FileCaseT{"LongestSerial", Edited(kValid, "value=\"0x67120000\"", "value=\"0x" + std::string(246, '1') + "\""),
                  nullptr},
        FileCaseT{"Valid", kValid, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// A missing file is said to be missing, with its name: not taken for a file
// of another kind.
TEST(N079SettingsFile, MissingFileIsNamed) {
  // An absent file raises an EInstError with its name rather than returning false.
  qbsim::ScopedLangTexts texts(qbsim::kN079Texts);
  InstN079ConfigCT doc;
  try {
    doc.LoadFromFile("/nonexistent/x.qbfg");
    ADD_FAILURE();
  } catch (const EInstError &e) {
    EXPECT_STREQ(e.what(), "Could not load '/nonexistent/x.qbfg'.\nThe file does not exist.");
  }
}

// What the user reads of a file that does not load, in both languages.
TEST(N079SettingsFile, RefusalsInTheProgramsLanguage) {
  // Each row writes the file and switches the program's language before loading, and the whole
  // message must match. The XML parser's own text, "Start-end tags mismatch", stays the same in
  // both languages, and column 14 is just past the 14 characters of "<InstSettings>".
  qbtest::TempDir dir;
  const std::string file = (dir / "case.qbfg").string();
  const struct {
    const char *module;
    std::string content, text;
  } rows[] = {
      {"QBWResEN.lng", Edited(kValid, "<Instrument type=\"N079 GPS\" version=\"1.1.21\"/>", ""),
       "Error loading the file '" + file + "'.\rThe file holds no element <Instrument>."},
      {"QBWResGE.lng", Edited(kValid, "<Instrument type=\"N079 GPS\" version=\"1.1.21\"/>", ""),
       "Fehler beim Laden der Datei '" + file + "'.\rDie Datei enthält kein Element <Instrument>."},
      {"QBWResEN.lng", Edited(kValid, "value=\"0x05\"", "value=\"0x0505\""),
       "Error loading the file '" + file +
           "'.\rThe value of <FA-Table> 0x11 recInterval holds 2 bytes; the parameter takes at most 1."},
      {"QBWResGE.lng", Edited(kValid, "value=\"0x05\"", "value=\"0x0505\""),
       "Fehler beim Laden der Datei '" + file +
           "'.\rDer Wert von <FA-Table> 0x11 recInterval umfasst 2 Bytes; der Parameter nimmt höchstens 1 auf."},
      {"QBWResEN.lng", "<InstSettings>",
       "Error loading the file '" + file +
           "'.\rThe file is no well-formed XML document (line 1, column 14): Start-end tags mismatch."},
      {"QBWResGE.lng", "<InstSettings>",
       "Fehler beim Laden der Datei '" + file +
           "'.\rDie Datei ist kein wohlgeformtes XML-Dokument (Zeile 1, Spalte 14): Start-end tags mismatch."},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.text);
    qbtest::ScopedShippedLanguage language(r.module);
    qbtest::WriteFileBytes(file, r.content);
    InstN079ConfigCT doc;
    try {
      doc.LoadFromFile(file);
      ADD_FAILURE() << "loaded";
    } catch (const EInstError &e) {
      EXPECT_EQ(std::string(e.what()), r.text);
    }
  }
}

// Loading corrects hand-made values without marking the document modified: recInterval 0 is raised
// to 1, the owner is cut at 16 bytes, 28's 0x20 (32) is raised to 50, a decimal number "17" is
// read like 0x11, and an empty value leaves parameter 8 with length 0. Parameter 6 has no
// definition and reads as read-only. The serial 0x1267 comes from PA 0's first two bytes 67 12,
// read low byte first. The save writes the type as "NV Plain GPS", not the loaded "N079 GPS".
TEST(N079SettingsFile, ValuesOfTheHandMadeFiles) {
  qbsim::ScopedLangTexts texts(qbsim::kN079Texts);
  qbtest::TempDir dir;
  std::string text = Edited(kValid, "value=\"0x05\"", "value=\"0x00\"");           // recInterval 0 -> 1
  text = Edited(text, "value=\"0x5802\"", "value=\"0x\"");                        // empty value
  text = Edited(text, "value=\"Anna\"", "value=\"Anna-Katharina Zumstein\"");     // cut at 16
  text = Edited(text, "nr=\"0x11\"", "nr=\"17\"");                                // decimal number
  text = Edited(text, "<Param nr=\"0x06\"", "<Param nr=\"28\" value=\"0x20\"/><Param nr=\"0x06\"");
  qbtest::WriteFileBytes(dir / "a.qbfg", text);
  InstN079ConfigCT doc;
  ASSERT_TRUE(doc.LoadFromFile((dir / "a.qbfg").string()));
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.GetParam(17)->Data, TBytes{1});
  EXPECT_TRUE(doc.GetParam(8)->Data.empty());
  EXPECT_EQ(doc.GetParam(8)->Len, 0);
  EXPECT_EQ(doc.GetParam(0)->GetValueText(), "Anna-Katharina Z");
  EXPECT_EQ(doc.GetParam(28)->Data, TBytes{50});  // 0x20 = 32 raised to 50
  EXPECT_EQ(doc.GetParam(28)->GetName(), "windWheelGain");
  EXPECT_TRUE(doc.GetParam(6)->IsReadOnly());
  EXPECT_EQ(doc.GetParam(6)->GetValueText(), "0x0102");
  EXPECT_EQ(doc.GetInstType(), 24);
  EXPECT_EQ(doc.GetSerial(), 0x1267);
  EXPECT_EQ(doc.GetFirmware(), "1.1.21");
  // The empty value is left out of the next file.
  doc.SaveToFile((dir / "b.qbfg").string());
  const std::string saved = qbtest::ReadFileBytes(dir / "b.qbfg");
  EXPECT_EQ(saved.find("nr=\"0x08\""), std::string::npos);
  EXPECT_NE(saved.find("<Param nr=\"0x1C\" name=\"windWheelGain\" value=\"0x32\""), std::string::npos);
  EXPECT_NE(saved.find("<Instrument type=\"NV Plain GPS\" version=\"1.1.21\""), std::string::npos);
}

// PA 0x01 appears three times, once with a value; the valueless ones take no place of their own
// and do not replace the value, so PA keeps three parameters and the type stays 24. The saved file
// loads back to the same XML.
TEST(N079SettingsFile, AParameterWithoutValueHidesNoOtherOfItsNumber) {
  qbsim::ScopedLangTexts texts(qbsim::kN079Texts);
  qbtest::TempDir dir;
  const std::string text = Edited(Edited(kValid, "<Param nr=\"0x01\" value=\"0x01\"/>",
                                         "<Param nr=\"0x01\"/><Param nr=\"0x01\" value=\"0x01\"/><Param nr=\"0x01\"/>"),
                                  "<Param nr=\"0x06\"", "<Param nr=\"0x0F\"/><Param nr=\"0x06\"");
  qbtest::WriteFileBytes(dir / "a.qbfg", text);
  InstN079ConfigCT doc;
  ASSERT_TRUE(doc.LoadFromFile((dir / "a.qbfg").string()));
  EXPECT_EQ(doc.Params.PA.size(), 3u);
  EXPECT_EQ(doc.GetInstType(), 24);
  // A number without any value stays, as a missing value.
  ASSERT_NE(doc.GetParam(15), nullptr);
  EXPECT_FALSE(doc.GetParam(15)->HasValue());
  doc.SaveToFile((dir / "b.qbfg").string());
  InstN079ConfigCT copy;
  ASSERT_TRUE(copy.LoadFromFile((dir / "b.qbfg").string()));
  EXPECT_EQ(copy.GetInstType(), 24);
  EXPECT_EQ(copy.ToXml(), doc.ToXml());
}

// Form feeds and spaces count as a value but show as an empty text; they are saved as value="",
// which loads back as kN079TextLen spaces with the same XML.
TEST(N079SettingsFile, ABlankTextIsAnEmptyTextAfterTheSave) {
  qbsim::ScopedLangTexts texts(qbsim::kN079Texts);
  qbtest::TempDir dir;
  qbtest::WriteFileBytes(dir / "a.qbfg", Edited(kValid, "value=\"Anna\"", "value=\"\x0C\x0C  \""));
  InstN079ConfigCT doc;
  ASSERT_TRUE(doc.LoadFromFile((dir / "a.qbfg").string()));
  ASSERT_TRUE(doc.GetParam(0)->HasValue());
  EXPECT_EQ(doc.GetParam(0)->GetValueText(), "");
  doc.SaveToFile((dir / "b.qbfg").string());
  EXPECT_NE(qbtest::ReadFileBytes(dir / "b.qbfg").find("<Param nr=\"0x00\" name=\"owner\" value=\"\""), std::string::npos);
  InstN079ConfigCT copy;
  ASSERT_TRUE(copy.LoadFromFile((dir / "b.qbfg").string()));
  ASSERT_NE(copy.GetParam(0), nullptr);
  EXPECT_TRUE(copy.GetParam(0)->HasValue());
  EXPECT_EQ(copy.GetParam(0)->Data, TBytes(kN079TextLen, ' '));
  EXPECT_EQ(copy.ToXml(), doc.ToXml());
}

// SetWord marks the document modified; a save clears the flag, adopts the new name and writes only
// the XML. The file loads back with equal FA numbers and bytes, and a second save of the loaded
// copy is byte for byte the first.
TEST(N079SettingsFile, SavedFileLoadsBackEqual) {
  qbsim::ScopedLangTexts texts(qbsim::kN079Texts);
  qbtest::TempDir dir;
  qbtest::WriteFileBytes(dir / "a.qbfg", kValid);
  InstN079ConfigCT doc;
  ASSERT_TRUE(doc.LoadFromFile((dir / "a.qbfg").string()));
  doc.GetParam(8)->SetWord(1000);
  EXPECT_TRUE(doc.IsModified());
  doc.SaveToFile((dir / "b.qbfg").string());
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.FileName(), (dir / "b.qbfg").string());
  const std::string first = qbtest::ReadFileBytes(dir / "b.qbfg");
  EXPECT_EQ(first.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << "only the XML";
  InstN079ConfigCT back;
  ASSERT_TRUE(back.LoadFromFile((dir / "b.qbfg").string()));
  ASSERT_EQ(back.Params.FA.size(), doc.Params.FA.size());
  for (std::size_t i = 0; i < doc.Params.FA.size(); ++i) {
    EXPECT_EQ(back.Params.FA[i]->Nr, doc.Params.FA[i]->Nr);
    EXPECT_EQ(back.Params.FA[i]->Data, doc.Params.FA[i]->Data);
  }
  ASSERT_EQ(back.Params.PA.size(), 3u);
  EXPECT_EQ(back.GetParam(8)->AsWord(), 1000);
  back.SaveToFile((dir / "c.qbfg").string());
  EXPECT_EQ(qbtest::ReadFileBytes(dir / "c.qbfg"), first);
}

// After the failed save the document keeps its modified flag and its old name, and neither the
// folder's content nor the loaded file changes.
TEST(N079SettingsFile, FailedSaveKeepsTheOldFileAndTheFlags) {
  qbsim::ScopedLangTexts texts(qbsim::kN079Texts);
  qbtest::TempDir dir;
  qbtest::WriteFileBytes(dir / "a.qbfg", kValid);
  InstN079ConfigCT doc;
  ASSERT_TRUE(doc.LoadFromFile((dir / "a.qbfg").string()));
  doc.GetParam(8)->SetWord(1000);
  // A folder where the file should go: the rename onto it fails.
  fs::create_directories(dir / "taken.qbfg");
  qbtest::WriteFileBytes(dir / "taken.qbfg" / "inside", "kept");
  {
    qbtest::ScopedShippedLanguage english("QBWResEN.lng");
    try {
      doc.SaveToFile((dir / "taken.qbfg").string());
      ADD_FAILURE() << "saved";
    } catch (const EInstError &e) {
      EXPECT_EQ(std::string(e.what()), "The file '" + (dir / "taken.qbfg").string() +
                                           "' cannot be written: a folder stands under that name, not a file.");
    }
  }
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(doc.FileName(), (dir / "a.qbfg").string());
  EXPECT_EQ(qbtest::ReadFileBytes(dir / "taken.qbfg" / "inside"), "kept");
  EXPECT_EQ(qbtest::ReadFileBytes(dir / "a.qbfg"), kValid);
}

// ---- transfers

// An instrument with a few settings, among them numbers without a
// definition (6, 20).
void Fill(qbsim::N079Sim &sim, uint16_t firmware = 1121) {
  // Firmware 1121 is the default the receive and send accept; the test cases pass older values to
  // provoke the firmware error.
  sim.SetIdentity(4711, 0, firmware);
  sim.pa[7] = {2, std::string("\x01\x02", 2)};
  sim.fa[0] = {16, "Anna" + std::string(12, ' ')};
  sim.fa[6] = {2, std::string("\x0A\x0B", 2)};
  sim.fa[8] = {2, std::string("\x58\x02", 2)};
  sim.fa[17] = {1, "\x05"};
  sim.fa[19] = {1, "\xFF"};
  sim.fa[20] = {1, "\x09"};
}

// The receive reads four PA and six FA parameters and comes back unmodified. FA 19's byte 0xFF
// reads as -1, and FA 20 has no definition, so it is read-only and shown in hex. The pauses
// expected are two 40 ms for identify and PA 2, then 100 ms before each table's list and 40 ms for
// each read.
TEST(N079SettingsReceive, BothTablesAtTheRealPauses) {
  N079Rig rig;
  Fill(rig.sim);
  rig.sim.Start();
  InstN079ConfigCT doc;
  ASSERT_TRUE(doc.ReceiveFromInstrument("COM1"));
  ASSERT_EQ(doc.Params.PA.size(), 4u);
  ASSERT_EQ(doc.Params.FA.size(), 6u);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.GetParam(0)->GetValueText(), "Anna");
  EXPECT_EQ(doc.GetParam(8)->AsWord(), 600);
  EXPECT_EQ(doc.GetParam(19)->AsShortInt(), -1);
  EXPECT_TRUE(doc.GetParam(20)->IsReadOnly());
  EXPECT_EQ(doc.GetParam(20)->GetValueText(), "0x09");
  EXPECT_EQ(doc.GetFirmware(), "1.1.21");
  EXPECT_EQ(rig.seen.messages.back(), "Reading settings: N079 GPS\rReading settings...");
  // identify, PA 2, the PA list, four PA reads, the FA list, six FA reads.
  std::vector<unsigned> pauses{40, 40, 100, 40, 40, 40, 40, 100};
  pauses.insert(pauses.end(), 6, 40);
  EXPECT_EQ(rig.seen.pauses, pauses);
}

// An answer that comes after its read has given up is never taken for
// another parameter's. The instrument answers in turn, so the answers
// after a late one come with it: a little late, it arrives with the next
// parameter's answer; later still, with the answer of the one after that,
// the next read having given up too. The parameters whose answers came
// too late stay without a value, every other one gets its own.
TEST(N079SettingsReceive, ALateAnswerIsNeverTakenForAnotherParameter) {
  struct RowT {
    const char *request;
    uint64_t lateMs;  // the read gives up 540 ms after its request
    std::vector<int> paWithout, faWithout;
  };
  const RowT rows[] = {
      {"RFA_06", 700, {}, {6}},
      {"RFA_06", 1500, {}, {6, 8}},
      {"RPA_01", 700, {1}, {}},
  };
  // For each row a fresh simulator holds one request's answer back by lateMs, and every stored
  // parameter is checked: those listed as late must have no bytes, all others their own stored
  // bytes, with no error shown.
  for (const RowT &row : rows) {
    SCOPED_TRACE(std::string(row.request) + " " + std::to_string(row.lateMs) + " ms late");
    N079Rig rig;
    Fill(rig.sim);
    rig.sim.lateAnswers[row.request] = row.lateMs;
    rig.sim.Start();
    InstN079ConfigCT doc;
    ASSERT_TRUE(doc.ReceiveFromInstrument("COM1"));
    EXPECT_TRUE(rig.seen.errors.empty());
    for (const bool pa : {true, false}) {
      const std::map<int, qbsim::N079Sim::ParamT> &stored = pa ? rig.sim.pa : rig.sim.fa;
      const std::vector<int> &without = pa ? row.paWithout : row.faWithout;
      for (const auto &[nr, p] : stored) {
        SCOPED_TRACE((pa ? "PA " : "FA ") + std::to_string(nr));
        const TInstN079Param *read = pa ? doc.Params.FindPA(nr) : doc.Params.FindFA(nr);
        ASSERT_NE(read, nullptr);
        const bool late = std::find(without.begin(), without.end(), nr) != without.end();
        EXPECT_EQ(std::string(read->Data.begin(), read->Data.end()), late ? std::string() : p.bytes);
      }
    }
  }
}

struct ReceiveFaultT {
  const char *name;
  std::function<void(qbsim::N079Sim &)> fault;
  const char *error;
};
void PrintTo(const ReceiveFaultT &c, std::ostream *os) { *os << c.name; }

class N079SettingsReceiveFault : public ::testing::TestWithParam<ReceiveFaultT> {};

// The document starts with FA 17 set to 9 and marked modified; after a failed receive it still
// holds that single parameter, its value and its flag, and no PA parameters, and exactly the
// case's error was shown.
TEST_P(N079SettingsReceiveFault, LeavesTheDocument) {
  const ReceiveFaultT &c = GetParam();
  ScopedInstTimingScale fast(0.01);
  N079Rig rig;
  Fill(rig.sim);
  c.fault(rig.sim);
  rig.sim.Start();
  InstN079ConfigCT doc;
  doc.Params.FA.push_back(std::make_unique<TInstN079Param>(17, 1, false));
  doc.Params.FA[0]->SetByte(9);
  EXPECT_FALSE(doc.ReceiveFromInstrument("COM1"));
  ASSERT_EQ(doc.Params.FA.size(), 1u);
  EXPECT_EQ(doc.Params.FA[0]->AsByte(), 9);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_TRUE(doc.Params.PA.empty());
  EXPECT_EQ(rig.seen.errors, std::vector<std::string>{c.error});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, N079SettingsReceiveFault,
    ::testing::Values(
        ReceiveFaultT{"OldFirmware", [](qbsim::N079Sim &s) { s.pa[2] = {2, qbsim::SimLE(1120, 2)}; },
                      "Firmware 1.1.21 or later is needed."},
        ReceiveFaultT{"ShortFirmware", [](qbsim::N079Sim &s) { s.faults.shortPaValues = true; },
                      "Firmware 1.1.21 or later is needed."},
        ReceiveFaultT{"CutList", [](qbsim::N079Sim &s) { s.faults.cutAnswers = true; }, "Incomplete answer"}),
    [](const auto &info) { return std::string(info.param.name); });

// A document as a receive from Fill leaves it, changed by the user; FA 17
// lost its value (a failed read).
std::unique_ptr<InstN079ConfigCT> Edited() {
  // LookupDef attaches each parameter's definition, which clamping and read-only need;
  // SetWord(1000) and SetValueText("Bea") then leave parameters 8 and 0 modified.
  auto doc = std::make_unique<InstN079ConfigCT>();
  auto add = [&](int nr, std::string bytes) {
    auto p = std::make_unique<TInstN079Param>(nr, static_cast<int>(bytes.size()), false);
    p->Data.assign(bytes.begin(), bytes.end());
    p->LookupDef();
    doc->Params.FA.push_back(std::move(p));
  };
  add(0, "Anna" + std::string(12, ' '));
  add(6, std::string("\x0A\x0B", 2));
  add(8, std::string("\x58\x02", 2));
  add(17, "");
  add(19, "\xFF");
  add(20, "\x09");
  doc->GetParam(8)->SetWord(1000);
  doc->GetParam(0)->SetValueText("Bea");
  return doc;
}

// The transcript of the bytes the simulator received must equal the stored golden file. Parameters
// 6 and 0x14 (20) have no definition and 0x11 (17) has no value, so none of them is written; FA 8
// arrives as E8 03, 1000 low byte first. The seven 40 ms pauses are identify, PA 2, PA 0, write
// enable and three writes. The send keeps the modified flags.
TEST(N079SettingsSend, TranscriptIsGolden) {
  N079Rig rig;
  Fill(rig.sim);
  rig.sim.Start();
  auto doc = Edited();
  ASSERT_TRUE(doc->SendToInstrument("COM1"));
  EXPECT_TRUE(doc->IsModified()) << "a send keeps the flags";
  const std::string transcript = rig.sim.Received();
  EXPECT_EQ(transcript, qbtest::ReadFileBytes(qbtest::SourceDir() / "tests/instruments/golden/N079SettingsSend.txt"));
  EXPECT_EQ(transcript.find("WFA_06"), std::string::npos);
  EXPECT_EQ(transcript.find("WFA_14"), std::string::npos);
  EXPECT_EQ(transcript.find("WFA_11"), std::string::npos);
  EXPECT_EQ(rig.sim.FA()[8].bytes, std::string("\xE8\x03", 2));
  EXPECT_EQ(rig.seen.messages.back(), "Connected: N079 GPS Vers.1.1.21, #4711\rWriting settings...");
  EXPECT_EQ(rig.seen.progressMax, 5);
  EXPECT_EQ(rig.seen.progress, 6);
  // identify, PA 2, PA 0, write enable, three writes
  EXPECT_EQ(rig.seen.pauses, (std::vector<unsigned>{40, 40, 40, 40, 40, 40, 40}));
}

struct SendFaultT {
  const char *name;
  std::function<void(qbsim::N079Sim &)> fault;
  const char *error;
};
void PrintTo(const SendFaultT &c, std::ostream *os) { *os << c.name; }

class N079SettingsSendFault : public ::testing::TestWithParam<SendFaultT> {};

// Each failure shows its error exactly once and leaves the document modified with FA 8 still at
// 1000; a missing or altered echo names parameter 0, the first to be written.
TEST_P(N079SettingsSendFault, StopsWithItsError) {
  const SendFaultT &c = GetParam();
  ScopedInstTimingScale fast(0.01);
  N079Rig rig;
  Fill(rig.sim);
  c.fault(rig.sim);
  rig.sim.Start();
  auto doc = Edited();
  EXPECT_FALSE(doc->SendToInstrument("COM1"));
  EXPECT_EQ(rig.seen.errors, std::vector<std::string>{c.error});
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(doc->GetParam(8)->AsWord(), 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, N079SettingsSendFault,
    ::testing::Values(SendFaultT{"NoWriteEnable", [](qbsim::N079Sim &s) { s.faults.noWriteEnable = true; },
                                 "Write enable failed"},
                      SendFaultT{"OldFirmware", [](qbsim::N079Sim &s) { s.pa[2] = {2, qbsim::SimLE(1099, 2)}; },
                                 "Firmware 1.1.21 or later is needed."},
                      SendFaultT{"NoEcho", [](qbsim::N079Sim &s) { s.faults.noEcho = true; }, "Write error\rParameter 0"},
                      SendFaultT{"AlteredEcho", [](qbsim::N079Sim &s) { s.faults.alteredEcho = true; },
                                 "Write error\rParameter 0"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
