// The M000 settings image: model and firmware from the image, texts, the
// fields flags and pages, file sizes, and the transfers with the write
// maps of the six groups against the simulator.
#include "instruments/FInstTimings.h"
#include "instruments/M000/FInstM0SysData.h"
#include "sim/M000Sim/M000Rig.h"
#include "support/TestSupport.h"
#include "instruments/M0Golden.h"

#include <gtest/gtest.h>

#include <set>

using qbsim::M0FaultT;
using qbsim::M0Rig;
using K = qbsim::M0FaultT::KindET;

namespace {

// An image of a model as its instrument holds it.
std::unique_ptr<InstM0SysDataCT> ImageOf(int type, const std::string &firmware, int configured = 20) {
  // The lambda gives the configured model type. The document reads it through this callback, so it
  // can differ from the type the image bytes name.
  auto doc = std::make_unique<InstM0SysDataCT>([configured] { return configured; });
  const auto image = qbsim::M0ProfileImage(qbsim::M0Profile(type, firmware));
  doc->SetImage(image);
  // The freshly loaded image counts as unchanged, so later tests can tell whether a setter or a
  // send changes the modified flag.
  doc->SetModified(false);
  return doc;
}

// Always writes exactly seven bytes from addr, padding a shorter text with spaces so a longer text
// from an earlier row leaves no tail. The brand byte always goes to 186, whatever addr is.
void PutText(InstM0SysDataCT &doc, uint32_t addr, const std::string &text7, uint8_t brand) {
  for (size_t i = 0; i < 7; ++i) doc.SetByte(addr + static_cast<uint32_t>(i), i < text7.size() ? text7[i] : ' ');
  doc.SetByte(186, brand);
}

// The seven text bytes at 129 and the byte at 186 together pick the model type. For some texts the
// brand byte chooses between two types: Kestrix with 0 gives 9, with 1 gives 8. For others it is
// ignored: N080 gives 22 with either brand. Any other spelling or case, and an empty text, gives
// 0.
TEST(M0SysData, ModelFromTextAndBrandByte) {
  struct RowT {
    const char *text;
    uint8_t brand;
    int type;
  };
  const RowT rows[] = {{"Kestrix", 0, 9},  {"Kestrix", 1, 8},  {"Larkspu", 1, 13}, {"Larkspu", 0, 14},
                       {"Vireo+", 1, 20},  {"Vireo+", 0, 21},  {"Larksp+", 1, 18}, {"Larksp+", 0, 19},
                       {"N080", 0, 22},    {"N080", 1, 22},    {"N060", 0, 20},    {"N040", 3, 18},
                       {"ENGINE+", 0, 25}, {"kestrix", 1, 0},  {"", 1, 0},         {"Kestrel", 1, 0}};
  // One document serves every row, which is sound only because PutText rewrites all seven text
  // bytes each time.
  InstM0SysDataCT doc([] { return 20; });
  for (const RowT &r : rows) {
    PutText(doc, 129, r.text, r.brand);
    EXPECT_EQ(doc.ModelType(), r.type) << r.text << " " << int(r.brand);
  }
}

// Bytes 159 and 160 together, 0x01 and 0x43, make the word 0x0143 = 323, shown as "3.23" for the
// newer text. Under the type-13 text only byte 159 is read: 0x01 gives "0.01".
TEST(M0SysData, FirmwareIsAWordOnTheNewModelsAndAByteOnTheOld) {
  InstM0SysDataCT doc([] { return 20; });
  doc.SetByte(159, 0x01);
  doc.SetByte(160, 0x43);
  PutText(doc, 129, "N060", 1);
  EXPECT_EQ(doc.FirmwareText(), "3.23");
  PutText(doc, 129, "Larkspu", 1);  // type 13
  EXPECT_EQ(doc.FirmwareText(), "0.01");
  // The serial number is bytes 98 and 99, high byte first: 0x12 then 0x34 give 0x1234.
  doc.SetByte(98, 0x12);
  doc.SetByte(99, 0x34);
  EXPECT_EQ(doc.SerialNumber(), 0x1234);
}

TEST(M0SysData, TextsAreCodePage1252PaddedAndTrimmed) {
  InstM0SysDataCT doc([] { return 20; });
  doc.SetPilotName("Jürg Müller-Lüdenscheidt");  // longer than 17 in UTF-8 and in 1252
  EXPECT_EQ(doc.GetByte(1), 0xFC);                 // ü as one byte
  // The cut to 17 counts characters after the conversion to one byte each. This is why "Lüden"
  // still fits, although its UTF-8 form is longer.
  EXPECT_EQ(doc.GetPilotName(), "Jürg Müller-Lüden");
  doc.SetGliderType("Kite");
  // A shorter text is padded with spaces to the end of its field, which starts at 192. The getter
  // trims that padding off again.
  EXPECT_EQ(doc.GetByte(192 + 16), ' ');
  EXPECT_EQ(doc.GetGliderType(), "Kite");
  doc.SetByte(226, 0);  // a NUL ends the text
  doc.SetGliderId("AB-123");
  // The first zero at 226 is overwritten by SetGliderId. This second one, written after it, stops
  // the read after the two characters before it.
  doc.SetByte(226, 0);
  EXPECT_EQ(doc.GetGliderId(), "AB");
}

// Each row gives the fields flag address for a set and page, what a raw 5 there reads as, and
// whether the setter stores anything. Most models read any nonzero byte as 1, while type 25
// returns the 5 as it is. A write of 7 stores 1, or nothing at all on type 20 below 3.24 and on
// type 22 set 1.
TEST(M0SysData, FieldsFlagsAndPagesByModel) {
  // type, firmware, set, page: address, read value of byte 5, whether a write of 1 to a zero byte sticks
  struct RowT {
    int type;
    const char *firmware;
    int set, page;
    uint32_t addr;
    int readOf5;
    bool writable;
  };
  const RowT rows[] = {
      {8, "2.20", 0, 0, 189, 1, true},   {13, "2.20", 0, 1, 190, 1, false}, {18, "3.23", 0, 2, 191, 1, false},
      {20, "3.23", 0, 0, 189, 1, false}, {20, "3.24", 0, 0, 189, 1, true},  {22, "3.23", 0, 1, 190, 1, true},
      {22, "3.23", 1, 1, 190, 1, false}, {25, "3.23", 0, 1, 150, 5, true},  {25, "3.23", 1, 2, 154, 5, true},
  };
  for (const RowT &r : rows) {
    auto doc = ImageOf(r.type, r.firmware);
    SCOPED_TRACE(testing::Message() << r.type << " " << r.firmware << " set " << r.set << " page " << r.page);
    EXPECT_EQ(doc->FieldsFlagAddr(r.set, r.page), r.addr);
    // Writes the byte directly, bypassing the setter, so the getter's reading of a raw value is
    // checked on its own.
    doc->SetByte(r.addr, 5);
    EXPECT_EQ(doc->GetFieldsFlag(r.set, r.page), r.readOf5);
    // The byte is zeroed and the modified flag cleared first, so FieldsFlagChanged afterwards
    // reports only what SetFieldsFlag did.
    doc->SetByte(r.addr, 0);
    doc->SetModified(false);
    doc->SetFieldsFlag(r.set, r.page, 7);
    EXPECT_EQ(doc->GetByte(r.addr), r.writable ? 1 : 0);
    EXPECT_EQ(doc->FieldsFlagChanged(r.set, r.page), r.writable);
  }
  // D below 3.24 and E's final-glide set always read six fields.
  auto d = ImageOf(20, "3.23");
  // Type 20 at 3.23 reads 1 even from a zero byte, matching its flag that no write reaches in the
  // table above.
  d->SetByte(189, 0);
  EXPECT_EQ(d->GetFieldsFlag(0, 0), 1);
  // Page 0 is at 156 for all five types. Page 1 is at 157 for types 8, 21 and 25, but at the same
  // address as page 0 for types 13 and 18. Even there SetPage marks page 1 changed and reads back
  // 2.
  for (auto [type, addr] : std::vector<std::pair<int, uint32_t>>{{8, 157}, {21, 157}, {25, 157}, {13, 156}, {18, 156}}) {
    auto doc = ImageOf(type, "3.23");
    EXPECT_EQ(doc->PageAddr(0), 156u);
    EXPECT_EQ(doc->PageAddr(1), addr) << type;
    doc->SetPage(1, 2);
    EXPECT_TRUE(doc->PageChanged(1));
    EXPECT_EQ(doc->GetPage(1), 2);
  }
  // Only these two addresses of the best glide values are checked, each for one model.
  EXPECT_EQ(ImageOf(25, "1.00")->BestLDAddr(), 188u);
  EXPECT_EQ(ImageOf(13, "1.00")->BestLDSpeedAddr(), 351u);
}

// Accepted sizes depend only on the configured type from the callback, never on any image. Type 20
// and type 25 take 453 and 420. Type 13 refuses 420 but takes 353, and type 9 takes 347. Type 0
// refuses 420, type 1 takes 453, and 452 is refused for type 20.
TEST(M0SysData, FileSizesByTheConfiguredType) {
  struct RowT {
    int configured;
    int64_t size;
    bool valid;
  };
  const RowT rows[] = {{20, 453, true}, {20, 420, true},  {13, 420, false}, {13, 353, true}, {9, 347, true},
                       {25, 420, true}, {25, 353, false}, {0, 420, false},  {1, 453, true},  {20, 452, false}};
  for (const RowT &r : rows) {
    // Capturing the row by reference holds because the document lives only inside this iteration.
    InstM0SysDataCT doc([&] { return r.configured; });
    EXPECT_EQ(doc.IsValidSize(r.size), r.valid) << r.configured << " " << r.size;
  }
}

// Four files are built from a type-20 image: the full image, its first 420 bytes, the full image
// with byte 129 changed, and 400 bytes of that changed image.
TEST(M0SysData, LoadReportsFalseForAnUnknownModelAndRefusesAWrongSize) {
  qbtest::TempDir dir;
  const auto image = qbsim::M0ProfileImage(qbsim::M0Profile(20, "3.23"));
  std::string bytes(image.begin(), image.end());
  qbtest::WriteFileBytes(dir / "n060.qb6", bytes);
  qbtest::WriteFileBytes(dir / "short.qb6", bytes.substr(0, 420));
  bytes[129] = 'X';
  qbtest::WriteFileBytes(dir / "unknown.qb6", bytes);
  qbtest::WriteFileBytes(dir / "wrong.qb6", bytes.substr(0, 400));
  InstM0SysDataCT doc([] { return 20; });
  EXPECT_TRUE(doc.LoadFromFile((dir / "n060.qb6").string()));
  EXPECT_EQ(doc.ModelType(), 20);
  // 420 is an accepted size for configured type 20, so the shortened file loads.
  EXPECT_TRUE(doc.LoadFromFile((dir / "short.qb6").string()));
  // A changed model text makes LoadFromFile return false rather than throw.
  EXPECT_FALSE(doc.LoadFromFile((dir / "unknown.qb6").string()));
  // A size refusal throws EInstError, and the document it was tried on keeps its earlier image
  // byte for byte.
  InstM0SysDataCT kept([] { return 20; });
  kept.SetImage(image);
  kept.SetModified(false);
  EXPECT_THROW(kept.LoadFromFile((dir / "wrong.qb6").string()), EInstError);
  EXPECT_EQ(std::vector<uint8_t>(kept.GetImage().begin(), kept.GetImage().end()),
            std::vector<uint8_t>(image.begin(), image.end()));
}

// ---- Write maps -------------------------------------------------------------------

std::set<uint32_t> Written(char group, const std::string &imageFw, const std::string &instFw) {
  // Collects every address some write covers. M0WriteWidth gives how many bytes a write starting
  // at a covers, or 0 if none starts there, and each covered byte enters the set once even where
  // widths overlap. Starting addresses 0 to 452 span the whole 453-byte image.
  std::set<uint32_t> addrs;
  for (uint32_t a = 0; a < 453; ++a) {
    const int w = M0WriteWidth(group, a, imageFw, instFw);
    for (int i = 0; i < w; ++i) addrs.insert(a + static_cast<uint32_t>(i));
  }
  return addrs;
}

// Group D writes 73 and 79 only when image and instrument are both 3.22, and 452 only when both
// are 3.23. With mixed firmware none of the three is written.
TEST(M0WriteMap, FirmwareGatesOfD) {
  struct RowT {
    const char *image, *inst;
    bool w73, w79, w452;
  };
  const RowT rows[] = {{"3.22", "3.22", true, true, false},
                       {"3.23", "3.23", false, false, true},
                       {"3.22", "3.23", false, false, false},
                       {"3.23", "3.22", false, false, false}};
  for (const RowT &r : rows) {
    const auto w = Written('D', r.image, r.inst);
    EXPECT_EQ(w.count(73) == 1, r.w73) << r.image << "/" << r.inst;
    EXPECT_EQ(w.count(79) == 1, r.w79) << r.image << "/" << r.inst;
    EXPECT_EQ(w.count(452) == 1, r.w452) << r.image << "/" << r.inst;
  }
}

// The same address can have different widths per group: 385 is 14 bytes in E but 7 in D, and 149
// is 3 in F but 1 in B. A width of 0 means no write starts there, and group 0 writes nothing.
TEST(M0WriteMap, WidthsThatDifferByGroup) {
  struct RowT {
    char group;
    uint32_t addr;
    int width;
  };
  const RowT rows[] = {{'E', 256, 60}, {'E', 385, 14}, {'D', 385, 7},  {'B', 320, 7},  {'A', 330, 6},
                       {'F', 320, 16}, {'F', 337, 16}, {'F', 149, 3},  {'B', 149, 1},  {'E', 152, 2},
                       {'F', 152, 3},  {'C', 353, 28}, {'A', 353, 0},  {'E', 76, 0},   {'F', 38, 16},
                       {'A', 38, 0},   {'E', 452, 1},  {'B', 452, 0},  {'C', 151, 1},  {'B', 157, 1},
                       {'D', 157, 0},  {0, 0, 0},      {'A', 0, 17},   {'E', 143, 2},  {'A', 120, 1}};
  for (const RowT &r : rows)
    EXPECT_EQ(M0WriteWidth(r.group, r.addr, "3.23", "3.23"), r.width) << r.group << " " << r.addr;
}

// ---- Transfers --------------------------------------------------------------------

class M0SysTransfer : public ::testing::Test {
 protected:
  qbsim::ScopedLangTexts texts{qbsim::kM0Texts};
  // Runs these transfers with their timings scaled by 0.1. The RealScale test further down leaves
  // the scale out to check the real pauses.
  ScopedInstTimingScale scale{0.1};
};

TEST_F(M0SysTransfer, ReceiveTakesTheWholeImage) {
  M0Rig rig(qbsim::M0Profile(22, "3.30"));
  InstM0SysDataCT doc([] { return 22; });
  // A byte set beforehand shows that the receive replaces all 453 bytes and clears the modified
  // flag. The model then comes from the received bytes.
  doc.SetByte(5, 1);
  EXPECT_TRUE(doc.ReceiveFromInstrument(rig.PortName()));
  EXPECT_EQ(std::vector<uint8_t>(doc.GetImage().begin(), doc.GetImage().end()), rig.sim.Memory(0, 453));
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.ModelType(), 22);
  EXPECT_EQ(rig.seen.caption, "Receive (COM78)");
  EXPECT_EQ(rig.seen.messages.back(), "Found: N080 GPS Vers.3.30, #1022\rReading settings...");
}

