// The place map in its two hosts under a real main window, driven by
// events: the database window's "as map" item, selecting, zooming by a
// drag, panning and undo, the list's return on hide, the place dialog's
// map, the course planner's drops, copy and print.
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/gui/QBMain.h"
#include "logbook/QBDbaseCalls.h"
#include "logbook/gui/QBDbase.h"
#include "logbook/gui/QBPlDlg.h"
#include "logbook/gui/QBPlMap.h"
#include "logbook/gui/QBRecDlg.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "util/gui/UPrtHelp.h"
#include "util/gui/UPrtPdf.h"
#include "util/gui/XPaintBox.h"
#include "util/gui/XToolWin.h"

#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/LogBookFixture.h"
#include "support/PdfTools.h"
#include "support/PrintChecks.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/grid.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/mdi.h>
#include <wx/menu.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace qbreg;

namespace {

class PlaceMapWindow : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    qbtest::MakeProgramFolderWithLanguages(root_.path() / "program");
    SetProgramDir(root_.path() / "program");
    units_ = Units();
    file_ = (root_.path() / "log.qbdb").string();
    qbtest::MakeEmptyLogBook(file_);
    {
      LogBookDbT lb;
      lb.OpenDatabase(file_);
      qbtest::AddPlace(lb.db, {1, "Niesen", 0, 2336, 7.6514, 46.6453, true, false, ""});
      qbtest::AddPlace(lb.db, {2, "Wimmis", 0, 630, 7.6389, 46.6760, false, true, ""});
      qbtest::AddPlace(lb.db, {3, "Grindelwald First", 0, 2167, 8.0536, 46.6597, true, false, ""});
      qbtest::AddPlace(lb.db, {4, "Greenwich", 0, 50, 0.0, 51.4779, true, true, ""});
      qbtest::AddPlace(lb.db, {5, "Fiesch", 0, 1049, 8.1352, 46.3998, false, true, ""});
    }
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValLanguageDll, module_);
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValDatabase, file_);
    // The map opens on the Bernese Oberland.
    qbIniFileT(kKeyQuillbar).WriteFloats(kSecDatabase, kValDbBounds, {7.4, 46.3, 8.3, 46.8});
    LoadGlobals(kKeyQuillbar);
    Units().CoordFormat = 1;
    main_ = new TMainForm();
    main_->SetDatabaseWindowFactory(CreateDatabaseWindow);
    main_->SetSize(1200, 900);
    main_->Show();
    Pump();
    ASSERT_NE(MDIDbase, nullptr);
    ASSERT_NE(MDIDbase->PlaceMap(), nullptr);
  }
  void TearDown() override {
    if (wxTheApp && MainForm) {
      MainForm->Close(true);
      Pump();
      if (MainForm) MainForm->Destroy();
      Pump();
    }
    SetCourseExport(nullptr);
    ReleaseGlobals();
    ReleaseLanguage();
    SetProgramDir({});
    for (int k = 0; k < kRecordKindCount; ++k) SetRecordCalls(static_cast<dbRecordKindET>(k), {});
    Units() = units_;
  }
  static void Pump() {
    for (int i = 0; i < 20; ++i) {
      wxTheApp->Yield(true);
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
    }
  }
  static void Menu(wxWindow *w, int id) {
    wxCommandEvent e(wxEVT_MENU, id);
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
  }
  static void Click(wxWindow *parent, const char *name) {
    wxWindow *w = parent->FindWindow(name);
    ASSERT_NE(w, nullptr) << name;
    wxCommandEvent e(wxEVT_BUTTON, w->GetId());
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
  }
  static void Mouse(TfrmPlMap *map, wxEventType type, wxPoint p, bool shift = false, bool ctrl = false) {
    wxMouseEvent e(type);
    e.SetPosition(p);
    e.m_shiftDown = shift;
    e.m_controlDown = ctrl;
    e.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
    e.SetEventObject(map->PaintBox());
    map->PaintBox()->GetEventHandler()->ProcessEvent(e);
  }
  static wxPoint At(TfrmPlMap *map, double lon, double lat) {
    int x = 0, y = 0;
    map->Model().Map.WgsToScreen(lon, lat, x, y);
    return {x, y};
  }
  static plAreaT Area(TfrmPlMap *map) { return map->Model().Area(); }
  TfrmPlMap *ShowMap() {
    MDIDbase->FocusList(dbListET::dlPlaceEC);
    std::unique_ptr<wxMenu> popup = MDIDbase->BuildPopup(dbListET::dlPlaceEC);
    EXPECT_TRUE(popup->IsEnabled(TMDIDbase::idPlMap));
    EXPECT_FALSE(popup->IsChecked(TMDIDbase::idPlMap));
    Menu(MDIDbase, TMDIDbase::idPlMap);
    Pump();
    return MDIDbase->PlaceMap();
  }
  // The course A (Niesen), B (Grindelwald First), C (Fiesch), closed,
  // dropped from the symbol.
  void PlanCourse(TfrmPlMap *map) {
    map->SetRouteMode(true);
    map->DropNewPoint(At(map, 7.6514, 46.6453).x, At(map, 7.6514, 46.6453).y);
    map->DropNewPoint(At(map, 8.0536, 46.6597).x, At(map, 8.0536, 46.6597).y);
    map->DropNewPoint(At(map, 8.1352, 46.3998).x, At(map, 8.1352, 46.3998).y);
    map->SetClosedCourse(true);
    // The tool window in the map's lower right corner, away from the places.
    const wxRect box = map->PaintBox()->GetScreenRect();
    const wxSize tw = map->RouteWindow()->GetSize();
    map->RouteWindow()->Move(box.GetRight() - tw.x - 4, box.GetBottom() - tw.y - 4);
    Pump();
  }

  // The map with the planned course's table printed to `name` in the
  // build's print-out folder (kept for a look), the tool window near the
  // map's top left: its table prints at twice that offset. Every text
  // stands a gap clear of the others and of every rule, nothing is drawn
  // into the margins. The page's text; "" when it did not print.
  std::string PrintKept(TfrmPlMap *map, const std::string &name) {
    PlanCourse(map);
    map->RouteWindow()->Move(map->PaintBox()->GetScreenPosition() + wxPoint(10, 10));
    map->PaintBox()->SetFocus();
    Pump();
    const fs::path kept = fs::current_path() / "print-out" / name;
    fs::create_directories(kept.parent_path());
    auto backend = std::make_unique<qbtest::recordingPdfBackendT>(kept.string());
    const qbtest::recordingPdfBackendT &drawn = *backend;
    printerT &printer = main_->Printer();
    printer.SetBackend(std::move(backend));
    MDIDbase->Print(kPrintPrepare, printer);
    if (!printer.Print(main_, MDIDbase)) return "";
    EXPECT_EQ(drawn.Pages().size(), 1u);
    for (const qbtest::DrawnPageT &page : drawn.Pages()) EXPECT_EQ(qbtest::TextFaults(page), "");
    EXPECT_EQ(qbtest::PageFaults(kept).value_or(""), "");
    return qbtest::PdfText(kept);
  }

  const char *module_ = "QBWResEN.dll";
  qbtest::TempHome home_;
  qbtest::TempDir root_;
  qbtest::ScopedRecordingDialogs boxes_;
  std::string file_;
  TMainForm *main_ = nullptr;
  qbUnitsT units_;
};

