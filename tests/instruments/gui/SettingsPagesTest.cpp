// The shared waypoint and airspace pages hosted in a frame of the test, as
// a family's settings window hosts them: the waypoint page's drag, paste,
// competition route, refused delete, place dialog, in-place rename and
// print; the airspace page over the German OpenAir file: expand, toggle,
// rubber band, in-place edits, and the preview's pixels.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <memory>

#include "instruments/gui/FInstAirspacePage.h"
#include "instruments/gui/FInstWaypointPage.h"
#include "sim/SimLang.h"
#include "support/GtkPrintDialog.h"
#include "support/GuiTest.h"
#include "support/PdfTools.h"
#include "support/RecordingDialogs.h"
#include "support/ScriptedPlaces.h"
#include "support/TestSupport.h"
#include "util/gui/UPrtHelp.h"
#include "util/UStrLib.h"
#include "util/gui/UPrtLib.h"

namespace {

// A waypoint list of the given waypoints.
InstWaypointListCT Pts(std::initializer_list<InstWaypointPtr> points) {
  // The list holds the given shared pointers rather than copies, so a route and the waypoint list
  // can refer to the very same waypoint objects, as the fixture's routes do.
  InstWaypointListCT list;
  list.assign(points);
  return list;
}

// One text per line as id=text, installed for each test by ScopedLangTexts. The page builds its
// captions and boxes from these, so expected strings such as "Routes (2)" or the route conflict
// with its two %s filled derive from them.
const char *const kTexts =
    "108=&Print\n"
    "204=&Copy\n"
    "206=&Paste\n"
    "1367=Waypoints\n"
    "1368=Routes\n"
    "1471=edit\n"
    "1472=new\n"
    "1473=delete\n"
    "1474=(sorted by name)\n"
    "1482=Delete waypoint\n"
    "1483=The waypoint \"%s\" is used by the route \"%s\".\n"
    "1622=Airspaces\n"
    "1631=Class and limits\n"
    "1632=Warning distance\n"
    "1651=before load/receive\n"
    "1652=clear list\n"
    "1653=keep list (merge)\n";

// Several rounds of yield, pending events and idle handling let events queued while earlier ones
// ran also finish before a check reads the page.
void Pump() {
  for (int i = 0; i < 30; ++i) {
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
}

// A printer that keeps what it was asked to print.
class RecordingBackend : public printBackendIntf {
 public:
  // One call to the printer: the job's title and the first and last page asked for, both
  // inclusive.
  struct Job {
    std::string title;
    int first, last;
  };
  // Shared so the test keeps a handle on the jobs after the backend itself is moved into a
  // printerT.
  std::shared_ptr<std::vector<Job>> jobs = std::make_shared<std::vector<Job>>();
  printPaperT Paper() const override { return {}; }
  void ApplySetup(const PrinterSetupRequestT &) override {}
  // The job is recorded first, then each page from first to last is drawn through the callback
  // into a small offscreen bitmap. The first page that returns false ends the job with false, so a
  // drawing failure reaches the caller as a failed print.
  bool PrintPages(const std::string &title, int first, int last, const pageFnT &page) override {
    jobs->push_back({title, first, last});
    wxBitmap bitmap(210, 297);
    wxMemoryDC dc(bitmap);
    // Logical coordinates are shrunk tenfold, so pages drawn at a larger logical size still land
    // on the small bitmap.
    dc.SetUserScale(0.1, 0.1);
    for (int p = first; p <= last; ++p)
      if (!page(p, dc)) return false;
    return true;
  }
};

// Base for both page suites. It installs the language texts and a recording dialog service, and it
// builds a 600x700 frame with a vertical sizer into which Host puts one page.
class PagesTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    texts_ = std::make_unique<qbsim::ScopedLangTexts>(kTexts);
    dialogs_ = std::make_shared<qbtest::RecordingDialogs>();
    // SetUserDialogs hands back the service it replaces. That service is kept in before_ for
    // TearDown, while boxes shown during the test are recorded in dialogs_.
    before_ = SetUserDialogs(dialogs_);
    frame_ = new wxFrame(nullptr, wxID_ANY, "Host", wxDefaultPosition, wxSize(600, 700));
    frame_->SetSizer(new wxBoxSizer(wxVERTICAL));
  }
  void TearDown() override {
    // Each step is guarded because a skipped test leaves SetUp early with frame_ and dialogs_
    // still empty. The pump after Destroy lets the frame's deferred destruction finish before the
    // old dialog service returns.
    if (frame_) frame_->Destroy();
    if (wxTheApp) Pump();
    if (dialogs_) SetUserDialogs(before_);
    texts_.reset();
  }
  template <class Page>
  Page *Host() {
    // The page is stretched by the sizer. Showing and laying out the frame before pumping gives
    // the page a real size, which the tree and the preview's drawing area need.
    auto *page = new Page(frame_);
    frame_->GetSizer()->Add(page, 1, wxEXPAND);
    frame_->Show();
    frame_->Layout();
    Pump();
    return page;
  }
  // One key-down event. Ctrl is set only when wxMOD_CONTROL is among the modifiers, and other
  // modifier bits are dropped. The pump lets any tree rebuild the key started finish.
  static void Key(wxWindow *w, int code, int modifiers = wxMOD_NONE) {
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = code;
    key.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
    key.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(key);
    Pump();
  }
  // Drags `from` onto `to` as the tree reports it; true when the drag started.
  static bool Drag(wxTreeCtrl *tree, const wxTreeItemId &from, const wxTreeItemId &to) {
    // The begin event is vetoed before it is sent, so IsAllowed turns true only if the page calls
    // Allow. An item the page refuses leaves the event vetoed, no end event is sent and the helper
    // returns false.
    wxTreeEvent begin(wxEVT_TREE_BEGIN_DRAG, tree, from);
    begin.Veto();  // as the tree sends it: a drag must be allowed
    tree->GetEventHandler()->ProcessEvent(begin);
    if (!begin.IsAllowed()) return false;
    wxTreeEvent end(wxEVT_TREE_END_DRAG, tree, to);
    tree->GetEventHandler()->ProcessEvent(end);
    Pump();
    return true;
  }
  // Esc typed into an in-place editor.
  static void Esc(wxWindow *edit) {
    // The key-down goes first. If a handler takes it, no char event follows. Otherwise the char
    // event is sent, for editors that react to characters only.
    for (wxEventType type : {wxEVT_KEY_DOWN, wxEVT_CHAR}) {
      wxKeyEvent key(type);
      key.m_keyCode = WXK_ESCAPE;
      key.SetEventObject(edit);
      if (edit->GetEventHandler()->ProcessEvent(key) && type == wxEVT_KEY_DOWN) break;
    }
    Pump();
  }
  static std::string Text(wxTreeCtrl *tree, const wxTreeItemId &item) { return tree->GetItemText(item).utf8_string(); }

