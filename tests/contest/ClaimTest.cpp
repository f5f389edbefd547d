// The shown result, its legs, and the claim file with its URL.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ContestTestSupport.h"
#include "claim.h"
#include "filesave.h"
#include "support/FileNodes.h"
#include "toolconfig.h"
#include "trackdata.h"

namespace {

using hmtest::Course;

struct EncodeCase {
  const char *text;
  const char *form;   // UrlEncode
  const char *value;  // UrlEncodeValue
};

class UrlEncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(UrlEncodeTest, EncodesForTheClaimForm) {
  EXPECT_EQ(hm::UrlEncode(GetParam().text), GetParam().form);
  EXPECT_EQ(hm::UrlEncodeValue(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Cases, UrlEncodeTest,
                         ::testing::Values(EncodeCase{"Abc 123", "Abc+123", "Abc+123"},
                                           EncodeCase{"\xC3\xA4", "%E4", "%E4"},        // ä
                                           EncodeCase{"\xC3\x84", "+", "%C4"},          // Ä
                                           EncodeCase{"\xC3\xBF", "%FF", "%FF"},        // ÿ
                                           EncodeCase{"\xC3\xA0", "%E0", "%E0"},        // à, the first kept byte
                                           EncodeCase{"\xC3\x9F", "+", "%DF"},          // ß, the last dropped one
                                           EncodeCase{"\xE2\x82\xAC", "+", "%3F"},      // € is not Latin-1
                                           EncodeCase{"M\xFCller", "M%FCller", "M%FCller"},  // Latin-1 byte
                                           EncodeCase{"01.02.70", "01+02+70", "01.02.70"},
                                           EncodeCase{"a-b_c~d", "a+b+c+d", "a-b_c~d"},
                                           EncodeCase{"x&na=y#z%", "x+na+y+z+", "x%26na%3Dy%23z%25"},
                                           EncodeCase{"1+1:2/3?", "1+1+2+3+", "1%2B1%3A2%2F3%3F"},
                                           EncodeCase{"", "", ""}));

TEST(DayNumber1601, CountsDaysFromTheFirstOf1601) {
  EXPECT_EQ(hm::DayNumber1601(hm::SecondsSince1990(2007, 5, 1, 0, 0, 0)), 148408);
  EXPECT_EQ(hm::DayNumber1601(hm::SecondsSince1990(1990, 1, 1, 0, 0, 0)), 142079);
  EXPECT_EQ(hm::DayNumber1601(hm::SecondsSince1990(2007, 1, 15, 23, 59, 59)), 148302);
}

TEST(ClaimSeason, StartsInOctober) {
  EXPECT_EQ(hm::ClaimSeason(2007, 10), 2008);
  EXPECT_EQ(hm::ClaimSeason(2007, 9), 2007);
  EXPECT_EQ(hm::ClaimSeason(2007, 12), 2008);
  EXPECT_EQ(hm::ClaimSeason(2008, 1), 2008);
}

TEST(ClaimFilePath, NamesTheClaimLikeTheIgcFile) {
  EXPECT_EQ(hm::ClaimFilePath("/out/", "/in/2007-05-01-XHM-001.IGC"), "/out/2007-05-01-XHM-001.olc");
  EXPECT_EQ(hm::ClaimFilePath("/out", "/in/flight.igc"), "/out/flight.olc");
  EXPECT_EQ(hm::ClaimFilePath("/out/", "C:\\in\\flight.igc"), "/out/flight.olc");
  EXPECT_EQ(hm::ClaimFilePath("/out/", "flight.igc"), "/out/flight.olc");
  EXPECT_EQ(hm::ClaimFilePath("/out/", "ab"), "/out/ab.olc");
}

hm::geopoint At(double lat, double lon, std::uint32_t time, int index) {
  hm::geopoint p(lat, lon);
  p.time = time;
  p.index = index;
  return p;
}

hm::ContestResult HandMadeResult() {
  hm::ContestResult r;
  r.found = {false, false, true};
  r.resultType = hm::kFreeDistance;
  r.pointLists[hm::kFreeDistance] = {At(-(47 + 30.5 / 60), 8.5, hm::SecondsSince1990(2007, 5, 1, 10, 5, 7), 0),
                                     At(46.25, 7.75, 0, 10), At(46.0, -0.5, 0, 20), At(0, 0, 0, 30),
                                     At(47.9999999, 8.0, hm::SecondsSince1990(2007, 5, 1, 16, 20, 30), 40)};
  return r;
}

hm::ResultRecord HandMadeRecord() {
  hm::ResultRecord rec;
  rec.firstName = "J\xC3\xBCrg ";
  rec.name = "M\xC3\xBCller-\xC3\x84hm";
  rec.birthday = "01.02.70";
  rec.startPlace = "Fiesch VS";
  rec.callsign = "HB 1234";
  rec.glider = "Gin&Boomerang=9";
  rec.classText = "3";
  rec.flightYear = 2007;
  rec.flightMonth = 5;
  rec.igcPath = "/data/flights/2007-05-01-XHM-001.IGC";
  return rec;
}

TEST(BuildClaimUrl, WritesEveryFieldOfTheClaim) {
  std::string url = hm::BuildClaimUrl(HandMadeResult(), HandMadeRecord(), hm::kFreeDistance, 208,
                                      "https://contest.example/");
  EXPECT_EQ(url,
            "https://contest.example/olc-cgi/2007/holc-i/olc?OLCvnolc=J%FCrg&na=M%FCller++hm&geb=01.02.70"
            "&sta=Fiesch+VS&gid=HB+1234&region=CH&igcfn=2007-05-01-XHM-001&ft=148408&gty=Gin%26Boomerang%3D9"
            "&klasse=3&t0=10%3A05%3A07&s0=10%3A05%3A07"
            "&w0bh=S&w0bg=47&w0bm=30&w0bmd=500&w0lh=E&w0lg=008&w0lm=30&w0lmd=000"
            "&w1bh=N&w1bg=46&w1bm=15&w1bmd=000&w1lh=E&w1lg=007&w1lm=45&w1lmd=000"
            "&w2bh=N&w2bg=46&w2bm=00&w2bmd=000&w2lh=W&w2lg=000&w2lm=30&w2lmd=000"
            "&w3bh=N&w3bg=00&w3bm=00&w3bmd=000&w3lh=E&w3lg=000&w3lm=00&w3lmd=000"
            "&w4bh=N&w4bg=48&w4bm=00&w4bmd=000&w4lh=E&w4lg=008&w4lm=00&w4lmd=000"
            "&chs4=&chs0=&s4=16%3A20%3A30&cpilo=Quillbar+2007.1"
            "&test=Check+entry&adminname=&ligcfn=&OLChelp=&fstart=&ffinish=");
}

// The query's keys and values, in order.
std::vector<std::pair<std::string, std::string>> Query(const std::string &url) {
  std::vector<std::pair<std::string, std::string>> out;
  std::string q = url.substr(url.find('?') + 1);
  std::size_t pos = 0;
  while (pos <= q.size()) {
    std::size_t amp = q.find('&', pos);
    std::string field = q.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
    std::size_t eq = field.find('=');
    out.push_back({field.substr(0, eq), eq == std::string::npos ? "" : field.substr(eq + 1)});
    if (amp == std::string::npos) break;
    pos = amp + 1;
  }
  return out;
}

TEST(BuildClaimUrl, NoFieldCanAddOrChangeAKey) {
  hm::ResultRecord plain = HandMadeRecord();
  hm::ResultRecord hostile = plain;
  for (std::string *text : {&hostile.firstName, &hostile.name, &hostile.birthday, &hostile.startPlace,
                            &hostile.callsign, &hostile.glider})
    *text = "x&region=ZZ&w0bh=N#";
  hostile.igcPath = "/data/a&ft=1=.igc";
  auto keysOf = [](const std::string &url) {
    std::vector<std::string> keys;
    for (const auto &kv : Query(url)) keys.push_back(kv.first);
    return keys;
  };
  std::string good = hm::BuildClaimUrl(HandMadeResult(), plain, hm::kFreeDistance, 81, "https://c.example");
  std::string bad = hm::BuildClaimUrl(HandMadeResult(), hostile, hm::kFreeDistance, 81, "https://c.example");
  EXPECT_EQ(keysOf(bad), keysOf(good));
  EXPECT_EQ(bad.find('#'), std::string::npos);
  EXPECT_EQ(bad.find(' '), std::string::npos);
  EXPECT_EQ(keysOf(good).size(), 62u);
}

TEST(BuildClaimUrl, ARegionOutsideTheListClaimsNoRegion) {
  for (int region : {-1, 244}) {
    auto q = Query(hm::BuildClaimUrl(HandMadeResult(), HandMadeRecord(), hm::kFreeDistance, region, "h"));
    EXPECT_EQ(q[5].first, "region");
    EXPECT_EQ(q[5].second, "");
  }
  auto q = Query(hm::BuildClaimUrl(HandMadeResult(), HandMadeRecord(), hm::kFreeDistance, 226, "h"));
  EXPECT_EQ(q[5].second, "UK");
}

struct NameCase {
  const char *firstName, *name;
  const char *claimedFirst, *claimedName;
};

class ClaimNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ClaimNameTest, SplitsTheFirstNameWhenTheNameIsEmpty) {
  hm::ResultRecord rec = HandMadeRecord();
  rec.firstName = GetParam().firstName;
  rec.name = GetParam().name;
  auto q = Query(hm::BuildClaimUrl(HandMadeResult(), rec, hm::kFreeDistance, 0, "h"));
  EXPECT_EQ(q[0].second, GetParam().claimedFirst);
  EXPECT_EQ(q[1].second, GetParam().claimedName);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClaimNameTest,
                         ::testing::Values(NameCase{"Adam Osten ", "", "Adam", "Osten"},
                                           NameCase{"Anna Maria Muster", "", "Anna+Maria", "Muster"},
                                           NameCase{"Solo", "", "", "Solo"},
                                           NameCase{" Anonymous", "", "", "+Anonymous"},
                                           NameCase{"Hans ", "Muster  ", "Hans", "Muster"},
                                           NameCase{"", "", "", ""}));

// A flight read from a temporary IGC file, optimised, with the output folder
// in the same temporary folder.
class MakeResultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data.fileName = (home.path() / "flight.IGC").string();
    data.track = std::make_unique<hm::geoline>();
    for (const auto &p : points) data.track->AddPoint(p);
    app.outputFolder = home.path().string();
    record.igcPath = data.fileName;
    record.flightYear = 2024;
    record.flightMonth = 6;
    hm::ContestProgress progress;
    hm::SilentMessages messages;
    ASSERT_EQ(data.RunOptimisation(app, progress, messages), hm::OptimiseStatus::Done);
  }

