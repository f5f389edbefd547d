// The flight window's barogram page and task graphic with a real IGC log:
// cursor, range and zoom driven by mouse events, pictures of both pages
// kept in the working folder (flight-views/).
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>

#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/gui/QBMain.h"
#include "app/QBPgLaytModel.h"
#include "app/gui/QBPrintCmds.h"
#include "support/PdfTools.h"
#include "support/PrintChecks.h"
#include "util/gui/UPrtPdf.h"
#include "util/gui/UPrtPrev.h"
#include "flight/QBFlightPage.h"
#include "flight/QBIgcLib.h"
#include "flight/QBRecordedFlight.h"
#include "flight/gui/QBFlight.h"
#include "logbook/gui/QBDbase.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/LogBookFixture.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"
#include "FlightWindowFixture.h"

namespace fs = std::filesystem;

namespace {

using FlightViews = FlightWindowTest;

TEST_F(FlightViews, CursorRangeAndZoomOfARealLog) {
  const auto logs = qbtest::SharedDataFiles("igc", {".igc", ".IGC"});
  if (logs.empty()) GTEST_SKIP() << "no shared IGC logs";
  TMDIFlight *w = OpenLog(logs.front());
  ASSERT_NE(w, nullptr);
  ASSERT_GT(w->Flight().ValCnt(), 100);
  auto *book = dynamic_cast<wxNotebook *>(w->FindWindow("pcPages"));
  ASSERT_NE(book, nullptr);
  const fs::path out = fs::current_path() / "flight-views";
  fs::create_directories(out);

  // The data page with its task graphic.
  book->SetSelection(0);
  Pump();
  wxWindow *task = w->FindWindow("pbxTaskGraf");
  ASSERT_NE(task, nullptr);
  Picture(w).SaveFile((out / "data.png").string(), wxBITMAP_TYPE_PNG);

  book->SetSelection(1);
  Pump();
  wxWindow *graphs = w->FindWindow("pbxBaroGraf");
  wxWindow *readout = w->FindWindow("pnCursor");
  ASSERT_NE(graphs, nullptr);
  ASSERT_NE(readout, nullptr);
  const wxImage whole = Picture(graphs);
  whole.SaveFile((out / "barogram.png").string(), wxBITMAP_TYPE_PNG);
  const int width = graphs->GetClientSize().GetWidth(), y = graphs->GetClientSize().GetHeight() / 4;
  const int x0 = width / 3, x1 = width / 2;

  // Shift-drag: the read-out shows while the button is down, the range
  // stays highlighted after it.
  Mouse(graphs, wxEVT_LEFT_DOWN, x0, y, true);
  EXPECT_TRUE(readout->IsShown());
  Mouse(graphs, wxEVT_MOTION, x1, y, true);
  // The read-out's rows: times of day and flight, and the range's length.
  auto label = [w](const char *name) {
    auto *l = dynamic_cast<wxStaticText *>(w->FindWindow(name));
    return l ? l->GetLabel().utf8_string() : std::string("(missing)");
  };
  for (const char *name : {"lbCurDTimeAct", "lbCurFTimeAct", "lbCurFTimeDiff"})
    EXPECT_NE(label(name).find(':'), std::string::npos) << name << ": " << label(name);
  EXPECT_FALSE(label("lbCurAltiAct").empty());
  auto *dayTime = dynamic_cast<wxStaticText *>(w->FindWindow("lbCurDTimeAct"));
  ASSERT_NE(dayTime, nullptr);
  EXPECT_EQ(dayTime->GetForegroundColour(), wxColour(0, 128, 0));
  Picture(w).SaveFile((out / "cursor.png").string(), wxBITMAP_TYPE_PNG);
  Mouse(graphs, wxEVT_LEFT_UP, x1, y, true);
  EXPECT_FALSE(readout->IsShown());
  const wxImage range = Picture(graphs);
  range.SaveFile((out / "range.png").string(), wxBITMAP_TYPE_PNG);
  EXPECT_FALSE(SameImage(range, whole));
  const int mid = (x0 + x1) / 2, outside = x1 + (width - x1) / 2, row = graphs->GetClientSize().GetHeight() - 3;
  EXPECT_LT(range.GetRed(mid, row), whole.GetRed(mid, row));  // tinted inside the range
  EXPECT_EQ(range.GetRed(outside, row), whole.GetRed(outside, row));
  // Shift-click clears it.
  Mouse(graphs, wxEVT_LEFT_DOWN, x0, y, true);
  Mouse(graphs, wxEVT_LEFT_UP, x0, y, true);
  EXPECT_TRUE(SameImage(Picture(graphs), whole));

  // A 3-pixel zoom does nothing; a drag to the right zooms; one to the left
  // shows the whole flight again.
  Mouse(graphs, wxEVT_LEFT_DOWN, x0, y, false, true);
  Mouse(graphs, wxEVT_MOTION, x0 + 3, y + 20, false, true);
  Mouse(graphs, wxEVT_LEFT_UP, x0 + 3, y + 20, false, true);
  EXPECT_TRUE(SameImage(Picture(graphs), whole));
  Mouse(graphs, wxEVT_LEFT_DOWN, x0, y, false, true);
  Mouse(graphs, wxEVT_MOTION, x1, y + 20, false, true);
  Mouse(graphs, wxEVT_LEFT_UP, x1, y + 20, false, true);
  const wxImage zoomed = Picture(graphs);
  zoomed.SaveFile((out / "zoomed.png").string(), wxBITMAP_TYPE_PNG);
  EXPECT_FALSE(SameImage(zoomed, whole));
  Mouse(graphs, wxEVT_LEFT_DOWN, x1, y, false, true);
  Mouse(graphs, wxEVT_MOTION, x0, y + 20, false, true);
  Mouse(graphs, wxEVT_LEFT_UP, x0, y + 20, false, true);
  EXPECT_TRUE(SameImage(Picture(graphs), whole));
  Picture(w).SaveFile((out / "window.png").string(), wxBITMAP_TYPE_PNG);
}

// A click on the track chart puts the barogram's cursor on that fix while
// the button is down, and takes it away when the button comes up, as a
// click on the barogram does. The click goes through the window system,
// onto the start of the track (its lime triangle).
TEST_F(FlightViews, AClickOnTheTrackChartLeavesNoCursorBehind) {
  const auto logs = qbtest::SharedDataFiles("igc", {".igc", ".IGC"});
  if (logs.empty()) GTEST_SKIP() << "no shared IGC logs";
  TMDIFlight *w = OpenLog(logs.front());
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->Flight().DataTypes.Has(dtTrackEC));
  wxWindow *chart = w->FindWindow("chTrack");
  wxWindow *readout = w->FindWindow("pnCursor");
  ASSERT_NE(chart, nullptr);
  ASSERT_NE(readout, nullptr);
  ASSERT_TRUE(chart->IsShownOnScreen()) << "the barogram page with its chart is not up";
  ASSERT_TRUE(WaitForWidth(chart, 100)) << "the chart was never laid out";
  // The start triangle: a lime row of at least five pixels on its black
  // base (the track's lime stretches have no black edge).
  const wxImage image = Picture(chart);
  const fs::path out = fs::current_path() / "flight-views";
  fs::create_directories(out);
  image.SaveFile((out / "track-chart.png").string(), wxBITMAP_TYPE_PNG);
  auto lime = [&image](int x, int y) {
    return image.GetRed(x, y) < 40 && image.GetGreen(x, y) > 220 && image.GetBlue(x, y) < 40;
  };
  auto black = [&image](int x, int y) {
    return image.GetRed(x, y) < 40 && image.GetGreen(x, y) < 40 && image.GetBlue(x, y) < 40;
  };
  wxPoint start(-1, -1);
  for (int y = 1; y + 1 < image.GetHeight() && start.x < 0; ++y)
    for (int x = 0; x + 5 <= image.GetWidth() && start.x < 0; ++x) {
      bool base = true;
      for (int k = 0; k < 5 && base; ++k) base = lime(x + k, y) && black(x + k, y + 1);
      if (base) start = {x + 2, y - 2};
    }
  ASSERT_GE(start.x, 0) << "no start triangle on the chart";

