// The memory instruments' protocols against the simulator: receive, send
// with read-back, the polar tables, the model question, the pauses on the
// line, and damaged answers.
#include "instruments/L000/FInstL000.h"
#include "instruments/L000/QBL0Lib.h"
#include "instruments/N000/FInstN000.h"
#include "instruments/N000/QBN0Lib.h"
#include "sim/MemSim/MemRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using qbsim::L0Image;
using qbsim::MemAnswerET;
using qbsim::MemFaultET;
using qbsim::MemFaultT;
using qbsim::MemFlightT;
using qbsim::MemImageT;
using qbsim::MemRig;
using qbsim::MemSimSeriesET;
using qbsim::N0Image;

namespace {

// Two L000 flights in an 8 KB ring. Flight a starts at offset 0; flight b starts at 8192 - 100, so
// its 200 two-byte samples wrap back to the ring's start after 50. At 5 s, b's 1000 s give its 200
// samples.
std::vector<MemFlightT> L0Flights() {
  MemFlightT a;
  a.flags = 0x80;  // altitude, 1 s
  a.first = 0;
  a.samples = qbsim::AltiSamples(300, 800);
  a.durationS = 300;
  MemFlightT b;
  b.flags = 0x81;  // altitude, 5 s, wrapping at the ring's end
  b.first = 8192 - 100;
  b.samples = qbsim::AltiSamples(200, 1200);
  b.durationS = 1000;
  return {a, b};
}

// One N000 flight, 10 bytes into the flight memory. N000 offsets count from the block's start,
// hence 1280 + 10.
std::vector<MemFlightT> N0Flights() {
  MemFlightT a;
  a.flags = 0x81;  // altitude, 1 s
  a.first = 1280 + 10;
  a.samples = qbsim::AltiSamples(200, 500);
  a.durationS = 200;
  return {a};
}

// Types from 15 up are N000 images. L000 images use memory code 1 with both flights, or code 0
// with no flights when withMemory is false.
MemImageT ImageOf(int type, bool withMemory = true) {
  if (type >= 15) return N0Image(type, withMemory ? 0x0 : 0x2, N0Flights());
  return L0Image(type, withMemory ? 1 : 0, withMemory ? L0Flights() : std::vector<MemFlightT>{});
}

MemSimSeriesET SeriesOf(int type) { return type >= 15 ? MemSimSeriesET::N0 : MemSimSeriesET::L0; }

// ---- receive, for every model

class MemReceive : public ::testing::TestWithParam<int> {};

// Without the full flag only the image comes back and action 0x86 is never sent. With it, the
// block is the image plus the memory and 0x86 is sent once. Each download shows a single dialog
// whose caption names the port.
TEST_P(MemReceive, ImageAndMemoryWithAndWithoutTheMemory) {
  const int type = GetParam();
  for (bool full : {false, true}) {
    const MemImageT image = ImageOf(type);
    MemRig rig(SeriesOf(type), image);
    instMemRecT mem;
    const int r = type >= 15 ? DownloadN0Memory(mem, full) : DownloadL0Memory(mem, full);
    ASSERT_EQ(r, 0) << full;
    EXPECT_EQ(mem.imType, type);
    const std::vector<uint8_t> expected = full ? image.Block() : image.image;
    EXPECT_EQ(std::vector<uint8_t>(mem.UsedBytes().begin(), mem.UsedBytes().end()), expected);
    const auto actions = rig.sim.Actions();
    EXPECT_EQ(std::count(actions.begin(), actions.end(), 0x86), full ? 1 : 0);
    EXPECT_TRUE(rig.Errors().empty());
    ASSERT_EQ(rig.seen.size(), 1u);
    EXPECT_EQ(rig.seen[0].caption, "Receive data (COM78)");
  }
}

// The flight header is filled from the last directory entry, the way the decoder expects, and that
// flight is decoded: the L000's second flight, which wraps, or the N000's only one. Index 150 is
// read after the wrap on the L000.
TEST_P(MemReceive, ListsAndDecodesTheFlights) {
  const int type = GetParam();
  MemRig rig(SeriesOf(type), ImageOf(type));
  instMemRecT mem;
  ASSERT_EQ((type >= 15 ? DownloadN0Memory(mem, true) : DownloadL0Memory(mem, true)), 0);
  flDirListT dir;
  const int n = type >= 15 ? ReadN0FlightDir(mem, dir) : ReadL0FlightDir(mem, dir);
  ASSERT_EQ(n, type >= 15 ? 1 : 2);
  const flDirRecT &last = dir[static_cast<size_t>(n - 1)];
  flDataT f;
  f.SetRecMode(static_cast<recModeET>(last.drRecMode));
  f.RecInt = last.drRecInt;
  f.flRTime = last.drDuration;
  if (type >= 15)
    DecodeN0Flight(last, mem, f);
  else
    DecodeL0Flight(last, mem, f);
  ASSERT_EQ(f.ValCnt(), 200);
  const int start = type >= 15 ? 500 : 1200;  // AltiSamples' first values
  EXPECT_EQ(f.Alti()[0], start);
  EXPECT_EQ(f.Alti()[150], start + (150 * 7) % 300);  // past the wrap for the L000
}

INSTANTIATE_TEST_SUITE_P(Models, MemReceive, ::testing::Values(2, 3, 4, 5, 6, 7, 15, 16, 17));

// With code 0, the download stops after the 512-byte image and never asks for the memory with
// 0x86.
TEST(MemReceive, MemoryCodeZeroReadsNoDataMemory) {
  MemRig rig(MemSimSeriesET::L0, L0Image(4, 0, {}));
  instMemRecT mem;
  ASSERT_EQ(DownloadL0Memory(mem, true), 0);
  EXPECT_EQ(mem.Used(), 512u);
  const auto actions = rig.sim.Actions();
  EXPECT_EQ(std::count(actions.begin(), actions.end(), 0x86), 0);
}

// Receive makes the received image the reference, so afterwards the document reads as unmodified
// and OnChange has fired exactly once.
TEST(MemReceive, ReceivedImageBecomesTheReference) {
  MemRig rig(MemSimSeriesET::N0, ImageOf(16));
  InstN0SysDataCT doc;
  int changes = 0;
  doc.OnChange = [&] { ++changes; };
  ASSERT_TRUE(doc.Receive(MemRig::kPortName, true));
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(doc.GetSerial(), 66051u);
  EXPECT_EQ(rig.seen[0].idleMs, 2000u);  // the wake-up's idle time-out (scaled)
}

// ---- send

TEST(L0Send, WritesTheListStoresAndReadsBack) {
  // For each L000 model: receive, change two bytes, then send. The writes follow SendAddresses
  // exactly. Sending does not replace the reference taken by Receive, so the document still reads
  // as modified.
  for (int type : {2, 3, 4, 5, 6, 7}) {
    MemRig rig(MemSimSeriesET::L0, ImageOf(type));
    InstL0SysDataCT doc;
    ASSERT_TRUE(doc.Receive(MemRig::kPortName, true)) << type;
    doc.SetByte(0xFFCA, 0x23);
    doc.SetByte(0xFFEB, 'X');
    // ClearLog drops the receive's traffic, so Writes and Actions hold only what the send did.
    rig.sim.ClearLog();
    ASSERT_TRUE(doc.Send(MemRig::kPortName)) << type << " " << ::testing::PrintToString(rig.Errors());
    EXPECT_EQ(rig.sim.Writes(), doc.SendAddresses()) << type;
    EXPECT_EQ(rig.sim.Actions(), (std::vector<uint8_t>{0x90, 0x82, 0x81, 0x83, 0x91, 0x85})) << type;
    EXPECT_EQ(rig.sim.Byte(0xFFCA), 0x23);
    EXPECT_EQ(rig.sim.Byte(0xFFEB), 'X');
    EXPECT_TRUE(doc.IsModified());  // the reference copy stays
    EXPECT_TRUE(rig.dialogs->boxes.empty());
    EXPECT_EQ(rig.seen.back().caption, "Send data (COM78)");
  }
}

// Type 7 is past the version gate and has the model extras, so 0xFFD5 is written twice and 0xFFE0
// closes the list.
TEST(L0Send, ModelsWithTheGpsPageWriteTheirExtras) {
  MemRig rig(MemSimSeriesET::L0, ImageOf(7));
  InstL0SysDataCT doc;
  ASSERT_TRUE(doc.Receive(MemRig::kPortName, true));
  rig.sim.ClearLog();
  ASSERT_TRUE(doc.Send(MemRig::kPortName));
  const auto writes = rig.sim.Writes();
  EXPECT_EQ(std::count(writes.begin(), writes.end(), 0xFFD5), 2);
  EXPECT_EQ(writes.back(), 0xFFE0);
  EXPECT_EQ(std::count(writes.begin(), writes.end(), 0xFFC7), 1);  // past the version gate
}

// The poll hook cancels once three writes have arrived. Send then fails but still sends 0x91 to
// close the sequence, and it skips 0x81 and 0x83, so the changed byte never reaches the unit.
// WaitAction waits until the simulator has logged the 0x91.
TEST(L0Send, CancelledWritesCloseTheSequenceWithoutStoring) {
  MemRig rig(MemSimSeriesET::L0, ImageOf(4));
  InstL0SysDataCT doc;
  ASSERT_TRUE(doc.Receive(MemRig::kPortName, true));
  doc.SetByte(0xFFEB, 'Q');
  rig.sim.ClearLog();
  rig.onPoll = [&](qbsim::SimTransfer &t) {
    if (rig.sim.Writes().size() >= 3) t.Cancel();
  };
  EXPECT_FALSE(doc.Send(MemRig::kPortName));
  EXPECT_TRUE(rig.sim.WaitAction(0x91));
  const auto actions = rig.sim.Actions();
  EXPECT_EQ(std::count(actions.begin(), actions.end(), 0x81), 0);
  EXPECT_EQ(std::count(actions.begin(), actions.end(), 0x83), 0);
  EXPECT_EQ(actions.back(), 0x91);
  EXPECT_NE(rig.sim.Byte(0xFFEB), 'Q');
}

// N000 mode 0 writes the mode 0 list in order, with 189 three times. The number of 0xBD actions is
// not checked, so they are removed before the remaining actions are compared.
TEST(N0Send, ModeZeroWritesTheListAndReadsBack) {
  for (int type : {15, 16, 17}) {
    MemRig rig(MemSimSeriesET::N0, ImageOf(type));
    InstN0SysDataCT doc;
    ASSERT_TRUE(doc.Receive(MemRig::kPortName, true));
    doc.SetByte(189, 0x5A);
    doc.SetByte(220, 0x11);
    rig.sim.ClearLog();
    ASSERT_TRUE(doc.Send(MemRig::kPortName, 0)) << type;
    const auto writes = rig.sim.Writes();
    EXPECT_EQ(writes, InstN0SysDataCT::SendAddresses(0));
    EXPECT_EQ(std::count(writes.begin(), writes.end(), 189), 3);
    auto actions = rig.sim.Actions();
    actions.erase(std::remove(actions.begin(), actions.end(), 0xBD), actions.end());
    EXPECT_EQ(actions, (std::vector<uint8_t>{0x82, 0x81, 0x85}));
    EXPECT_EQ(rig.sim.Byte(189), 0x5A);
    EXPECT_EQ(rig.sim.Byte(220), 0x11);
  }
}

// Mode 3 writes the whole image and asks first: No leaves the line untouched, Yes writes all 1280
// bytes.
TEST(N0Send, WholeImageIsAskedFirst) {
  MemRig rig(MemSimSeriesET::N0, ImageOf(16));
  InstN0SysDataCT doc;
  ASSERT_TRUE(doc.Receive(MemRig::kPortName, true));
  rig.sim.ClearLog();
  rig.dialogs->answers = {MsgResultET::mrNoEC};
  EXPECT_FALSE(doc.Send(MemRig::kPortName, 3));
  EXPECT_TRUE(rig.sim.Log().empty());
  ASSERT_EQ(rig.dialogs->boxes.size(), 1u);
  EXPECT_EQ(rig.dialogs->boxes[0].text, "Overwrite all memory?");

  rig.dialogs->answers = {MsgResultET::mrYesEC};
  ASSERT_TRUE(doc.Send(MemRig::kPortName, 3));
  EXPECT_EQ(rig.sim.Writes().size(), 1280u);
}

// The document carries an image from one model while the simulator acts as another model of the
// same series. Each send asks one question containing "Made for "; No fails with no writes, and
// Yes goes on to write. The image is set through InstBaseDataCT, and the send goes through the
// concrete type.
TEST(MemSend, AnotherModelIsAskedAndNoWritesNothing) {
  struct CaseT {
    int imageType, unitType;
  };
  for (const CaseT c : {CaseT{4, 7}, CaseT{3, 2}, CaseT{16, 17}, CaseT{17, 15}}) {
    const bool n0 = c.imageType >= 15;
    MemImageT imageDoc = ImageOf(c.imageType);
    MemRig rig(SeriesOf(c.unitType), ImageOf(c.unitType));
    InstL0SysDataCT l0;
    InstN0SysDataCT n0doc;
    InstBaseDataCT &doc = n0 ? static_cast<InstBaseDataCT &>(n0doc) : l0;
    doc.SetImage(imageDoc.image);
    for (MsgResultET answer : {MsgResultET::mrNoEC, MsgResultET::mrYesEC}) {
      rig.sim.ClearLog();
      rig.dialogs->boxes.clear();
      rig.dialogs->answers = {answer};
      const bool ok = n0 ? n0doc.Send(MemRig::kPortName, 0) : l0.Send(MemRig::kPortName);
      ASSERT_EQ(rig.dialogs->boxes.size(), 1u) << c.imageType;
      EXPECT_NE(rig.dialogs->boxes[0].text.find("Made for "), std::string::npos);
      if (answer == MsgResultET::mrNoEC) {
        EXPECT_FALSE(ok);
        EXPECT_TRUE(rig.sim.Writes().empty()) << c.imageType;
      } else {
        EXPECT_FALSE(rig.sim.Writes().empty()) << c.imageType;
      }
    }
  }
}

// A read-only byte in the simulator keeps its old value, so the read-back after the writes fails
// the send with one error.
TEST(MemSend, ReadBackThatDiffersFails) {
  MemRig rig(MemSimSeriesET::L0, ImageOf(4));
  InstL0SysDataCT doc;
  ASSERT_TRUE(doc.Receive(MemRig::kPortName, true));
  doc.SetByte(0xFFCB, 0x07);
  rig.sim.SetReadOnly(0xFFCB);
  EXPECT_FALSE(doc.Send(MemRig::kPortName));
  EXPECT_EQ(rig.Errors(), std::vector<std::string>{"Read-back differs."});
}

// ---- polars

void PutPolar(qbsim::MemSim &sim, int nr, const std::vector<uint8_t> &bytes) {
  // Polar nr starts at 0xF800 + 128 × (nr - 1), so polar 2 sits at 0xF880, the address the read
  // test looks for in the log.
  for (size_t i = 0; i < bytes.size(); ++i) sim.SetByte(static_cast<uint16_t>(0xF800 + 128 * (nr - 1) + i), bytes[i]);
}

// Sink values are signed bytes, and index i stands for 20 + 2 × i km/h: index 5 is 30 and index 40
// is 100. ipMin and ipMax come from the values read; ipFirstSpeed and ipLastSpeed come from the
// first and last nonzero values.
TEST(L0Polar, ReadsSignedValuesAndTheUnusedTail) {
  MemRig rig(MemSimSeriesET::L0, ImageOf(7));
  std::vector<uint8_t> bytes(51, 0);
  bytes[5] = 0xF6;   // -10 at 30 km/h
  bytes[20] = 0xEC;  // -20 at 60 km/h
  bytes[40] = 0xFF;  // -1 at 100 km/h
  bytes[41] = 0xFF;  // past index 40: no value
  bytes[50] = 0xFF;
  PutPolar(rig.sim, 2, bytes);
  instPolarRecT polar;
  ASSERT_TRUE(TransferL0Polar(2, false, polar));
  EXPECT_TRUE(polar.ipValid);
  EXPECT_EQ(polar.ipSink[5], -10);
  EXPECT_EQ(polar.ipSink[40], -1);
  EXPECT_EQ(polar.ipSink[41], 0);
  EXPECT_EQ(polar.ipSink[50], 0);
  EXPECT_EQ(polar.ipMin, -20);
  EXPECT_EQ(polar.ipMax, -1);
  EXPECT_EQ(polar.ipFirstSpeed, 30);
  EXPECT_EQ(polar.ipLastSpeed, 100);
  const auto log = rig.sim.Log();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const qbsim::MemCmdT &c) { return c.kind == 'R' && c.addr == 0xF880; }));
}

