// The M000 settings window's rules without a display: the page tree and
// the page kept across a rebuild, the controls each model shows, the
// buttons, the title, the clock, the tone panel and the close questions;
// and the display editor's field lists, field addresses, boxes and
// pictures.
#include "instruments/M000/FInstM0Display.h"
#include "instruments/M000/FInstM0SysData.h"
#include "instruments/M000/FInstM0Window.h"
#include "sim/M000Sim/M000Sim.h"
#include "support/RecordingDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using P = M0WinPageET;

M0ModelT Model(char g, const char *fw = "3.30") { return {g, fw, 0, 0}; }

bool HasPage(const std::vector<m0TreeNodeT> &t, P p) {
  return std::any_of(t.begin(), t.end(), [p](const m0TreeNodeT &n) { return n.page == p; });
}

// Runs one row per group A to F. Each row checks which optional pages the tree holds, the GPS
// node's text and picture, the parent links and the node count.
TEST(M0WindowModel, PageTreeByGroup) {
  struct RowT {
    char group;
    bool comp, polar;
    int gpsText;
  };
  // Only B and D carry the flight computer page, and only E lacks the polar page. D and E give the
  // GPS node a different text from A, B, C and F.
  const RowT rows[] = {{'A', false, true, 1362}, {'B', true, true, 1362},   {'C', false, true, 1362},
                       {'D', true, true, 1677},  {'E', false, false, 1677}, {'F', false, true, 1362}};
  for (const RowT &r : rows) {
    const auto t = M0PageTree(Model(r.group));
    SCOPED_TRACE(r.group);
    EXPECT_EQ(HasPage(t, P::pgCompEC), r.comp);
    EXPECT_EQ(HasPage(t, P::pgPolarEC), r.polar);
    const auto gps = std::find_if(t.begin(), t.end(), [](auto &n) { return n.page == P::pgGpsEC; });
    ASSERT_NE(gps, t.end());
    EXPECT_EQ(gps->textId, r.gpsText);
    EXPECT_EQ(gps->image, 5);
    // Parents come first; the sound page hangs below the variometer, the
    // documents' pages below the root, the settings pages below "settings".
    for (size_t i = 0; i < t.size(); ++i) EXPECT_LT(t[i].parent, static_cast<int>(i));
    EXPECT_EQ(t[0].textId, 1120);
    EXPECT_EQ(t[0].image, 17);
    EXPECT_EQ(t[1].textId, 1125);
    for (const auto &n : t) {
      if (n.page == P::pgSoundEC) {
        EXPECT_EQ(t[n.parent].page, P::pgVarioEC);
      } else if (n.page >= P::pgWaypointEC) {
        EXPECT_EQ(n.parent, 0);
      } else if (n.page != P::pgEmptyEC) {
        EXPECT_EQ(n.parent, 1);
      }
    }
    // Fourteen fixed nodes plus one per optional page: B and D, with both the flight computer and
    // polar pages, hold 16 nodes, and E, with neither, holds 14.
    EXPECT_EQ(t.size(), 14u + (r.comp ? 1 : 0) + (r.polar ? 1 : 0));
  }
}

// The page shown before a rebuild stays if the new model's tree still has it; otherwise the window
// falls back to the GPS page. With no previous page, or after the empty error page, it opens on
// the altitude page.
TEST(M0WindowModel, PageKeptAcrossARebuild) {
  struct RowT {
    char newGroup;
    std::optional<P> before;
    P expected;
  };
  const RowT rows[] = {
      {'A', P::pgCompEC, P::pgGpsEC},      // an M060 on the flight computer, then an M040
      {'E', P::pgPolarEC, P::pgGpsEC},     // the polar page on E
      {'E', P::pgCompEC, P::pgGpsEC},      //
      {'D', P::pgCompEC, P::pgCompEC},     // kept where the new model has it
      {'E', P::pgSoundEC, P::pgSoundEC},   //
      {'C', P::pgServiceEC, P::pgServiceEC},
      {'C', std::nullopt, P::pgAltiEC},    // first build
      {'C', P::pgEmptyEC, P::pgAltiEC},    // after the error page
  };
  for (const RowT &r : rows)
    EXPECT_EQ(M0PageAfterRebuild(M0PageTree(Model(r.newGroup)), r.before), r.expected) << r.newGroup;
}