TEST_F(PlaceMapWindow, AsMapSelectZoomPanUndoAndBackToTheList) {
  qbDbListT &list = MDIDbase->List(dbListET::dlPlaceEC);
  ASSERT_TRUE(list.Query().Locate("PLNR", {db::Value(2)}));
  MDIDbase->Grid(dbListET::dlPlaceEC)->FollowQuery();
  TfrmPlMap *map = ShowMap();
  ASSERT_TRUE(map->IsShown());
  EXPECT_TRUE(MDIDbase->PlaceMapShown());
  EXPECT_FALSE(MDIDbase->Grid(dbListET::dlPlaceEC)->IsShownOnScreen());
  EXPECT_EQ(map->Actual(), 2) << "the map selects the list's place";
  EXPECT_EQ(Area(map), (plAreaT{7.4, 46.3, 8.3, 46.8})) << "the stored area";
  ASSERT_GT(map->PaintBox()->GetClientSize().x, 100);
  // Greenwich (longitude 0) is listed but not on the map.
  EXPECT_EQ(list.Query().RecordCount(), 5);
  for (const plMapPlaceT &p : map->Model().Places()) EXPECT_NE(p.nr, 4);

  // A click on Grindelwald First selects it and moves the list.
  const wxPoint first = At(map, 8.0536, 46.6597);
  Mouse(map, wxEVT_LEFT_DOWN, first);
  Mouse(map, wxEVT_LEFT_UP, first);
  EXPECT_EQ(map->Actual(), 3);
  EXPECT_EQ(list.CurrentNumber(), 3);

  // A drag zooms to the rectangle; a zero-width drag selects instead.
  const plAreaT before = Area(map);
  const wxPoint n0 = At(map, 7.6514, 46.6453);
  Mouse(map, wxEVT_LEFT_DOWN, {n0.x - 80, n0.y - 60});
  Mouse(map, wxEVT_MOTION, {n0.x + 80, n0.y + 60});
  EXPECT_EQ(map->DragRect(), wxRect(n0.x - 80, n0.y - 60, 160, 120));
  // The distance from the selected place and the position under the mouse.
  EXPECT_NE(map->StatusText()->GetLabel().find("km ["), wxString::npos) << map->StatusText()->GetLabel();
  Mouse(map, wxEVT_LEFT_UP, {n0.x + 80, n0.y + 60});
  const plAreaT zoomed = Area(map);
  EXPECT_LT(zoomed[2] - zoomed[0], (before[2] - before[0]) * 0.8);
  const wxPoint niesen = At(map, 7.6514, 46.6453);
  Mouse(map, wxEVT_LEFT_DOWN, {niesen.x, niesen.y - 40});
  Mouse(map, wxEVT_MOTION, {niesen.x, niesen.y - 20});
  Mouse(map, wxEVT_LEFT_UP, niesen);
  EXPECT_EQ(Area(map), zoomed) << "a drag of zero width does not zoom";
  EXPECT_EQ(map->Actual(), 1) << "it selects the place under the release";

  // Pan right, then undo twice: back to the area before the drag.
  Click(map, "bnPanRight");
  EXPECT_GT(Area(map)[0], zoomed[0]);
  Click(map, "bnUndo");
  EXPECT_NEAR(Area(map)[0], zoomed[0], 1e-9);
  Click(map, "bnUndo");
  EXPECT_NEAR(Area(map)[0], before[0], 1e-9);
  // Shift-click zooms in about the point.
  const plAreaT s0 = Area(map);
  const wxPoint c{150, 120};
  Mouse(map, wxEVT_LEFT_DOWN, c);
  Mouse(map, wxEVT_LEFT_UP, c, true);
  EXPECT_NEAR(Area(map)[2] - Area(map)[0], (s0[2] - s0[0]) * 0.75, (s0[2] - s0[0]) * 0.02);

  // A double click does what the list's does: open the place.
  int opened = 0;
  SetRecordCalls(dbRecordKindET::rkPlaceEC, {[&](int &nr, int mode) {
                                               opened = mode == 0 ? nr : -1;
                                               return false;
                                             },
                                             {}});
  Mouse(map, wxEVT_LEFT_DCLICK, At(map, 7.6514, 46.6453));
  EXPECT_EQ(opened, 1);

  // All: every place with a position.
  Click(map, "bnZoomOff");
  const plAreaT all = Area(map);
  EXPECT_LT(all[0], 7.65);
  EXPECT_GT(all[2], 8.13);

  // The list moves on while the map is shown; hiding returns it.
  const long long picked = map->Actual();
  list.Query().Locate("PLNR", {db::Value(4)});
  Menu(MDIDbase, TMDIDbase::idPlMap);
  Pump();
  EXPECT_FALSE(map->IsShown());
  EXPECT_EQ(list.CurrentNumber(), picked);
  EXPECT_TRUE(MDIDbase->Grid(dbListET::dlPlaceEC)->IsShown());
}