// Registering an empty transfer clears the global seam. RegisterL0InstRoutines fills it, so
// TransferInstPolar reaches the L000 routine, and 0xF0 reads as -16. The last two calls clear the
// registrations so that later tests start without them.
TEST(L0Polar, TheFamilyFillsThePolarSeam) {
  MemRig rig(MemSimSeriesET::L0, ImageOf(4));
  RegisterInstPolarTransfer({});
  EXPECT_FALSE(InstPolarTransferAvailable());
  RegisterL0InstRoutines();
  ASSERT_TRUE(InstPolarTransferAvailable());
  PutPolar(rig.sim, 3, std::vector<uint8_t>(51, 0xF0));
  instPolarRecT polar;
  EXPECT_TRUE(TransferInstPolar(nullptr, 3, false, polar));
  EXPECT_EQ(polar.ipSink[0], -16);
  EXPECT_EQ(polar.ipSink[41], -16);
  RegisterInstPolarTransfer({});
  RegisterInstFamily(InstFamilyET::ifL000EC, {});
}

// The thirty values -8 - i / 3 end at -17 for index 29. Index 30 is written as 0, and the last
// speed is 20 + 2 × 29 = 78. A polar write ends with 0x91 and, unlike Send, sends no 0x85.
TEST(L0Polar, WriteReadsBackAndStores) {
  MemRig rig(MemSimSeriesET::L0, ImageOf(4));
  instPolarRecT polar;
  for (int i = 0; i < 30; ++i) polar.ipSink[i] = static_cast<int16_t>(-8 - i / 3);
  ASSERT_TRUE(TransferL0Polar(1, true, polar));
  EXPECT_TRUE(polar.ipValid);
  EXPECT_EQ(rig.sim.Byte(0xF800 + 29), static_cast<uint8_t>(-17));
  EXPECT_EQ(rig.sim.Byte(0xF800 + 30), 0);
  EXPECT_EQ(polar.ipLastSpeed, 20 + 2 * 29);
  EXPECT_TRUE(rig.sim.WaitAction(0x91));
  auto actions = rig.sim.Actions();
  EXPECT_EQ(actions, (std::vector<uint8_t>{0x90, 0x82, 0x81, 0x83, 0x91}));
}