  std::filesystem::path ClaimFile() const { return home.path() / "flight.olc"; }

  qbtest::TempHome home;
  // Round an almost equilateral triangle back to the start.
  std::vector<hm::GeoPointRef> points = Course({{46, 8}, {46, 8.6}, {46.4, 8.3}, {46.001, 8.001}}, 40);
  hm::TrackData data;
  hm::ContestApp app;
  hm::ResultRecord record;
  hmtest::RecordingMessages boxes;
};

TEST_F(MakeResultTest, ShowsTheBestTypeWithItsLegsAndWritesTheClaim) {
  ASSERT_TRUE(data.MakeResult(app, record, hm::kBestResultType, boxes));
  const hm::ContestResult &r = *data.result;
  EXPECT_EQ(record.resultType, hm::kFaiTriangle);
  EXPECT_EQ(record.resultText, "FAI Dreieck");
  EXPECT_EQ(record.factor, 1.4);
  EXPECT_NEAR(record.scoredDistance, r.courseLength[0] - r.closingGap[0], 1e-12);
  ASSERT_EQ(record.legs.size(), 4u);
  const auto &pl = r.pointLists[0];
  EXPECT_EQ(record.legs[0].pointNumbers, std::to_string(pl[1].index + 1));
  EXPECT_EQ(record.legs[1].pointNumbers, "41");
  EXPECT_EQ(record.legs[2].pointNumbers, "81");
  EXPECT_EQ(record.legs[3].pointNumbers, std::to_string(pl[0].index + 1) + " - " + std::to_string(pl[4].index + 1));
  EXPECT_NEAR(record.legs[0].share + record.legs[1].share + record.legs[2].share, 100.0, 1e-9);
  EXPECT_NEAR(record.legs[0].distance + record.legs[1].distance + record.legs[2].distance,
              r.courseLength[0], 1e-9);
  EXPECT_EQ(record.legs[3].distance, r.closingGap[0]);
  EXPECT_EQ(record.sourcePath, record.igcPath);
  EXPECT_EQ(r.igcPath, data.fileName);
  EXPECT_EQ(record.claimPath, ClaimFile().string());
  std::string claim = qbtest::ReadFileBytes(ClaimFile());
  EXPECT_EQ(claim, hm::BuildClaimUrl(r, record, hm::kFaiTriangle, 0, hm::kDefaultClaimServer));
  EXPECT_NE(claim.find("&igcfn=flight&"), std::string::npos);
  EXPECT_EQ(claim.find('\n'), std::string::npos);
}