// Maps each group to the instrument type passed to the simulator's profile; any other letter gets
// F's type. The test asserts that the built image reads back as the expected group, so a wrong
// number here fails there and not in the visibility checks.
int TypeOfGroup(char g) {
  switch (g) {
    case 'A': return 13;
    case 'B': return 8;
    case 'C': return 18;
    case 'D': return 20;
    case 'E': return 22;
    default: return 25;
  }
}

// The window's table of which controls each model shows, against what the
// settings pages' field binding shows for an image of that model. Rows of
// labels and groups have no binding row of their own and are skipped.
TEST(M0WindowModel, PagesShowTheControlsOfTheModel) {
  struct RowT {
    char group;
    const char *fw;
    const char *control;
    bool visible, enabled;
    int caption;
    bool item0;
  };
  const RowT rows[] = {
      // The climb threshold of an N060 hides at exactly 3.23.
      {'D', "3.22", "edVarioRaiseOn", true, true, 0, false},
      {'D', "3.23", "edVarioRaiseOn", false, false, 0, false},
      {'D', "3.24", "edVarioRaiseOn", true, true, 0, false},
      {'D', "3.23", "lbVarioRaiseOnUnit", false, false, 0, false},
      {'B', "3.23", "edVarioRaiseOn", true, true, 0, false},
      // The response delay below 3.23 on D, always on A and B.
      {'D', "3.22", "cbVarioDelay", true, true, 0, false},
      {'D', "3.23", "cbVarioDelay", false, false, 0, false},
      {'A', "3.40", "cbVarioDelay", true, true, 0, false},
      {'C', "1.00", "cbVarioDelay", false, false, 0, false},
      // The filter label on D and E by firmware; kept on A and B.
      {'D', "3.22", "lbVarioFilter", true, true, 1625, false},
      {'D', "3.24", "lbVarioFilter", true, true, 1675, false},
      {'E', "3.00", "lbVarioFilter", true, true, 1675, false},
      {'A', "1.20", "lbVarioFilter", true, true, 0, false},
      {'C', "3.08", "cbVarioFilter", false, false, 0, false},
      {'F', "3.08", "cbVarioFilter", false, false, 0, false},
      // Lists that show item 0 where the model lacks the choice.
      {'A', "1.20", "cbVarioMode", true, false, 0, true},
      {'B', "2.30", "cbVarioMode", true, true, 0, false},
      {'E', "3.00", "cbVarioMode", false, false, 0, true},
      {'C', "3.08", "cbSpeedMode", true, false, 0, true},
      {'D', "3.30", "cbPolar", true, true, 0, false},
      {'C', "3.08", "cbPolar", false, false, 0, true},
      // E: alarms and envelope sensor, the raise group disabled but shown.
      {'E', "3.00", "grpAltiAlarm", true, true, 0, false},
      {'D', "3.30", "grpAltiAlarm", false, false, 0, false},
      {'E', "3.00", "grpVarioRaise", true, false, 0, false},
      {'E', "3.00", "edVarioSinkAlarm", true, true, 0, false},
      {'B', "2.30", "edVarioSinkAlarm", false, false, 0, false},
      {'E', "3.00", "lbVarioSinkOn", true, true, 1689, false},
      {'A', "1.20", "lbVarioSinkOn", true, true, 1265, false},
      {'E', "3.00", "grpTempEnvAlarm", true, true, 0, false},
      {'E', "3.00", "grpStallAlarm", false, false, 0, false},
      {'E', "3.00", "cbSpeedScale", true, true, 0, false},
      {'A', "1.20", "cbSpeedScale", false, false, 0, false},
      {'E', "3.00", "lbGliderType", true, true, 1696, false},
      {'D', "3.30", "lbGliderId", true, true, 1613, false},
      // SMS and language on C, D, E; pressure sensor and TEC on large.
      {'C', "3.08", "grpSms", true, true, 0, false},
      {'B', "2.30", "grpSms", false, false, 0, false},
      {'F', "3.08", "cbInstLang", false, false, 0, false},
      {'E', "3.00", "cbInstLang", true, true, 0, false},
      {'D', "3.30", "cbSpeedSensPress", true, true, 0, false},
      {'E', "3.00", "cbSpeedSensPress", false, false, 0, false},
      {'B', "2.30", "grpVarioTec", true, true, 0, false},
      {'A', "1.20", "grpVarioTec", false, false, 0, false},
      {'E', "3.00", "grpVarioTherm", false, false, 0, false},
      {'C', "3.08", "grpPolarBest", true, true, 0, false},
      {'D', "3.30", "grpPolarBest", false, false, 0, false},
  };
  // Counts the rows whose control has a binding. The closing check that at least 20 did keeps the
  // skip of unbound rows from quietly emptying the test.
  int checked = 0;
  for (const RowT &r : rows) {
    const M0FieldT *field = M0FieldOf(r.control);
    if (!field) continue;
    ++checked;
    // A fresh image for each row, so bytes set for one model never carry into the next.
    InstM0SysDataCT image([] { return 20; });
    // The image is built from the simulator's profile for the group's type and the row's firmware,
    // so visibility is worked out from image bytes and not from the model struct alone.
    image.SetImage(qbsim::M0ProfileImage(qbsim::M0Profile(TypeOfGroup(r.group), r.fw)));
    ASSERT_EQ(M0ModelOf(image).group, r.group);
    const M0ViewT view = M0Show(*field, image);
    SCOPED_TRACE(std::string(1, r.group) + " " + r.fw + " " + r.control);
    EXPECT_EQ(view.visible, r.visible);
    // Enabled matters only for a shown control, so hidden rows skip that check. Likewise, the
    // item-0 check runs only for shown lists that fall back to their first entry.
    if (r.visible) {
      EXPECT_EQ(view.enabled, r.enabled);
    }
    if (r.item0 && r.visible) {
      EXPECT_EQ(view.item, 0);
    }
  }
  EXPECT_GE(checked, 20);
}