  // Created in SetUp. Destroy in TearDown frees it, and the pointer is not reset afterwards.
  wxFrame *frame_ = nullptr;
  std::unique_ptr<qbsim::ScopedLangTexts> texts_;
  std::shared_ptr<qbtest::RecordingDialogs> dialogs_;
  // The dialog service that was in place before SetUp, restored by TearDown.
  std::shared_ptr<UserDialogsIntf> before_;
};

// ---- Waypoint page -----------------------------------------------------------------

InstWaypointPtr Wp(const std::string &name) {
  // Every waypoint gets the same altitude and position, so within a test they differ only by name.
  auto wp = std::make_shared<InstWaypointCT>();
  wp->name = name;
  wp->altitude = 600;
  wp->lon = 8;
  wp->lat = 46.5;
  return wp;
}

// Compares lists by names, since copied points are new objects.
std::vector<std::string> Names(const InstWaypointListCT &list) {
  std::vector<std::string> names;
  for (const auto &p : list) names.push_back(p->name);
  return names;
}

class WaypointPage : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    if (IsSkipped()) return;
    // Document order is Zug, Aarau, Basel, so doc.Waypoints[0] is Zug and [2] is Basel. Task holds
    // those same pointers as Aarau, Basel, Zug. The competition route holds only Zug.
    doc.Waypoints = Pts({Wp("Zug"), Wp("Aarau"), Wp("Basel")});
    auto task = std::make_shared<InstRouteCT>();
    task->Name = "Task";
    task->Points = Pts({doc.Waypoints[1], doc.Waypoints[2], doc.Waypoints[0]});
    auto comp = std::make_shared<InstRouteCT>();
    comp->Name = "Competition-Route";
    comp->Points = Pts({doc.Waypoints[0]});
    // The competition route is given second. The first test expects it at the front once the page
    // holds the document, so the tests treat Routes[0] as the competition route and Routes[1] as
    // Task.
    doc.Routes = {task, comp};
    page = Host<TInstWaypointPage>();
    // The change handler is set before the document. Any change reported while the tree is filled
    // would therefore be counted, and the tests expect none.
    page->SetOnChange([this] { ++changes; });
    page->SetDocument(&doc);
    tree = page->Tree();
  }
  InstWaypointsCT doc;
  TInstWaypointPage *page = nullptr;
  wxTreeCtrl *tree = nullptr;
  int changes = 0;
};