TEST_F(MakeResultTest, PickingAnotherTypeRewritesTheClaim) {
  ASSERT_TRUE(data.MakeResult(app, record, hm::kBestResultType, boxes));
  std::filesystem::remove(ClaimFile());
  ASSERT_TRUE(data.MakeResult(app, record, hm::kFlatTriangle, boxes));
  EXPECT_EQ(record.resultType, hm::kFlatTriangle);
  EXPECT_EQ(data.result->resultType, hm::kFlatTriangle);
  EXPECT_EQ(record.resultText, "Dreieck");
  EXPECT_EQ(record.factor, 1.2);
  EXPECT_TRUE(std::filesystem::exists(ClaimFile()));

  ASSERT_TRUE(data.MakeResult(app, record, hm::kFreeDistance, boxes));
  EXPECT_EQ(record.resultText, "Freie Strecke (Flug über 3 Wendepunkte)");
  EXPECT_EQ(record.factor, 1.0);
  ASSERT_EQ(record.legs.size(), 4u);
  double total = 0, shares = 0;
  for (const auto &leg : record.legs) {
    total += leg.distance;
    shares += leg.share;
  }
  EXPECT_NEAR(total, data.result->courseLength[hm::kFreeDistance], 1e-9);
  EXPECT_NEAR(shares, 100.0, 1e-9);
  const auto &pl = data.result->pointLists[hm::kFreeDistance];
  EXPECT_EQ(record.legs[0].pointNumbers, std::to_string(pl[0].index + 1) + " - " + std::to_string(pl[1].index + 1));
  EXPECT_EQ(record.scoredDistance, data.result->courseLength[hm::kFreeDistance]);
  auto q = Query(qbtest::ReadFileBytes(ClaimFile()));
  EXPECT_EQ(q[12].first, "w0bh");
  EXPECT_EQ(q[13].second, "46");
}