// The empty page hides every button. No port (0) turns off receive and send, and an unlisted model
// (0) turns off save and send. With both missing, only shown and load remain.
TEST(M0WindowModel, ButtonsByPagePortAndModel) {
  struct RowT {
    P page;
    int port, model;
    m0ButtonStatesT expected;
  };
  const RowT rows[] = {
      {P::pgEmptyEC, 3, 20, {false, false, false, false, false}},
      {P::pgAltiEC, 3, 20, {true, true, true, true, true}},
      {P::pgAltiEC, 0, 20, {true, true, true, false, false}},  // no port: no transfers
      {P::pgAltiEC, 3, 0, {true, true, false, true, false}},   // unlisted model: no save, no send
      {P::pgWaypointEC, 3, 0, {true, true, false, true, false}},
      {P::pgServiceEC, 0, 0, {true, true, false, false, false}},
  };
  for (const RowT &r : rows) {
    const auto s = M0ButtonStates(r.page, r.port, r.model);
    SCOPED_TRACE(static_cast<int>(r.page));
    EXPECT_EQ(s.shown, r.expected.shown);
    EXPECT_EQ(s.load, r.expected.load);
    EXPECT_EQ(s.save, r.expected.save);
    EXPECT_EQ(s.receive, r.expected.receive);
    EXPECT_EQ(s.send, r.expected.send);
  }
}

TEST(M0WindowModel, TitleNamesThePagesDocument) {
  // The file part alone is 64 characters, longer than the title allows, so the title has to
  // shorten it.
  const std::string longName = "/home/pilot/Quillbar/Config/" + std::string(60, 'x') + ".qb6";
  const std::string t = M0WindowTitle(P::pgAltiEC, longName, "&Instrument settings %s", "&Flight instrument");
  EXPECT_EQ(t.rfind("Instrument settings ", 0), 0u) << t;
  // The shortened name takes exactly 60 characters, with "..." marking the cut, and the template's
  // leading ampersand is dropped.
  EXPECT_EQ(t.size(), std::string("Instrument settings ").size() + 60) << t;
  EXPECT_NE(t.find("..."), std::string::npos);
  // With the empty page the fallback caption is used, losing only its first ampersand; the second
  // one stays. An ampersand inside a document name is removed, so "a&b.vw5" shows as "ab.vw5".
  EXPECT_EQ(M0WindowTitle(P::pgEmptyEC, longName, "x %s", "&Flight &instrument"), "Flight &instrument");
  EXPECT_EQ(M0WindowTitle(P::pgWaypointEC, "a&b.vw5", "Settings %s", ""), "Settings ab.vw5");
  // The display page belongs to the image document and the airspace page to the airspaces
  // document; these are the documents a title names.
  EXPECT_EQ(M0DocumentOf(P::pgDisplayEC), M0DocumentET::dcImageEC);
  EXPECT_EQ(M0DocumentOf(P::pgAirspaceEC), M0DocumentET::dcAirspacesEC);
}

