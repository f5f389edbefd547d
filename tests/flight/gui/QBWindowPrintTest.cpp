// The flight window's and the polar window's Print commands: through the
// platform's print dialog to a file, as the menu command runs them; the
// debug trace of the flight's print call; printed pages whose texts never
// run into each other (a real long flight and a polar of ten points, in
// English and in German); the polar's comment wrapped like the flight's.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "FlightWindowFixture.h"
#include "app/QBPgLaytModel.h"
#include "app/gui/QBPrintCmds.h"
#include "flight/gui/QBPolar.h"
#include "logbook/QBDbaseCalls.h"
#include "support/DecimalComma.h"
#include "support/GtkPrintDialog.h"
#include "support/PdfTools.h"
#include "support/PrintChecks.h"
#include "util/UCnvLib.h"
#include "util/gui/UPrtPdf.h"

namespace fs = std::filesystem;

namespace {

// A long real flight with a declared task (turn points, goal).
constexpr const char *kLongLog = "2024-06-16-XCT-RCL-01.igc";

// The debug output while it lives.
class DebugTrace : public wxLog {
 public:
  DebugTrace() : previous_(wxLog::SetActiveTarget(this)), level_(wxLog::GetLogLevel()) { wxLog::SetLogLevel(wxLOG_Max); }
  ~DebugTrace() override {
    wxLog::SetActiveTarget(previous_);
    wxLog::SetLogLevel(level_);
  }
  std::vector<std::string> lines;

 protected:
  void DoLogRecord(wxLogLevel level, const wxString &msg, const wxLogRecordInfo &) override {
    if (level == wxLOG_Debug) lines.push_back(msg.utf8_string());
  }

 private:
  wxLog *previous_;
  wxLogLevel level_;
};

class WindowPrinting : public FlightWindowTest {
 protected:
  fs::path Log(const char *name) {
    const fs::path dir = qbtest::SharedData("igc");
    return dir.empty() || !fs::exists(dir / name) ? fs::path() : dir / name;
  }
  // The main window with the log's flight window, and the Print command.
  TMDIFlight *OpenFlight(const fs::path &log, const char *module) {
    TMDIFlight *w = OpenLog(log, module);
    if (w) InstallPrintCommands(*MainForm);
    return w;
  }
  // A new polar of ten measured points, fitted, named and commented, as
  // the active window.
  TMDIPolar *OpenPolar(const std::string &memo) {
    RegisterPolarWindow();
    int nr = 0;
    OpenPolarWindow(nr, 1);
    Pump();
    if (PolarWindows().empty()) return nullptr;
    TMDIPolar *w = PolarWindows().back();
    paValListT points;
    for (int i = 0; i < 10; ++i) {
      const double vh = 6 + i, s = -0.02 * vh * vh + 0.36 * vh - 2.62;
      points.emplace_back(true, std::sqrt(vh * vh + s * s), s);
    }
    w->Model().Data.Points = points;
    w->Refit();
    dynamic_cast<wxTextCtrl *>(w->FindWindow("edName"))->ChangeValue(wxString::FromUTF8("Mantra M7 Größe M"));
    dynamic_cast<wxTextCtrl *>(w->FindWindow("edMemo"))->ChangeValue(wxString::FromUTF8(memo));
    w->SetModified(false);
    w->Activate();
    Pump();
    return w;
  }
  // The Print command on the PDF back end (the dialog seam answers); the
  // texts and rules as drawn are kept for LayoutFaults.
  void PrintToPdf(const fs::path &pdf) {
    auto backend = std::make_unique<qbtest::recordingPdfBackendT>(pdf.string());
    drawn_ = backend.get();
    MainForm->Printer().SetBackend(std::move(backend));
    MainForm->Printer().CurPage = 0;
    dialogs_->printAnswers.push_back(PrintDialogRequestT{1, 999, 1, 999, true, 1});
    MainForm->ExecuteAction(ActionET::acPrint);
    Pump();
  }
  // PrintToPdf with the flight's data and charts on pages of their own
  // (not on a single page); the print options as they were afterwards.
  void PrintPagesToPdf(const fs::path &pdf) {
    const std::uint16_t flags = qbFlightPrintFlags;
    qbFlightPrintFlags = 31 & ~1;
    PrintToPdf(pdf);
    qbFlightPrintFlags = flags;
  }
  // Words of every page that run into one another or stand outside the
  // printable area with its header and footer bands (A4, 20 mm margins);
  // texts printed through PrintToPdf that stand without a gap beside
  // another or a rule; rules on words and drawings in the margins.
  std::string LayoutFaults(const fs::path &pdf) {
    std::string faults = PageFaults(pdf);
    if (drawn_)
      for (std::size_t page = 0; page < drawn_->Pages().size(); ++page)
        if (const std::string f = qbtest::TextFaults(drawn_->Pages()[page]); !f.empty())
          faults += "page " + std::to_string(page + 1) + " as drawn:\n" + f;
    drawn_ = nullptr;
    for (int page = 1; page <= qbtest::PdfPages(pdf); ++page) {
      const auto words = qbtest::PdfWords(pdf, page);
      if (words.empty()) faults += "page " + std::to_string(page) + ": no text\n";
      const std::string overlaps = qbtest::OverlappingWords(words);
      if (!overlaps.empty()) faults += "page " + std::to_string(page) + " overlaps:\n" + overlaps;
      for (const auto &w : words)
        if (w.xMin < 56.6 - 1 || w.xMax > 595.3 - 56.6 + 1 || w.yMin < 56.6 - 20 || w.yMax > 841.9 - 56.6 + 20)
          faults += "page " + std::to_string(page) + " outside the printable area: " + w.text + "\n";
    }
    return faults;
  }
  // The shared page checks; nothing when they cannot run here.
  static std::string PageFaults(const fs::path &pdf) { return qbtest::PageFaults(pdf).value_or(""); }