TEST_F(MakeResultTest, TheClaimServerIsASetting) {
  hm::ToolConfig().Write(hm::keys::kClaimServer, "http://claims.test/");
  ASSERT_TRUE(data.MakeResult(app, record, hm::kBestResultType, boxes));
  EXPECT_EQ(qbtest::ReadFileBytes(ClaimFile()).rfind("http://claims.test/olc-cgi/2024/holc-i/olc?OLCvnolc=", 0), 0u);
}

TEST_F(MakeResultTest, AFolderThatCannotBeWrittenLosesOnlyTheClaim) {
  app.outputFolder = (home.path() / "missing" / "folder").string();
  EXPECT_FALSE(data.MakeResult(app, record, hm::kBestResultType, boxes));
  EXPECT_EQ(record.resultText, "FAI Dreieck");
  EXPECT_EQ(record.legs.size(), 4u);
}

// Where the claim cannot be written, MakeResult says so naming the file
// and, for a claim kept as a link, where the link points, and no claim is
// left there.
TEST_F(MakeResultTest, AClaimThatCannotBeWrittenIsReportedWithItsFile) {
  namespace fs = std::filesystem;
  qbtest::WriteFileBytes(home.path() / "a-file", "not a folder");
  fs::create_directories(home.path() / "taken" / "flight.olc");
  fs::create_directories(home.path() / "linked");
  fs::create_symlink("../missing/claim.olc", home.path() / "linked" / "flight.olc");
  struct Case {
    const char *what;
    fs::path folder;
    std::string linkTarget;  // empty: the claim is no link
    const char *why;
  } cases[] = {
      {"missing folder", home.path() / "missing" / "folder", "", "Ihr Ordner existiert nicht."},
      // Holds also for root, who may write into any folder.
      {"a file where the folder should be", home.path() / "a-file", "", "Ihr Ordner existiert nicht."},
      {"a folder in the claim's place", home.path() / "taken", "", "Sie ist ein Ordner, keine Datei."},
      {"a link into a missing folder", home.path() / "linked", (home.path() / "linked/../missing/claim.olc").string(),
       "Ihr Ordner existiert nicht."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    boxes.boxes.clear();
    app.outputFolder = c.folder.string() + "/";
    EXPECT_FALSE(data.MakeResult(app, record, hm::kBestResultType, boxes));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const std::string named = (c.folder / "flight.olc").string();
    EXPECT_EQ(boxes.boxes[0].text,
              "Die Meldedatei " + (c.linkTarget.empty() ? named : named + " (ein Verweis auf " + c.linkTarget + ")") +
                  " kann nicht geschrieben werden!\n" + c.why);
    EXPECT_EQ(boxes.boxes[0].caption, "Fehler !");
    EXPECT_EQ(boxes.boxes[0].icon, hm::MessageIcon::Error);
    EXPECT_FALSE(fs::is_regular_file(c.folder / "flight.olc"));
  }
  EXPECT_TRUE(fs::is_directory(home.path() / "taken" / "flight.olc"));
  EXPECT_TRUE(fs::is_symlink(home.path() / "linked" / "flight.olc"));
}

// A claim already beside the flight (an earlier run's, or that of the type
// shown before) goes whenever MakeResult writes none.
TEST_F(MakeResultTest, AnEarlierClaimNeverOutlivesTheShownResult) {
  for (bool withResult : {true, false}) {
    SCOPED_TRACE(withResult ? "with a result" : "no result");
    qbtest::WriteFileBytes(ClaimFile(), "https://old.example/claim-of-an-earlier-run");
    std::unique_ptr<hm::ContestResult> kept;
    if (!withResult) kept = std::move(data.result);
    EXPECT_EQ(data.MakeResult(app, record, hm::kBestResultType, boxes), withResult);
    if (kept) data.result = std::move(kept);
    EXPECT_EQ(std::filesystem::exists(ClaimFile()), withResult);
    if (withResult) {
      EXPECT_NE(qbtest::ReadFileBytes(ClaimFile()), "https://old.example/claim-of-an-earlier-run");
    }
    EXPECT_TRUE(boxes.boxes.empty());
  }
}

// A claim kept as a link (into a folder of the user's claims) is written
// where the link points, and the link stays; a result without a claim
// removes the claim there and keeps the link for the next one.
TEST_F(MakeResultTest, AClaimKeptAsALinkIsWrittenWhereItPoints) {
  namespace fs = std::filesystem;
  fs::create_directories(home.path() / "real");
  qbtest::WriteFileBytes(home.path() / "real" / "claim.olc", "https://old.example/stale-claim");
  fs::create_symlink("real/claim.olc", ClaimFile());
  ASSERT_TRUE(data.MakeResult(app, record, hm::kBestResultType, boxes));
  ASSERT_TRUE(fs::is_symlink(ClaimFile()));
  EXPECT_EQ(fs::read_symlink(ClaimFile()), "real/claim.olc");
  EXPECT_EQ(qbtest::ReadFileBytes(home.path() / "real" / "claim.olc"),
            hm::BuildClaimUrl(*data.result, record, hm::kFaiTriangle, 0, hm::kDefaultClaimServer));

  std::unique_ptr<hm::ContestResult> kept = std::move(data.result);
  EXPECT_FALSE(data.MakeResult(app, record, hm::kBestResultType, boxes));
  data.result = std::move(kept);
  EXPECT_TRUE(fs::is_symlink(ClaimFile()));
  EXPECT_FALSE(fs::exists(home.path() / "real" / "claim.olc"));
  ASSERT_TRUE(data.MakeResult(app, record, hm::kBestResultType, boxes));
  EXPECT_TRUE(fs::is_regular_file(home.path() / "real" / "claim.olc"));
  EXPECT_TRUE(boxes.boxes.empty());
}

// A claim the user made read-only stays as it is, whether a claim is
// written or none: the box says why.
TEST_F(MakeResultTest, AReadOnlyClaimIsToldAndLeftAsItIs) {
  namespace fs = std::filesystem;
  qbtest::WriteFileBytes(ClaimFile(), "https://old.example/kept");
  fs::permissions(ClaimFile(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_FALSE(data.MakeResult(app, record, hm::kBestResultType, boxes));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text,
            "Die Meldedatei " + ClaimFile().string() + " kann nicht geschrieben werden!\nSie ist schreibgeschützt.");
  EXPECT_FALSE(hm::RemoveClaim(ClaimFile().string()));
  EXPECT_EQ(qbtest::ReadFileBytes(ClaimFile()), "https://old.example/kept");
  fs::permissions(ClaimFile(), fs::perms::owner_all);
}

TEST_F(MakeResultTest, WithoutAResultOnlyTheClaimPathIsSet) {
  data.result.reset();
  record.resultText = "before";
  EXPECT_FALSE(data.MakeResult(app, record, hm::kBestResultType, boxes));
  EXPECT_EQ(record.claimPath, ClaimFile().string());
  EXPECT_EQ(record.resultText, "before");
  EXPECT_FALSE(std::filesystem::exists(ClaimFile()));
}

TEST(MakeResult, ATrackWithoutTriangleShowsNoneAndClaimsNothing) {
  qbtest::TempHome home;
  hm::TrackData data;
  data.fileName = (home.path() / "straight.igc").string();
  data.track = std::make_unique<hm::geoline>();
  for (const auto &p : Course({{46, 8}, {46.3, 8.4}}, 50)) data.track->AddPoint(p);
  hm::ContestApp app;
  app.outputFolder = home.path().string();
  app.factorSet = 1;
  hm::ContestProgress progress;
  hm::SilentMessages messages;
  ASSERT_EQ(data.RunOptimisation(app, progress, messages), hm::OptimiseStatus::Done);
  hm::ResultRecord record;
  ASSERT_TRUE(data.MakeResult(app, record, hm::kBestResultType, messages));
  EXPECT_EQ(record.resultType, hm::kFreeDistance);
  EXPECT_EQ(record.factor, 1.5);
  // The free distance's claim stands until a type without result is chosen.
  ASSERT_TRUE(std::filesystem::exists(home.path() / "straight.olc"));
  hmtest::RecordingMessages boxes;
  EXPECT_FALSE(data.MakeResult(app, record, hm::kFaiTriangle, boxes));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Kein Ergebnis als \"FAI Dreieck\": keine Meldedatei geschrieben!");
  EXPECT_EQ(boxes.boxes[0].caption, "Fehler !");
  EXPECT_FALSE(std::filesystem::exists(home.path() / "straight.olc"));
  EXPECT_EQ(record.resultText, "FAI Dreieck - nicht geschlossen!");
  EXPECT_EQ(record.factor, 0);
  EXPECT_EQ(record.scoredDistance, 0);
  EXPECT_TRUE(record.legs.empty());
  EXPECT_FALSE(data.MakeResult(app, record, hm::kFlatTriangle, messages));
  EXPECT_EQ(record.resultText, "Dreieck - nicht geschlossen!");
  EXPECT_FALSE(std::filesystem::exists(home.path() / "straight.olc"));
}

TEST(MakeResult, AnOpenTriangleScoresNothing) {
  qbtest::TempHome home;
  hm::ContestResult r = HandMadeResult();
  r.found = {true, true, true};
  r.closed = {false, false};
  r.courseLength = {50, 60, 70};
  r.closingGap = {20, 30, 0};
  r.pointLists[0] = r.pointLists[1] = r.pointLists[2];
  hm::ContestApp app;
  app.outputFolder = home.path().string();
  hm::ResultRecord record;
  hm::SilentMessages messages;
  hm::MakeResult(&r, (home.path() / "open.igc").string(), app, record, hm::kFaiTriangle, messages);
  EXPECT_EQ(record.factor, 0);
  EXPECT_EQ(record.resultText, "FAI Dreieck - nicht geschlossen!");
  EXPECT_EQ(record.scoredDistance, 30);
  hm::MakeResult(&r, (home.path() / "open.igc").string(), app, record, hm::kFlatTriangle, messages);
  EXPECT_EQ(record.factor, 0);
  EXPECT_EQ(record.resultText, "Dreieck - nicht geschlossen!");
}

}  // namespace