// A rectangle drawn with the mouse (through the window system) around
// two places, from the whole world down to the valley: afterwards the map
// shows that rectangle, filling the screen, with every place in sight
// drawn.
TEST_F(PlaceMapWindow, RubberBandAroundTwoPlacesShowsThem) {
  TfrmPlMap *map = ShowMap();
  TXPaintBox *box = map->PaintBox();
  const wxRect client(box->GetClientSize());
  auto drawn = [&](long long nr) {
    const auto &places = map->Model().Places();
    return std::any_of(places.begin(), places.end(), [nr](const plMapPlaceT &p) { return p.nr == nr; });
  };
  // Niesen (1) and Fiesch (5), from ever closer starts.
  const plAreaT starts[] = {kWorldArea, {-20, 30, 40, 60}, {5, 45, 11, 48}};
  for (const plAreaT &start : starts) {
    SCOPED_TRACE(start[0]);
    map->SetCoordBounds(start[0], start[1], start[2], start[3]);
    Pump();
    const wxPoint a = At(map, 7.6514, 46.6453), b = At(map, 8.1352, 46.3998);
    const wxPoint from(std::min(a.x, b.x) - 10, std::min(a.y, b.y) - 10);
    const wxPoint to(std::max(a.x, b.x) + 10, std::max(a.y, b.y) + 10);
    // The rectangle's corners on the ground.
    std::vector<std::pair<double, double>> corners;
    for (wxPoint c : {from, to, wxPoint(from.x, to.y), wxPoint(to.x, from.y)}) {
      double lon = 0, lat = 0;
      map->Model().Map.ScreenToWgs(c.x, c.y, lon, lat);
      corners.emplace_back(lon, lat);
    }
    qbtest::DragThroughWindowSystem(box->ClientToScreen(from), box->ClientToScreen(to));
    Pump();
    // The rectangle now fills the screen in one direction, and all of it is on it.
    wxRect drawnRect;
    for (auto [lon, lat] : corners) {
      const wxPoint p = At(map, lon, lat);
      drawnRect = drawnRect.IsEmpty() ? wxRect(p, wxSize(1, 1)) : drawnRect.Union(wxRect(p, wxSize(1, 1)));
    }
    EXPECT_TRUE(client.Inflate(3, 3).Contains(drawnRect))
        << drawnRect.x << "," << drawnRect.y << " " << drawnRect.width << "x" << drawnRect.height;
    EXPECT_TRUE(drawnRect.width >= client.width * 8 / 10 || drawnRect.height >= client.height * 8 / 10)
        << drawnRect.width << "x" << drawnRect.height << " of " << client.width << "x" << client.height;
    // Every place in sight is drawn, the two among them.
    EXPECT_TRUE(drawn(1));
    EXPECT_TRUE(drawn(5));
    const plMapPlaceT all[] = {{1, "", 7.6514, 46.6453}, {2, "", 7.6389, 46.6760}, {3, "", 8.0536, 46.6597},
                               {5, "", 8.1352, 46.3998}};
    for (const plMapPlaceT &p : all)
      if (client.Contains(At(map, p.lon, p.lat))) EXPECT_TRUE(drawn(p.nr)) << "place " << p.nr << " in sight";
  }
}

