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
#include "util/gui/UPrtPdf.h"
#include "util/gui/XPaintBox.h"
#include "util/gui/XToolWin.h"

#include "support/GuiTest.h"
#include "support/LogBookFixture.h"
#include "support/PdfTools.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/grid.h>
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
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValLanguageDll, "QBWResEN.dll");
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

  // With the tool window: its table too. Kept for the bar.
  PlanCourse(map);
  // The tool window near the map's top left: its table prints at twice that offset.
  map->RouteWindow()->Move(map->PaintBox()->GetScreenPosition() + wxPoint(10, 10));
  map->PaintBox()->SetFocus();
  Pump();
  const fs::path kept = fs::current_path() / "print-out" / "place-map.pdf";
  fs::create_directories(kept.parent_path());
  printer.SetBackend(std::make_unique<pdfPrintBackendT>(kept.string()));
  MDIDbase->Print(kPrintPrepare, printer);
  ASSERT_TRUE(printer.Print(main_, MDIDbase));
  text = qbtest::PdfText(kept);
  EXPECT_NE(text.find("Quillbar"), std::string::npos) << text;
  EXPECT_NE(text.find("Total"), std::string::npos) << text;
  EXPECT_NE(text.find("Grindelwald First,"), std::string::npos) << text;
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