TEST_F(WaypointPage, ShowsTranslatedRootsAndTheCompetitionRouteFirst) {
  EXPECT_EQ(doc.Routes.front()->Name, "Competition-Route");
  // ItemOf takes a path of root, child and grandchild, with -1 ending the path: {1,-1,-1} is the
  // Routes root and {1,1,0} is the first point of the second route.
  const wxTreeItemId routes = page->ItemOf({1, -1, -1});
  EXPECT_EQ(Text(tree, routes), "Routes (2)");
  // The waypoint root lists by name, so {0,0} is Aarau and {0,2} is Zug, although Zug is first in
  // the document.
  EXPECT_EQ(Text(tree, page->ItemOf({0, -1, -1})), "Waypoints (3) (sorted by name)");
  const wxTreeItemId first = page->ItemOf({1, 0, -1});
  // rfind at position 0 checks only that the label starts with the name; the rest of the label
  // carries more text.
  EXPECT_EQ(Text(tree, first).rfind("Competition-Route", 0), 0u);
  EXPECT_TRUE(tree->GetItemFont(first).GetStyle() == wxFONTSTYLE_ITALIC);
  EXPECT_TRUE(tree->IsBold(page->ItemOf({1, 1, -1})));
  EXPECT_TRUE(tree->IsExpanded(page->ItemOf({1, 1, -1})));
  EXPECT_EQ(page->MergeChoice()->GetString(1), "keep list (merge)");
  EXPECT_EQ(page->GroupCaption(), " Waypoints / Routes ");
  EXPECT_EQ(changes, 0);  // filling is no change
}

TEST_F(WaypointPage, DragMovesAPointWithinItsRoute) {
  // Task: Aarau, Basel, Zug. Dragging Zug onto Aarau moves it to the head.
  const wxTreeItemId zug = page->ItemOf({1, 1, 2}), aarau = page->ItemOf({1, 1, 0});
  ASSERT_TRUE(Drag(tree, zug, aarau));
  EXPECT_EQ(Names(doc.Routes[1]->Points), (std::vector<std::string>{"Zug", "Aarau", "Basel"}));
  EXPECT_EQ(Text(tree, page->ItemOf({1, 1, 0})).rfind("Zug", 0), 0u);  // the tree was rebuilt
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(changes, 1);
  // A waypoint of the list dropped on the competition route is copied there.
  ASSERT_TRUE(Drag(tree, page->ItemOf({0, 1, -1}), page->ItemOf({1, 0, -1})));  // Basel
  ASSERT_EQ(doc.Routes[0]->Points.size(), 2u);
  EXPECT_EQ(doc.Routes[0]->Points[0]->name, "Basel");
  // The dropped point is a new waypoint with the same name, not the list's own object.
  EXPECT_NE(doc.Routes[0]->Points[0], doc.Waypoints[2]);
  // Routes do not drag; the roots take nothing.
  EXPECT_FALSE(Drag(tree, page->ItemOf({1, 1, -1}), page->ItemOf({1, 0, -1})));
  // A point dropped on the Routes root: the drag starts, but the route keeps its order and changes
  // stays at the two counted moves.
  ASSERT_TRUE(Drag(tree, page->ItemOf({1, 1, 0}), page->ItemOf({1, -1, -1})));
  EXPECT_EQ(Names(doc.Routes[1]->Points), (std::vector<std::string>{"Zug", "Aarau", "Basel"}));
  EXPECT_EQ(changes, 2);
}

TEST_F(WaypointPage, CopyAndPasteWithKeysInTheTree) {
  tree->SelectItem(page->ItemOf({1, 1, -1}));  // Task
  // Paste is off until something has been copied.
  EXPECT_FALSE(page->ActionStates().Paste);
  Key(tree, 'C', wxMOD_CONTROL);
  EXPECT_TRUE(page->ActionStates().Paste);
  Key(tree, 'V', wxMOD_CONTROL);
  ASSERT_EQ(doc.Routes.size(), 3u);
  EXPECT_EQ(doc.Routes[2]->Name, "Task");
  // The point lists compare equal element by element, meaning the copy refers to the same
  // waypoints.
  EXPECT_EQ(doc.Routes[2]->Points, doc.Routes[1]->Points);
  EXPECT_EQ(Text(tree, page->ItemOf({1, -1, -1})), "Routes (3)");
  EXPECT_EQ(changes, 1);
  // The pasted route's points are its own list.
  tree->SelectItem(page->ItemOf({1, 2, 0}));
  // The first point of the pasted route is deleted. Task keeps 3 points and the copy keeps 2,
  // which makes 5. One shared list would leave 2 and 2, which makes 4.
  Key(tree, WXK_DELETE);
  EXPECT_EQ(doc.Routes[1]->Points.size() + doc.Routes[2]->Points.size(), 5u);

  // Keys typed outside the tree do nothing.
  tree->SelectItem(page->ItemOf({1, 1, -1}));
  // The Delete key is sent to the merge list while Task is selected in the tree.
  Key(page->MergeChoice(), WXK_DELETE);
  EXPECT_EQ(doc.Routes.size(), 3u);
}