// A Shift-click zooms in about the clicked point, which stays where it was
// on the screen; "-" zooms out as far as "+" zoomed in.
TEST_F(PlaceMapWindow, ShiftClickKeepsThePointAndMinusUndoesPlus) {
  TfrmPlMap *map = ShowMap();
  map->SetCoordBounds(5, 45, 11, 48);
  Pump();
  const wxPoint at = At(map, 6.54, 46.2);
  Mouse(map, wxEVT_LEFT_DOWN, at);
  Mouse(map, wxEVT_LEFT_UP, at, true);
  Pump();
  const wxPoint after = At(map, 6.54, 46.2);
  EXPECT_LE(std::abs(after.x - at.x), 2);
  EXPECT_LE(std::abs(after.y - at.y), 2);
  double lon = 0, lat = 0;
  map->Model().Map.ScreenToWgs(at.x, at.y, lon, lat);
  EXPECT_NEAR(lon, 6.54, 0.01);
  const plAreaT before = Area(map);
  Click(map, "bnZoomIn");
  Click(map, "bnZoomOut");
  const plAreaT back = Area(map);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(back[static_cast<size_t>(i)], before[static_cast<size_t>(i)], 1e-6) << i;
}

// Where the map draws a graticule line, the read-out under the pointer
// says the line's value: the grey lines are found in the painted map and
// the pointer is put on them through the window system.
TEST_F(PlaceMapWindow, ReadOutAtADrawnGraticuleLineIsItsValue) {
  TfrmPlMap *map = ShowMap();
  TXPaintBox *box = map->PaintBox();
  auto readOut = [&](wxPoint p, double &lon, double &lat) {
    wxUIActionSimulator sim;
    sim.MouseMove(box->ClientToScreen(p));
    qbtest::PumpPending();
    const std::string text = map->StatusText()->GetLabel().utf8_string();
    const auto open = text.find('['), close = text.rfind(']');
    return open != std::string::npos && close > open &&
           StrToPosition(text.substr(open + 1, close - open - 1), lon, lat);
  };
  const plAreaT areas[] = {{2, 43, 16, 50}, {-60, 10, 60, 70}};
  for (const plAreaT &area : areas) {
    SCOPED_TRACE(area[0]);
    map->SetCoordBounds(area[0], area[1], area[2], area[3]);
    Pump();
    const wxSize size = box->GetClientSize();
    wxBitmap bmp(size, 24);
    {
      wxMemoryDC dc(bmp);
      box->PaintTo(dc);
    }
    const wxImage img = bmp.ConvertToImage();
    // The grid's grey, also where smoothing lightened a slanted line (not
    // the black of markers and the legend).
    auto greyAt = [&](int x, int y) {
      if (x < 0 || y < 0 || x >= size.x || y >= size.y) return false;
      const int r = img.GetRed(x, y), g = img.GetGreen(x, y), b = img.GetBlue(x, y);
      return r > 60 && r < 250 && std::abs(r - g) <= 4 && std::abs(g - b) <= 4;
    };
    const plAreaT a = Area(map);
    const double step = std::clamp(wgsDisplayMapT::NiceStep(2, a[3] - a[1], a[2] - a[0]), 0.001, 10.0);
    // A grid line drawn through a pixel: the read-out there is a multiple
    // of the step, in longitude or latitude, within what the pixel and its
    // neighbours cover.
    auto onGrid = [&](int x, int y, double lon, double lat) {
      double lon0 = lon, lon1 = lon, lat0 = lat, lat1 = lat;
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
          double o = 0, t = 0;
          map->Model().Map.ScreenToWgs(x + dx, y + dy, o, t);
          lon0 = std::min(lon0, o), lon1 = std::max(lon1, o), lat0 = std::min(lat0, t), lat1 = std::max(lat1, t);
        }
      auto holds = [&](double lo, double hi) { return std::floor(hi / step) * step >= lo - 1e-9; };
      return holds(lon0, lon1) || holds(lat0, lat1);
    };
    int meridians = 0, parallels = 0;
    // Lines crossing rows and columns half a step between two lines, away
    // from the labels at the right and bottom edges.
    const double c = std::round(map->Model().Map.CenterLon / step) * step;
    const double cl = std::round(map->Model().Map.CenterLat / step) * step;
    std::vector<int> rows, columns;
    for (double k : {-1.5, 0.5, 1.5}) {
      rows.push_back(At(map, map->Model().Map.CenterLon, cl + k * step).y);
      columns.push_back(At(map, c + k * step, map->Model().Map.CenterLat).x);
    }
    auto probe = [&](wxPoint p, int &count) {
      double lon = 0, lat = 0;
      ASSERT_TRUE(readOut(p, lon, lat)) << map->StatusText()->GetLabel();
      EXPECT_TRUE(onGrid(p.x, p.y, lon, lat))
          << "grid drawn at " << p.x << "," << p.y << " reads " << lon << ", " << lat << " (step " << step << ")";
      ++count;
    };
    // Each row and column is a band of four pixels, as a dotted line may
    // leave out a single one; a probe where a grey run starts in the band,
    // on its darkest pixel, at most one in 8 pixels.
    auto darkest = [&](int x, int y, bool across) {
      wxPoint best(-1, -1);
      int dark = 256;
      for (int i = 0; i < 4; ++i) {
        const int px = across ? x : x + i, py = across ? y + i : y;
        if (greyAt(px, py) && img.GetRed(px, py) < dark) dark = img.GetRed(px, py), best = wxPoint(px, py);
      }
      return best;
    };
    // Lines at least a fifth of the map apart, so a few probes cover it.
    // Rows keep above the longitude labels at the bottom and the legend
    // standing over them at the left.
    const int gapX = size.x / 5, gapY = size.y / 5;
    for (int y : rows) {
      if (y < 20 || y >= size.y - 220) continue;
      for (int x = 20, last = -gapX; x < size.x - 90; ++x) {
        const wxPoint p = darkest(x, y, true);
        if (p.x >= 0 && darkest(x - 1, y, true).x < 0 && x - last >= gapX) probe(p, meridians), last = x;
      }
    }
    for (int x : columns) {
      if (x < 20 || x >= size.x - 90) continue;
      for (int y = 20, last = -gapY; y < size.y - 90; ++y) {
        const wxPoint p = darkest(x, y, false);
        if (p.x >= 0 && darkest(x, y - 1, false).x < 0 && y - last >= gapY) probe(p, parallels), last = y;
      }
    }
    EXPECT_GE(meridians, 2);
    EXPECT_GE(parallels, 2);
  }
}

