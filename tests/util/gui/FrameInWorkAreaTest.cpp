// The windows Quillbar places itself (the print preview over the main
// window's inside, dialogs centred over their owner) under the real window
// managers: the whole frame, the window manager's borders and title bar
// counted, stands inside the screen's work area; a dialog larger than the
// screen, whose smaller frame the window manager refuses, is left where it
// stands, its buttons where a click reaches them.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/gui/QBPgLayt.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"
#include "support/WindowManager.h"
#include "util/gui/ULangForms.h"
#include "util/gui/UNativeWin.h"
#include "util/gui/UPrtPdf.h"
#include "util/gui/UPrtPrev.h"

namespace {

using qbtest::WindowManagerET;

// A document of two pages that draws nothing.
class BlankDocument : public printTargetIntf {
 public:
  void Print(int phase, printerT &p) override {
    if (phase == kPrintPrepare) {
      p.PageCount = 2;
      p.Title = "Flug 12";
    }
  }
};

// A dialog of the program's, placed by its form base: centred over the
// main window, kept inside the work area.
class PlacedDialog : public llFormT<wxDialog> {
 public:
  explicit PlacedDialog(wxWindow *owner)
      : llFormT<wxDialog>(owner, wxID_ANY, "Einstellungen", wxDefaultPosition, wxSize(360, 300)) {
    ok = new wxButton(this, wxID_OK, "OK");
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddStretchSpacer();
    sizer->Add(ok, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizer(sizer);
  }
  wxButton *ok;
};

// The X window of the top-level `window`; 0 before it has one.
unsigned long XidOf(const wxTopLevelWindow &window) {
  GtkWidget *widget = window.GetHandle();
  GdkWindow *own = widget ? gtk_widget_get_window(widget) : nullptr;
  return own && GDK_IS_X11_WINDOW(own) ? gdk_x11_window_get_xid(own) : 0;
}

// The work area as the window manager `kind` publishes it on the root
// window (_NET_WORKAREA of the first desktop: left, top, width, height);
// the whole screen where it publishes none (twm, or none running: what
// stands on the root then was left by a window manager of an earlier test).
wxRect WorkArea(WindowManagerET kind) {
  const bool publishes = kind != WindowManagerET::kTwm && kind != WindowManagerET::kNone;
  const auto items = qbtest::WindowProperty32(DefaultRootWindow(qbtest::ToolkitXDisplay()), "_NET_WORKAREA");
  if (publishes && items.size() >= 4)
    return wxRect(static_cast<int>(items[0]), static_cast<int>(items[1]), static_cast<int>(items[2]),
                  static_cast<int>(items[3]));
  return wxRect(wxPoint(0, 0), wxGetDisplaySize());
}

std::string Text(const std::optional<wxRect> &r) {
  if (!r) return "(none)";
  return std::to_string(r->x) + "," + std::to_string(r->y) + " " + std::to_string(r->width) + "x" +
         std::to_string(r->height);
}

class FrameInWorkArea : public GuiTest, public ::testing::WithParamInterface<WindowManagerET> {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    SetProgramDir(qbtest::SourceDir() / "data");
    // German: the longest labels of the preview's bar.
    ASSERT_TRUE(InitLanguage("QBWRESGE.DLL"));
  }
  void TearDown() override {
    if (owner_) owner_->Destroy();
    qbtest::PumpPending();
    ReleaseLanguage();
    SetProgramDir({});
  }

  // The owner, a main window with a menu and a status line, its frame at
  // `frame` as near as the window manager grants it (within its borders).
  void ShowOwner(const wxRect &frame) {
    owner_ = new wxFrame(nullptr, wxID_ANY, "Quillbar");
    auto *file = new wxMenu;
    file->Append(wxID_PREVIEW, "Druck&vorschau");
    auto *bar = new wxMenuBar;
    bar->Append(file, "&Datei");
    owner_->SetMenuBar(bar);
    owner_->CreateStatusBar();
    owner_->SetSize(frame);
    owner_->Show();
    ASSERT_TRUE(qbtest::PumpUntil([&] { return FrameOnScreen(*owner_).has_value(); }, 60)) << "the owner never showed";
    AskFrameRect(*owner_, frame);
    const auto near = [&] {
      const auto now = qbtest::FrameRectOfWindow(XidOf(*owner_));
      return now && std::abs(now->x - frame.x) <= 30 && std::abs(now->y - frame.y) <= 30 &&
             std::abs(now->GetRight() - frame.GetRight()) <= 30 && std::abs(now->GetBottom() - frame.GetBottom()) <= 30;
    };
    ASSERT_TRUE(qbtest::PumpUntil(near, 30))
        << "the owner's frame stands at " << Text(qbtest::FrameRectOfWindow(XidOf(*owner_)));
  }