TEST_F(WaypointPage, RemovingAWaypointOfARouteIsRefused) {
  // Aarau, first by name, is a point of Task, so the delete is refused with the box built from
  // texts 1482 and 1483.
  tree->SelectItem(page->ItemOf({0, 0, -1}));  // Aarau
  Key(tree, WXK_DELETE);
  ASSERT_EQ(dialogs_->boxes.size(), 1u);
  EXPECT_EQ(dialogs_->boxes[0].caption, "Delete waypoint");
  EXPECT_EQ(dialogs_->boxes[0].text, "The waypoint \"Aarau\" is used by the route \"Task\".");
  EXPECT_EQ(doc.Waypoints.size(), 3u);
  EXPECT_EQ(changes, 0);
}

TEST_F(WaypointPage, EditOpensThePlaceDialogForAName) {
  // Scripted places stand in for the place lookup and dialog. The one answer renames the point and
  // moves it.
  qbtest::ScopedPlaces places;
  places->places = {{12, "Zug-Oberwil"}};
  places->answers.push_back({12, "Zug-Oberwil", 450, 8.5, 47.1});
  tree->SelectItem(page->ItemOf({0, 2, -1}));  // Zug
  Key(tree, WXK_F2);
  ASSERT_EQ(places->dialogs.size(), 1u);
  EXPECT_EQ(places->lookups, std::vector<std::string>{"Zug"});
  EXPECT_EQ(places->dialogs[0].mode, 0);
  EXPECT_EQ(places->dialogs[0].placeNr, 12);
  // The edited waypoint is Zug, first in the document and third in the tree, which the rebuild
  // keeps third under its new name.
  EXPECT_EQ(doc.Waypoints[0]->name, "Zug-Oberwil");
  EXPECT_EQ(Text(tree, page->ItemOf({0, 2, -1})).rfind("Zug-Oberwil", 0), 0u);
  EXPECT_EQ(tree->GetSelection(), page->ItemOf({0, 2, -1}));  // selected again after the rebuild
  EXPECT_EQ(changes, 1);
}

TEST_F(WaypointPage, RenamingARouteInPlace) {
  const wxTreeItemId task = page->ItemOf({1, 1, -1});
  tree->SelectItem(task);
  Key(tree, WXK_F2);
  wxTextCtrl *edit = tree->GetEditControl();
  ASSERT_NE(edit, nullptr);
  // The typed text carries the " (3)" count that the route's label shows. The stored name is
  // "Race" without it, and the rebuilt label adds the count again, followed by a space.
  edit->SetValue("Race (3)");
  tree->EndEditLabel(task, false);
  Pump();
  EXPECT_EQ(doc.Routes[1]->Name, "Race");
  EXPECT_EQ(Text(tree, page->ItemOf({1, 1, -1})), "Race (3) ");
  EXPECT_EQ(changes, 1);
}

TEST_F(WaypointPage, PrintsTheTreeThroughThePrinter) {
  auto backend = std::make_unique<RecordingBackend>();
  // The job list is kept before the backend moves into the printer.
  const auto jobs = backend->jobs;
  printerT printer(std::move(backend));
  page->SetPrinter(&printer);
  SetPrintPageTexts([] { return printPageTextsT{"Quillbar", "", "2026-12-13"}; });
  // One prepared answer for the print dialog, which the page must ask before printing.
  dialogs_->printAnswers.push_back(PrintDialogRequestT{1, 999, 1, 999, true, 1});
  page->DoPrint();
  ASSERT_EQ(dialogs_->printRequests.size(), 1u) << "the tree prints through the print dialog";
  ASSERT_EQ(jobs->size(), 1u);
  EXPECT_EQ((*jobs)[0].title, "Quillbar");
  EXPECT_EQ((*jobs)[0].first, 1);
  // Clears the header texts so later tests see none.
  SetPrintPageTexts(nullptr);
}