TEST(M0WindowModel, ClockWrapsTheLocalHour) {
  // 2026-12-13 22:05:09 UTC.
  const int64_t t = 1797199509;
  struct RowT {
    int64_t utc;
    int offset, local;
  };
  // Worked hours from 22:05 UTC: offset 2 gives 24, wrapped to 0, and offset 13 gives 35, wrapped
  // to 11. Offset -13 gives 9. At 00:05 UTC, 22 hours earlier, offset -1 gives -1, wrapped to 23.
  const RowT rows[] = {{t, 0, 22}, {t, 1, 23}, {t, 2, 0}, {t, 13, 11}, {t, -13, 9}, {t - 22 * 3600, -1, 23}};
  for (const RowT &r : rows) EXPECT_EQ(M0Clock(r.utc, r.offset).localHour, r.local) << r.offset;
  // With a five-hour offset the clock text still uses the UTC hour.
  const auto c = M0Clock(t, 5);
  EXPECT_EQ(M0ClockText(c.utcHour, c.minute, c.second), "22:05:09");
  EXPECT_EQ(c.year, 2026);
  EXPECT_EQ(c.month, 12);
  EXPECT_EQ(c.day, 13);  // the UTC date, whatever the offset
}

TEST(M0WindowModel, ToneSimulationTextAndColour) {
  // The rate is in hundredths of m/s, so 10 is 0.1 m/s, about 19.7 ft/min, shown as a whole 20
  // with the unit appended directly. Metric output keeps two decimals, including for negative
  // rates.
  EXPECT_EQ(M0VarioSimText(10, true, "fpm"), "20fpm");  // 0.1 m/s = 19.7 ft/min
  EXPECT_EQ(M0VarioSimText(-100, false, "m/s"), "-1.00m/s");
  EXPECT_EQ(M0VarioSimText(250, false, "m/s"), "2.50m/s");
  // Zero gives the middle grey. Red rises and green and blue fall by the same step b: 800 gives
  // 127+85 and 128-85, and -100 gives 127-11 and 128+11. A rate beyond the track bar clamps to
  // pure red.
  EXPECT_EQ(M0TonePanelColour(0), (m0RgbT{127, 128, 128}));
  EXPECT_EQ(M0TonePanelColour(800), (m0RgbT{212, 43, 43}));   // b = 85
  EXPECT_EQ(M0TonePanelColour(-100), (m0RgbT{116, 139, 139}));  // b = -11
  EXPECT_EQ(M0TonePanelColour(5000), (m0RgbT{255, 0, 0}));    // outside the track bar
}

// A document whose save only counts.
class CountingDoc : public InstBaseCT {
 public:
  // Sets the modified flag up front, so the close query sees the document as changed or unchanged
  // from the start.
  explicit CountingDoc(bool modified) { SetModified(modified); }
  // Counts the save, runs the base class save and then clears the modified flag, so a saved
  // document no longer reads as changed.
  void SaveToFile(const std::string &fileName) override {
    ++saves;
    InstBaseCT::SaveToFile(fileName);
    SetModified(false);
  }
  int saves = 0;
};

// Documents are asked about in the order image, waypoints, airspaces, service data, and only those
// with the modified flag set. Cancel stops at once and keeps the window open without asking the
// rest. An empty saves entry means no document was saved.
TEST(M0WindowModel, CloseAsksEachChangedDocumentInOrder) {
  struct RowT {
    const char *name;
    std::array<bool, 4> modified;
    std::vector<MsgResultET> answers;
    bool closes;
    size_t questions;
    std::array<int, 4> saves;
  };
  using R = MsgResultET;
  const RowT rows[] = {
      {"nothing changed", {false, false, false, false}, {}, true, 0, {0, 0, 0, 0}},
      {"No to all four", {true, true, true, true}, {R::mrNoEC, R::mrNoEC, R::mrNoEC, R::mrNoEC}, true, 4, {}},
      {"Cancel on the image stops", {true, true, true, true}, {R::mrCancelEC}, false, 1, {}},
      {"Cancel on the airspaces", {false, true, true, true}, {R::mrNoEC, R::mrCancelEC}, false, 2, {}},
      {"Yes saves the service data", {false, false, false, true}, {R::mrYesEC}, true, 1, {0, 0, 0, 1}},
  };
  for (const RowT &r : rows) {
    SCOPED_TRACE(r.name);
    // The recording dialogs answer each message box from the queue in order and record each box
    // shown. The number of boxes is therefore the number of questions asked.
    qbtest::ScopedRecordingDialogs dialogs;
    for (auto a : r.answers) dialogs->answers.push_back(a);
    // A file dialog answer is queued as well, so any save that opens a file dialog gets a path.
    dialogs->fileAnswers.push_back({{"/tmp/m0-close-query-test.fsx"}, 0});
    CountingDoc image(r.modified[0]), wps(r.modified[1]), air(r.modified[2]), svc(r.modified[3]);
    // The order of this array fixes the order of the questions.
    InstBaseCT *docs[] = {&image, &wps, &air, &svc};
    EXPECT_EQ(M0CloseQuery(docs), r.closes);
    EXPECT_EQ(dialogs->boxes.size(), r.questions);
    EXPECT_EQ((std::array<int, 4>{image.saves, wps.saves, air.saves, svc.saves}), r.saves);
  }
}