// The selected place is drawn once: in red and bold, with no trace of its
// label in the colours of its kind underneath.
TEST_F(PlaceMapWindow, TheSelectedPlacesLabelIsDrawnOnce) {
  TfrmPlMap *map = ShowMap();
  map->SetCoordBounds(7.4, 46.3, 8.3, 46.8);
  map->SetActual(2);  // Wimmis, a landing place: blue text when not selected
  Pump();
  ASSERT_EQ(map->Actual(), 2);
  TXPaintBox *box = map->PaintBox();
  wxBitmap bmp(box->GetClientSize(), 24);
  {
    wxMemoryDC dc(bmp);
    box->PaintTo(dc);
  }
  const wxImage img = bmp.ConvertToImage();
  const wxPoint p = At(map, 7.6389, 46.6760);
  int red = 0, blue = 0;
  for (int y = p.y; y < p.y + 16 && y < img.GetHeight(); ++y)
    for (int x = p.x; x < p.x + 60 && x < img.GetWidth(); ++x) {
      const int r = img.GetRed(x, y), g = img.GetGreen(x, y), b = img.GetBlue(x, y);
      red += r > 200 && g < 80 && b < 80;
      blue += b > 200 && r < 80 && g < 80;
    }
  EXPECT_GT(red, 10) << "the name in red";
  EXPECT_EQ(blue, 0) << "the name drawn a second time in its kind's colour";
  // Another selection: the first place is back in its own colours.
  map->SetActual(1);
  Pump();
  {
    wxMemoryDC dc(bmp);
    box->PaintTo(dc);
  }
  const wxImage again = bmp.ConvertToImage();
  blue = 0;
  for (int y = p.y; y < p.y + 16 && y < again.GetHeight(); ++y)
    for (int x = p.x; x < p.x + 60 && x < again.GetWidth(); ++x)
      blue += again.GetBlue(x, y) > 200 && again.GetRed(x, y) < 80 && again.GetGreen(x, y) < 80;
  EXPECT_GT(blue, 10) << "Wimmis in its own colour again";
}