// The tree's Print command on the platform printer: the platform's print
// dialog, answered with "Print to File", then the tree in the file.
TEST_F(WaypointPage, PrintsTheTreeThroughThePlatformDialog) {
  if (!qbtest::HavePdfTools()) GTEST_SKIP() << "poppler-utils missing";
  printerT printer;
  page->SetPrinter(&printer);
  SetPrintPageTexts([] { return printPageTextsT{"Quillbar", "", "2026-12-13"}; });
  const qbtest::TempDir dir;
  const auto pdf = dir.path() / "tree.pdf";
  // The helper drives the platform's own print dialog to print to the given file while DoPrint
  // runs.
  EXPECT_TRUE(qbtest::PrintThroughPlatformDialog([&] { page->DoPrint(); }, {pdf}));
  SetPrintPageTexts(nullptr);
  EXPECT_TRUE(dialogs_->printRequests.empty()) << "the platform's dialog, not the seam";
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_EQ(qbtest::PdfPages(pdf), 1);
  // The title is the product, " - " and the group's caption (" Waypoints /
  // Routes"); the PDF's text gives the run of spaces as one.
  std::string text;
  // Runs of spaces collapse to one, so the two spaces between " - " and the padded caption match a
  // single space.
  for (char c : qbtest::PdfText(pdf))
    if (c != ' ' || text.empty() || text.back() != ' ') text += c;
  for (const char *t : {"Quillbar - Waypoints / Routes", "Zug", "Aarau", "Basel", "Competition-Route"})
    EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
}

// ---- Airspace page -------------------------------------------------------------------

// Counts the pixels of one colour (within a small tolerance for smoothing).
int CountPixels(const wxImage &image, unsigned char r, unsigned char g, unsigned char b) {
  // Reads the data as three bytes per pixel. A pixel counts when each channel is less than 40 from
  // the wanted one, so (220,10,10) counts as red, while (215,0,0) does not because 40 is not below
  // 40.
  int n = 0;
  const unsigned char *p = image.GetData();
  for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, p += 3)
    if (std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40) ++n;
  return n;
}

using PreviewDrawing = PagesTest;

TEST_F(PreviewDrawing, NothingButTheBackgroundWithoutAScale) {
  // Three airspaces that must draw nothing or something: a single point, which has no extent, a
  // circle around the same place, and a text item only.
  InstAirspaceCT single("Single", "", 200);
  single.Bounds.push_back(std::make_unique<InstBoundPointCT>(8.0, 47.0));
  InstAirspaceCT area("Area", "", 200);
  area.Bounds.push_back(std::make_unique<InstBoundCircleCT>(8.0, 47.0, 3.0));
  InstAirspaceCT text("Text", "", 200);
  text.Bounds.push_back(InstBoundItemCT::CreateText("AN 1", 8.0, 47.0));
  const struct {
    const char *name;
    std::vector<AirspaceDrawItemT> airspaces;
    wxRect rect;
    bool drawn;
  } rows[] = {
      {"NoAirspaces", {}, wxRect(0, 0, 80, 60), false},
      {"OnePoint", {{&single, true, true}}, wxRect(0, 0, 80, 60), false},
      {"OnlyUserLines", {{&text, true, true}}, wxRect(0, 0, 80, 60), false},
      {"NoWidth", {{&area, true, true}}, wxRect(0, 0, 0, 60), false},
      {"NoHeight", {{&area, true, true}}, wxRect(0, 0, 80, 0), false},
      {"Circle", {{&area, true, true}}, wxRect(0, 0, 80, 60), true},
      {"CircleInAnInnerRect", {{&area, true, true}}, wxRect(20, 10, 40, 40), true},
  };
  for (const auto &r : rows) {
    wxBitmap bitmap(80, 60);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    AirspacePreviewDataT data;
    data.Airspaces = r.airspaces;
    // Where nothing is drawn, not even the current item is.
    if (!r.drawn && !r.airspaces.empty()) data.CurrentItem = r.airspaces[0].Airspace->Bounds[0].get();
    const PreviewTransformT t = DrawAirspacePreview(dc, r.rect, AirspaceLookT{}, data);
    // The bitmap is deselected from the DC before it is converted, so the drawing is complete in
    // the image.
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    EXPECT_EQ(t.Valid(), r.drawn) << r.name;
    EXPECT_EQ(CountPixels(image, 255, 0, 0) > 0, r.drawn) << r.name;
    // The outline stays inside its rectangle (a pixel of pen width aside).
    const wxRect inside = wxRect(r.rect).Inflate(1);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x)
        if (image.GetRed(x, y) > 128 && image.GetGreen(x, y) < 100) {
          ASSERT_TRUE(inside.Contains(x, y)) << r.name << " " << x << "," << y;
        }
  }
}