// For each kind of fault on the answer to the read at 0x0100, which is 256 as the error text
// shows, the receive fails with exactly one error. The image of another model stays as it was,
// unsaved change included, and still counts as modified.
TEST_F(M0SysTransfer, ABrokenReadLeavesTheImageAsItWas) {
  for (K kind : {K::wrongChecksumEC, K::garbleEC, K::cutEC, K::dropEC, K::nulEC, K::silenceEC}) {
    M0Rig rig(qbsim::M0Profile(20, "3.23"));
    rig.sim.AddFault({kind, "PTLMEMR,0100", 1});
    auto doc = ImageOf(8, "2.20");
    doc->SetByte(0, 'Z');  // a change not yet saved stays too
    const std::vector<uint8_t> before(doc->GetImage().begin(), doc->GetImage().end());
    EXPECT_FALSE(doc->ReceiveFromInstrument(rig.PortName()));
    EXPECT_EQ(std::vector<uint8_t>(doc->GetImage().begin(), doc->GetImage().end()), before);
    EXPECT_TRUE(doc->IsModified());
    ASSERT_EQ(rig.seen.errors.size(), 1u) << static_cast<int>(kind);
    EXPECT_EQ(rig.seen.errors[0], "Write error\rRead from 256");
  }
}

// Instrument memory is filled with 0xEE, so after the send every address in the group's map must
// equal the image and every other address must still hold 0xEE. The map is taken from the
// instrument's group with the image's firmware text. The GroupB and GroupC rows send an image of a
// neighbouring type within the same group.
TEST_F(M0SysTransfer, SendWritesTheMapOfTheGroupThenConfirms) {
  struct RowT {
    const char *name;
    int imageType;
    const char *imageFw;
    int instType;
    const char *instFw;
  };
  const RowT rows[] = {{"GroupA", 13, "1.20", 13, "1.20"},    {"GroupB", 9, "2.20", 8, "2.20"},
                       {"GroupC", 19, "3.23", 18, "3.23"},    {"GroupD_322", 20, "3.22", 20, "3.22"},
                       {"GroupD_323", 20, "3.23", 20, "3.23"}, {"GroupD_mixed", 20, "3.22", 20, "3.23"},
                       {"GroupE", 22, "3.30", 22, "3.30"},    {"GroupF", 25, "1.05", 25, "1.05"}};
  for (const RowT &r : rows) {
    SCOPED_TRACE(r.name);
    M0Rig rig(qbsim::M0Profile(r.instType, r.instFw));
    rig.sim.SetMemory(0, std::vector<uint8_t>(453, 0xEE));
    auto doc = ImageOf(r.imageType, r.imageFw);
    EXPECT_TRUE(doc->SendToInstrument(rig.PortName()));
    const auto w = Written(M0GroupOf(r.instType), doc->FirmwareText(), r.instFw);
    const std::vector<uint8_t> mem = rig.sim.Memory(0, 453);
    for (uint32_t a = 0; a < 453; ++a)
      ASSERT_EQ(mem[a], w.count(a) ? doc->GetByte(a) : 0xEE) << "address " << a;
    EXPECT_EQ(rig.sim.ConfCount(), 1);
    EXPECT_TRUE(rig.sim.FramingErrors().empty());
    EXPECT_TRUE(doc->IsModified() == false);
    // Besides the memory check, the whole received transcript must match the stored golden copy
    // named after the row.
    M0ExpectGolden(std::string("sysdata_send_") + r.name, rig.sim.Received());
  }
}