// The course planner's tool window floats over the main window; it goes
// when another tab or another page covers the map and comes back with it.
TEST_F(PlaceMapWindow, TheRouteWindowCoversNoOtherWindow) {
  TfrmPlMap *map = ShowMap();
  PlanCourse(map);
  wxWindow *tool = map->RouteWindow();
  ASSERT_TRUE(tool->IsShown());
  auto *other = new wxMDIChildFrame(main_, wxID_ANY, "other");
  other->Show();
  other->Activate();
  EXPECT_TRUE(qbtest::PumpUntil([&] { Pump(); return !tool->IsShown(); }, 30)) << "over another tab";
  MDIDbase->Activate();
  EXPECT_TRUE(qbtest::PumpUntil([&] { Pump(); return tool->IsShown(); }, 30)) << "back with its map";
  MDIDbase->FocusList(dbListET::dlFlightEC);
  EXPECT_TRUE(qbtest::PumpUntil([&] { Pump(); return !tool->IsShown(); }, 30)) << "over the flight page";
  MDIDbase->FocusList(dbListET::dlPlaceEC);
  EXPECT_TRUE(qbtest::PumpUntil([&] { Pump(); return tool->IsShown(); }, 30));
  other->Destroy();
  Pump();
}

TEST_F(PlaceMapWindow, MapAndAreaComeBackAfterARestart) {
  TfrmPlMap *map = ShowMap();
  map->SetCoordBounds(7.5, 46.4, 8.0, 46.7);
  EXPECT_TRUE(MDIDbase->Close(false));
  Pump();
  ASSERT_EQ(MDIDbase, nullptr);
  qbIniFileT stored(kKeyQuillbar);
  EXPECT_EQ(stored.ReadInteger(kSecDatabase, kValDbMap, 0), 1);
  std::vector<double> b(4, 0.0);
  stored.ReadFloats(kSecDatabase, kValDbBounds, b);
  EXPECT_EQ(b, (std::vector<double>{7.5, 46.4, 8.0, 46.7}));
}

TEST_F(PlaceMapWindow, FilterOfTheListReachesTheMap) {
  TfrmPlMap *map = ShowMap();
  MDIDbase->PlaceFilterCommand(1);  // take-off places
  Pump();
  std::vector<long long> shown;
  for (const plMapPlaceT &p : map->Model().Places()) shown.push_back(p.nr);
  EXPECT_EQ(shown, (std::vector<long long>{1, 3}));
  MDIDbase->PlaceFilterCommand(0);
  Pump();
  EXPECT_EQ(map->Model().Places().size(), 4u);
}

