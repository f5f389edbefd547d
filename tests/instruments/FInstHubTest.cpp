// The download hub: what a memory-image file is taken for, Receive and Open
// file, the raw copy of a download, and the flight handed to the flight
// window.
#include "HubFixture.h"

#include "sim/DumpSim/DumpRig.h"
#include "sim/K060Sim/K060Image.h"
#include "sim/MemSim/MemImages.h"
#include "sim/NVSim/NVDump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>

using qbtest::HubTest;

namespace {

std::string Repeat(char c, size_t n) { return std::string(n, c); }

std::string L000Image() {  // the smallest memory code: no data memory
  std::string b(512, '\x55');
  b[404] = 0;
  return b;
}

// Bytes of a memory image, a control byte among them.
std::string MemoryBytes(std::size_t n) {
  std::string b;
  for (std::size_t i = 0; i < n; ++i) b += static_cast<char>(i % 9 == 4 ? 0x07 : 0x55);
  return b;
}

// The smallest L000 memory with an IGC fix among its bytes, after a line
// end: still a memory.
std::string L000WithAFix() {
  std::string b = L000Image();
  const std::string fix = "\r\nB1123184135458N01257432EA0033200445\r\n";
  b.replace(100, fix.size(), fix);
  return b;
}

std::string N000Image() {  // high nibble 0 of byte 128: 2816 bytes of flights
  std::string b(1280 + 2816, '\x11');
  b[128] = 0x05;
  return b;
}

std::string K060Image() { return qbsim::K060ImageT("0815").Bytes(); }

std::string NVLookingLikeK060() {  // 8198 bytes, "N" at 0 and 5, but begins "012345"
  std::string b = K060Image();
  b.replace(0, 6, "012345");
  return b;
}

// IGC texts as loggers write them, and texts that only look like one.
const char *const kFix = "B1123184135458N01257432EA0033200445\r\n";

std::string IgcWithoutARecord() {  // as the shared log with the landing begins
  return std::string("HFDTE090319\r\nHFPLTPILOT: Anonymous\r\n") + kFix + kFix;
}

// An IGC text of exactly `size` bytes: A and H records, fixes, and an L
// record of "X" that fills the last 120 bytes or so.
std::string IgcOfSize(size_t size) {
  std::string t = "AXCT001\r\nHFDTE090319\r\n";
  while (t.size() + std::strlen(kFix) <= size - 120) t += kFix;
  t += "L" + std::string(size - t.size() - 3, 'X') + "\r\n";
  return t;
}

struct RecognitionCaseT {
  const char *name;
  std::string bytes;
  int type;  // 0: none
};

void PrintTo(const RecognitionCaseT &c, std::ostream *os) { *os << c.name; }

class Recognition : public ::testing::TestWithParam<RecognitionCaseT> {};

TEST_P(Recognition, TypeByContent) {
  const RecognitionCaseT &c = GetParam();
  EXPECT_EQ(RecognizeMemImage(std::span(reinterpret_cast<const uint8_t *>(c.bytes.data()), c.bytes.size())), c.type);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Recognition,
    ::testing::Values(
        // rejects first
        RecognitionCaseT{"Empty", "", 0},
        RecognitionCaseT{"FiveBytes", "N1234", 0},
        RecognitionCaseT{"Bytes129", Repeat('x', 129), 0},
        RecognitionCaseT{"Bytes405", Repeat('x', 405), 0},
        RecognitionCaseT{"K060OneShort", K060Image().substr(0, 8197), 0},
        RecognitionCaseT{"L000OneLonger", L000Image() + "x", 0},
        RecognitionCaseT{"N000OneShort", N000Image().substr(0, 4095), 0},
        RecognitionCaseT{"ARecordAlone", "AXCT flight\r\n", 0},
        RecognitionCaseT{"ProseInCapitals", "Hello pilot\r\nBest wishes\r\nA friend\r\n", 0},
        RecognitionCaseT{"IgcWithAControlByte", "HFDTE090319\r\nB1123\x01" "84135458N01257432EA0033200445\r\n", 0},
        RecognitionCaseT{"FixBehindTheBytesOfAMemory", MemoryBytes(40) + "\r\n" + kFix, 0},
        RecognitionCaseT{"HeadersBehindTheBytesOfAMemory", MemoryBytes(40) + "\r\n" + IgcWithoutARecord(), 0},
        RecognitionCaseT{"FixBehindAPicture",
                         std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x01\0\0\0\x01\0\x08\x06\0\0\0\r\n", 31) + kFix, 0},
        // each family
        RecognitionCaseT{"MakersCode", "VOVU memory with IGC text", 12},
        RecognitionCaseT{"SecondBrandsCode", "ATRM memory with IGC text", 12},
        RecognitionCaseT{"MakersARecord", "AVOVU0AB flight\r\nHFDTE010203\r\n", 12},
        RecognitionCaseT{"NVDump", qbsim::NVDumpT{}.Bytes(), 10},
        RecognitionCaseT{"NVDumpOf8198BytesWithNs", NVLookingLikeK060(), 10},
        RecognitionCaseT{"K060", K060Image(), 1},
        RecognitionCaseT{"L000Of512Bytes", L000Image(), 4},
        RecognitionCaseT{"L000WithAFixAmongItsBytes", L000WithAFix(), 4},
        RecognitionCaseT{"N000Of4096Bytes", N000Image(), 16},
        RecognitionCaseT{"N079List", "0;12;2023-05-01;N079 list\r\n", 23},
        RecognitionCaseT{"ShortN079List", "01234", 23},
        // IGC text, whichever record comes first
        RecognitionCaseT{"OtherMakersIgc", std::string("AXCTABCDEF flight\r\nHFDTE010203\r\n") + kFix, 12},
        RecognitionCaseT{"IgcWithoutARecord", IgcWithoutARecord(), 12},
        RecognitionCaseT{"IgcOfFixesAlone", std::string(kFix) + kFix, 12},
        RecognitionCaseT{"IgcOldHeaderWithLfAndIndent", "HPDTE280708\n  B0922454633383N00712345EA0123401234\n", 12},
        RecognitionCaseT{"IgcEndingInCtrlZAndZeros", IgcWithoutARecord() + "\x1A" + std::string(5, '\0'), 12},
        RecognitionCaseT{"IgcFixesWithoutGpsFirst",
                         std::string("HFDTE090319\r\nB1123174135458N01257432EV0033200445\r\n") + kFix, 12},
        // spoiled as memories and programs spoil a log
        RecognitionCaseT{"IgcPaddedWith0xFF", IgcWithoutARecord() + std::string(4096, '\xFF'), 12},
        RecognitionCaseT{"IgcFollowedByAnEndLine", IgcWithoutARecord() + "--- end of flight ---\r\n", 12},
        RecognitionCaseT{"IgcEndingInCtrlZAndText", IgcWithoutARecord() + "\x1A" + "saved by the logger\r\n", 12},
        RecognitionCaseT{"IgcWithAZeroByteInTheMiddle", IgcWithoutARecord() + std::string(1, '\0') + kFix, 12},
        RecognitionCaseT{"IgcBehindAByteOrderMark", "\xEF\xBB\xBF" "AXCT001\r\n" + IgcWithoutARecord(), 12},
        RecognitionCaseT{"IgcWithANulBeforeTheFirstFix", "HFDTE090319\r\n" + std::string(1, '\0') + kFix, 12},
        RecognitionCaseT{"IgcWithACtrlZBeforeTheFirstFix", "HFDTE090319\r\n\x1A\r\n" + std::string(kFix), 12},
        // lines before the log that the reader passes over
        RecognitionCaseT{"IgcBehindALineOfText", "Saved by logger tool 2.1\r\nAXCT001\r\n" + IgcWithoutARecord(), 12},
        RecognitionCaseT{"IgcBehindAComment", "# comment\r\n" + IgcWithoutARecord(), 12},
        RecognitionCaseT{"IgcBehindADateLine", "2024-06-16\r\n" + IgcWithoutARecord(), 12},
        RecognitionCaseT{"IgcWithAnHRecordInLowerCase", "AXCT001\r\nhfdte090319\r\nHFPLTPILOT: Anonymous\r\n" + std::string(kFix), 12},
        RecognitionCaseT{"IgcBehind512BytesOf0xFF", std::string(512, '\xFF') + "AXCT001\r\n" + IgcWithoutARecord(), 12},
        RecognitionCaseT{"FixAfterProse", std::string("Notes of the day\r\n") + kFix, 12},
        // IGC records without a fix the reader counts: its own refusal
        RecognitionCaseT{"IgcRecordsThenProse", "HFDTE090319\r\nthe flight was nice\r\n", 12},
        RecognitionCaseT{"OtherMakersHeadersWithoutAFix", "AXCTABCDEF flight\r\nHFDTE010203\r\n", 12},
        RecognitionCaseT{"FixesWithoutGpsAlone", "HFDTE090319\r\nB1123184135458N01257432EV0033200445\r\n", 12},
        RecognitionCaseT{"GarbledFixAlone", "HFDTE090319\r\nB1123184135458X01257432EA0033200445\r\n", 12},
        RecognitionCaseT{"FixOfValidityXAlone", "HFDTE090319\r\nB1123184135458N01257432EX0033200445\r\n", 12},
        // of the sizes by which the two memories are known alone
        RecognitionCaseT{"IgcOf512BytesLikeAnL000", IgcOfSize(512), 12},
        RecognitionCaseT{"IgcOf16384BytesLikeAnN000", IgcOfSize(16384), 12},
        // a control byte a program left before the first fix
        RecognitionCaseT{"IgcAfterANulByte", std::string(1, '\0') + IgcWithoutARecord(), 12},
        RecognitionCaseT{"IgcAfterACtrlZ", "\x1A" + IgcWithoutARecord(), 12}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RecognitionFixtures, IgcTextsHaveTheSizesOfTheMemories) {
  // Without the IGC test these texts would pass for memories.
  const std::string l000 = IgcOfSize(512), n000 = IgcOfSize(16384);
  EXPECT_TRUE(MemImageIsL000(std::span(reinterpret_cast<const uint8_t *>(l000.data()), l000.size())));
  EXPECT_TRUE(MemImageIsN000(std::span(reinterpret_cast<const uint8_t *>(n000.data()), n000.size())));
}

// ---- Open file

struct OpenCaseT {
  const char *name;
  std::string bytes;
  int type;  // 0: refused
};

void PrintTo(const OpenCaseT &c, std::ostream *os) { *os << c.name; }

class OpenFile : public HubTest, public ::testing::WithParamInterface<OpenCaseT> {};

TEST_P(OpenFile, ListsWhatTheProgramCanReadAndRefusesTheRestUnderEitherFilter) {
  const OpenCaseT &c = GetParam();
  const std::string path = WriteFile("image.qbm", c.bytes);
  for (int filter : {1, 2}) {
    SCOPED_TRACE(filter == 1 ? "memory files" : "IGC files");
    opens = 0;
    dialogs_->boxes.clear();
    AnswerFile(path, filter);
    ReceiveFlights(true);
    if (c.type == 0) {
      EXPECT_EQ(opens, 0);
      ASSERT_EQ(dialogs_->boxes.size(), 1u);
      EXPECT_EQ(dialogs_->boxes[0].text, "The file '" + path + "' cannot be read.\nNot a memory file.");
      EXPECT_EQ(dialogs_->boxes[0].caption, "Open file");
      EXPECT_EQ(dialogs_->boxes[0].icon, MsgIconET::miErrorEC);
    } else {
      ASSERT_EQ(opens, 1);
      EXPECT_TRUE(dialogs_->boxes.empty());
      EXPECT_EQ(list->MemRec().imType, c.type);
      EXPECT_EQ(list->FileName(), path);
      EXPECT_FALSE(list->NotStored());  // read from a file: never "not stored"
      EXPECT_FALSE(list->CanSave());
      SetCurrentFlightList(nullptr);
      list.reset();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, OpenFile,
    ::testing::Values(OpenCaseT{"Empty", "", 0},
                      OpenCaseT{"Binary", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\r\nB`\xE4\xB3\x8B\x85\r\n", 26), 0},
                      OpenCaseT{"ARecordAlone", "AXCT flight\r\n", 0},
                      OpenCaseT{"K060", K060Image(), 1},
                      OpenCaseT{"NV", qbsim::NVDumpT{}.Bytes(), 10},
                      OpenCaseT{"OtherMakersIgc", std::string("AXCT flight\r\nHFDTE090319\r\n") + kFix, 12},
                      OpenCaseT{"IgcWithoutARecord", IgcWithoutARecord(), 12},
                      OpenCaseT{"N079List", "0;26.07.14;10:31:05;2;01:12:40;x;2411;1502;4.6;-1.26\r\n", 23}),
    [](const auto &info) { return std::string(info.param.name); });

// IGC records in which the reader finds no fix it counts (headers alone,
// every fix without GPS, one garbled B record): refused under either filter
// with the reader's reason, naming the file and the line, never as a file
// of a kind the program does not know; no list opens.
TEST_F(HubTest, OpenFileRefusesIgcRecordsWithoutAFixInTheReadersWords) {
  const std::string noGps = "B1123184135458N01257432EV0033200445", garbled = "B1123184135458X01257432EA0033200445";
  const struct {
    const char *what;
    std::string bytes;
    std::string box;  // after the sentence that names the file
  } rows[] = {
      {"headers alone", "AXCT001\r\nHFDTE090319\r\nHFPLTPILOT: Anonymous\r\n", "The file holds no fix (B record)."},
      {"every fix without GPS", "HFDTE090319\r\n" + noGps + "\r\n" + noGps + "\r\n",
       "No B record holds a usable fix: the first has no GPS position (validity \"V\").\nLine 2: " + noGps},
      {"one garbled B record", "AXCT001\r\nHFDTE090319\r\n" + garbled + "\r\n",
       "No B record holds a usable fix: the time or position of the first is no valid one.\nLine 3: " + garbled},
      {"behind a line of text and 0xFF bytes", std::string(64, '\xFF') + "Saved by logger tool 2.1\r\nHFDTE090319\r\n",
       "The file holds no fix (B record)."},
  };
  for (const auto &r : rows) {
    const std::string path = WriteFile("log.igc", r.bytes);
    for (int filter : {1, 2}) {
      SCOPED_TRACE(std::string(r.what) + (filter == 1 ? ", memory files" : ", IGC files"));
      opens = 0;
      dialogs_->boxes.clear();
      AnswerFile(path, filter);
      ReceiveFlights(true);
      EXPECT_EQ(opens, 0);
      ASSERT_EQ(dialogs_->boxes.size(), 1u);
      EXPECT_EQ(dialogs_->boxes[0].text, "The file '" + path + "' cannot be read.\n" + r.box);
      EXPECT_EQ(dialogs_->boxes[0].caption, "Open file");
      EXPECT_EQ(dialogs_->boxes[0].icon, MsgIconET::miErrorEC);
    }
  }
}

// A name under which no file can be read is said as such, with the name:
// never as a file of a kind the program does not know.
TEST_F(HubTest, OpenFileThatCannotBeReadSaysWhy) {
  const std::string missing = (dir_.path() / "gone.qbm").string();
  const std::string folder = (dir_.path() / "folder.qbm").string();
  std::filesystem::create_directory(folder);
  const std::pair<std::string, const char *> rows[] = {{missing, "No such file."}, {folder, "A folder."}};
  for (const auto &[path, reason] : rows) {
    SCOPED_TRACE(path);
    dialogs_->boxes.clear();
    AnswerFile(path, 1);
    ReceiveFlights(true);
    EXPECT_EQ(opens, 0);
    ASSERT_EQ(dialogs_->boxes.size(), 1u);
    EXPECT_EQ(dialogs_->boxes[0].text, "Cannot load '" + path + "'.\n" + reason);
    EXPECT_EQ(dialogs_->boxes[0].caption, "Open file");
  }
}

// Memory files of the L000, N000 and N079 families, as a download saves
// them, opened through Open file: listed by their family's directory reader
// and, for the memory families, decoded by their decoder.
struct FamilyFileCaseT {
  const char *name;
  int type;
  std::string bytes;
  int duration;       // of the one flight listed, in seconds
  int firstAltitude;  // of its barogram; 0: the flight comes from the instrument
};
void PrintTo(const FamilyFileCaseT &c, std::ostream *os) { *os << c.name; }

std::string MemoryFile(int type) {
  const std::vector<uint8_t> block = qbsim::OneAltitudeFlightImage(type).Block();
  return {block.begin(), block.end()};
}

class OpenFamilyFile : public HubTest, public ::testing::WithParamInterface<FamilyFileCaseT> {};

TEST_P(OpenFamilyFile, ListsAndDecodesWithTheProgramsFamilies) {
  const FamilyFileCaseT &c = GetParam();
  Globals().VarioType = 1;  // another family's type is configured
  const std::string path = WriteFile("family.qbm", c.bytes);
  AnswerFile(path, 1);
  ReceiveFlights(true);
  ASSERT_EQ(opens, 1);
  EXPECT_TRUE(dialogs_->boxes.empty());
  EXPECT_EQ(list->MemRec().imType, c.type);
  ASSERT_EQ(list->Count(), 1);
  EXPECT_FALSE(list->ErrorShown());
  EXPECT_EQ(list->Entry(1).drDuration, c.duration);
  if (c.firstAltitude == 0) return;
  list->SetCurrentRow(1);
  flDataT flight;
  list->FillFlight(flight, false);
  ASSERT_EQ(flight.Alti().size(), 300u);
  EXPECT_EQ(flight.Alti()[0], c.firstAltitude);
}

INSTANTIATE_TEST_SUITE_P(
    Files, OpenFamilyFile,
    ::testing::Values(FamilyFileCaseT{"L000", 4, MemoryFile(4), 300, 800},
                      FamilyFileCaseT{"N000", 16, MemoryFile(16), 300, 800},
                      FamilyFileCaseT{"N079List", 23, "0;26.07.14;10:31:05;2;01:12:40;x;2411;1502;4.6;-1.26\r\n", 4360, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// A shared log spoiled as memories and programs spoil a log, opened through
// Open file: listed as IGC and read to the same flight as the log itself,
// every fix and the instrument of its A record. Lines before the log that
// the reader passes over, and an H record in lower case, spoil nothing.
TEST_F(HubTest, OpenFileReadsASpoiledLogAsTheLogItself) {
  QB_REQUIRE_SHARED_DATA("igc");
  auto spoil = [](const std::string &log, const std::string &how) -> std::string {
    if (how == "0xFF padding") return log + std::string(8192, '\xFF');
    if (how == "end line") return log + "--- end of flight ---\r\n";
    if (how == "Ctrl-Z and text") return log + "\x1A" + "saved by the logger\r\n";
    if (how == "byte order mark") return "\xEF\xBB\xBF" + log;
    if (how == "text line before") return "Saved by logger tool 2.1\r\n" + log;
    if (how == "comment before") return "# comment\r\n" + log;
    if (how == "date line before") return "2024-06-16\r\n" + log;
    if (how == "512 bytes of 0xFF before") return std::string(512, '\xFF') + log;
    if (how == "pilot header in lower case") {
      const std::size_t at = log.find("\nHFPLT") + 1;
      std::string lowered = log;
      for (std::size_t i = at; lowered[i] != '\r' && lowered[i] != '\n'; ++i)
        lowered[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lowered[i])));
      return lowered;
    }
    // A zero byte between two fixes halfway through.
    std::size_t at = log.find("\nB", log.size() / 2);
    return log.substr(0, at + 1) + std::string(1, '\0') + log.substr(at + 1);
  };
  auto open = [&](const std::string &bytes, flDataT &flight) {
    opens = 0;
    dialogs_->boxes.clear();
    AnswerFile(WriteFile("log.igc", bytes), 2);
    ReceiveFlights(true);
    ASSERT_EQ(opens, 1) << (dialogs_->boxes.empty() ? "" : dialogs_->boxes[0].text);
    EXPECT_EQ(list->MemRec().imType, 12);
    ASSERT_EQ(list->Count(), 1);
    list->SetCurrentRow(1);
    list->FillFlight(flight, false);
    SetCurrentFlightList(nullptr);
    list.reset();
  };
  for (const char *name :
       {"20241007TZN.igc", "lad_lod_extensions.igc", "flight_with_middle_landing.igc", "2024-06-16-XCT-RCL-01.igc"}) {
    const std::string log = ReadAll(qbtest::SharedData("igc") / name);
    flDataT whole;
    {
      SCOPED_TRACE(name);
      open(log, whole);
    }
    ASSERT_GT(whole.ValCnt(), 100);
    for (const char *how : {"0xFF padding", "end line", "Ctrl-Z and text", "zero byte", "byte order mark",
                            "text line before", "comment before", "date line before", "512 bytes of 0xFF before",
                            "pilot header in lower case"}) {
      SCOPED_TRACE(std::string(name) + ", " + how);
      const std::string spoiled = spoil(log, how);
      EXPECT_EQ(RecognizeMemImage(std::span(reinterpret_cast<const uint8_t *>(spoiled.data()), spoiled.size())), 12);
      flDataT flight;
      open(spoiled, flight);
      EXPECT_EQ(flight.flDate, whole.flDate);
      EXPECT_EQ(flight.flSTime, whole.flSTime);
      EXPECT_EQ(flight.flInst, whole.flInst);
      EXPECT_TRUE(std::ranges::equal(flight.Alti(), whole.Alti()));
      ASSERT_EQ(flight.Track().size(), whole.Track().size());
      EXPECT_EQ(flight.Track().back().trLat, whole.Track().back().trLat);
    }
  }
}

TEST_F(HubTest, OpenDialogStartsInTheFlightsFolderThenWhereTheLastFileWas) {
  Globals().VarioType = 1;  // K060: memory files first, the raw copy's name
  ReceiveFlights(true);     // cancelled: nothing happens
  ASSERT_EQ(dialogs_->fileRequests.size(), 1u);
  FileDialogRequestT first = dialogs_->fileRequests[0];
  EXPECT_FALSE(first.save);
  EXPECT_EQ(first.filter, "Memory files (*.qbm)|*.qbm|IGC files (*.igc)|*.igc");
  EXPECT_EQ(first.defaultExt, "qbm");
  EXPECT_EQ(first.initialDir, qbPaths.FlightDir);
  EXPECT_EQ(first.filterIndex, 0);
  EXPECT_EQ(first.fileName, "qbK060.qbm");
  EXPECT_TRUE(first.mustExist);
  EXPECT_TRUE(dialogs_->boxes.empty());
  EXPECT_EQ(opens, 0);

  Globals().VarioType = 13;  // a GPS type: IGC files first, no name
  ReceiveFlights(true);
  EXPECT_EQ(dialogs_->fileRequests[1].filterIndex, 1);
  EXPECT_EQ(dialogs_->fileRequests[1].fileName, "");

  std::filesystem::create_directories(dir_.path() / "elsewhere");
  const std::string path = WriteFile("elsewhere/old.qbm", K060Image());
  AnswerFile(path, 2);
  ReceiveFlights(true);
  ASSERT_EQ(opens, 1);
  SetCurrentFlightList(nullptr);
  list.reset();
  ReceiveFlights(true);
  EXPECT_EQ(dialogs_->fileRequests[3].initialDir, (dir_.path() / "elsewhere").string());
  EXPECT_EQ(dialogs_->fileRequests[3].filterIndex, 1);
  EXPECT_EQ(dialogs_->fileRequests[3].fileName, "qbM040_GPS.qbm");
}

// ---- Receive

TEST_F(HubTest, ReceiveDownloadsWritesTheRawCopyAndOpensANotStoredList) {
  Globals().VarioType = 1;
  qbsim::DumpRig rig;
  qbsim::K060ImageT image("0815");
  qbsim::K060ImageT::FlightT f;
  f.altMax = 1500;
  f.duration = 900;
  f.barogram = true;
  f.first = 33136;
  f.last = image.WriteRing(33136, std::vector<uint8_t>(60, 50));
  image.SetFlight(0, f);
  rig.plan.bytes = image.Bytes();
  ASSERT_TRUE(ReceiveAvailable());
  ReceiveFlights(false);
  ASSERT_EQ(opens, 1);
  EXPECT_EQ(list->FileName(), "");
  EXPECT_TRUE(list->NotStored());
  EXPECT_TRUE(list->CanSave());
  EXPECT_EQ(list->Caption(), "Velmar K060: Flights");
  EXPECT_EQ(ReadAll(flights_ / "qbK060.qbm"), image.Bytes());
  EXPECT_TRUE(dialogs_->fileRequests.empty());

  // A second Receive only raises the list: no dialog, no transfer.
  const int looks = rig.looks;
  ReceiveFlights(false);
  ReceiveFlights(true);
  EXPECT_EQ(raises, 2);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(rig.looks, looks);
  EXPECT_TRUE(dialogs_->fileRequests.empty());
}

TEST_F(HubTest, RawCopyThatCannotBeWrittenStillOpensTheList) {
  Globals().VarioType = 11;  // NV-HERON: listed as the NV-FALCONER
  qbPaths.FlightDir = (dir_.path() / "missing" / "").string();
  qbsim::DumpRig rig;
  qbsim::NVDumpT dump;
  dump.samples = {{500, 3}, {510, 4}};
  rig.plan.bytes = dump.Bytes();
  ReceiveFlights(false);
  ASSERT_EQ(dialogs_->boxes.size(), 1u);
  EXPECT_EQ(dialogs_->boxes[0].icon, MsgIconET::miErrorEC);
  ASSERT_EQ(opens, 1);
  EXPECT_TRUE(list->NotStored());
  EXPECT_EQ(list->MemRec().imType, 10);
  EXPECT_EQ(list->Caption(), "Tormalind NV-FALCONER: Flights");
}

TEST_F(HubTest, FailedDownloadOpensNothingAndCtrlOpensAFile) {
  Globals().VarioType = 1;
  {
    qbsim::DumpRig rig;
    rig.plan.bytes = "X0815N";  // no dump
    ReceiveFlights(false);
  }
  EXPECT_EQ(opens, 0);
  EXPECT_TRUE(dialogs_->boxes.empty());
  EXPECT_FALSE(std::filesystem::exists(flights_ / "qbK060.qbm"));

  ctrl = true;
  ReceiveFlights(false);
  EXPECT_EQ(dialogs_->fileRequests.size(), 1u);
}

TEST_F(HubTest, ReceiveDispatchesByTheTable) {
  int l000 = 0;
  instRoutinesT standIn;
  standIn.download = [&](instMemRecT &) {
    ++l000;
    return -1;
  };
  RegisterInstFamily(InstFamilyET::ifL000EC, standIn);
  for (int type : {12, 0, 7, 26, 255}) {
    Globals().VarioType = static_cast<uint8_t>(type);
    EXPECT_TRUE(ReceiveAvailable()) << type;
    ReceiveFlights(false);
  }
  EXPECT_EQ(l000, 5);
  // Every family of the program receives: N000 too, through its own routine.
  int n000 = 0;
  standIn.download = [&](instMemRecT &) {
    ++n000;
    return -1;
  };
  RegisterInstFamily(InstFamilyET::ifN000EC, standIn);
  for (int type : {15, 16, 17}) {
    Globals().VarioType = static_cast<uint8_t>(type);
    EXPECT_TRUE(ReceiveAvailable()) << type;
    ReceiveFlights(false);
  }
  EXPECT_EQ(n000, 3);
  EXPECT_EQ(l000, 5);
  for (int type = 0; type <= 30; ++type) {
    Globals().VarioType = static_cast<uint8_t>(type);
    EXPECT_TRUE(ReceiveAvailable()) << type;
  }
  EXPECT_EQ(opens, 0);
}

TEST(HubNames, RawCopyNameHasNoBlankOrSlash) {
  EXPECT_EQ(RawCopyName(5), "qbL040-73.qbm");
  EXPECT_EQ(RawCopyName(24), "qbNV_Plain_GPS.qbm");
  EXPECT_EQ(RawCopyName(1), "qbK060.qbm");
}

// ---- the flight for the flight window

TEST_F(HubTest, RecordedFlightIsTheSelectedRowDecoded) {
  qbsim::K060ImageT image("0815");
  qbsim::K060ImageT::FlightT f;
  f.altMax = 1500;
  f.altMin = 500;
  f.climb = 31;
  f.duration = 150;  // 10 samples of 15 s, the shortest with samples
  f.hour = 11;
  f.minute = 20;
  f.day = 2;
  f.month = 5;
  f.year = 2010;
  f.barogram = true;
  f.first = 33136;
  f.last = image.WriteRing(33136, {40, 41, 253, 42, 42, 42, 42, 42, 42, 44});
  image.SetFlight(0, f);
  f.duration = 149;  // too short: opens without samples
  f.day = 3;
  image.SetFlight(1, f);
  AnswerFile(WriteFile("k.qbm", image.Bytes()), 1);
  ReceiveFlights(true);
  ASSERT_EQ(opens, 1);
  ASSERT_EQ(list->Count(), 2);

  flDataT none;
  SetCurrentFlightList(nullptr);
  GetRecordedFlight(none, false);
  EXPECT_EQ(none.flDate, "");
  SetCurrentFlightList(list.get());

  list->SetCurrentRow(2);  // 2 May, the older one
  flDataT header;
  GetRecordedFlight(header, true);
  EXPECT_EQ(header.flDate, "2010.05.02");
  EXPECT_EQ(header.flSTime, 11 * 3600 + 20 * 60);
  EXPECT_EQ(header.flRStart, header.flSTime);
  EXPECT_EQ(header.flTime, 150);
  EXPECT_EQ(header.flRTime, 150);
  EXPECT_EQ(header.flAMax, 1500);
  EXPECT_EQ(header.flVMax, 31);
  EXPECT_EQ(header.flVMin, 0);
  EXPECT_EQ(header.flInst, 815);
  EXPECT_EQ(header.RecMode(), rmAltiEC);
  EXPECT_EQ(header.RecInt, 15);
  EXPECT_EQ(header.ValCnt(), 0);

  flDataT full;
  GetRecordedFlight(full, false);
  ASSERT_EQ(full.ValCnt(), 10);
  EXPECT_EQ(full.Alti()[0], 1000);
  EXPECT_EQ(full.Alti()[2], 1025);
  EXPECT_EQ(full.Alti()[3], 1050);
  EXPECT_EQ(full.Alti()[9], 1100);
  EXPECT_EQ(full.mrkCnt(), 1);

  list->SetCurrentRow(1);  // 149 s
  flDataT shortOne;
  GetRecordedFlight(shortOne, false);
  EXPECT_EQ(shortOne.RecMode(), rmNoneEC);
  EXPECT_EQ(shortOne.ValCnt(), 0);
}

}  // namespace