// ---- display editor ---------------------------------------------------

TEST(M0DisplayModel, LanguageFromTheModuleName) {
  struct RowT {
    const char *module;
    M0DispLangET lang;
  };
  // The language comes from the two letters before the extension of a .dll module name, in any
  // letter case. Another extension, or an empty name, falls back to English.
  const RowT rows[] = {{"QBWRESGE.DLL", M0DispLangET::dlGermanEC},  {"qbwresfr.dll", M0DispLangET::dlFrenchEC},
                       {"QBWResSP.dll", M0DispLangET::dlSpanishEC}, {"QBWRESIT.DLL", M0DispLangET::dlItalianEC},
                       {"QBWRESEN.DLL", M0DispLangET::dlEnglishEC}, {"QBWRESGE.lng", M0DispLangET::dlEnglishEC},
                       {"", M0DispLangET::dlEnglishEC}};
  for (const RowT &r : rows) EXPECT_EQ(M0DisplayLanguage(r.module), r.lang) << r.module;
}

// List length grows with firmware within a group, and a code indexes into the list. The same code
// 27 names different fields on A 1.17 and B 2.23, and on D 3.23 and 3.24 code 31 is still the
// empty entry.
TEST(M0DisplayModel, FieldListLengthsByFirmware) {
  struct RowT {
    char group;
    const char *fw;
    size_t count;
    int code;           // a code and the English name it stands for
    const char *name;
  };
  const RowT rows[] = {
      {'A', "1.15", 23, 19, "Dist CTR"}, {'A', "1.16", 27, 19, "Air Spd"}, {'A', "1.17", 28, 27, "L/D r.Gl"},
      {'B', "2.22", 25, 24, "Dist Tkoff"}, {'B', "2.23", 28, 27, "XT error"},
      {'C', "3.05", 28, 27, "<empty>"}, {'C', "3.06", 29, 28, "Start Race"}, {'C', "3.07", 30, 29, "Alt GPS"},
      {'C', "3.08", 35, 34, "XT Error"},
      {'D', "3.22", 32, 15, "XT Error"}, {'D', "3.23", 32, 31, "<empty>"}, {'D', "3.24", 32, 31, "<empty>"},
      {'D', "3.27", 34, 33, "Dist StCyl"}, {'D', "3.28", 38, 37, "Skywave"}, {'D', "3.30", 39, 37, "Skywave"},
      {'D', "3.32", 40, 39, "Spd StCyl"}, {'D', "3.33", 41, 40, "Dist opt WP"},
      {'E', "1.00", 28, 27, "QNH inHg"}, {'F', "1.00", 35, 34, "Mot RPM"},
  };
  for (const RowT &r : rows) {
    const auto names = M0FieldNames(Model(r.group, r.fw), M0DispLangET::dlEnglishEC);
    SCOPED_TRACE(std::string(1, r.group) + " " + r.fw);
    EXPECT_EQ(names.size(), r.count);
    // ASSERT, so a code beyond a short list ends the row before the name is read out of range.
    ASSERT_LT(static_cast<size_t>(r.code), names.size());
    EXPECT_EQ(names[r.code], r.name);
  }
  // Group 0, no recognised model, gives no names at all.
  EXPECT_TRUE(M0FieldNames(Model(0), M0DispLangET::dlEnglishEC).empty());
}

