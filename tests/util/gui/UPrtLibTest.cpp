// The printer object on its PDF back end (texts with umlauts, landscape
// pages read back by pdftotext), its colour and pen mapping, the print
// dialogs through the dialog seam, a print aborted in the middle, a render
// error, the progress dialog and the preview form.
#include "util/gui/UPrtLib.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "platform/langmod/RuntimeFiles.h"
#include "support/FileNodes.h"
#include "support/GtkPrintDialog.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/PdfTools.h"
#include "support/RecordingDialogs.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/TestSupport.h"
#include "platform/langmod/ULangLib.h"
#include "util/gui/UDlgAbrt.h"
#include "util/gui/UPrtPdf.h"
#include "util/gui/UPrtPrev.h"

namespace fs = std::filesystem;

namespace {

// A document of `pages` pages: each page writes "Seite n – Größe" and its
// number; records what was rendered. Optional hooks per page.
class FakeTarget : public printTargetIntf {
 public:
  explicit FakeTarget(int pages) : pages_(pages) {}
  void Print(int phase, printerT &p) override {
    EXPECT_TRUE(p.Rendering);
    if (phase == kPrintPrepare) {
      p.PageCount = pages_;
      p.Title = "Testdruck Größe";
      ++prepared;
      return;
    }
    rendered.push_back(p.CurPage);
    wxDC &dc = p.GetDC();
    dc.SetFont(p.MakeFont(50));
    dc.DrawText(wxString::FromUTF8("Seite " + std::to_string(p.CurPage) + " Größe Übung"), p.PrintRect.Left,
                p.PrintRect.Top);
    dc.DrawLine(p.PrintRect.Left, p.PrintRect.Bottom, p.PrintRect.Right, p.PrintRect.Bottom);
    if (onPage) onPage(p.CurPage);
  }
  int pages_;
  int prepared = 0;
  std::vector<int> rendered;
  std::function<void(int)> onPage;
};

class PrinterTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    SetProgramDir(qbtest::SourceDir() / "data");
    ASSERT_TRUE(InitLanguage("QBWRESEN.DLL"));
    owner_ = new wxFrame(nullptr, wxID_ANY, "owner");
    owner_->Show();
  }
  void TearDown() override {
    if (owner_) owner_->Destroy();
    for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
    ReleaseLanguage();
    SetProgramDir({});
  }
  fs::path Pdf(const std::string &name) { return dir_.path() / name; }
  std::unique_ptr<printerT> MakePrinter(const fs::path &pdf, printPaperT paper = {}) {
    auto p = std::make_unique<printerT>(std::make_unique<pdfPrintBackendT>(pdf.string(), paper));
    p->OwnerForm = owner_;
    return p;
  }
  pdfPrintBackendT &Pdf(printerT &p) { return dynamic_cast<pdfPrintBackendT &>(p.Backend()); }

  qbtest::TempDir dir_;
  qbtest::ScopedRecordingDialogs boxes_;
  wxFrame *owner_ = nullptr;
};

TEST_F(PrinterTest, PdfBackEndKeepsUmlautsAndLandsLandscapePagesOnThePaper) {
  if (!qbtest::HavePdfTools()) GTEST_SKIP() << "poppler-utils missing";
  for (bool portrait : {true, false}) {
    const fs::path pdf = Pdf(portrait ? "portrait.pdf" : "landscape.pdf");
    printPaperT paper;
    if (!portrait) paper = {2970, 2100, false};
    auto printer = MakePrinter(pdf, paper);
    FakeTarget target(2);
    printer->SendPrintMsg(&target, kPrintPrepare);
    printer->Range = {1, 2, 1, 2, true};
    ASSERT_TRUE(printer->Print(owner_, &target));
    const std::string info = qbtest::PdfInfo(pdf);
    EXPECT_NE(info.find(" 2\nEncrypted"), std::string::npos) << info;
    EXPECT_NE(info.find(portrait ? "595.276 x 841.89" : "841.89 x 595.276"), std::string::npos) << info;
    EXPECT_NE(info.find("Testdruck Größe"), std::string::npos) << info;
    const std::string text = qbtest::PdfText(pdf, 0, "");
    EXPECT_NE(text.find("Seite 1 Größe Übung"), std::string::npos) << text;
    EXPECT_NE(text.find("Seite 2 Größe Übung"), std::string::npos) << text;
    // The text stands at the printable rectangle's corner, 20 mm in: in
    // points about 56.7 from the left edge.
    const std::string box = qbtest::PdfText(pdf, 1, "-bbox");
    EXPECT_NE(box.find("xMin=\"56."), std::string::npos) << box.substr(0, 800);
    EXPECT_EQ(printer->CurPage, 0) << "CurPage is restored after a print";
  }
}

