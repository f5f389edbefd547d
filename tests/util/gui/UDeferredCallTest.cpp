// Calls a form queues on itself: dropped when the form was closed before
// their turn, and a form closed in the events its running call lets
// through stays whole until the call has returned.
#include "util/gui/UDeferredCall.h"
#include "util/gui/ULangForms.h"

#include "support/GuiDriver.h"
#include "support/GuiTest.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/mdi.h>
#include <wx/weakref.h>

namespace {

// A child of the main window: its Destroy deletes it at once.
class ChildForm : public llFormT<wxMDIChildFrame> {
 public:
  using llFormT::llFormT;
};

// A frame of its own: its Destroy leaves the deletion to the idle time.
class FrameForm : public llFormT<wxFrame> {
 public:
  using llFormT::llFormT;
};

struct DeferredCase {
  const char *name;
  bool child;          // a child of the main window, else a frame
  bool whileRunning;   // closed in the events the call lets through, else before its turn
};

class DeferredCall : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    main_ = new wxMDIParentFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(500, 400));
    main_->Show();
  }
  void TearDown() override {
    if (main_) main_->Destroy();
    if (wxTheApp) {
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
    }
  }
  wxWindow *MakeForm(bool child) {
    wxWindow *w = child ? static_cast<wxWindow *>(new ChildForm(main_, wxID_ANY, "child"))
                        : static_cast<wxWindow *>(new FrameForm(main_, wxID_ANY, "frame"));
    w->Show();
    return w;
  }
  wxMDIParentFrame *main_ = nullptr;
};

TEST_F(DeferredCall, ACallRunsOnlyOnItsWholeWindowAndAWindowClosedUnderItGoesAfterIt) {
  const DeferredCase cases[] = {
      {"ChildClosedBeforeItsTurn", true, false},
      {"FrameClosedBeforeItsTurn", false, false},
      {"ChildClosedWhileItsCallRuns", true, true},
      {"FrameClosedWhileItsCallRuns", false, true},
  };
  for (const DeferredCase &c : cases) {
    SCOPED_TRACE(c.name);
    wxWindow *form = MakeForm(c.child);
    wxWeakRef<wxWindow> ref(form);
    bool ran = false, wholeAfterTheYield = false, toldClosed = false;
    CallAfterOn(*form, [&] {
      ran = true;
      // The events the call lets through (a busy indicator's yield).
      wxTheApp->ProcessPendingEvents();
      wholeAfterTheYield = ref.get() != nullptr;
      toldClosed = ref && WindowClosed(*ref);
    });
    // Queued on a handler of its own after the form's call: it comes in
    // with the events the call lets through.
    wxEvtHandler user;
    if (c.whileRunning)
      user.CallAfter([form] { form->Destroy(); });
    else
      form->Destroy();
    // A frame goes at the idle time, which the pump may not reach by itself.
    EXPECT_TRUE(qbtest::PumpUntil(
        [&] {
          if (ref) wxTheApp->ProcessIdle();
          return !ref;
        },
        30));
    EXPECT_EQ(ran, c.whileRunning);
    if (c.whileRunning) {
      EXPECT_TRUE(wholeAfterTheYield);
      EXPECT_TRUE(toldClosed);
    }
  }
}

}  // namespace