TEST(M0DisplayModel, TranslatedListsMatchTheEnglishInLengthAndKnownCodes) {
  // Codes that every language writes the same way.
  struct KnownT {
    char group;
    int code;
    const char *name;
  };
  const KnownT known[] = {{'C', 2, "Vario"}, {'C', 8, "QNH hPa"}, {'C', 32, "FLARM"}, {'D', 37, "Skywave"},
                          {'D', 36, "QNH inHg"}, {'E', 27, "QNH inHg"}, {'E', 19, "Upper Alt"}, {'F', 32, "FLARM"},
                          {'F', 33, "Mot Temp"}};
  const M0DispLangET langs[] = {M0DispLangET::dlGermanEC, M0DispLangET::dlFrenchEC, M0DispLangET::dlSpanishEC,
                                M0DispLangET::dlItalianEC};
  for (char g : {'C', 'D', 'E', 'F'})
    for (const char *fw : {"3.05", "3.08", "3.27", "3.30", "3.33"}) {
      // Each translated list must match the English one in length for every group and firmware, so
      // a code names the same field in every language, and no entry may be blank.
      const auto en = M0FieldNames(Model(g, fw), M0DispLangET::dlEnglishEC);
      for (auto l : langs) {
        const auto tr = M0FieldNames(Model(g, fw), l);
        EXPECT_EQ(tr.size(), en.size()) << g << " " << fw << " " << static_cast<int>(l);
        for (const auto &n : tr) EXPECT_FALSE(n.empty());
      }
    }
  // The known codes must read the same in all four translations at firmware 3.33.
  for (const KnownT &k : known)
    for (auto l : langs) EXPECT_EQ(M0FieldNames(Model(k.group, "3.33"), l).at(k.code), k.name) << k.group;
  // Spot checks that the German, Italian and Spanish lists are really translated for D, C and E.
  EXPECT_EQ(M0FieldNames(Model('D', "3.33"), M0DispLangET::dlGermanEC)[0], "Uhrzeit");
  EXPECT_EQ(M0FieldNames(Model('C', "3.08"), M0DispLangET::dlItalianEC)[6], "Somma Al");
  EXPECT_EQ(M0FieldNames(Model('E', "1.00"), M0DispLangET::dlSpanishEC)[10], "Vel Viento");
  // A and B have English names only.
  EXPECT_EQ(M0FieldNames(Model('B', "2.30"), M0DispLangET::dlGermanEC)[0], "WindSpeed");
}

TEST(M0DisplayModel, FieldAddressesByGroupSetPageAndLayout) {
  struct RowT {
    char group;
    int set, page, field;
    bool six;
    std::optional<uint32_t> addr;
  };
  // An empty optional means the field has no byte in that layout. On D the four-field layout puts
  // field 5 at 385+3=388 and the six-field at 385+5=390. Pages on D lie 14 bytes apart, so page 2
  // field 6 is 385+28+6=419. On F each pair is swapped, so field 0 sits at 39 and field 1 at 38.
  const RowT rows[] = {
      {'A', 0, 0, 0, false, 320}, {'A', 0, 2, 2, false, 342}, {'A', 1, 1, 0, false, 333}, {'A', 0, 0, 3, true, {}},
      {'C', 1, 2, 2, false, 345},
      // B: four-field layout fields 1, 2, 5, 6, 0; six-field 1..6, 0.
      {'B', 0, 0, 1, false, 320}, {'B', 0, 0, 5, false, 322}, {'B', 0, 0, 0, false, 324}, {'B', 0, 0, 3, false, {}},
      {'B', 0, 1, 0, true, 336}, {'B', 0, 1, 3, true, 332}, {'B', 1, 0, 0, false, {}},
      // D: 0, 1, 2, then 3..6 or 5, 6.
      {'D', 0, 0, 2, false, 387}, {'D', 0, 0, 5, false, 388}, {'D', 0, 0, 5, true, 390}, {'D', 0, 2, 6, true, 419},
      {'D', 0, 0, 3, false, {}},
      // E: the final-glide set 7 bytes on, always six fields.
      {'E', 1, 0, 3, false, 395}, {'E', 1, 2, 6, false, 426}, {'E', 0, 1, 6, false, 403},
      // F: pairs swapped, pages at 38, 320, 337, final glide 8 bytes on.
      {'F', 0, 0, 0, false, 39}, {'F', 0, 0, 1, false, 38}, {'F', 0, 0, 7, false, 44}, {'F', 1, 1, 6, true, 335},
      {'F', 1, 2, 2, false, 348},
      // Out of range.
      {'D', 0, 3, 0, false, {}}, {'F', 0, 0, 8, false, {}}, {0, 0, 0, 0, false, {}},
  };
  for (const RowT &r : rows)
    EXPECT_EQ(M0DisplayFieldAddr(Model(r.group), r.set, r.page, r.field, r.six), r.addr)
        << r.group << " set " << r.set << " page " << r.page << " field " << r.field << " six " << r.six;
  // Every address a group uses lies in its display blocks and no two fields
  // of one layout share a byte.
  for (char g : {'A', 'B', 'C', 'D', 'E', 'F'})
    for (int set = 0; set < 2; ++set)
      for (bool six : {false, true}) {
        // One set per group, set and layout spans all three pages, so two pages sharing a byte
        // also fail.
        std::set<uint32_t> seen;
        for (int page = 0; page < 3; ++page)
          for (int f = 0; f < kM0FieldBoxes; ++f)
            if (auto a = M0DisplayFieldAddr(Model(g), set, page, f, six)) {
              EXPECT_TRUE(seen.insert(*a).second) << g << " " << *a;
              // Bytes 38 to 53, 320 to 352 and 385 to 426 are the only bytes a field address may
              // take.
              EXPECT_TRUE((*a >= 38 && *a < 54) || (*a >= 320 && *a < 353) || (*a >= 385 && *a < 427)) << *a;
            }
      }
}