TEST_F(PrinterTest, PaperMarginsColoursAndPens) {
  auto printer = MakePrinter(Pdf("x.pdf"));
  EXPECT_EQ(printer->PrintRect, (printRectT{200, 200, 1900, 2770}));
  EXPECT_EQ(printer->LinesPerPage, 73);
  EXPECT_EQ(printer->PaperText, "210x297 mm");
  EXPECT_EQ(printer->Title, "Quillbar printout");
  printer->SetMarginTop(100);
  printer->SetLineHeight(50);
  EXPECT_EQ(printer->PrintRect.Top, 100);
  EXPECT_EQ(printer->LinesPerPage, 2670 / 50);

  struct Row {
    int colours;
    std::uint32_t in, out;
  };
  const Row rows[] = {{1 << 24, 0xC0C0C0, 0},        {1 << 24, 0x808080, 0},        {1 << 24, 0x0000FF, 0x0000FF},
                      {1 << 24, 0xFFFFFF, 0xFFFFFF}, {2, 0x0000FF, 0},              {2, 0xFFFF00, 0x80807F},
                      {2, 0xFFFFFF, 0xFFFFFF},       {2, 0x5F5F5E, 0},              {2, 0x5F5F5F, 0x80807F},
                      {2, 0xC4C4C4, 0x80807F},       {2, 0xC4C4C5, 0xFFFFFF}};
  for (const Row &r : rows) {
    printer->NumColors = r.colours;
    printer->Rendering = false;
    EXPECT_EQ(printer->PrintColor(r.in), r.in) << "unchanged outside rendering";
    printer->Rendering = true;
    EXPECT_EQ(printer->PrintColor(r.in), r.out) << std::hex << r.in << " colours " << std::dec << r.colours;
  }
  EXPECT_EQ(printer->PenWidth(1), 2);
  printer->Rendering = false;
  EXPECT_EQ(printer->PenWidth(1), 1);
  EXPECT_TRUE(printer->IsPrinterDC());
  EXPECT_THROW(printer->GetDC(), std::logic_error);
}