// The read-only byte at index 10 fails the read-back: ipValid is cleared, but the values passed in
// are kept, and 0x83 is never sent.
TEST(L0Polar, ReadBackThatDiffersKeepsTheValuesAndClearsValid) {
  MemRig rig(MemSimSeriesET::L0, ImageOf(4));
  rig.sim.SetReadOnly(0xF800 + 10);
  instPolarRecT polar;
  polar.ipValid = true;
  for (int i = 0; i < 30; ++i) polar.ipSink[i] = -12;
  polar.ipMin = -12;
  EXPECT_FALSE(TransferL0Polar(1, true, polar));
  EXPECT_TRUE(rig.sim.WaitAction(0x91));
  EXPECT_FALSE(polar.ipValid);
  EXPECT_EQ(polar.ipSink[10], -12);
  EXPECT_EQ(polar.ipMin, -12);
  EXPECT_EQ(rig.Errors(), std::vector<std::string>{"Read-back differs."});
  const auto actions = rig.sim.Actions();
  EXPECT_EQ(std::count(actions.begin(), actions.end(), 0x83), 0);
}

TEST(L0Polar, OtherModelsAreRefusedBeforeWriting) {
  // Types 2, 3, 5 and 6 fail before any write with one error; the other polar tests show types 4
  // and 7 passing this check.
  for (int type : {2, 3, 5, 6}) {
    MemRig rig(MemSimSeriesET::L0, ImageOf(type));
    instPolarRecT polar;
    polar.ipSink[0] = -10;
    EXPECT_FALSE(TransferL0Polar(1, true, polar)) << type;
    EXPECT_TRUE(rig.sim.Writes().empty());
    EXPECT_EQ(rig.Errors(), std::vector<std::string>{"Needs an L060.\rCancelled."});
  }
}