TEST_F(PlaceMapWindow, CopyPutsABitmapOnTheClipboard) {
  TfrmPlMap *map = ShowMap();
  map->PaintBox()->SetFocus();
  Pump();
  ASSERT_TRUE(MDIDbase->PlaceMapActive());
  MDIDbase->CopyCommand();
  wxClipboardLocker lock;
  ASSERT_TRUE(wxTheClipboard->IsSupported(wxDF_BITMAP));
  wxBitmapDataObject data;
  ASSERT_TRUE(wxTheClipboard->GetData(data));
  EXPECT_EQ(data.GetBitmap().GetSize(), map->PaintBox()->GetClientSize());
}

TEST_F(PlaceMapWindow, CoursePlannedByDropsAndItsTable) {
  TfrmPlMap *map = ShowMap();
  PlanCourse(map);
  ASSERT_EQ(map->Course().Count(), 3);
  EXPECT_EQ(map->Course().At(0).Name, "Niesen") << "a drop on a place snaps to it";
  EXPECT_EQ(map->Course().At(0).ShortId(), "Nie233");
  ASSERT_TRUE(map->RouteWindow()->IsShown());
  wxGrid *g = map->RouteGrid();
  ASSERT_EQ(g->GetNumberRows(), 5);
  EXPECT_EQ(g->GetCellValue(1, 1).utf8_string().rfind("Niesen, ", 0), 0u);
  EXPECT_EQ(g->GetCellValue(4, 1).utf8_string(), "Total");

  // A drop on empty map gives a free point.
  const wxPoint empty = At(map, 7.9, 46.75);
  routePointT &free = map->DropNewPoint(empty.x, empty.y);
  EXPECT_EQ(free.Name, "");
  EXPECT_EQ(free.ShortId(), "WPT004");
  // Dragging a point onto the tool window removes it; the rest renumber.
  routePointT &second = map->Course().At(1);
  const wxPoint grip{second.AnchorX, second.AnchorY - second.Height / 2};
  Mouse(map, wxEVT_LEFT_DOWN, grip);
  Mouse(map, wxEVT_MOTION, {grip.x + 5, grip.y + 5});
  const wxRect tw = map->RouteWindow()->GetScreenRect();
  const wxPoint onTool = map->PaintBox()->ScreenToClient(tw.GetPosition() + wxPoint(tw.width / 2, tw.height / 2));
  Mouse(map, wxEVT_LEFT_UP, onTool);
  ASSERT_EQ(map->Course().Count(), 3);
  EXPECT_EQ(map->Course().At(1).Name, "Fiesch");
  EXPECT_EQ(map->Course().At(1).Number, 2);
  // Moved onto a place, a point snaps there.
  routePointT &last = map->Course().At(2);
  const wxPoint grip2{last.AnchorX, last.AnchorY - last.Height / 2};
  const wxPoint wimmis = At(map, 7.6389, 46.6760);
  Mouse(map, wxEVT_LEFT_DOWN, grip2);
  Mouse(map, wxEVT_MOTION, {grip2.x + 5, grip2.y});
  Mouse(map, wxEVT_LEFT_UP, wimmis);
  EXPECT_EQ(map->Course().At(2).Name, "Wimmis");
  EXPECT_EQ(map->Course().At(2).AnchorX, wimmis.x);

  // Closing the tool window raises the route button and hides the course.
  map->RouteWindow()->Close();
  Pump();
  EXPECT_FALSE(map->RouteMode());
  EXPECT_FALSE(map->RouteWindow()->IsShown());
  EXPECT_EQ(map->Course().Count(), 3) << "the course stays";
}

TEST_F(PlaceMapWindow, ExportThroughTheRegisteredSaver) {
  std::vector<CoursePointT> saved;
  bool closed = false;
  SetCourseExport([&](const std::vector<CoursePointT> &c, bool cl) {
    saved = c;
    closed = cl;
    return true;
  });
  TfrmPlMap *map = ShowMap();
  PlanCourse(map);
  std::unique_ptr<wxMenu> menu = map->BuildRouteMenu();
  EXPECT_TRUE(menu->IsEnabled(TfrmPlMap::idExport));
  EXPECT_TRUE(menu->IsChecked(TfrmPlMap::idClosed));
  Menu(map->RouteWindow(), TfrmPlMap::idExport);
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_TRUE(closed);
  EXPECT_EQ(saved[0].id, "Nie233");
  EXPECT_EQ(saved[1].id, "Gri216");
  EXPECT_EQ(saved[2].name, "Fiesch");
  SetCourseExport(nullptr);
  EXPECT_FALSE(map->BuildRouteMenu()->IsEnabled(TfrmPlMap::idExport));
}