TEST_F(PrinterTest, ThePdfBackEndsPrintDialogIsTheDialogSeam) {
  auto printer = MakePrinter(Pdf("d.pdf"));
  FakeTarget zero(0);
  EXPECT_FALSE(printer->PrintWithDialog(owner_, &zero));  // Cancel (the recorder's default)
  ASSERT_EQ(boxes_->printRequests.size(), 1u);
  EXPECT_EQ(boxes_->printRequests[0].minPage, 1);
  EXPECT_EQ(boxes_->printRequests[0].maxPage, 0);  // a target of 0 pages offers 1 to 0
  EXPECT_TRUE(boxes_->printRequests[0].allPages);

  FakeTarget five(5);
  PrintDialogRequestT answer;
  answer.allPages = false;
  answer.fromPage = 2;
  answer.toPage = 4;
  boxes_->printAnswers.push_back(answer);
  ASSERT_TRUE(printer->PrintWithDialog(owner_, &five));
  EXPECT_EQ(five.rendered, (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(printer->Range.From, 2);
  EXPECT_EQ(printer->Range.To, 4);
  EXPECT_EQ(printer->CurPage, 1);
  EXPECT_EQ(five.prepared, 1);
  // With CurPage set, the next dialog preselects the range.
  boxes_->printAnswers.push_back(std::nullopt);
  EXPECT_FALSE(printer->PrintWithDialog(owner_, &five));
  EXPECT_FALSE(boxes_->printRequests.back().allPages);
  EXPECT_EQ(boxes_->printRequests.back().fromPage, 2);
  EXPECT_EQ(five.rendered.size(), 3u) << "Cancel prints nothing";

  // Set-up: Cancel changes nothing; OK turns the paper.
  EXPECT_FALSE(printer->SetupDialog(owner_, nullptr));
  boxes_->setupAnswers.push_back(PrinterSetupRequestT{false, 2100, 2970});
  ASSERT_TRUE(printer->SetupDialog(owner_, nullptr));
  EXPECT_FALSE(printer->Portrait);
  EXPECT_EQ(printer->PaperWidth, 2970);
  EXPECT_EQ(printer->PrintRect, (printRectT{200, 200, 2770, 1900}));
}

TEST_F(PrinterTest, AbortAfterPageTwoEndsTheDocumentAsAborted) {
  const fs::path pdf = Pdf("abort.pdf");
  auto printer = MakePrinter(pdf);
  FakeTarget target(5);
  printer->SendPrintMsg(&target, kPrintPrepare);
  printer->Range = {2, 4, 1, 5, false};
  printer->CurPage = 3;
  target.onPage = [&](int page) {
    ASSERT_NE(AbortDlg(), nullptr);
    EXPECT_FALSE(owner_->IsEnabled()) << "the owner is disabled while the dialog is open";
    EXPECT_EQ(AbortDlg()->Message()->GetLabel().utf8_string(), "Printing page " + std::to_string(page) + " of 4");
    if (page == 2) {
      wxCommandEvent click(wxEVT_BUTTON, AbortDlg()->AbortButton()->GetId());
      AbortDlg()->AbortButton()->GetEventHandler()->ProcessEvent(click);
    }
  };
  EXPECT_FALSE(printer->Print(owner_, &target));
  EXPECT_EQ(target.rendered, (std::vector<int>{2}));
  EXPECT_TRUE(Pdf(*printer).LastAborted());
  EXPECT_FALSE(fs::exists(pdf)) << "an aborted document leaves no file";
  EXPECT_EQ(AbortDlg(), nullptr);
  EXPECT_TRUE(owner_->IsEnabled());
  EXPECT_EQ(printer->CurPage, 3);
  EXPECT_TRUE(AbortDlgAborted()) << "the flag survives the close";

  // The whole range prints when nobody aborts; the caption names the title.
  target.rendered.clear();
  target.onPage = [&](int) { EXPECT_EQ(AbortDlg()->GetTitle().utf8_string(), "Printing Testdruck Größe"); };
  EXPECT_TRUE(printer->Print(owner_, &target));
  EXPECT_EQ(target.rendered, (std::vector<int>{2, 3, 4}));
  EXPECT_FALSE(AbortDlgAborted());
  EXPECT_TRUE(fs::exists(pdf));
}

// What stands under the PDF's name stays as it was when no whole document
// is made: a file of the user's when the print is aborted after page two,
// and a named pipe, which is refused with an error naming it (nothing is
// written into it).
TEST_F(PrinterTest, WhatStandsUnderThePdfsNameStaysWhenNoWholeDocumentIsMade) {
  const fs::path pdf = Pdf("kept.pdf");
  const std::string old = "%PDF-1.4 the pilot's own\n";
  qbtest::WriteFileBytes(pdf, old);
  auto printer = MakePrinter(pdf);
  FakeTarget target(5);
  printer->SendPrintMsg(&target, kPrintPrepare);
  target.onPage = [&](int page) {
    if (page != 2) return;
    wxCommandEvent click(wxEVT_BUTTON, AbortDlg()->AbortButton()->GetId());
    AbortDlg()->AbortButton()->GetEventHandler()->ProcessEvent(click);
  };
  EXPECT_FALSE(printer->Print(owner_, &target));
  EXPECT_TRUE(Pdf(*printer).LastAborted());
  ASSERT_TRUE(fs::exists(pdf)) << "the pilot's file is gone";
  EXPECT_EQ(qbtest::ReadFileBytes(pdf), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1) << "a working file stays";

  qbtest::SpecialNodeT fifo(Pdf("pipe.pdf"), qbtest::SpecialNodeT::KindET::kFifo);
  if (!fifo.MadeOrSaySkipped()) return;
  // Another end for the pipe: a writer that opens it goes on at once.
  const int reader = ::open(fifo.Path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  auto piped = MakePrinter(fifo.Path());
  piped->SendPrintMsg(&target, kPrintPrepare);
  target.onPage = nullptr;
  std::string error = "no error";
  try {
    piped->Print(owner_, &target);
  } catch (const std::runtime_error &e) {
    error = e.what();
  }
  std::string inPipe;
  for (char c; reader >= 0 && ::read(reader, &c, 1) == 1;) inPipe += c;
  if (reader >= 0) ::close(reader);
  EXPECT_EQ(error.rfind("The printout could not be started.\n", 0), 0u) << error;
  EXPECT_NE(error.find(fifo.Path().string()), std::string::npos) << error;
  EXPECT_NE(error.find("named pipe"), std::string::npos) << error;
  EXPECT_EQ(inPipe, "");
  EXPECT_TRUE(fifo.Unchanged());
  EXPECT_TRUE(owner_->IsEnabled());
}

TEST_F(PrinterTest, ARenderErrorClosesTheDialogAndIsThrownOnce) {
  const fs::path pdf = Pdf("error.pdf");
  auto printer = MakePrinter(pdf);
  FakeTarget target(3);
  printer->SendPrintMsg(&target, kPrintPrepare);
  printer->Range = {1, 3, 1, 3, true};
  target.onPage = [](int page) {
    if (page == 2) throw std::runtime_error("spool full");
  };
  EXPECT_THROW(printer->Print(owner_, &target), std::runtime_error);
  EXPECT_EQ(AbortDlg(), nullptr);
  EXPECT_TRUE(owner_->IsEnabled());
  EXPECT_FALSE(printer->Rendering);
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_TRUE(boxes_->boxes.empty()) << "the caller shows the error, not the printer";
  // A file that cannot be made: the document does not start.
  auto bad = MakePrinter(dir_.path() / "no such folder" / "x.pdf");
  bad->SendPrintMsg(&target, kPrintPrepare);
  bad->Range = {1, 1, 1, 3, false};
  target.onPage = nullptr;
  try {
    bad->Print(owner_, &target);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error &e) {
    EXPECT_EQ(std::string(e.what()).rfind("The printout could not be started.\n", 0), 0u) << e.what();
  }
  EXPECT_TRUE(owner_->IsEnabled());
}

// A PDF printout onto a name that takes no file, or past what the process
// may write, in German: the step that failed, then the file and why in the
// program's words; what stood there stays as it was, no working file stays.
TEST_F(PrinterTest, APdfThatCannotBeWrittenNamesTheFileAndWhyInGerman) {
  ASSERT_TRUE(InitLanguage("QBWRESGE.DLL"));
  const struct {
    const char *name;
    std::function<void(const fs::path &)> make;
    const char *step;  // empty: the step the first refused write falls in
    const char *reason;
    bool sizeLimit = false;
  } rows[] = {
      {"a folder", [](const fs::path &p) { fs::create_directory(p); }, "Der Ausdruck konnte nicht begonnen werden.",
       "unter diesem Namen steht ein Ordner, keine Datei"},
      {"a named pipe", [](const fs::path &p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); },
       "Der Ausdruck konnte nicht begonnen werden.",
       "es ist keine gewöhnliche Datei, sondern ein Gerät, eine benannte Pipe (FIFO) oder ein Socket"},
      {"a link to a folder that is not there", [](const fs::path &p) { fs::create_symlink("fehlt/x.pdf", p); },
       "Der Ausdruck konnte nicht begonnen werden.", "der Ordner, in den geschrieben werden soll, ist nicht vorhanden"},
      {"more than the process may write", [](const fs::path &) {}, "",
       "die Datei würde größer, als das Dateisystem erlaubt", true},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    qbtest::TempDir dir;
    const fs::path pdf = dir / "Flug.pdf";
    r.make(pdf);
    const auto type = fs::symlink_status(pdf).type();
    auto printer = MakePrinter(pdf);
    FakeTarget target(2);
    printer->SendPrintMsg(&target, kPrintPrepare);
    printer->Range = {1, 2, 1, 2, true};
    std::string error = "no error";
    try {
      std::optional<qbtest::FileSizeLimitT> limit;
      if (r.sizeLimit) limit.emplace(64);
      printer->Print(owner_, &target);
    } catch (const std::runtime_error &e) {
      error = e.what();
    }
    const std::string::size_type lineEnd = error.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << error;
    if (*r.step) EXPECT_EQ(error.substr(0, lineEnd), r.step);
    EXPECT_EQ(error.substr(lineEnd + 1),
              "Die Datei '" + pdf.string() + "' kann nicht geschrieben werden: " + r.reason + ".");
    EXPECT_EQ(fs::symlink_status(pdf).type(), type);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
              type == fs::file_type::not_found ? 0 : 1)
        << "a working file stays";
    EXPECT_TRUE(owner_->IsEnabled());
  }
}

TEST_F(PrinterTest, ProgressDialogFunctions) {
  AbortDlgStart(owner_, "Export");
  ASSERT_NE(AbortDlg(), nullptr);
  EXPECT_EQ(AbortDlg()->GetTitle().utf8_string(), "Export");
  EXPECT_FALSE(AbortDlg()->BarPanel()->IsShown());
  EXPECT_FALSE(owner_->IsEnabled());
  AbortDlgProgress(0, 5, 10);
  EXPECT_TRUE(AbortDlg()->BarPanel()->IsShown());
  EXPECT_EQ(AbortDlg()->Bar()->GetValue() * 2, AbortDlg()->Bar()->GetRange());
  AbortDlgProgress(0, 0, 0);
  EXPECT_FALSE(AbortDlg()->BarPanel()->IsShown());
  AbortDlgMessage("Flight 3");
  EXPECT_EQ(AbortDlg()->Message()->GetLabel().utf8_string(), "Flight 3");
  // A second start re-captions the open dialog.
  TAbortForm *first = AbortDlg();
  AbortDlgStart(owner_, "Import");
  EXPECT_EQ(AbortDlg(), first);
  EXPECT_EQ(first->GetTitle().utf8_string(), "Import");
  // The operation interface of the dialog; one error box.
  OperationIntf &op = *AbortDlg();
  op.SetProgressMax(4);
  op.SetProgress(2);
  EXPECT_EQ(AbortDlgState().Percent(), 50);
  op.ShowError("disk full");
  op.ShowError("second");
  EXPECT_EQ(boxes_->boxes.size(), 1u);
  // Closing by the window manager counts as Abort.
  AbortDlg()->Close();
  EXPECT_EQ(AbortDlg(), nullptr);
  EXPECT_TRUE(AbortDlgAborted());
  EXPECT_TRUE(owner_->IsEnabled());
  {
    abortDlgScopeT scope(owner_, "Backup");
    EXPECT_FALSE(AbortDlgAborted());
    EXPECT_FALSE(scope.Operation().IsCancelled());
    // Abort closes the window while the job still reports to the scope.
    OperationIntf &job = scope.Operation();
    job.SetProgressMax(10);
    wxCommandEvent click(wxEVT_BUTTON, AbortDlg()->AbortButton()->GetId());
    AbortDlg()->AbortButton()->GetEventHandler()->ProcessEvent(click);
    wxTheApp->ProcessIdle();
    EXPECT_EQ(AbortDlg(), nullptr);
    job.SetText("row 7");
    job.SetProgress(7);
    EXPECT_TRUE(job.IsCancelled());
  }
  EXPECT_EQ(AbortDlg(), nullptr);
  EXPECT_TRUE(owner_->IsEnabled());
}

TEST_F(PrinterTest, PreviewNavigatesZoomsAndDrawsThroughTheRenderCall) {
  auto printer = MakePrinter(Pdf("p.pdf"));
  FakeTarget target(3);
  printer->SendPrintMsg(&target, kPrintPrepare);
  owner_->SetClientSize(1000, 800);
  TPrintPreview preview(owner_, *printer, &target);
  preview.Show();
  wxTheApp->Yield(true);
  EXPECT_TRUE(preview.Model().TwoPages());
  EXPECT_TRUE(preview.PageBox(2)->IsShown());
  EXPECT_EQ(preview.PrinterLine()->GetLabel().utf8_string(), "PDF [" + Pdf("p.pdf").string() + "], 210x297 mm");
  EXPECT_FALSE(preview.Action(2)->IsEnabled());  // previous
  EXPECT_TRUE(preview.Action(3)->IsEnabled());   // next
  preview.DoNextPage();
  preview.DoNextPage();
  EXPECT_EQ(preview.Model().Page(), 3);
  EXPECT_FALSE(preview.Action(3)->IsEnabled());
  preview.HandleKey(WXK_HOME, 0);
  EXPECT_EQ(preview.Model().Page(), 1);
  preview.HandleKey(WXK_PAGEDOWN, wxMOD_CONTROL);
  EXPECT_EQ(preview.Model().Page(), 3);
  preview.HandleKey(WXK_PAGEUP, 0);
  EXPECT_EQ(preview.Model().Page(), 2);
  for (int i = 0; i < 7; ++i) preview.HandleKey(WXK_NUMPAD_ADD, 0);
  EXPECT_EQ(preview.Model().Zoom(), 5);
  EXPECT_FALSE(preview.Action(5)->IsEnabled());
  preview.DoDoublePage();
  EXPECT_FALSE(preview.Model().TwoPages());
  EXPECT_EQ(preview.Model().Zoom(), 0);

  // A page is drawn through the same render call, into any DC.
  target.rendered.clear();
  wxBitmap bmp(210, 297);
  {
    wxMemoryDC dc(bmp);
    preview.RenderPage(dc, wxSize(210, 297), 2, false);
  }
  EXPECT_EQ(target.rendered, (std::vector<int>{2}));
  EXPECT_EQ(printer->PreviewDC, nullptr);
  EXPECT_EQ(preview.GetTitle().utf8_string(), "Testdruck Größe - 2/3");
  preview.Hide();
}

TEST_F(PrinterTest, PreviewOfAnEmptyDocument) {
  auto printer = MakePrinter(Pdf("e.pdf"));
  FakeTarget target(0);
  printer->SendPrintMsg(&target, kPrintPrepare);
  TPrintPreview preview(owner_, *printer, &target);
  EXPECT_FALSE(preview.Action(0)->IsEnabled());  // print
  EXPECT_FALSE(preview.Action(3)->IsEnabled());  // next
  EXPECT_FALSE(preview.Action(4)->IsEnabled());  // double
  wxBitmap bmp(100, 140);
  {
    wxMemoryDC dc(bmp);
    preview.RenderPage(dc, wxSize(100, 140), 1, false);
  }
  EXPECT_TRUE(target.rendered.empty()) << "page 1 stays empty of content";
  // Print from the preview prints the shown page with the preview as owner.
  FakeTarget two(2);
  printer->SendPrintMsg(&two, kPrintPrepare);
  TPrintPreview p2(owner_, *printer, &two);
  boxes_->printAnswers.push_back(PrintDialogRequestT{1, 2, 1, 2, false, 1});
  p2.DoPrint();
  EXPECT_EQ(two.rendered, (std::vector<int>{1, 2}));
  EXPECT_EQ(printer->OwnerForm, owner_);
}

// The platform's print dialog around the job (the printer object's own
// back end): the file printer, the pages and the copies chosen there are
// what is printed, with the progress dialog; Cancel in the dialog prints
// nothing; an abort leaves no file; a file that cannot be written is one
// error, thrown once the dialog and the job are over.
TEST_F(PrinterTest, ThePlatformDialogChoosesFilePagesAndCopies) {
  if (!qbtest::HavePdfTools()) GTEST_SKIP() << "poppler-utils missing";
  printerT printer;  // the platform printer
  printer.OwnerForm = owner_;
  FakeTarget target(5);
  std::vector<std::string> messages;
  target.onPage = [&](int) {
    ASSERT_NE(AbortDlg(), nullptr) << "the progress dialog shows while the platform prints";
    messages.push_back(AbortDlg()->Message()->GetLabel().utf8_string());
  };
  const fs::path pdf = Pdf("platform.pdf");
  bool printed = false;
  ASSERT_TRUE(qbtest::PrintThroughPlatformDialog([&] { printed = printer.PrintWithDialog(owner_, &target); },
                                                 {pdf, 2, 3, 2}));
  EXPECT_TRUE(printed);
  std::vector<int> pages = target.rendered;
  std::sort(pages.begin(), pages.end());
  EXPECT_EQ(pages, (std::vector<int>{2, 2, 3, 3})) << "pages 2 to 3, two copies";
  EXPECT_EQ(printer.Range.From, 2);
  EXPECT_EQ(printer.Range.To, 3);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), "Printing page 2 of 3");
  EXPECT_EQ(AbortDlg(), nullptr);
  EXPECT_TRUE(owner_->IsEnabled());
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_EQ(qbtest::PdfPages(pdf), 4);
  const std::string text = qbtest::PdfText(pdf, 0, "");
  EXPECT_EQ(text.find("Seite 1 "), std::string::npos) << text;
  EXPECT_NE(text.find("Seite 2 Größe Übung"), std::string::npos) << text;
  EXPECT_NE(text.find("Seite 3 Größe Übung"), std::string::npos) << text;
  EXPECT_EQ(text.find("Seite 4 "), std::string::npos) << text;
  // The text stands at the printable rectangle's corner, 20 mm in.
  EXPECT_NE(qbtest::PdfText(pdf, 1, "-bbox").find("xMin=\"56."), std::string::npos);
  // The dialog remembers the file printer: the printer line names it.
  EXPECT_EQ(printer.DeviceName, qbtest::FilePrinterName());

  // Cancel in the dialog.
  const fs::path none = Pdf("cancelled.pdf");
  target.rendered.clear();
  qbtest::PrintToFileT cancel{none};
  cancel.cancel = true;
  ASSERT_TRUE(qbtest::PrintThroughPlatformDialog([&] { printed = printer.PrintWithDialog(owner_, &target); }, cancel));
  EXPECT_FALSE(printed);
  EXPECT_TRUE(target.rendered.empty());
  EXPECT_FALSE(fs::exists(none));

  // Abort after page 2 of all pages.
  const fs::path aborted = Pdf("aborted.pdf");
  target.rendered.clear();
  printer.CurPage = 0;
  target.onPage = [&](int page) {
    if (page != 2) return;
    wxCommandEvent click(wxEVT_BUTTON, AbortDlg()->AbortButton()->GetId());
    AbortDlg()->AbortButton()->GetEventHandler()->ProcessEvent(click);
  };
  ASSERT_TRUE(qbtest::PrintThroughPlatformDialog([&] { printed = printer.PrintWithDialog(owner_, &target); }, {aborted}));
  EXPECT_FALSE(printed);
  EXPECT_EQ(target.rendered, (std::vector<int>{1, 2}));
  EXPECT_FALSE(fs::exists(aborted)) << "an aborted job leaves no file";
  EXPECT_TRUE(owner_->IsEnabled());

  // A file the platform cannot write.
  target.onPage = nullptr;
  std::string error;
  ASSERT_TRUE(qbtest::PrintThroughPlatformDialog(
      [&] {
        try {
          printer.PrintWithDialog(owner_, &target);
        } catch (const std::runtime_error &e) {
          error = e.what();
        }
      },
      {dir_.path() / "no such folder" / "x.pdf"}));
  EXPECT_EQ(error.rfind("The printout could not be finished.\n", 0), 0u) << error;
  EXPECT_NE(error.find("no such folder"), std::string::npos) << "the error names the file: " << error;
  EXPECT_EQ(AbortDlg(), nullptr);
  EXPECT_TRUE(owner_->IsEnabled());
  EXPECT_TRUE(boxes_->boxes.empty()) << "the caller shows the error, not the printer";
}

// Escape, typed as a user types it, closes the preview.
TEST_F(PrinterTest, EscapeClosesThePreview) {
  auto printer = MakePrinter(Pdf("esc.pdf"));
  FakeTarget target(2);
  bool stillOpen = false;
  qbtest::GuiScript script;
  const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  script.Then([&] { return qbtest::FindShown<TPrintPreview>() != nullptr; })
      .Then([&] {
        qbtest::KeyThroughWindowSystem(WXK_ESCAPE, wxMOD_NONE, qbtest::FindShown<TPrintPreview>());
        return true;
      })
      .Then([&] {
        TPrintPreview *preview = qbtest::FindShown<TPrintPreview>();
        if (!preview) return true;
        if (std::chrono::steady_clock::now() < cap) return false;
        stillOpen = true;  // never hang the test
        preview->EndModal(wxID_CLOSE);
        return true;
      });
  script.Start();
  printer->Preview(owner_, &target);
  EXPECT_TRUE(qbtest::PumpUntil([&] { return script.Finished(); }, 10));
  EXPECT_FALSE(stillOpen) << "Escape left the preview open";
}

}  // namespace