// ---- waiting for the unit

TEST(MemConnect, WaitsForAnAnswerUntilCancelled) {
  // The L000 probe reads the code byte at 0xFF94, and 0xFF there reads as no answer; the N000
  // wake-up answer needs a CR. Without an answer the download keeps asking until the poll hook
  // cancels on the 40th poll, and that cancel returns -1 with no block and no error message.
  for (int type : {4, 16}) {
    MemRig rig(SeriesOf(type), ImageOf(type));
    if (type == 4)
      rig.sim.SetByte(0xFF94, 0xFF);  // the probe reads as no answer
    else
      rig.sim.SetWakeAnswer("V1.0\n");  // no CR: no answer
    int polls = 0;
    rig.onPoll = [&](qbsim::SimTransfer &t) {
      if (++polls == 40) t.Cancel();
    };
    instMemRecT mem;
    EXPECT_EQ((type == 4 ? DownloadL0Memory(mem, true) : DownloadN0Memory(mem, true)), -1);
    EXPECT_FALSE(mem.HasBlock());
    EXPECT_TRUE(rig.Errors().empty());
    EXPECT_GE(rig.sim.Log().size(), 2u) << type;  // it kept asking
  }
}

TEST(MemConnect, PortThatCannotBeOpenedEndsAtOnce) {
  // A port that cannot be opened ends the download with -1 before the 40th poll. The single dialog
  // shows the port error and waits once for the user, and nothing reaches the simulator.
  for (int type : {4, 16}) {
    MemRig rig(SeriesOf(type), ImageOf(type));
    qbsim::ScopedComPort broken(MemRig::kPort, "/nonexistent/ttyQBmem");
    // The user's cancel, should the wait go on instead.
    int polls = 0;
    rig.onPoll = [&](qbsim::SimTransfer &t) {
      if (++polls == 40) t.Cancel();
    };
    instMemRecT mem;
    EXPECT_EQ((type == 4 ? DownloadL0Memory(mem, true) : DownloadN0Memory(mem, true)), -1);
    EXPECT_LT(polls, 40) << type << ": waited for a port that cannot open";
    ASSERT_EQ(rig.seen.size(), 1u);
    ASSERT_FALSE(rig.seen[0].errors.empty());
    EXPECT_EQ(rig.seen[0].errors.back(), "Port COM78 (/nonexistent/ttyQBmem): no such port") << type;
    EXPECT_EQ(rig.seen[0].waits, 1) << "the error waits for the user";
    EXPECT_TRUE(rig.sim.Log().empty());
  }
}