  qbtest::recordingPdfBackendT *drawn_ = nullptr;
};

TEST_F(WindowPrinting, FlightAndPolarPrintThroughThePlatformDialogToAFile) {
  if (!qbtest::HavePdfTools()) GTEST_SKIP() << "poppler-utils missing";
  const fs::path log = Log(kLongLog);
  if (log.empty()) GTEST_SKIP() << "no shared IGC logs";
  TMDIFlight *flight = OpenFlight(log, "QBWResEN.dll");
  ASSERT_NE(flight, nullptr);
  const std::uint16_t flags = qbFlightPrintFlags;
  qbFlightPrintFlags = 31 & ~1;  // not on a single page
  // Portrait: the first two hours, then four hours a page.
  const std::int32_t rtime = flight->Flight().flRTime;
  const int flightPages = rtime <= 7200 ? 1 : 1 + (rtime - 7200 + 14399) / 14400;
  ASSERT_GE(flightPages, 2);
  const fs::path flightPdf = root_.path() / "flight.pdf";
  DebugTrace trace;
  ASSERT_TRUE(qbtest::PrintThroughPlatformDialog([] { MainForm->ExecuteAction(ActionET::acPrint); }, {flightPdf}));
  qbFlightPrintFlags = flags;
  EXPECT_TRUE(dialogs_->printRequests.empty()) << "the platform's dialog, not the seam";
  EXPECT_TRUE(dialogs_->boxes.empty());
  ASSERT_TRUE(fs::exists(flightPdf));
  EXPECT_EQ(qbtest::PdfPages(flightPdf), flightPages);
  EXPECT_EQ(LayoutFaults(flightPdf), "") << "on the platform's printer";
  const std::string first = qbtest::PdfText(flightPdf, 1);
  for (const std::string &t : {std::string("Quillbar : ") + flight->GetTitle().utf8_string(), std::string("Flight nr.:"),
                               std::string("Waypoints:"), FormatLangStr(1005, {1, flightPages})})
    EXPECT_NE(first.find(t), std::string::npos) << t << "\n" << first;
  // The trace of the print call, phase and printer, in and out.
  char printer[32];
  std::snprintf(printer, sizeof printer, "%p", static_cast<void *>(&MainForm->Printer()));
  const std::vector<std::string> expected{"->TMainForm.DoOnPrintExecute",
                                          std::string("->TMDIFlight.Print(1) ") + printer,
                                          std::string("<-TMDIFlight.Print(1) ") + printer,
                                          std::string("->TMDIFlight.Print(2) ") + printer,
                                          std::string("<-TMDIFlight.Print(2) ") + printer};
  std::vector<std::string> lines;
  for (const std::string &l : trace.lines)
    if (l.rfind("->T", 0) == 0 || l.rfind("<-T", 0) == 0) lines.push_back(l);
  ASSERT_GE(lines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
  EXPECT_EQ(lines.back(), "<-TMainForm.DoOnPrintExecute");

  // The polar window's Print command.
  TMDIPolar *polar = OpenPolar("Gemessen am Niesen");
  ASSERT_NE(polar, nullptr);
  const fs::path polarPdf = root_.path() / "polar.pdf";
  ASSERT_TRUE(qbtest::PrintThroughPlatformDialog([] { MainForm->ExecuteAction(ActionET::acPrint); }, {polarPdf}));
  ASSERT_TRUE(fs::exists(polarPdf));
  EXPECT_EQ(qbtest::PdfPages(polarPdf), 1);
  EXPECT_EQ(LayoutFaults(polarPdf), "") << "on the platform's printer";
  const std::string text = qbtest::PdfText(polarPdf, 1);
  for (const char *t : {"Technical data by manufacturer:", "Mantra M7 Größe M", "best glide", "Gemessen am Niesen"})
    EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
}

// The pages of a real long flight (with its task in English, without one in
// German) and of a polar, in each language: every text a gap clear of
// every other and of every rule, all on the paper, nothing in the margins.
class LayoutPrinting : public WindowPrinting, public testing::WithParamInterface<const char *> {};

TEST_P(LayoutPrinting, PrintedTextsDoNotOverlap) {
  if (!qbtest::HavePdfTools()) GTEST_SKIP() << "poppler-utils missing";
  const fs::path log = Log(kLongLog);
  if (log.empty()) GTEST_SKIP() << "no shared IGC logs";
  const fs::path out = fs::current_path() / "print-out";
  fs::create_directories(out);
  const std::string module = GetParam();
  TMDIFlight *flight = OpenFlight(log, module.c_str());
  ASSERT_NE(flight, nullptr);
  dynamic_cast<wxTextCtrl *>(flight->FindWindow("edMemo"))
      ->ChangeValue("Thermals along the ridge; base 2900 m, strong north wind at the last turn point.");
  // In German without a task: the comment then starts at the top of the
  // area right of the data, under the header's rule.
  if (module == "QBWResGE.dll") {
    auto *task = dynamic_cast<wxChoice *>(flight->FindWindow("cbTask"));
    ASSERT_NE(task, nullptr);
    task->SetSelection(0);
    flight->DoOnTaskChange();
    ASSERT_EQ(flight->Flight().flTaNr, 0);
  }
  const fs::path flightPdf = out / ("layout-flight-" + module + ".pdf");
  PrintPagesToPdf(flightPdf);
  ASSERT_TRUE(fs::exists(flightPdf));
  EXPECT_GE(qbtest::PdfPages(flightPdf), 2);
  EXPECT_EQ(LayoutFaults(flightPdf), "");

  ASSERT_NE(OpenPolar("Gemessen am Niesen, Nordwind 10 km/h."), nullptr);
  const fs::path polarPdf = out / ("layout-polar-" + module + ".pdf");
  PrintToPdf(polarPdf);
  ASSERT_TRUE(fs::exists(polarPdf));
  EXPECT_EQ(LayoutFaults(polarPdf), "");
  for (TMDIPolar *w : PolarWindows()) w->SetModified(false);
}

INSTANTIATE_TEST_SUITE_P(InBothLanguages, LayoutPrinting, testing::Values("QBWResEN.dll", "QBWResGE.dll"),
                         [](const testing::TestParamInfo<const char *> &info) {
                           return std::string(info.param).substr(6, 2);
                         });

// The polar's comment: a line of 40 words wraps inside its area, a tab
// stays a gap, nothing is cut at the page's edge.
TEST_F(WindowPrinting, ThePolarsCommentIsWrapped) {
  if (!qbtest::HavePdfTools()) GTEST_SKIP() << "poppler-utils missing";
  const fs::path log = Log("20241007TZN.igc");
  if (log.empty()) GTEST_SKIP() << "no shared IGC logs";
  ASSERT_NE(OpenFlight(log, "QBWResEN.dll"), nullptr);
  std::string memo = "Column\tTabbed";
  for (int i = 0; i < 40; ++i) memo += " word" + std::to_string(i);
  ASSERT_NE(OpenPolar(memo + "\nSecond paragraph."), nullptr);
  const fs::path pdf = root_.path() / "memo.pdf";
  PrintToPdf(pdf);
  ASSERT_TRUE(fs::exists(pdf));
  const auto words = qbtest::PdfWords(pdf, 1);
  auto find = [&](const std::string &t) -> const qbtest::PdfWordT * {
    for (const auto &w : words)
      if (w.text == t) return &w;
    return nullptr;
  };
  for (int i = 0; i < 40; ++i) {
    const auto *w = find("word" + std::to_string(i));
    ASSERT_NE(w, nullptr) << "word" << i << "\n" << qbtest::PdfText(pdf, 1);
    EXPECT_LT(w->xMax, 595.3 - 56.6 + 0.5) << "inside the printable area: word" << i;
  }
  const auto *column = find("Column");
  const auto *tabbed = find("Tabbed");
  ASSERT_TRUE(column && tabbed);
  EXPECT_NEAR(column->yMin, tabbed->yMin, 0.5);
  EXPECT_GT(tabbed->xMin - column->xMax, 3.0) << "the tab stays a gap";
  const auto *last = find("word39");
  const auto *second = find("Second");
  ASSERT_TRUE(last && second);
  EXPECT_GT(last->yMin, column->yMin) << "the line wrapped";
  EXPECT_GT(second->yMin, last->yMin) << "the next paragraph below";
}

// In German with the user's decimal comma: the printed climb axis is
// written like the page's maximum climb and the data page, with a comma,
// and reaches over the whole climb curve it stands beside, the labels
// a step apart from top to bottom.
TEST_F(WindowPrinting, InGermanTheClimbAxisIsWrittenLikeTheHeaderAndHoldsTheCurve) {
  if (!qbtest::HavePdfTools()) GTEST_SKIP() << "poppler-utils missing";
  const fs::path log = Log(kLongLog);
  if (log.empty()) GTEST_SKIP() << "no shared IGC logs";
  const DecimalCommaT comma;
  const CnvLocaleT german = GetCnvLocale();
  TMDIFlight *flight = OpenFlight(log, "QBWResGE.dll");
  ASSERT_NE(flight, nullptr);
  const fs::path pdf = root_.path() / "climb.pdf";
  PrintPagesToPdf(pdf);
  ASSERT_TRUE(fs::exists(pdf));
  ASSERT_NE(drawn_, nullptr);
  ASSERT_FALSE(drawn_->Pages().empty());
  const flDataT &f = flight->Flight();
  // Page 1: the header's maximum climb and the climb axis's labels (the
  // only texts that are a bare number with one decimal).
  const std::regex label("-?[0-9]+[.,][0-9]");
  std::vector<qbtest::DrawnTextT> labels;
  std::string climb;
  const auto &texts = drawn_->Pages()[0].texts;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (std::regex_match(texts[i].text, label) && !texts[i].turned) labels.push_back(texts[i]);
    if (texts[i].text.rfind("max. Steigen", 0) == 0 && i + 1 < texts.size()) climb = texts[i + 1].text;
  }
  auto *shown = dynamic_cast<wxTextCtrl *>(flight->FindWindow("edVMax"));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(climb, shown->GetValue().utf8_string()) << "as the data page shows it";
  EXPECT_NE(climb.find(','), std::string::npos) << climb;
  ASSERT_GE(labels.size(), 3u);
  std::sort(labels.begin(), labels.end(), [](const auto &a, const auto &b) { return a.top < b.top; });
  std::vector<double> values;
  for (const auto &l : labels) {
    EXPECT_EQ(l.text.find('.'), std::string::npos) << "the user's decimal comma: " << l.text;
    values.push_back(StrToDouble(l.text, german));
  }
  for (std::size_t i = 1; i < values.size(); ++i)
    EXPECT_NEAR(values[i - 1] - values[i], values[0] - values[1], 1e-9) << "a step apart: " << labels[i].text;
  EXPECT_GE(values.front() * 10, f.VarioMax) << "the top label over the highest climb of the curve";
  EXPECT_LE(values.back() * 10, f.VarioMin) << "the bottom label under the deepest sink";
}

}  // namespace