class AirspacePage : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    if (IsSkipped()) return;
    QB_REQUIRE_SHARED_DATA("airspace");
    const auto file = qbtest::SharedData("airspace") / "2026_03_Airspace_Germany_OA1.txt";
    // The German OpenAir file from the shared data is loaded and named. It is marked unmodified,
    // so the modification checks in the tests start from the loaded state.
    ASSERT_TRUE(doc.LoadFromFile(file.string()));
    doc.SetFileName(file.string());
    doc.SetModified(false);
    page = Host<TInstAirspacePage>();
    // The operation receives the rebuild's progress text and percentage, read back in the first
    // test.
    page->SetOperation(&op);
    page->SetOnChange([this] { ++changes; });
    page->SetDocument(&doc);
    tree = page->Tree();
  }
  // The root nodes in tree order.
  std::vector<wxTreeItemId> Roots() const {
    std::vector<wxTreeItemId> roots;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(tree->GetRootItem(), cookie); c.IsOk();
         c = tree->GetNextChild(tree->GetRootItem(), cookie))
      roots.push_back(c);
    return roots;
  }
  // Draws at the drawing window's client size. The page keeps the transform of that drawing, which
  // the rubber band test reads afterwards.
  wxImage Preview() {
    const wxSize size = page->Drawing()->GetClientSize();
    wxBitmap bitmap(size);
    wxMemoryDC dc(bitmap);
    page->DrawPreview(dc);
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
  }
  std::string Counter() const { return page->Counter()->GetLabel().utf8_string(); }

  InstAirspacesCT doc;
  NullOperationCT op;
  TInstAirspacePage *page = nullptr;
  wxTreeCtrl *tree = nullptr;
  int changes = 0;
};

TEST_F(AirspacePage, FillsSortedRootsAndReportsTheLongRebuild) {
  const std::size_t n = doc.Airspaces.size();
  // Only a file with more airspaces than kAirspaceBusyCount makes the rebuild report progress,
  // which this test checks.
  ASSERT_GT(n, kAirspaceBusyCount);
  const auto roots = Roots();
  ASSERT_EQ(roots.size(), n);
  for (std::size_t i = 1; i < roots.size(); ++i)
    ASSERT_LE(LowerAscii(Text(tree, roots[i - 1])), LowerAscii(Text(tree, roots[i]))) << i;
  // The counter reads chosen / total, and after loading every airspace is chosen.
  EXPECT_EQ(Counter(), std::to_string(n) + " / " + std::to_string(n));
  EXPECT_EQ(op.Progress(), 100);
  EXPECT_NE(op.Text().find("2026_03_Airspace_Germany_OA1.txt...100%"), std::string::npos);
  EXPECT_EQ(page->GroupCaption(), " Airspaces ");
  EXPECT_EQ(changes, 0);
}

// A host whose busy view must end with the rebuild gives the page a source:
// one operation per rebuild, dropped before RefreshTree returns.
TEST_F(AirspacePage, AnOperationSourceLastsOneRebuild) {
  // Notes its creation and, on destruction, the last text it was given, so the log shows when each
  // rebuild's operation ends.
  struct recorderT : NullOperationCT {
    explicit recorderT(std::vector<std::string> &log) : log_(log) { log_.push_back("made"); }
    ~recorderT() override { log_.push_back("dropped at " + Text()); }
    std::vector<std::string> &log_;
  };
  std::vector<std::string> log;
  page->SetOperationSource([&log] { return std::make_unique<recorderT>(log); });
  page->RefreshTree();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "made");
  EXPECT_NE(log[1].find("dropped at "), std::string::npos);
  EXPECT_NE(log[1].find("...100%"), std::string::npos) << log[1];
  page->RefreshTree();
  // A second rebuild makes and drops its own operation: two more entries.
  EXPECT_EQ(log.size(), 4u);
}

TEST_F(AirspacePage, ExpandingMakesTheLines) {
  const wxTreeItemId root = Roots()[3];
  const InstAirspaceCT *airspace = page->LineOf(root).Airspace;
  ASSERT_NE(airspace, nullptr);
  // A closed airspace holds one placeholder child, so it shows an expand button before its lines
  // exist.
  EXPECT_EQ(tree->GetChildrenCount(root, false), 1u);  // the expand button's placeholder
  tree->Expand(root);
  // Expanding adds two header lines and then one line per boundary item; an airspace with five
  // items gets seven children.
  ASSERT_EQ(tree->GetChildrenCount(root, false), airspace->Bounds.size() + 2);
  wxTreeItemIdValue cookie;
  const wxTreeItemId desc = tree->GetFirstChild(root, cookie);
  EXPECT_EQ(Text(tree, desc).rfind("Class and limits: ", 0), 0u);
  EXPECT_EQ(Text(tree, tree->GetNextChild(root, cookie)).rfind("Warning distance: ", 0), 0u);
  EXPECT_EQ(page->LineOf(tree->GetLastChild(root)).Item, airspace->Bounds.back().get());
}