// ---- pauses on the line, at the protocol's own timing
//
// The simulator's log says what came; the gaps are taken where the program
// made them, between the ends of its writes on the port (the simulator's
// thread may read two commands at once on a busy machine). The protocol's
// clock counts whole milliseconds, so a pause may end up to 1 ms short.

TEST(MemTiming, L0PausesBetweenLetterAndLine) {
  // Each L000 access is a letter followed by an address line: R before a read, A before an action.
  // The open action needs at least 400 ms between its letter and its line, and a read needs 200
  // ms. ReadKindByte reads 0xFF82, which holds 0x15 in this image.
  MemRig rig(MemSimSeriesET::L0, ImageOf(4), true);
  TDlgInstL0Com dlg(MemRig::kPortName, 81);
  ASSERT_TRUE(dlg.Connect());
  ASSERT_TRUE(dlg.SendAction(0x90, InstTimings().memL0OpenActionMs));
  EXPECT_EQ(dlg.ReadKindByte(), 0x15);
  dlg.Finish();
  ASSERT_TRUE(rig.sim.WaitLogSize(3));
  const auto log = rig.sim.Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].addr, 0xFF94);
  EXPECT_EQ(log[1].value, 0x90);
  EXPECT_EQ(log[2].addr, 0xFF82);
  const std::vector<double> &w = rig.writeEnds;  // R, line, A, line, R, line
  ASSERT_EQ(w.size(), 6u);
  EXPECT_GE(w[1] - w[0], 199.0);  // "R" ... "00ff94"
  EXPECT_GE(w[3] - w[2], 399.0);  // "A" ... "000090"
  EXPECT_GE(w[5] - w[4], 199.0);
}

