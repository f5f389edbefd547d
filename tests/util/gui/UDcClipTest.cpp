// A scope's clip on the PDF back end (read back with pdftotext: what is
// drawn after the clip ends shows, what the clip cut off does not) and on a
// memory DC (an outer clip comes back when an inner one ends).
#include "util/gui/UDcClip.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "support/GuiTest.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "support/PdfTools.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"
#include "util/gui/UPrtLib.h"
#include "util/gui/UPrtPdf.h"

namespace fs = std::filesystem;

namespace {

class DcClip : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    SetProgramDir(qbtest::SourceDir() / "data");
    ASSERT_TRUE(InitLanguage("QBWRESEN.DLL"));
  }
  void TearDown() override {
    ReleaseLanguage();
    SetProgramDir({});
  }
  qbtest::ScopedRecordingDialogs boxes_;
};

// One page: texts before, inside and outside a clip, and after it.
class ClippedPage : public printTargetIntf {
 public:
  void Print(int phase, printerT &p) override {
    if (phase == kPrintPrepare) {
      p.PageCount = 1;
      p.Title = "clip";
      return;
    }
    wxDC &dc = p.GetDC();
    dc.SetFont(p.MakeFont(40));
    const int x = p.PrintRect.Left, y = p.PrintRect.Top;
    dc.DrawText("Beforeclip", x, y);
    {
      const dcClipT clip(dc, wxRect(x, y + 200, 800, 200));
      dc.DrawText("Insideclip", x, y + 250);
      dc.DrawText("Outsideclip", x, y + 600);
    }
    dc.DrawText("Afterclip", x, y + 900);
    dc.DrawLine(x, y + 1000, x + 500, y + 1000);
  }
};

TEST_F(DcClip, EndingAClipOnThePdfBackEndLeavesThePageDrawable) {
  if (!qbtest::HavePdfTools()) GTEST_SKIP() << "poppler-utils missing";
  qbtest::TempDir dir;
  const fs::path pdf = dir.path() / "clip.pdf";
  auto *owner = new wxFrame(nullptr, wxID_ANY, "owner");
  printerT printer(std::make_unique<pdfPrintBackendT>(pdf.string()));
  printer.OwnerForm = owner;
  ClippedPage page;
  printer.SendPrintMsg(&page, kPrintPrepare);
  printer.Range = {1, 1, 1, 1, true};
  ASSERT_TRUE(printer.Print(owner, &page));
  owner->Destroy();
  const std::string text = qbtest::PdfText(pdf, 1, "");
  for (const char *shown : {"Beforeclip", "Insideclip", "Afterclip"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << " in\n" << text;
  EXPECT_EQ(text.find("Outsideclip"), std::string::npos) << text;
}

TEST_F(DcClip, AnInnerClipGivesBackTheOuterOne) {
  wxBitmap bmp(100, 100, 24);
  wxMemoryDC dc(bmp);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(*wxBLACK_BRUSH);
  {
    const dcClipT outer(dc, wxRect(0, 0, 50, 100));
    {
      const dcClipT inner(dc, wxRect(0, 0, 20, 20));
      dc.DrawRectangle(0, 0, 100, 40);  // only 20 x 20 shows
    }
    dc.DrawRectangle(0, 60, 100, 40);  // only the left half shows
  }
  dc.DrawRectangle(0, 45, 100, 5);  // no clip any more
  dc.SelectObject(wxNullBitmap);
  const wxImage img = bmp.ConvertToImage();
  struct probeT {
    int x, y;
    bool black;
  } const probes[] = {{10, 10, true}, {30, 10, false}, {10, 30, false}, {10, 70, true},
                      {49, 70, true}, {60, 70, false}, {80, 47, true}};
  for (const probeT &p : probes)
    EXPECT_EQ(img.GetRed(p.x, p.y) == 0, p.black) << p.x << "," << p.y;
}

}  // namespace
