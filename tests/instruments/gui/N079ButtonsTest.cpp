// The N079 settings window's command buttons show their glyph beside their
// label, never over it: read off the toolkit's widgets once the window is
// on the screen, in both languages.
#include <wx/app.h>
#include <wx/button.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/QBIdentity.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "instruments/gui/FInstSetupDlg.h"
#include "instruments/gui/QBN079.h"
#include "platform/langmod/LangModule.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "support/GtkPrintDialog.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"
#include "SettingsWindowProgram.h"
#include "util/gui/UNativeWin.h"

namespace fs = std::filesystem;
using namespace qbreg;

namespace {

// True when the inner rectangle lies wholly within the outer one, edges included. A glyph or label
// whose far edge meets the button's far edge still counts as inside.
bool Inside(const GtkAllocation &inner, const GtkAllocation &outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

// True when the rectangles share at least one pixel. The comparisons are strict, so a glyph
// spanning x 10 to 19 (x=10, width 10) and a label starting at x=20 only touch and do not overlap.
bool Overlap(const GtkAllocation &a, const GtkAllocation &b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// No queued event runs while it lives.
struct pendingEventsHeldT {
  // While an instance lives, queued events stay queued. The destructor resumes them, so one
  // instance must span the window's creation and every measurement.
  pendingEventsHeldT() { wxTheApp->SuspendProcessingOfPendingEvents(); }
  ~pendingEventsHeldT() { wxTheApp->ResumeProcessingOfPendingEvents(); }
};

// Checks the N079 command buttons inside a program folder built under a temporary home and root.
class N079Buttons : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    // A skipped GUI test returns before the program folder is built.
    qbtest::MakeSettingsWindowProgram(root_.path());
  }
  void TearDown() override {
    ReleaseGlobals();
    ReleaseLanguage();
    SetProgramDir({});
  }

  qbtest::TempHome home_;
  qbtest::TempDir root_;
  qbtest::ScopedRecordingDialogs boxes_;
};

TEST_F(N079Buttons, GlyphBesideTheLabelInEitherLanguage) {
  // Each language module is made primary in turn, because the label texts, and so their widths,
  // differ between the two.
  for (const char *module : {"QBWResGE.lng", "QBWResEN.lng"}) {
    SetPrimaryLangModule(LangModuleCT::LoadFile(ProgramDir() / module));
    ASSERT_NE(PrimaryLangModule(), nullptr) << module;
    // Without a settings file the window receives them once it has
    // appeared: nothing queued runs here, the buttons are looked at and the
    // window goes first.
    const pendingEventsHeldT held;
    // The dialog hosts the N079 frame, created through the factory lambda with the dialog as
    // parent.
    auto dlg = std::make_unique<TInstSetupDlg>(nullptr, [](wxWindow *p) { return new TInstSetupN079Frame(p); });
    dlg->Show();
    const char *const names[] = {"bnLoad", "bnSave", "bnReceive", "bnSend"};
    auto shown = [&] {
      for (const char *name : names) {
        wxWindow *button = dlg->FindWindow(name);
        if (!button || !WindowOnScreen(*button)) return false;
      }
      return true;
    };
    // The four buttons are waited for until each is on screen, for at most 30 rounds of the pump
    // helper. The widgets' allocations are read only after that, and then the events that have
    // been handed to the pending queue are handled once.
    const bool onScreen = qbtest::PumpUntil(shown, 30);
    if (onScreen) qbtest::PumpPending();
    for (const char *name : names) {
      auto *button = dynamic_cast<wxButton *>(dlg->FindWindow(name));
      ASSERT_NE(button, nullptr) << name;
      // When the window never appeared, each button is still checked to exist, but the loop stops
      // before any allocation is read. The assertion after the loop then fails for that module.
      if (!onScreen) break;
      GtkWidget *widget = button->GetHandle();
      GtkWidget *image = qbtest::FindGtkWidget(widget, GTK_TYPE_IMAGE);
      GtkWidget *label = qbtest::FindGtkWidget(widget, GTK_TYPE_LABEL);
      ASSERT_NE(image, nullptr) << module << " " << name << ": no glyph";
      ASSERT_NE(label, nullptr) << module << " " << name;
      GtkAllocation b, i, l;
      gtk_widget_get_allocation(widget, &b);
      gtk_widget_get_allocation(image, &i);
      gtk_widget_get_allocation(label, &l);
      int labelMin = 0, labelNatural = 0;
      // The natural width is the room the label's whole text asks for. An allocation narrower than
      // it means the text is shortened or cut, which the last check reports.
      gtk_widget_get_preferred_width(label, &labelMin, &labelNatural);
      const std::string where = std::string(module) + " " + name + " \"" + gtk_label_get_text(GTK_LABEL(label)) + "\"";
      EXPECT_FALSE(Overlap(i, l)) << where << ": glyph at " << i.x << "+" << i.width << ", label at " << l.x << "+"
                                  << l.width;
      EXPECT_TRUE(Inside(i, b)) << where << ": glyph outside the button";
      EXPECT_TRUE(Inside(l, b)) << where << ": label outside the button (" << l.x << "+" << l.width << " in " << b.x
                                << "+" << b.width << ")";
      EXPECT_GE(l.width, labelNatural) << where << ": label cut";
    }
    ASSERT_TRUE(onScreen) << module;
  }
}

}  // namespace