TEST_F(PlaceMapWindow, PrintedWithHeaderAndTheRouteTable) {
  if (!qbtest::HavePdfTools()) GTEST_SKIP() << "poppler-utils missing";
  TfrmPlMap *map = ShowMap();
  map->PaintBox()->SetFocus();
  Pump();
  ASSERT_TRUE(MDIDbase->PlaceMapActive());
  printerT &printer = main_->Printer();
  // The map alone.
  const fs::path plain = root_.path() / "plain.pdf";
  printer.SetBackend(std::make_unique<pdfPrintBackendT>(plain.string()));
  MDIDbase->Print(kPrintPrepare, printer);
  EXPECT_EQ(printer.PageCount, 1);
  EXPECT_EQ(printer.Title, "Place map");
  ASSERT_TRUE(printer.Print(main_, MDIDbase));
  std::string text = qbtest::PdfText(plain);
  EXPECT_NE(text.find("Place map"), std::string::npos) << text;
  EXPECT_NE(text.find("Niesen"), std::string::npos) << text;
  EXPECT_EQ(text.find("Total"), std::string::npos) << "no route table without its window";

  // With the tool window: its table too. The footer of a program without
  // a version (a malformed file version) has no comma after its name.
  SetPrintPageTexts([] { return printPageTextsT{"Quillbar\xC2\xAE", "", "2026-12-14"}; });
  text = PrintKept(map, "place-map.pdf");
  SetPrintPageTexts({});
  EXPECT_NE(text.find("Quillbar\xC2\xAE"), std::string::npos) << text;
  EXPECT_EQ(text.find("Quillbar\xC2\xAE,"), std::string::npos) << "no comma without a version\n" << text;
  EXPECT_NE(text.find("Total"), std::string::npos) << text;
  EXPECT_NE(text.find("Grindelwald First,"), std::string::npos) << text;
}

class PlaceMapWindowInGerman : public PlaceMapWindow {
 protected:
  PlaceMapWindowInGerman() { module_ = "QBWResGE.dll"; }
};

TEST_F(PlaceMapWindowInGerman, PrintedWithHeaderAndTheRouteTable) {
  if (!qbtest::HavePdfTools()) GTEST_SKIP() << "poppler-utils missing";
  TfrmPlMap *map = ShowMap();
  map->PaintBox()->SetFocus();
  Pump();
  const std::string text = PrintKept(map, "place-map-GE.pdf");
  for (const char *t : {"Gebiet", "Maßstab", "Niesen", "Seite 1 von 1"}) EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
}

TEST_F(PlaceMapWindow, ThePlaceDialogsMapMovesItsListAndLoadsThePlace) {
  RegisterRecordDialogs();
  ShowMap();  // the dialog opens with its map as the window shows it
  bool checked = false;
  wxTheApp->CallAfter([&] {
    TPlaceDlg *dlg = PlaceDlg();
    ASSERT_NE(dlg, nullptr);
    TfrmPlMap *map = dlg->Map();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(dlg->MapShown());
    EXPECT_TRUE(map->IsShown());
    EXPECT_EQ(map->Actual(), 1);
    map->SetCoordBounds(7.4, 46.3, 8.3, 46.8);
    Pump();
    const wxPoint wimmis = At(map, 7.6389, 46.6760);
    Mouse(map, wxEVT_LEFT_DOWN, wimmis);
    Mouse(map, wxEVT_LEFT_UP, wimmis);
    EXPECT_EQ(map->Actual(), 2);
    auto *name = dynamic_cast<wxTextCtrl *>(dlg->FindWindow("edName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetValue().utf8_string(), "Wimmis") << "the place loads into the dialog";
    // Hidden, the dialog's list stays on the place picked on the map.
    Menu(dlg, TMDIDbase::idPlMap);
    EXPECT_FALSE(map->IsShown());
    EXPECT_EQ(dlg->Model().List().CurrentNumber(), 2);
    checked = true;
    dlg->EndModal(wxID_CANCEL);
  });
  int nr = 1;
  SelectPlace(nr, 0);
  EXPECT_TRUE(checked);
  // The area is kept for the next run.
  ASSERT_EQ(TPlaceDlg::Bounds().size(), 4u);
  EXPECT_NEAR(TPlaceDlg::Bounds()[0], 7.4, 0.2);
}

}  // namespace