TEST(MemTiming, N0PausesAfterWritesAndActions) {
  // On the N000 the pauses come after a whole command: at least 40 ms after action 0x82 and after
  // a write, and 250 ms after action 0x8A, each checked with 1 ms less.
  MemRig rig(MemSimSeriesET::N0, ImageOf(16), true);
  TDlgInstN0Com dlg(MemRig::kPortName, 82);
  ASSERT_TRUE(dlg.Connect());
  ASSERT_TRUE(dlg.SendAction(0x82, 0, InstTimings().memN0ActionMs));
  dlg.WriteByte(1, 200);
  dlg.WriteByte(2, 201);
  ASSERT_TRUE(dlg.SendAction(0x8A, 0, InstTimings().memN0ClearActionMs));
  dlg.WriteByte(3, 202);
  dlg.Finish();
  ASSERT_TRUE(rig.sim.WaitLogSize(6));
  const auto log = rig.sim.Log();
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[1].value, 0x82);
  EXPECT_EQ(log[2].addr, 200);
  EXPECT_EQ(log[4].value, 0x8A);
  const std::vector<double> &w = rig.writeEnds;  // wake, 0x82, W, W, 0x8A, W
  ASSERT_EQ(w.size(), 6u);
  EXPECT_GE(w[2] - w[1], 39.0);   // the action's delay
  EXPECT_GE(w[3] - w[2], 39.0);   // the pause after a write
  EXPECT_GE(w[5] - w[4], 249.0);  // clearing the flights
}