TEST_F(AirspacePage, SpaceTogglesTheChosenAirspaces) {
  const auto roots = Roots();
  const std::size_t n = roots.size();
  tree->UnselectAll();
  tree->SelectItem(roots[0], true);
  tree->SelectItem(roots[1], true);
  // Space turns off the two selected airspaces: the counter drops to n-2, and their item state
  // goes from 1 to 0 while the others stay at 1.
  Key(tree, WXK_SPACE);
  EXPECT_EQ(Counter(), std::to_string(n - 2) + " / " + std::to_string(n));
  EXPECT_FALSE(page->LineOf(roots[0]).Airspace->Selected);
  EXPECT_EQ(tree->GetItemState(roots[0]), 0);
  EXPECT_EQ(tree->GetItemState(roots[2]), 1);
  page->DoSelectAll(false);
  EXPECT_EQ(Counter(), "0 / " + std::to_string(n));
  page->DoSelectAll(true);
  EXPECT_EQ(Counter(), std::to_string(n) + " / " + std::to_string(n));
}

TEST_F(AirspacePage, RubberBandSelectsTheAirspacesInside) {
  Preview();  // the transform of the last drawing
  const PreviewTransformT t = page->LastTransform();
  ASSERT_TRUE(t.Valid());
  const InstAirspaceCT *target = page->LineOf(Roots()[10]).Airspace;
  const InstBoundListCT outline = target->GetPolygon();
  ASSERT_FALSE(outline.empty());
  // The first outline point in the preview's pixels, the centre for both bands.
  const PreviewPointT p = t.Map(outline[0]->Lon, outline[0]->Lat);
  wxWindow *drawing = page->Drawing();
  const auto mouse = [&](wxEventType type, int x, int y) {
    wxMouseEvent e(type);
    e.m_x = x;
    e.m_y = y;
    e.SetEventObject(drawing);
    drawing->GetEventHandler()->ProcessEvent(e);
  };
  tree->UnselectAll();
  tree->SelectItem(Roots()[0]);
  // 4 x 40 pixels catch nothing and leave the selection.
  mouse(wxEVT_LEFT_DOWN, p.x - 2, p.y - 20);
  // The first band drags across with a motion event before the button is released.
  mouse(wxEVT_MOTION, p.x + 2, p.y + 20);
  mouse(wxEVT_LEFT_UP, p.x + 2, p.y + 20);
  wxArrayTreeItemIds ids;
  ASSERT_EQ(tree->GetSelections(ids), 1u);
  EXPECT_EQ(ids[0], Roots()[0]);
  // 10 x 10 around the point catch its airspace (and any other there).
  tree->SelectItem(Roots()[0], false);
  // This band has no motion event; the down and up positions alone span it.
  mouse(wxEVT_LEFT_DOWN, p.x - 5, p.y - 5);
  mouse(wxEVT_LEFT_UP, p.x + 5, p.y + 5);
  Pump();
  ids.clear();
  ASSERT_GE(tree->GetSelections(ids), 1u);
  bool found = false;
  for (const auto &id : ids) found = found || page->LineOf(id).Airspace == target;
  EXPECT_TRUE(found);
}

TEST_F(AirspacePage, PreviewShowsSelectedChosenAndCurrentItem) {
  const auto roots = Roots();
  // Everything chosen but one airspace selected: red over green.
  tree->UnselectAll();
  tree->SelectItem(roots[5]);
  wxImage image = Preview();
  // Red marks the selected airspace, green the chosen ones and blue a current boundary item; with
  // no item current, no blue appears.
  EXPECT_GT(CountPixels(image, 255, 0, 0), 0);
  EXPECT_GT(CountPixels(image, 0, 128, 0), 100);
  EXPECT_EQ(CountPixels(image, 0, 0, 255), 0);
  // Nothing chosen, nothing selected: silver only.
  page->DoSelectAll(false);
  tree->UnselectAll();
  tree->SetFocusedItem(roots[7]);
  // The second UnselectAll leaves nothing selected while roots[7] holds the focus.
  tree->UnselectAll();
  image = Preview();
  EXPECT_EQ(CountPixels(image, 0, 128, 0), 0);
  // A boundary item as the current node: only its airspace, the item in blue.
  page->DoSelectAll(true);
  tree->Expand(roots[5]);
  const wxTreeItemId item = tree->GetLastChild(roots[5]);
  // The last child of an expanded airspace is its last boundary item, after the two header lines.
  ASSERT_EQ(page->LineOf(item).Kind, asLineET::alBoundEC);
  tree->UnselectAll();
  tree->SelectItem(item);
  tree->SetFocusedItem(item);
  image = Preview();
  EXPECT_GT(CountPixels(image, 0, 0, 255), 0);
  EXPECT_GT(CountPixels(image, 0, 128, 0), 0);
  EXPECT_EQ(CountPixels(image, 255, 0, 0), 0);
}

