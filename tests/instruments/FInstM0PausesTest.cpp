// The pauses and silences of every M000 transfer at their real length, read
// from the rig's timeline of sentences and pauses on the virtual clock.
#include "instruments/M000/FInstM0Download.h"
#include "instruments/M000/FInstM0Service.h"
#include "instruments/M000/FInstM0SysData.h"
#include "instruments/M000/FInstM0Waypoints.h"
#include "sim/M000Sim/M000Rig.h"

#include <gtest/gtest.h>

using qbsim::M0Rig;

namespace {

// n times the pauses of a sentence followed by a reply after delayMs.
std::vector<std::string> Sent(int n, int delayMs) {
  std::vector<std::string> t;
  for (int i = 0; i < n; ++i) t.insert(t.end(), {"tx", "sleep 20", "sleep " + std::to_string(delayMs)});
  return t;
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto &p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class M0TransferPauses : public ::testing::Test {
 protected:
  qbsim::ScopedLangTexts texts{qbsim::kM0Texts};
};

TEST_F(M0TransferPauses, WaypointSendClearsWithAcknowledgedSentences) {
  M0Rig rig;
  InstM0WaypointsCT doc;
  ASSERT_TRUE(doc.SendToInstrument(rig.PortName()));
  EXPECT_EQ(rig.timeline, Join({Sent(1, 20), Sent(10, 150), Sent(3, 10)}));
}

TEST_F(M0TransferPauses, AirspaceSendWaitsLongerAfterTheArcsEnd) {
  M0Rig rig;
  InstM0AirspacesCT doc;
  auto a = std::make_unique<InstAirspaceCT>("Arc", "C", 200);
  a->Bounds.push_back(std::make_unique<InstBoundArcCT>(0, 8.5, 47.4, 8.6, 47.45, 8.4, 47.35));
  doc.Airspaces.push_back(std::move(a));
  ASSERT_TRUE(doc.SendToInstrument(rig.PortName()));
  // PTLSNP; PTLCTRI; PTLCTRD (acknowledged); PTLCTRI; 000, 001, X, T; Z.
  EXPECT_EQ(rig.timeline, Join({Sent(1, 20), Sent(1, 10), Sent(1, 150), Sent(1, 10), Sent(4, 10), Sent(1, 150)}));
}

TEST_F(M0TransferPauses, SettingsSendAndServiceSend) {
  {
    M0Rig rig(qbsim::M0Profile(22, "3.30"));
    InstM0SysDataCT doc([] { return 22; });
    doc.SetImage(qbsim::M0ProfileImage(qbsim::M0Profile(22, "3.30")));
    ASSERT_TRUE(doc.SendToInstrument(rig.PortName()));
    const size_t writes = rig.sim.Bodies().size() - 2;  // without PTLSNP and PTLCONF
    EXPECT_EQ(rig.timeline, Join({Sent(1, 20), Sent(static_cast<int>(writes), 10), Sent(1, 10)}));
  }
  {
    M0Rig rig;
    InstM0ServiceDataCT doc;
    doc.SetXmlText("<DATA><Instrument type=\"N060 GPS\" version=\"3.23\"><Value addr=\"1\" value=\"2\"/>"
                   "<Value addr=\"2\" value=\"3\"/></Instrument></DATA>");
    ASSERT_TRUE(doc.SendToInstrument(rig.PortName()));
    EXPECT_EQ(rig.timeline, Join({Sent(1, 20), Sent(3, 10)}));
  }
}

// The list stages end after their silences: 1000 ms for waypoints and
// routes, 5 s for airspaces; every read ends after 500 ms without a byte.
// A stage lasts the pause after its request, the reading of the answer
// (whose trailing XON is no line end: its read and the next one end by the
// idle time), the silence, and at most one more idle read.
TEST_F(M0TransferPauses, ReceivesEndAfterTheirSilences) {
  {
    M0Rig rig;
    rig.sim.waypointLines = {"PTLWPS,4700.849,N,00818.478,E,VELMAR,Velmar           ,0450"};
    InstM0WaypointsCT doc;
    ASSERT_TRUE(doc.ReceiveFromInstrument(rig.PortName()));
    ASSERT_EQ(rig.txTimes.size(), 3u);
    const uint64_t stage = rig.txTimes[2] - rig.txTimes[1];
    EXPECT_GE(stage, 20u + 1000u);
    EXPECT_LE(stage, 20u + 2 * 500u + 1000u + 500u + 50u);
  }
  {
    M0Rig rig;
    rig.sim.airspaceLines = {"PTLANS,1"};
    InstM0AirspacesCT doc;
    ASSERT_TRUE(doc.ReceiveFromInstrument(rig.PortName()));
    ASSERT_EQ(rig.txTimes.size(), 2u);
    EXPECT_EQ(rig.timeline, Join({Sent(1, 20), {"tx", "sleep 20"}}));
    const uint64_t stage = rig.seen.endMs - rig.txTimes[1];
    EXPECT_GE(stage, 20u + 5000u);
    EXPECT_LE(stage, 20u + 2 * 500u + 5000u + 500u + 50u);
  }
  {
    M0Rig rig;
    rig.sim.flightList = {"PTLTL,01,00,15,07,09,10:23:45,01:02:03"};
    instMemRecT mem;
    ASSERT_EQ(DownloadM0Memory(mem, 0), 0);
    EXPECT_EQ(rig.timeline, Join({Sent(1, 20), {"tx", "sleep 20"}}));
  }
}

}  // namespace