// An image of a model in another group sends no PTLMEMW body, yet PTLCONF is still sent once. The
// error names both models.
TEST_F(M0SysTransfer, SendToAnotherGroupIsRefusedButConfirmed) {
  M0Rig rig(qbsim::M0Profile(20, "3.23"));
  auto doc = ImageOf(9, "2.20");
  EXPECT_FALSE(doc->SendToInstrument(rig.PortName()));
  for (const std::string &b : rig.sim.Bodies()) EXPECT_NE(b.rfind("PTLMEMW", 0), 0u) << b;
  EXPECT_EQ(rig.sim.ConfCount(), 1);
  EXPECT_EQ(rig.seen.errors, std::vector<std::string>{"Wrong model\rImage NV-VIREO, instrument N060 GPS"});
}

// When the write at 0x0068 gets no answer, the walk stops there. Bytes before it are written, 104
// and everything after keep 0xEE, and the confirmation is still sent once.
TEST_F(M0SysTransfer, ARefusedWriteStopsTheWalkAtItsAddress) {
  M0Rig rig(qbsim::M0Profile(8, "2.20"));
  rig.sim.SetMemory(0, std::vector<uint8_t>(453, 0xEE));
  rig.sim.AddFault({K::silenceEC, "PTLMEMW,0068", 1});  // 104, the sink tone frequency
  auto doc = ImageOf(8, "2.20");
  EXPECT_FALSE(doc->SendToInstrument(rig.PortName()));
  EXPECT_EQ(rig.seen.errors, std::vector<std::string>{"Write error\rAddress 104"});
  const std::vector<uint8_t> mem = rig.sim.Memory(0, 453);
  EXPECT_EQ(mem[102], doc->GetByte(102));  // before: written
  EXPECT_EQ(mem[104], 0xEE);               // refused
  EXPECT_EQ(mem[110], 0xEE);               // after: not written
  EXPECT_EQ(rig.sim.ConfCount(), 1);
}