// ---- damaged answers

struct FaultCaseT {
  const char *name;
  int type;
  // The fault injected into one answer: its kind, the answer it hits, the byte offset k and the
  // stall time, in the order FaultCases builds them.
  MemFaultT fault;
  // -1 fails with the message; 1 succeeds with the exact image or fails
  // with the message; 2 succeeds unverified (the N000's memory is taken
  // whatever its check byte says).
  int expect;
};
void PrintTo(const FaultCaseT &c, std::ostream *os) { *os << c.name; }

class MemFault : public ::testing::TestWithParam<FaultCaseT> {};

// A failure must leave no block and exactly the damaged-data message. A success with expect 1 must
// match the full block byte for byte; with expect 2 the content is not checked. Every case must
// have shown a dialog.
TEST_P(MemFault, EndsCleanlyWithAMessage) {
  const FaultCaseT &c = GetParam();
  MemRig rig(SeriesOf(c.type), ImageOf(c.type));
  rig.sim.Fault(c.fault);
  instMemRecT mem;
  const int r = c.type >= 15 ? DownloadN0Memory(mem, true) : DownloadL0Memory(mem, true);
  if (c.expect == -1) EXPECT_EQ(r, -1);
  if (c.expect == 2) {
    EXPECT_EQ(r, 0);
  } else if (r == -1) {
    EXPECT_FALSE(mem.HasBlock());
    EXPECT_EQ(rig.Errors(), std::vector<std::string>{"Data incomplete or damaged.\rCheck the instrument and the cable."});
  } else {
    EXPECT_EQ(std::vector<uint8_t>(mem.UsedBytes().begin(), mem.UsedBytes().end()), ImageOf(c.type).Block());
  }
  ASSERT_FALSE(rig.seen.empty());
}