TEST_F(AirspacePage, EditsInPlaceAndEscTakesANewAirspaceBack) {
  const auto roots = Roots();
  const std::size_t n = doc.Airspaces.size();
  // Enter without a change leaves the document unmodified.
  tree->UnselectAll();
  tree->SelectItem(roots[2]);
  tree->SetFocusedItem(roots[2]);
  page->DoEdit();
  ASSERT_NE(tree->GetEditControl(), nullptr);
  // Ending the edit without a cancel and without changing the text must neither mark the document
  // nor call the change handler.
  tree->EndEditLabel(roots[2], false);
  Pump();
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(changes, 0);

  // A new airspace beside the selected one, named by Esc: gone again.
  const InstAirspaceCT *beside = page->LineOf(roots[2]).Airspace;
  // The new airspace takes the name and warning distance of the selected one, has no description,
  // ends up the only selection and starts its name's edit.
  page->DoAddAirspace();
  ASSERT_EQ(doc.Airspaces.size(), n + 1);
  EXPECT_EQ(doc.Airspaces.back()->Name, beside->Name);
  EXPECT_EQ(doc.Airspaces.back()->WarnDist, beside->WarnDist);
  EXPECT_EQ(doc.Airspaces.back()->Description, "");
  wxArrayTreeItemIds ids;
  ASSERT_EQ(tree->GetSelections(ids), 1u);
  ASSERT_NE(tree->GetEditControl(), nullptr);
  // Esc on the new airspace's first edit removes it again, bringing the count back to n.
  Esc(tree->GetEditControl());
  EXPECT_EQ(doc.Airspaces.size(), n);

  // Esc while renaming an existing one keeps it.
  const wxTreeItemId again = page->RootOf(beside);
  tree->UnselectAll();
  tree->SelectItem(again);
  tree->SetFocusedItem(again);
  page->DoEdit();
  ASSERT_NE(tree->GetEditControl(), nullptr);
  Esc(tree->GetEditControl());
  EXPECT_EQ(doc.Airspaces.size(), n);

  // Enter on a new airspace's unchanged name keeps it.
  tree->UnselectAll();
  tree->SelectItem(again);
  tree->SetFocusedItem(again);
  page->DoAddAirspace();
  ids.clear();
  ASSERT_EQ(tree->GetSelections(ids), 1u);
  // Accepting the new airspace's edit without a change keeps it, so the count stays n+1.
  tree->EndEditLabel(ids[0], false);
  Pump();
  EXPECT_EQ(doc.Airspaces.size(), n + 1);

  // A typed name is taken.
  const wxTreeItemId named = page->RootOf(beside);
  tree->UnselectAll();
  tree->SelectItem(named);
  tree->SetFocusedItem(named);
  page->DoEdit();
  ASSERT_NE(tree->GetEditControl(), nullptr);
  tree->GetEditControl()->SetValue("TEST AREA");
  tree->EndEditLabel(named, false);
  Pump();
  EXPECT_EQ(beside->Name, "TEST AREA");
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(AirspacePage, DraggingAnItemOntoAnotherAirspaceCopiesIt) {
  const auto roots = Roots();
  InstAirspaceCT *from = page->LineOf(roots[1]).Airspace, *to = page->LineOf(roots[2]).Airspace;
  const std::size_t before = to->Bounds.size();
  tree->UnselectAll();
  // The line of the source airspace's first boundary item. Dropping it on the target's first item
  // line puts a new copy at index 0 of the target.
  const wxTreeItemId source = page->ItemLineOf(from, 0);
  tree->SelectItem(source);
  ASSERT_TRUE(Drag(tree, source, page->ItemLineOf(to, 0)));
  ASSERT_EQ(to->Bounds.size(), before + 1);
  EXPECT_EQ(to->Bounds[0]->Lon, from->Bounds[0]->Lon);
  EXPECT_NE(to->Bounds[0].get(), from->Bounds[0].get());
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(changes, 1);
  // The description line does not drag.
  wxTreeItemIdValue cookie;
  const wxTreeItemId desc = tree->GetFirstChild(page->RootOf(from), cookie);
  // The description line is the first child of an expanded airspace and cannot be dragged.
  EXPECT_FALSE(Drag(tree, desc, page->ItemLineOf(to, 0)));
}

}  // namespace