namespace {

// Every name in `dir` and below, folders and links included.
std::set<std::string> TreeOf(const std::filesystem::path &dir) {
  std::set<std::string> out;
  for (const auto &e : std::filesystem::recursive_directory_iterator(dir))
    out.insert(e.path().lexically_relative(dir).string());
  return out;
}

// A write that fails leaves the old file byte for byte and no working file,
// and says why; the working file has a name of its own, so a file or a link
// of the user's that bears the old fixed name "<file>.tmp" stays as it is.
TEST(ReplaceFileContents, AFailedWriteKeepsTheOldFileAndSaysWhy) {
  namespace fs = std::filesystem;
  qbtest::TempDir dir;
  const fs::path file = dir / "flight.olc";
  ASSERT_TRUE(hm::ReplaceFileContents(file, "first"));
  qbtest::WriteFileBytes(dir / "flight.olc.tmp", "the user's own");
  qbtest::WriteFileBytes(dir / "elsewhere", "kept");
  fs::create_symlink("elsewhere", dir / "Hollowmap.conf.tmp");
  qbtest::WriteFileBytes(dir / "Hollowmap.conf", "old");
  ASSERT_TRUE(hm::ReplaceFileContents(file, "second claim"));
  ASSERT_TRUE(hm::ReplaceFileContents(dir / "Hollowmap.conf", "new"));
  EXPECT_EQ(qbtest::ReadFileBytes(file), "second claim");
  EXPECT_EQ(qbtest::ReadFileBytes(dir / "flight.olc.tmp"), "the user's own");
  EXPECT_EQ(qbtest::ReadFileBytes(dir / "elsewhere"), "kept");
  EXPECT_EQ(qbtest::ReadFileBytes(dir / "Hollowmap.conf"), "new");

  fs::create_directory(dir / "folder.olc");
  fs::create_symlink("circle.olc", dir / "circle.olc");
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
  const std::set<std::string> tree = TreeOf(dir.path());
  const struct {
    fs::path path;
    const char *why;
  } rows[] = {
      {file, "Sie ist schreibgeschützt."},
      {dir / "folder.olc", "Sie ist ein Ordner, keine Datei."},
      {dir / "circle.olc", "Ihre Verweise führen im Kreis."},
      {dir / "missing" / "x.olc", "Ihr Ordner existiert nicht."},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.path.string());
    std::string why;
    EXPECT_FALSE(hm::ReplaceFileContents(r.path, "third", &why));
    EXPECT_EQ(why, r.why);
    EXPECT_EQ(TreeOf(dir.path()), tree);
  }
  EXPECT_EQ(qbtest::ReadFileBytes(file), "second claim");
}