  wxUIActionSimulator sim;
  sim.MouseMove(chart->ClientToScreen(start));
  qbtest::PumpPending();
  sim.MouseDown();
  EXPECT_TRUE(qbtest::PumpUntil([&] { return readout->IsShown(); }, 20)) << "the click set no cursor";
  sim.MouseUp();
  EXPECT_TRUE(qbtest::PumpUntil([&] { return !readout->IsShown(); }, 20)) << "the cursor stayed after the release";
  EXPECT_FALSE(readout->IsShown());
}

// The flight printed to PDF and read back: the data block, the
// waypoints and the page count of a recording longer than two hours; every
// text a gap clear of the others and of every rule, nothing in the margins.
TEST_F(FlightViews, PrintedToPdf) {
  if (!qbtest::HavePdfTools()) GTEST_SKIP() << "poppler-utils missing";
  const auto logs = qbtest::SharedDataFiles("igc", {".igc", ".IGC"});
  if (logs.empty()) GTEST_SKIP() << "no shared IGC logs";
  TMDIFlight *w = OpenLog(logs.front());
  ASSERT_NE(w, nullptr);
  const flDataT &f = w->Flight();
  const std::int32_t rtime = f.flRTime, rstart = f.flRStart;
  const fs::path pdf = fs::current_path() / "print-out" / "flight.pdf";
  fs::create_directories(pdf.parent_path());
  fs::remove(pdf);
  // A comment and a task: the text block ends with the task's details and
  // the comment.
  auto *memo = dynamic_cast<wxTextCtrl *>(w->FindWindow("edMemo"));
  auto *task = dynamic_cast<wxChoice *>(w->FindWindow("cbTask"));
  ASSERT_NE(memo, nullptr);
  ASSERT_NE(task, nullptr);
  memo->ChangeValue("Thermals along the ridge");
  task->SetSelection(1);
  w->DoOnTaskChange();
  auto backend = std::make_unique<qbtest::recordingPdfBackendT>(pdf.string());
  const qbtest::recordingPdfBackendT &drawn = *backend;
  MainForm->Printer().SetBackend(std::move(backend));
  dialogs_->printAnswers.push_back(PrintDialogRequestT{1, 999, 1, 999, true, 1});
  const std::uint16_t flags = qbFlightPrintFlags;
  qbFlightPrintFlags = 30;  // not on a single page
  PrintActiveChild(*MainForm);
  qbFlightPrintFlags = flags;
  Pump();
  ASSERT_TRUE(fs::exists(pdf));
  // Portrait: the first two hours, then four hours a page.
  const int pages = rtime <= 7200 ? 1 : 1 + (rtime - 7200 + 14399) / 14400;
  EXPECT_NE(qbtest::PdfInfo(pdf).find("Pages:           " + std::to_string(pages)), std::string::npos)
      << qbtest::PdfInfo(pdf);
  ASSERT_EQ(drawn.Pages().size(), static_cast<std::size_t>(pages));
  for (std::size_t page = 0; page < drawn.Pages().size(); ++page)
    EXPECT_EQ(qbtest::TextFaults(drawn.Pages()[page]), "") << "page " << page + 1;
  EXPECT_EQ(qbtest::PageFaults(pdf).value_or(""), "");
  const std::string first = qbtest::PdfText(pdf, 1);
  for (const char *caption : {"Flight nr.:", "Duration:", "max.Alti:", "Waypoints:"})
    EXPECT_NE(first.find(caption), std::string::npos) << caption;
  EXPECT_NE(first.find(FlightPageTexts(f).time), std::string::npos);
  EXPECT_NE(first.find("TO"), std::string::npos);
  EXPECT_NE(first.find("LA"), std::string::npos);
  for (const std::string &text : {std::string("Task:"), std::string("Success:"), GetLangStr(4002) + ":",
                                  std::string("Comment:"), std::string("Thermals along the ridge")})
    EXPECT_NE(first.find(text), std::string::npos) << text;
  // The footer comes after the clipped curves of every page: a clip once
  // ended leaves the page drawable.
  for (int page = 1; page <= pages; ++page)
    EXPECT_NE(qbtest::PdfText(pdf, page).find(FormatLangStr(1005, {page, pages})), std::string::npos) << page;
  // Printing left the flight as it was.
  EXPECT_EQ(f.flRTime, rtime);
  EXPECT_EQ(f.flRStart, rstart);
}