TEST(M0DisplayModel, VisibleBoxesAndPositions) {
  using B = std::array<bool, 8>;
  struct RowT {
    char group;
    int set, layout;
    B boxes;
  };
  // A and C show only the first three boxes. Four-field layouts add boxes 5 and 6, and six-field
  // layouts add 3 and 4 as well. E set 1 always shows six fields, and F's layout 1 uses all eight.
  const RowT rows[] = {
      {'A', 0, 0, {1, 1, 1, 0, 0, 0, 0, 0}}, {'C', 1, 1, {1, 1, 1, 0, 0, 0, 0, 0}},
      {'B', 0, 0, {1, 1, 1, 0, 0, 1, 1, 0}}, {'B', 0, 1, {1, 1, 1, 1, 1, 1, 1, 0}},
      {'D', 0, 0, {1, 1, 1, 0, 0, 1, 1, 0}}, {'E', 0, 0, {1, 1, 1, 0, 0, 1, 1, 0}},
      {'E', 1, 0, {1, 1, 1, 1, 1, 1, 1, 0}}, {'F', 0, 0, {1, 1, 1, 1, 1, 1, 0, 0}},
      {'F', 0, 1, {1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const RowT &r : rows) {
    EXPECT_EQ(M0VisibleFieldBoxes(Model(r.group), r.set, r.layout), r.boxes) << r.group << r.set << r.layout;
    // Every shown box has a place and a byte.
    const auto pos = M0FieldBoxPositions(Model(r.group), r.set, r.layout);
    for (int f = 0; f < 8; ++f)
      if (r.boxes[f]) {
        EXPECT_LT(f, static_cast<int>(pos.size())) << r.group << f;
        // A layout index above zero is read as the six-field layout when asking for the box's byte
        // on page 0.
        EXPECT_TRUE(M0DisplayFieldAddr(Model(r.group), r.set, 0, f, r.layout > 0).has_value()) << r.group << f;
      }
  }
  // The position lists differ by group, set and layout: F's box 2 sits at 105 in layout 1 but at
  // 240 in layout 0.
  EXPECT_EQ(M0FieldBoxPositions(Model('E'), 1, 0)[3].top, 190);
  EXPECT_EQ(M0FieldBoxPositions(Model('F'), 0, 1)[2].top, 105);
  EXPECT_EQ(M0FieldBoxPositions(Model('F'), 0, 0)[2].top, 240);
  // Scaling to 300 multiplies by 1.5 here: 165 gives 247.5 and 155 gives 232.5, both rounded away
  // from zero to 248 and 233. The first member is therefore the top and the second the left.
  const auto scaled = M0ScaleBoxPos({165, 155}, 300);
  EXPECT_EQ(scaled.top, 248);  // 247.5 away from zero
  EXPECT_EQ(scaled.left, 233);
}

TEST(M0DisplayModel, PicturesAndListsByModel) {
  struct RowT {
    char group;
    const char *fw;
    int set, style, layout;
    int picture;
    bool flagShown;
  };
  // A style byte outside the list gives picture 0. On D the fields flag shows only from firmware
  // 3.24 on, and E and A hide it for set 1.
  const RowT rows[] = {
      {'B', "2.30", 0, 1, 1, 3, true},  // circle vario style, six fields
      {'B', "2.30", 0, 0, 1, 1, true},  {'B', "2.30", 0, 9, 0, 0, true},  // a style byte outside the list
      {'D', "3.30", 0, 0, 1, 0, true},  {'D', "3.23", 0, 0, 0, 0, false}, {'D', "3.24", 0, 0, 0, 0, true},
      {'E', "1.00", 1, 0, 0, 1, false}, {'E', "1.00", 0, 0, 0, 0, true},  {'A', "1.20", 1, 0, 0, 1, false},
      {'F', "1.00", 1, 0, 1, 1, true},  {'C', "3.08", 0, 0, 0, 0, false},
  };
  for (const RowT &r : rows) {
    EXPECT_EQ(M0PictureIndex(Model(r.group, r.fw), r.set, r.style, r.layout), r.picture) << r.group;
    EXPECT_EQ(M0FieldsFlagShown(Model(r.group, r.fw), r.set), r.flagShown) << r.group << r.fw << r.set;
  }
  int total = 0;
  // The six groups' picture strips hold 13 pictures in all. Group 0 has no strip, so the pointer
  // is null.
  for (char g : {'A', 'B', 'C', 'D', 'E', 'F'}) total += M0PictureStrip(Model(g))->count;
  EXPECT_EQ(total, 13);
  EXPECT_EQ(M0PictureStrip(Model('D'))->height, 265);
  EXPECT_FALSE(M0PictureStrip(Model(0)));
  // D hides the set choice, E offers one set item and C two. A and F have their own layout item
  // texts, E has none, and B shows the vario style choice.
  EXPECT_FALSE(M0DisplaySetup(Model('D')).setShown);
  EXPECT_EQ(M0DisplaySetup(Model('E')).setItemTexts, std::vector<int>{1698});
  EXPECT_EQ(M0DisplaySetup(Model('C')).setItemTexts, (std::vector<int>{1654, 1655}));
  EXPECT_EQ(M0DisplaySetup(Model('F')).layoutItemsText, 1715);
  EXPECT_EQ(M0DisplaySetup(Model('E')).layoutItemsText, 0);
  EXPECT_EQ(M0DisplaySetup(Model('A')).layoutItemsText, 1716);
  EXPECT_TRUE(M0DisplaySetup(Model('B')).varioStyleShown);
}

TEST(M0DisplayModel, FieldAddressFollowsThePagesLayoutInTheImage) {
  // An N060 3.30 image: fields flag of page 2 at 190.
  InstM0SysDataCT image([] { return 20; });
  image.SetImage(qbsim::M0ProfileImage(qbsim::M0Profile(20, "3.30")));
  const M0ModelT m = M0ModelOf(image);
  ASSERT_EQ(m.group, 'D');
  // The page's fields flag byte picks the layout. Clearing byte 190 gives the four-field offsets,
  // putting field 5 of page index 1 at 399+3; setting it gives the six-field offset 399+5, the
  // same offsets as the fixed table.
  image.SetByte(190, 0);
  EXPECT_EQ(M0FieldAddrInImage(image, m, 0, 1, 5), 399u + 3);
  image.SetByte(190, 1);
  EXPECT_EQ(M0FieldAddrInImage(image, m, 0, 1, 5), 399u + 5);
  // Page 7 is outside the three pages, so no address is returned.
  EXPECT_FALSE(M0FieldAddrInImage(image, m, 0, 7, 0));  // a page byte from a broken image
  // Below 3.24 the fields flag always reads six fields.
  InstM0SysDataCT old([] { return 20; });
  old.SetImage(qbsim::M0ProfileImage(qbsim::M0Profile(20, "3.22")));
  // Byte 189 is cleared but ignored on 3.22. The six-field reading still puts field 3 of page 0 at
  // 385+3=388.
  old.SetByte(189, 0);
  EXPECT_EQ(M0FieldAddrInImage(old, M0ModelOf(old), 0, 0, 3), 388u);
}

}  // namespace