std::vector<FaultCaseT> FaultCases() {
  using std::chrono::milliseconds;
  // The stall lasts 2500 ms, above the 2000 ms idle time-out seen on receive.
  const milliseconds stall(2500);  // above the rig's idle time-outs
  std::vector<FaultCaseT> cases;
  // The cases keep pointers to the text of these function-static names. A single call adds 68
  // names, which fit in the 200 reserved slots, so no reallocation moves short strings out from
  // under those pointers.
  static std::vector<std::string> names;
  names.reserve(200);
  auto add = [&](std::string name, int type, MemFaultT f, int expect) {
    names.push_back(std::move(name));
    cases.push_back({names.back().c_str(), type, f, expect});
  };
  const std::pair<MemFaultET, const char *> kinds[] = {
      {MemFaultET::Drop, "Drop"}, {MemFaultET::Garble, "Garble"}, {MemFaultET::Stall, "Stall"}};
  for (int type : {4, 16}) {
    const std::string t = type == 4 ? "L0" : "N0";
    // every byte of the first 4-byte answer (the L000's probe)
    if (type == 4)
      for (const auto &[what, name] : kinds)
        for (size_t k = 0; k < 4; ++k)
          add(t + "Read" + name + std::to_string(k), type, {what, MemAnswerET::ByteRead, 1, k, stall}, 1);
    // the image block: first, inner and last bytes and the check byte
    const size_t size = type == 4 ? 512 : 1280;
    // Here k = size hits the check byte after the image, so no cut is made there; a drop or a
    // garble anywhere in the image must fail.
    for (size_t k : {size_t{0}, size_t{1}, size / 2, size - 1, size}) {
      add(t + "ImageDrop" + std::to_string(k), type, {MemFaultET::Drop, MemAnswerET::Image, 1, k, stall}, -1);
      add(t + "ImageGarble" + std::to_string(k), type, {MemFaultET::Garble, MemAnswerET::Image, 1, k, stall}, -1);
      if (k < size) add(t + "ImageCut" + std::to_string(k), type, {MemFaultET::Cut, MemAnswerET::Image, 1, k, stall}, -1);
    }
    // A stall at the start, the middle or the check byte may either time out with the message or
    // recover with the exact image.
    for (size_t k : {size_t{0}, size / 2, size})
      add(t + "ImageStall" + std::to_string(k), type, {MemFaultET::Stall, MemAnswerET::Image, 1, k, stall}, 1);
    // the data memory
    const size_t mem = type == 4 ? 8192 : 2816;
    // Dropped or garbled memory bytes fail on the L000 but are taken unverified on the N000; a cut
    // in the memory must fail on both.
    const int unverified = type == 4 ? -1 : 2;
    for (size_t k : {size_t{0}, mem / 3, mem - 1}) {
      add(t + "MemoryDrop" + std::to_string(k), type, {MemFaultET::Drop, MemAnswerET::Memory, 1, k, stall}, unverified);
      add(t + "MemoryCut" + std::to_string(k), type, {MemFaultET::Cut, MemAnswerET::Memory, 1, k, stall}, -1);
    }
    add(t + "MemoryGarbleInner", type, {MemFaultET::Garble, MemAnswerET::Memory, 1, mem / 2, stall}, unverified);
    add(t + "MemoryStallInner", type, {MemFaultET::Stall, MemAnswerET::Memory, 1, mem / 2, stall}, 1);
  }
  // the N000's wake-up answer
  for (size_t k = 0; k < 6; ++k)
    add("N0WakeGarble" + std::to_string(k), 16, {MemFaultET::Garble, MemAnswerET::Wake, 1, k, stall}, 1);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, MemFault, ::testing::ValuesIn(FaultCases()),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