TEST_F(M0SysTransfer, IdentifyAndSettingsReadTranscripts) {
  M0Rig rig(qbsim::M0Profile(20, "3.23"));
  InstM0SysDataCT doc([] { return 20; });
  ASSERT_TRUE(doc.ReceiveFromInstrument(rig.PortName()));
  const std::string all = rig.sim.Received();
  // The identify exchange is taken to be the transcript up to and including its first newline.
  const std::string identify = all.substr(0, all.find('\n') + 1);
  M0ExpectGolden("identify", identify);
  M0ExpectGolden("sysdata_read", all);
}

// The pauses of a settings read at their real length.
TEST(M0SysTransferRealScale, PausesOfASettingsRead) {
  // Without a timing scale, the timeline holds the real pauses. The first sentence is followed by
  // 20 and 20 ms, and 57 more sentences are each followed by 20 and 10 ms.
  qbsim::ScopedLangTexts texts{qbsim::kM0Texts};
  M0Rig rig(qbsim::M0Profile(20, "3.23"));
  InstM0SysDataCT doc([] { return 20; });
  ASSERT_TRUE(doc.ReceiveFromInstrument(rig.PortName()));
  std::vector<std::string> expected{"tx", "sleep 20", "sleep 20"};
  for (int i = 0; i < 57; ++i) expected.insert(expected.end(), {"tx", "sleep 20", "sleep 10"});
  EXPECT_EQ(rig.timeline, expected);
}

}  // namespace
