/*
 * Tests the shell's decision functions without any window. ComputeCommandStates turns a MainStateT
 * into per-action enable flags and menu or tool switches. RecentDatabasesT keeps a short
 * most-recent-first list, BusyStateT counts nesting depth, and BusyOperationCT drives a busy
 * callback and an error callback. The file ends with small choices: manual page, icon size and the
 * main window rect. Each test builds its input by hand and checks the returned values. The two
 * helpers read a CommandStatesT, where changes[i] marks an action the computation decides and
 * enabled[i] holds that decision.
 */
#include "app/QBMainModel.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <stdexcept>

// A rect in the failures as it is stored.
void PrintTo(const qbRectT &r, std::ostream *out) {
  *out << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
}

namespace {

using A = ActionET;
using K = ChildKindET;

// Counts an action only when the computation both decides it and switches it on, so an enabled
// flag left over on an undecided action never shows up in the compared set.
std::set<A> EnabledOf(const CommandStatesT &s) {
  std::set<A> on;
  for (int i = 0; i < ActionCount; ++i)
    if (s.changes[i] && s.enabled[i]) on.insert(static_cast<A>(i));
  return on;
}

// Actions whose changes flag is clear, meaning the computation leaves them in whatever state the
// menu already has.
std::set<A> Untouched(const CommandStatesT &s) {
  std::set<A> keep;
  for (int i = 0; i < ActionCount; ++i)
    if (!s.changes[i]) keep.insert(static_cast<A>(i));
  return keep;
}

TEST(CommandStates, NoChildOpen) {
  MainStateT st;
  st.instrumentHasSettings = true;
  st.helpFileKnown = true;
  // Only open, instrument setup and context help come out switched on; every other action the
  // computation decides is switched off.
  CommandStatesT s = ComputeCommandStates(st);
  EXPECT_EQ(EnabledOf(s), (std::set<A>{A::acDbOpen, A::acVarioSetup, A::acHelpContext}));
  // Left as designed (enabled): printer setup, page layout, exit, system,
  // the help pages, about, internet, next, Google Earth.
  EXPECT_EQ(Untouched(s), (std::set<A>{A::acPrinterSetup, A::acPageLayout, A::acExit, A::acSystemSetup,
                                       A::acGoogleEarth, A::acHelpManual, A::acAbout, A::acHelpInternet,
                                       A::acMDINext}));
  // With no child, the open-database menu shows while the window menu, database tools and GPS
  // setup stay hidden.
  EXPECT_TRUE(s.openDbMenu);
  EXPECT_FALSE(s.windowMenu);
  EXPECT_FALSE(s.toolDbase);
  EXPECT_FALSE(s.gpsSetup);
}

// Expected outcome for one active child kind; print stands for both acPrint and acPreview.
struct KindCase {
  K active;
  bool save, print, receive, toolDbase;
};

TEST(CommandStates, PerActiveChildKindWithTheLogBookOpen) {
  const KindCase cases[] = {
      {K::ckDbaseEC, false, true, true, false},     {K::ckFlightEC, true, true, true, true},
      {K::ckPolarEC, true, true, true, true},       {K::ckFlightListEC, false, false, false, true},
      {K::ckNoneEC, false, false, true, true},
  };
  for (const auto &c : cases) {
    // Three children and the same flags in every row, so only the active kind varies and each row
    // isolates that kind's effect.
    MainStateT st{3, true, true, c.active, false, false, false};
    CommandStatesT s = ComputeCommandStates(st);
    // Puts the kind's integer value into any failure message, so the failing row can be
    // identified.
    SCOPED_TRACE(static_cast<int>(c.active));
    EXPECT_EQ(s.Enabled(A::acSave), c.save);
    EXPECT_EQ(s.Enabled(A::acPrint), c.print);
    EXPECT_EQ(s.Enabled(A::acPreview), c.print);
    EXPECT_EQ(s.Enabled(A::acReceive), c.receive);
    EXPECT_EQ(s.toolDbase, c.toolDbase);
    // These hold for every kind: with the log book open, open is off while close and close-all are
    // on.
    EXPECT_FALSE(s.Enabled(A::acDbOpen));
    EXPECT_TRUE(s.Enabled(A::acDbClose));
    EXPECT_TRUE(s.Enabled(A::acMDICloseAll));
    EXPECT_FALSE(s.Enabled(A::acImport));
    EXPECT_FALSE(s.Enabled(A::acExport));
    EXPECT_FALSE(s.Enabled(A::acVarioSetup));  // no settings form
  }
}

TEST(CommandStates, UnconnectedLogBookOffersOpenOnly) {
  // The same one child, but with the third field false: open is offered again while new and
  // receive are not, and the window menu still shows because a child is open.
  MainStateT st{1, true, false, K::ckDbaseEC, false, false, false};
  CommandStatesT s = ComputeCommandStates(st);
  EXPECT_TRUE(s.Enabled(A::acDbOpen));
  EXPECT_FALSE(s.Enabled(A::acNew));
  EXPECT_FALSE(s.Enabled(A::acReceive));
  EXPECT_TRUE(s.windowMenu);
}

// newMakesPolar is true when the log book child has focus on its polar list or when a polar child
// is active. It is false for the log book without that focus.
TEST(CommandStates, NewToolButtonFollowsThePolarList) {
  MainStateT st{1, true, true, K::ckDbaseEC, true, false, false};
  EXPECT_TRUE(ComputeCommandStates(st).newMakesPolar);
  st.dbaseFocusOnPolarList = false;
  EXPECT_FALSE(ComputeCommandStates(st).newMakesPolar);
  st.active = K::ckPolarEC;
  EXPECT_TRUE(ComputeCommandStates(st).newMakesPolar);
  st.active = K::ckFlightEC;
  EXPECT_FALSE(ComputeCommandStates(st).googleEarthIsMain);
}

TEST(CommandStates, TheActiveChildsOwnStatesAndItsClose) {
  MainStateT st{2, true, true, K::ckDbaseEC, false, false, false};
  EXPECT_TRUE(ComputeCommandStates(st).closeChild);
  // Entries set in st.child override the main rule for those actions only; an action without an
  // entry keeps the main rule.
  st.child.Set(A::acImport, true);
  st.child.Set(A::acPrint, false);
  const CommandStatesT s = ComputeCommandStates(st);
  EXPECT_TRUE(s.Enabled(A::acImport));
  EXPECT_FALSE(s.Enabled(A::acPrint));
  EXPECT_TRUE(s.Enabled(A::acPreview)) << "no entry: the main rule";
  EXPECT_FALSE(s.Enabled(A::acExport));
  // With zero children there is nothing to close.
  st = MainStateT{0, false, false, K::ckNoneEC, false, false, false};
  EXPECT_FALSE(ComputeCommandStates(st).closeChild);
}

TEST(RecentDatabases, MostRecentFirstAndAtMostFour) {
  RecentDatabasesT r;
  // Load drops the empty path and the later case-insensitive duplicate "/b.QBDB", keeping the
  // first spelling. Five inputs therefore leave three paths.
  r.Load({"/a.qbdb", "", "/B.qbdb", "/b.QBDB", "/c.qbdb"});
  EXPECT_EQ(r.Paths(), (std::vector<std::string>{"/a.qbdb", "/B.qbdb", "/c.qbdb"}));
  EXPECT_TRUE(r.Add("/d.qbdb"));  // a new one is written
  EXPECT_EQ(r.Paths(), (std::vector<std::string>{"/d.qbdb", "/a.qbdb", "/B.qbdb", "/c.qbdb"}));
  // Add returns true only when the stored list must be rewritten. A known path, matched in any
  // case, moves to the top under its stored spelling "/B.qbdb".
  EXPECT_FALSE(r.Add("/b.qbdb"));  // known (any case): to the top, nothing to write
  EXPECT_EQ(r.Paths(), (std::vector<std::string>{"/B.qbdb", "/d.qbdb", "/a.qbdb", "/c.qbdb"}));
  // The list holds four paths: adding a fifth pushes out the last one, "/c.qbdb".
  EXPECT_TRUE(r.Add("/e.qbdb"));  // a fifth: to the top, the oldest drops out
  EXPECT_EQ(r.Paths(), (std::vector<std::string>{"/e.qbdb", "/B.qbdb", "/d.qbdb", "/a.qbdb"}));
  EXPECT_FALSE(r.Add(""));
}

TEST(BusyState, NestingAndUnbalancedEnds) {
  BusyStateT b;
  // Depth trace: -1 stays 0, then +1 and +1 give 2, -1 gives 1, 0 keeps 1, and the final -1
  // reaches 0, which restores the cursor.
  b.Apply(-1, false);  // an end without a begin stays at 0
  EXPECT_EQ(b.Depth(), 0);
  b.Apply(1, true);
  b.Apply(1, false);
  EXPECT_TRUE(b.HourglassCursor());
  EXPECT_TRUE(b.Highlighted());
  EXPECT_FALSE(b.HintsShown());
  // Highlight and hints follow the latest call rather than the depth alone: at depth 1 the cursor
  // stays an hourglass while the status line is back to normal.
  b.Apply(-1, false);  // inner end: still busy, but the status line is normal again
  EXPECT_TRUE(b.HourglassCursor());
  EXPECT_FALSE(b.Highlighted());
  EXPECT_TRUE(b.HintsShown());
  b.Apply(0, true);
  EXPECT_EQ(b.Depth(), 1);
  b.Apply(-1, false);
  EXPECT_FALSE(b.HourglassCursor());
}

// Long work in the shell runs on the busy indicator as an operation: one
// level from start to end (also when the work throws), the texts on the
// status line, one error box.
TEST(BusyOperation, OneLevelTextsAndOneError) {
  std::vector<std::string> calls;
  // Records each call as the mode, followed by the text when one is given.
  auto setBusy = [&](const std::string *text, int mode) {
    calls.push_back(std::to_string(mode) + (text ? " " + *text : ""));
  };
  std::vector<std::string> boxes;
  try {
    const std::string copying = "Copying";
    BusyOperationCT op(setBusy, &copying, [&](const std::string &e) { boxes.push_back(e); });
    op.SetProgressMax(10);
    op.SetProgress(1);
    op.SetText("Row 2");
    op.SetProgress(2);
    EXPECT_FALSE(op.IsCancelled());
    op.ShowError("");
    op.ShowError("first");
    op.ShowError("second");
    throw std::runtime_error("work failed");
  } catch (const std::runtime_error &) {
  }
  // The constructor gives "1 Copying" and progress or text updates give mode 0 with the current
  // text. The destructor, run during the unwind from the throw, gives "-1".
  EXPECT_EQ(calls, (std::vector<std::string>{"1 Copying", "0 Copying", "0 Row 2", "0 Row 2", "-1"}));
  // An empty error is ignored, and only the first non-empty one opens a box.
  EXPECT_EQ(boxes, std::vector<std::string>{"first"});

  calls.clear();
  { BusyOperationCT quiet(setBusy, nullptr); }
  EXPECT_EQ(calls, (std::vector<std::string>{"1", "-1"}));
  { BusyOperationCT nobody({}, nullptr); }  // no main window: nothing to show, no failure
}

TEST(SmallChoices, ManualPageAndIconSize) {
  // The page is picked from the module's two-letter code, in any case.
  EXPECT_EQ(ManualPageFor("QBWResGE.dll"), "ReadMe_D.htm");
  EXPECT_EQ(ManualPageFor("qbwresfr.dll"), "ReadMe_F.htm");
  EXPECT_EQ(ManualPageFor("QBWResEN.DLL"), "ReadMe_E.htm");
  EXPECT_EQ(IconPixelsFor(0), 16);
  EXPECT_EQ(IconPixelsFor(1), 24);
  EXPECT_EQ(IconPixelsFor(2), 32);
  // Any size outside 0 to 2 falls back to 16 pixels.
  EXPECT_EQ(IconPixelsFor(7), 16);
}

// The main window's rect when not maximised: a usable size stays (brought
// onto the screen); a strip, or no size at all, gives a good part of the
// screen.
TEST(SmallChoices, UsableMainWindowRect) {
  // Rejected rects get a tenth of the area as margin on each side: 1280 gives 128 and 1152, and
  // 1024 gives 102 and 921. The least usable size is 640 by 400; 639 wide or 399 high is refused.
  // The off-screen 800 by 600 rect is shifted to end at 1280,1024, giving 480,424. The far-off
  // rect keeps its width of 700 and ends at the right edge, 580 to 1280, without overflow. "No
  // screen size known" matches the same tenths of a 1024 by 720 area.
  const qbRectT large{0, 0, 1280, 1024}, small{0, 0, 600, 380}, panel{0, 30, 1024, 768};
  const struct {
    const char *name;
    qbRectT wanted, area, expected;
  } cases[] = {
      {"no size", {}, large, {128, 102, 1152, 921}},
      {"the strip of menu and tools", {0, 0, 390, 100}, large, {128, 102, 1152, 921}},
      {"one pixel too narrow", {10, 10, 649, 500}, large, {128, 102, 1152, 921}},
      {"one pixel too low", {10, 10, 700, 409}, large, {128, 102, 1152, 921}},
      {"turned over", {800, 600, 100, 100}, large, {128, 102, 1152, 921}},
      {"the least usable size", {10, 10, 650, 410}, large, {10, 10, 650, 410}},
      {"a usable size", {50, 40, 850, 640}, large, {50, 40, 850, 640}},
      {"off the screen", {900, 700, 1700, 1300}, large, {480, 424, 1280, 1024}},
      {"above the free area", {-50, 0, 750, 500}, panel, {0, 30, 800, 530}},
      {"larger than the screen", {-10, -10, 2000, 1500}, large, {0, 0, 1280, 1024}},
      {"far beyond int", {2147482000, 0, 2147482700, 500}, large, {580, 0, 1280, 500}},
      {"a screen smaller than usable: its whole area", {20, 20, 300, 200}, small, {0, 0, 600, 380}},
      {"a screen smaller than usable, wanted whole", {0, 0, 600, 380}, small, {0, 0, 600, 380}},
      {"no screen size known", {}, {}, {102, 72, 921, 648}},
  };
  for (const auto &c : cases) EXPECT_EQ(UsableMainWindowRect(c.wanted, c.area), c.expected) << c.name;
}

}  // namespace