// The preview of a real log's flight: the first page drawn through the
// same render call as the paper, kept as a picture in flight-views/.
TEST_F(FlightViews, PreviewOfTheFirstPage) {
  const auto logs = qbtest::SharedDataFiles("igc", {".igc", ".IGC"});
  if (logs.empty()) GTEST_SKIP() << "no shared IGC logs";
  TMDIFlight *w = OpenLog(logs.front());
  ASSERT_NE(w, nullptr);
  const fs::path out = fs::current_path() / "flight-views";
  fs::create_directories(out);
  printerT &printer = MainForm->Printer();
  SetPrintFontFor(printer, *w);
  printer.SendPrintMsg(w, kPrintPrepare);
  TPrintPreview preview(MainForm, printer, w);
  preview.Show();
  Pump();
  Picture(&preview).SaveFile((out / "preview.png").string(), wxBITMAP_TYPE_PNG);
  // The page at 0.5 mm a pixel: text at the top left, the curves in
  // colour in the lower half.
  wxBitmap bmp(420, 594, 24);
  {
    wxMemoryDC dc(bmp);
    preview.RenderPage(dc, bmp.GetSize(), 1, false);
  }
  const wxImage page = bmp.ConvertToImage();
  page.SaveFile((out / "preview-page1.png").string(), wxBITMAP_TYPE_PNG);
  int dark = 0, coloured = 0;
  for (int y = 0; y < page.GetHeight(); ++y)
    for (int x = 0; x < page.GetWidth(); ++x) {
      const int r = page.GetRed(x, y), g = page.GetGreen(x, y), b = page.GetBlue(x, y);
      if (y < page.GetHeight() / 3 && x < page.GetWidth() / 2 && r < 80 && g < 80 && b < 80) ++dark;
      if (y > page.GetHeight() / 2 && (std::abs(r - g) > 60 || std::abs(g - b) > 60)) ++coloured;
    }
  EXPECT_GT(dark, 200);
  EXPECT_GT(coloured, 200);
  preview.Hide();
  Pump();
}

}  // namespace