  // Waits until the window manager has placed `window` (framed it and
  // answered every request sent before), then until its frame stands
  // inside the work area with `control` whole inside the window (the window
  // has grown to its contents' width); false when it never does.
  bool PlacedInsideWorkArea(wxTopLevelWindow &window, const wxWindow &control, WindowManagerET kind) {
    if (!qbtest::PumpUntil([&] { return WindowOnScreen(window) && XidOf(window) != 0; }, 60)) return false;
    if (kind != WindowManagerET::kNone && kind != WindowManagerET::kTwm) {
      qbtest::WindowManagerRoundTrip roundTrip;
      qbtest::PumpUntil([&] { return roundTrip.Done(); }, 30);
    }
    const wxRect area = WorkArea(kind);
    return qbtest::PumpUntil(
        [&] {
          const auto frame = qbtest::FrameRectOfWindow(XidOf(window));
          return frame && area.Contains(*frame) &&
                 qbtest::ScreenRectOfWindow(XidOf(window)).Contains(control.GetScreenRect());
        },
        10);
  }

  qbtest::TempDir dir_;
  qbtest::ScopedRecordingDialogs boxes_;
  wxFrame *owner_ = nullptr;
};

// The main window near the right edge of the screen, a flight open, File >
// Print preview: the preview covers the main window's inside as far as it
// fits, its whole frame and its Close button on the screen.
TEST_P(FrameInWorkArea, ThePrintPreviewStandsInsideTheWorkAreaOnAScreen1024x768) {
  qbtest::ScopedWindowManager wm(GetParam());
  if (!wm.Running()) GTEST_SKIP() << wm.Why();
  ASSERT_EQ(wxGetDisplaySize(), wxSize(1024, 768));
  ShowOwner(wxRect(60, 40, 820, 600));
  if (HasFatalFailure()) return;

  printerT printer(std::make_unique<pdfPrintBackendT>((dir_.path() / "p.pdf").string(), printPaperT{}));
  printer.OwnerForm = owner_;
  BlankDocument document;
  printer.SendPrintMsg(&document, kPrintPrepare);
  TPrintPreview preview(owner_, printer, &document);
  preview.Show();
  const bool inside = PlacedInsideWorkArea(preview, *preview.Action(7), GetParam());
  const auto frame = qbtest::FrameRectOfWindow(XidOf(preview));
  EXPECT_TRUE(inside) << "frame " << Text(frame) << ", work area " << Text(WorkArea(GetParam()));
  const wxRect close = preview.Action(7)->GetScreenRect();
  EXPECT_TRUE(wxRect(wxPoint(0, 0), wxGetDisplaySize()).Contains(close)) << "Close at " << Text(close);
  preview.Hide();
}

// The main window low at the right of the screen, a dialog of the
// program's opened over it: centred over the main window as far as its
// inside goes, the window manager's title bar and borders would stand past
// the bottom of the work area; its whole frame and its OK button stand
// inside the work area.
TEST_P(FrameInWorkArea, ADialogOverTheMainWindowStandsInsideTheWorkAreaOnAScreen1024x768) {
  qbtest::ScopedWindowManager wm(GetParam());
  if (!wm.Running()) GTEST_SKIP() << wm.Why();
  ASSERT_EQ(wxGetDisplaySize(), wxSize(1024, 768));
  ShowOwner(wxRect(480, 440, 520, 310));
  if (HasFatalFailure()) return;
  wxWindow *oldTop = wxTheApp->GetTopWindow();
  wxTheApp->SetTopWindow(owner_);
  auto *dialog = new PlacedDialog(owner_);
  dialog->Show();
  const bool inside = PlacedInsideWorkArea(*dialog, *dialog->ok, GetParam());
  EXPECT_TRUE(inside) << "frame " << Text(qbtest::FrameRectOfWindow(XidOf(*dialog))) << ", work area "
                      << Text(WorkArea(GetParam()));
  dialog->Destroy();
  wxTheApp->SetTopWindow(oldTop);
}

// A window manager on a screen of 640 x 480 and the page layout dialog,
// whose inside stays at 640 x 480 (its contents ask for that much, and it
// cannot be resized): its frame cannot stand inside the work area, and the
// window manager refuses the keeper's request for a smaller one. The keeper
// ends at the refusal: however long the dialog then stays, the window
// manager is asked nothing more (round trips through it, the program's
// events handled after each, tell it nothing new of the dialog); and its
// buttons stay where a click through the window system reaches them, each
// with a part inside the screen.
class RefusedFrameInWorkArea : public FrameInWorkArea {};

TEST_P(RefusedFrameInWorkArea, ThePageLayoutDialogLargerThanTheScreenIsLeftWhereItStandsOnAScreen640x480) {
  qbtest::ScopedWindowManager wm(GetParam());
  if (!wm.Running()) GTEST_SKIP() << wm.Why();
  ASSERT_EQ(wxGetDisplaySize(), wxSize(640, 480));
  ShowOwner(wxRect(20, 20, 560, 400));
  if (HasFatalFailure()) return;
  printerT printer(std::make_unique<pdfPrintBackendT>((dir_.path() / "p.pdf").string(), printPaperT{}));
  printer.OwnerForm = owner_;
  wxWindow *oldTop = wxTheApp->GetTopWindow();
  wxTheApp->SetTopWindow(owner_);
  auto *dialog = new TPageLayoutDlg(owner_, printer);
  // What its contents ask for, which the toolkit never cuts.
  gtk_widget_set_size_request(gtk_bin_get_child(GTK_BIN(dialog->GetHandle())), 640, 480);
  int told = 0;
  g_signal_connect(dialog->GetHandle(), "configure-event",
                   G_CALLBACK(+[](GtkWidget *, GdkEvent *, gpointer count) -> gboolean {
                     ++*static_cast<int *>(count);
                     return FALSE;
                   }),
                   &told);
  dialog->Show();
  ASSERT_TRUE(qbtest::PumpUntil([&] { return WindowOnScreen(*dialog) && XidOf(*dialog) != 0; }, 60));
  // Each round trip lets a keeper that goes on ask once more and hear the
  // answer: what the window manager tells of the dialog after the first
  // few is what a keeper that had not ended asked for.
  const auto roundTrips = [](int count) {
    for (int i = 0; i < count; ++i) {
      qbtest::WindowManagerRoundTrip trip;
      ASSERT_TRUE(qbtest::PumpUntil([&] { return trip.Done(); }, 30)) << "the window manager did not answer";
      qbtest::PumpPending();
    }
  };
  roundTrips(4);
  const int toldBefore = told;
  const auto frame = qbtest::FrameRectOfWindow(XidOf(*dialog));
  roundTrips(6);
  EXPECT_EQ(told, toldBefore) << "the dialog was still asked for elsewhere; its frame stood at " << Text(frame);
  EXPECT_EQ(Text(qbtest::FrameRectOfWindow(XidOf(*dialog))), Text(frame));

  const wxRect screen(wxPoint(0, 0), wxGetDisplaySize());
  for (const char *name : {"btnOk", "btnCancel"}) {
    SCOPED_TRACE(name);
    wxWindow *button = dialog->FindWindow(name);
    ASSERT_NE(button, nullptr);
    const wxRect seen = button->GetScreenRect().Intersect(screen);
    ASSERT_FALSE(seen.IsEmpty()) << "off the screen at " << Text(button->GetScreenRect());
    bool clicked = false;
    // Bound last, so heard first; the dialog's own handler (which ends it)
    // does not run.
    const auto heard = [&](wxCommandEvent &) { clicked = true; };
    button->Bind(wxEVT_BUTTON, heard);
    qbtest::ClickThroughWindowSystem(wxPoint(seen.x + seen.width / 2, seen.y + seen.height / 2));
    EXPECT_TRUE(qbtest::PumpUntil([&] { return clicked; }, 10)) << "a click at " << Text(seen) << " did not reach it";
  }
  dialog->Destroy();
  wxTheApp->SetTopWindow(oldTop);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, RefusedFrameInWorkArea, ::testing::Values(WindowManagerET::kXfwm4),
                         [](const ::testing::TestParamInfo<WindowManagerET> &info) {
                           return std::string(qbtest::WindowManagerName(info.param));
                         });

INSTANTIATE_TEST_SUITE_P(WindowManagers, FrameInWorkArea,
                         ::testing::Values(WindowManagerET::kXfwm4, WindowManagerET::kOpenbox,
                                           WindowManagerET::kIcewm, WindowManagerET::kFluxbox,
                                           WindowManagerET::kTwm, WindowManagerET::kI3, WindowManagerET::kNone),
                         [](const ::testing::TestParamInfo<WindowManagerET> &info) {
                           return std::string(qbtest::WindowManagerName(info.param));
                         });

}  // namespace