// The tool's settings, claim and IGC files reached through a link: the
// file the link points to is replaced, the link stays; a relative link is
// read from its own folder; links in a circle are a failure that changes
// nothing.
TEST(ReplaceFileContents, ALinkIsFollowedAndStays) {
  namespace fs = std::filesystem;
  const struct {
    const char *name;
    std::vector<std::pair<const char *, const char *>> links;  // name -> text; the first is written
    const char *target;  // empty: a failure
  } rows[] = {
      {"links in a circle", {{"a.conf", "b.conf"}, {"b.conf", "a.conf"}}, ""},
      {"relative link", {{"a.conf", "mine/a.conf"}}, "mine/a.conf"},
      {"link to a link", {{"a.conf", "b.conf"}, {"b.conf", "mine/a.conf"}}, "mine/a.conf"},
      {"dangling link", {{"a.conf", "mine/new.conf"}}, "mine/new.conf"},
      {"relative link to a relative link in another folder",
       {{"conf/t.conf", "../mid/m.conf"}, {"mid/m.conf", "real/t.conf"}},
       "mid/real/t.conf"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    qbtest::TempDir dir;
    // "real/" beside "mid/" takes a link read from the wrong folder.
    for (const char *folder : {"mine", "conf", "mid/real", "real"}) fs::create_directories(dir / folder);
    qbtest::WriteFileBytes(dir / "mine" / "a.conf", "old");
    for (const auto &[name, text] : r.links) fs::create_symlink(text, dir / name);
    std::set<std::string> tree = TreeOf(dir.path());
    EXPECT_EQ(hm::ReplaceFileContents(dir / r.links.front().first, "new"), *r.target != '\0');
    for (const auto &[name, text] : r.links) {
      ASSERT_TRUE(fs::is_symlink(dir / name)) << name;
      EXPECT_EQ(fs::read_symlink(dir / name), text) << name;
    }
    if (*r.target) {
      EXPECT_EQ(qbtest::ReadFileBytes(dir / r.target), "new");
      tree.insert(r.target);
    }
    if (std::string(r.target) != "mine/a.conf") {
      EXPECT_EQ(qbtest::ReadFileBytes(dir / "mine" / "a.conf"), "old");
    }
    EXPECT_EQ(TreeOf(dir.path()), tree);
  }
}

// A working file that a killed writer left (unlocked) goes with the next
// write of its file; one that a live writer holds locked stays, and so do
// the user's files that only look alike, also those of the form an earlier
// version gave its working files. The log book program names its working
// files of the tool's settings file alike.
TEST(ReplaceFileContents, TheWorkingFileOfAKilledWriterGoes) {
  namespace fs = std::filesystem;
  qbtest::TempDir dir;
  qbtest::WriteFileBytes(dir / ".a.conf.~qbsave-AbC123", "left by a killed write");
  qbtest::WriteFileBytes(dir / ".a.conf.~qbsave-Held99", "still written");
  qbtest::WriteFileBytes(dir / ".a.conf.~qbsave-AbC12", "not a working file's name");
  const std::set<std::string> users = {".a.conf.backup", ".a.conf.Notes1", ".a.conf.AbC123", ".a.conf.~qbsave"};
  for (const std::string &name : users) qbtest::WriteFileBytes(dir / name, "mine: " + name);
  const int held = ::open((dir / ".a.conf.~qbsave-Held99").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  ASSERT_TRUE(hm::ReplaceFileContents(dir / "a.conf", "new"));
  ::close(held);
  std::set<std::string> expected = users;
  expected.insert({"a.conf", ".a.conf.~qbsave-Held99", ".a.conf.~qbsave-AbC12"});
  EXPECT_EQ(TreeOf(dir.path()), expected);
  for (const std::string &name : users) EXPECT_EQ(qbtest::ReadFileBytes(dir / name), "mine: " + name);
}

// Every name the file system takes can be written, up to its longest (255
// bytes on most), in characters of one, two and three bytes of UTF-8, and
// no working file stays. Before, names of 240 bytes and more gave "Der
// Dateiname ist zu lang.".
TEST(ReplaceFileContents, EveryNameTheSystemTakesIsWritten) {
  namespace fs = std::filesystem;
  qbtest::TempDir dir;
  ASSERT_GE(::pathconf(dir.path().c_str(), _PC_NAME_MAX), 255);
  const struct {
    std::size_t bytes;
    const char *fill;
  } rows[] = {
      {236, "a"}, {240, "a"}, {247, "a"}, {248, "a"}, {255, "a"},
      {255, "\xC3\xBC"},                                            // ü
      {253, "\xE2\x82\xAC"}, {254, "\xE2\x82\xAC"}, {255, "\xE2\x82\xAC"},  // €
      {255, "a\xE2\x82\xAC"},                                                // a€
  };
  for (const auto &r : rows) {
    // `fill` repeated, "x" up to the length, ".olc".
    std::string name;
    while (name.size() + std::strlen(r.fill) + 4 < r.bytes) name += r.fill;
    name.append(r.bytes - 4 - name.size(), 'x');
    name += ".olc";
    SCOPED_TRACE(std::to_string(r.bytes) + " bytes of \"" + r.fill + "\"");
    std::string why;
    EXPECT_TRUE(hm::ReplaceFileContents(dir / name, "https://claim", &why)) << why;
    EXPECT_EQ(qbtest::ReadFileBytes(dir / name), "https://claim");
    EXPECT_EQ(TreeOf(dir.path()), std::set<std::string>{name});
    fs::remove(dir / name);
  }
}

// The working file of a long name bears a cut of the name (never one of a
// character's bytes without the others) and a hash of the whole, as the log
// book program names it (its tests hold the same names): one that a killed
// writer of either program left goes with the next write, one that a live
// writer holds stays, and so do the user's files that only look alike.
TEST(ReplaceFileContents, TheWorkingFileOfALongNameThatAKilledWriterLeftGoes) {
  namespace fs = std::filesystem;
  std::string aEuro;  // "a€a€…a€": 248 bytes
  for (int i = 0; i < 62; ++i) aEuro += "a\xE2\x82\xAC";
  const struct {
    std::string name, cut, hash;
  } rows[] = {
      {std::string(246, 'a') + ".olc", std::string(222, 'a'), "49920685"},
      {aEuro + "xxx.olc", aEuro.substr(0, 221), "deab92d5"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    qbtest::TempDir dir;
    const std::string own = "." + r.cut + "~" + r.hash + ".~qbsave-";
    qbtest::WriteFileBytes(dir / (own + "AbC123"), "left by a killed write");
    qbtest::WriteFileBytes(dir / (own + "Held99"), "still written");
    const std::set<std::string> users = {"." + r.cut + ".~qbsave-AbC123", "." + r.cut + "~00000000.~qbsave-AbC123",
                                         "." + r.cut + "~" + r.hash + ".AbC123", own + "AbC12"};
    for (const std::string &u : users) qbtest::WriteFileBytes(dir / u, "mine: " + u);
    const int held = ::open((dir / (own + "Held99")).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    std::string why;
    EXPECT_TRUE(hm::ReplaceFileContents(dir / r.name, "new", &why)) << why;
    ::close(held);
    std::set<std::string> expected = users;
    expected.insert({r.name, own + "Held99"});
    EXPECT_EQ(TreeOf(dir.path()), expected);
    for (const std::string &u : users) EXPECT_EQ(qbtest::ReadFileBytes(dir / u), "mine: " + u);
  }
}

// A named pipe, a socket or a device as the claim, an exported track or the
// settings file, or where a link of that name points, is never replaced by
// a plain file: the write fails and says what stands there, and a claim
// that is to go stays too. The node is as it was made, a link stays, and no
// working file is left.
TEST(ReplaceFileContents, ANamedPipeSocketOrDeviceIsRefusedAndStays) {
  namespace fs = std::filesystem;
  using K = qbtest::SpecialNodeT::KindET;
  const struct {
    K kind;
    bool throughLink;
    const char *why;
  } rows[] = {
      {K::kFifo, false, "Sie ist eine FIFO (benannte Pipe), keine gewöhnliche Datei."},
      {K::kFifo, true, "Sie ist eine FIFO (benannte Pipe), keine gewöhnliche Datei."},
      {K::kSocket, false, "Sie ist keine gewöhnliche Datei."},
      {K::kDevice, false, "Sie ist ein Gerät, keine gewöhnliche Datei."},
      {K::kDevice, true, "Sie ist ein Gerät, keine gewöhnliche Datei."},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(qbtest::SpecialNodeT::CaseName(r.kind, r.throughLink));
    qbtest::TempDir dir;
    qbtest::SpecialNodeT node(dir / "node", r.kind);
    if (!node.MadeOrSaySkipped()) continue;
    const fs::path written = node.Written(r.throughLink, dir / "flight.olc");
    const std::set<std::string> tree = TreeOf(dir.path());
    std::string why;
    EXPECT_FALSE(hm::ReplaceFileContents(written, "https://claim", &why));
    EXPECT_EQ(why, r.why);
    EXPECT_FALSE(hm::RemoveClaim(written.string()));
    EXPECT_TRUE(node.Unchanged());
    if (r.throughLink) {
      EXPECT_EQ(fs::read_symlink(written), "node");
    }
    EXPECT_EQ(TreeOf(dir.path()), tree);
  }
}

// What `work` returns, run in a child process (for limits and mounts that
// must not outlast it); "child failed" when it ends otherwise.
std::string InChild(const std::function<std::string()> &work) {
  int pipeFd[2];
  if (::pipe(pipeFd) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFd[0]);
    const std::string outcome = work();
    const bool sent = ::write(pipeFd[1], outcome.data(), outcome.size()) == static_cast<ssize_t>(outcome.size());
    ::_exit(sent ? 0 : 3);
  }
  ::close(pipeFd[1]);
  std::string outcome;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipeFd[0], buffer, sizeof buffer)) > 0;) outcome.append(buffer, static_cast<size_t>(n));
  ::close(pipeFd[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? outcome : "child failed";
}

// A write the disk does not take tells the reason in the system's own words
// of the tool's language (German, the texts not translated here), never as
// a number: a file larger than the file system takes (the process's file
// size limit with SIGXFSZ ignored fails the write with EFBIG alike), and a
// full disk (a small file system of the child's own, filled up, where the
// system lets the test mount one). The old file stays, and no working file.
TEST(ReplaceFileContents, AWriteTheDiskDoesNotTakeSaysWhyInTheSystemsWords) {
  namespace fs = std::filesystem;
  if (!qbtest::HaveLocale("de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
  const struct {
    const char *name;
    bool fullDisk;
    const char *why;
  } rows[] = {
      {"larger than the file system takes", false, "Die Datei ist zu groß."},
      {"full disk", true, "Auf dem Gerät ist kein Speicherplatz mehr verfügbar."},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    qbtest::TempDir dir;
    const fs::path disk = dir / "disk";
    fs::create_directory(disk);
    const std::string outcome = InChild([&]() -> std::string {
      if (r.fullDisk) {
        // The mount is the child's own and goes with it.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
          return "skip";
        qbtest::WriteFileBytes(disk / "flight.olc", "https://old");
        const int fd = ::open((disk / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const std::string block(4096, 'x');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        if (fd >= 0) ::close(fd);
      } else {
        qbtest::WriteFileBytes(disk / "flight.olc", "https://old");
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{1024, 1024};
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return "no limit";
      }
      std::string why;
      const bool written = hm::ReplaceFileContents(disk / "flight.olc", std::string(8192, 'c'), &why);
      std::set<std::string> left = TreeOf(disk);
      left.erase("filler");
      if (written) return "written";
      if (qbtest::ReadFileBytes(disk / "flight.olc") != "https://old") return "the old file changed";
      if (left != std::set<std::string>{"flight.olc"}) return "a working file stays";
      return why;
    });
    if (outcome == "skip") {
      std::printf("%s: skipped, the system does not let this test mount a file system\n", r.name);
      continue;
    }
    EXPECT_EQ(outcome, r.why);
  }
}

TEST(ReplaceFileContents, TheNewFileKeepsTheOldFilesPermissions) {
  namespace fs = std::filesystem;
  qbtest::TempDir dir;
  for (const fs::perms mode : {fs::perms(0644), fs::perms(0600), fs::perms(0664)}) {
    const fs::path file = dir / "flight.olc";
    qbtest::WriteFileBytes(file, "old");
    fs::permissions(file, mode);
    ASSERT_TRUE(hm::ReplaceFileContents(file, "new"));
    EXPECT_EQ(qbtest::ReadFileBytes(file), "new");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, mode) << std::oct << static_cast<int>(mode);
  }
}

}  // namespace
