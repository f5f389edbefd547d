// The M000 settings pages hosted in a plain frame: every page filled for an
// image of each model group (no empty control, no missing text), and an
// edit stored, tinted and shown again in the new unit.
#include "instruments/M000/gui/FInstM0Pages.h"
#include "instruments/M000/FInstM0SysData.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "support/GuiTest.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"
#include "instruments/M0ValidImage.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/simplebook.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <cstdlib>
#include <memory>

namespace {

// Background colour the tests expect on a control, or on the panel behind it, once its value
// differs from the loaded image; it is compared by value, so it must match the pages' tint
// exactly.
const wxColour kTint(255, 164, 164);

// Converts to a UTF-8 std::string so that captions compare directly with GetLangStr results and
// with plain literals.
std::string U8(const wxString &s) { return s.utf8_string(); }

using qbtest::PutWord;
using qbtest::Word;

class M0Pages : public GuiTest {
 protected:
  // The language must be loaded before the pages are built, because the pages take their captions
  // from it at construction.
  void SetUp() override {
    GuiTest::SetUp();
    // When GuiTest skips, for example with no display, nothing below is created; TearDown relies
    // on frame_ staying null in that case.
    if (IsSkipped()) return;
    SetProgramDir(qbtest::SourceDir() / "data");
    ASSERT_TRUE(InitLanguage("QBWRESEN.DLL", ""));
    image_ = std::make_unique<InstM0SysDataCT>([] { return 20; });
    frame_ = new wxFrame(nullptr, wxID_ANY, "M000 pages", wxPoint(0, 0), wxSize(540, 520));
    book_ = new wxSimplebook(frame_);
    pages_ = std::make_unique<InstM0PagesCT>(book_, *image_);
    // Pages are added in enum order, so a book index equals the M0PageET value; Shots and
    // PendingEditIsStoredOnRequest select pages by casting the enum.
    for (int i = 0; i < kM0PageCount; ++i) book_->AddPage(pages_->Page(static_cast<M0PageET>(i)), "");
    // As the settings window does: every change of the image refills.
    image_->OnChange = [this] { pages_->Fill(); };
    frame_->Show();
  }
  void TearDown() override {
    // Destroy on a top-level frame is deferred until idle, so ProcessIdle runs before pages_ and
    // image_ are freed; the page windows are gone before the objects they refer to. pages_ goes
    // before image_ because the pages hold a reference to the image.
    if (frame_) frame_->Destroy();
    wxTheApp->ProcessIdle();
    pages_.reset();
    image_.reset();
    ReleaseLanguage();
    SetProgramDir({});
  }

  void Load(int type, const std::string &firmware) {
    image_->SetImage(qbtest::ValidImage(type, firmware)->GetImage());
    // Clears the modified flag after loading, so later checks of IsModified and of the tint see
    // only the test's own edits.
    image_->SetModified(false);
  }
  template <class T>
  T *Ctl(const std::string &name) {
    // An unknown name or a control of another type throws with the name, which fails the test and
    // says which control.
    auto *w = dynamic_cast<T *>(pages_->Control(name));
    if (!w) throw std::invalid_argument(name);
    return w;
  }
  void Leave(const std::string &name, const std::string &text) {
    auto *ed = Ctl<wxTextCtrl>(name);
    // ChangeValue sends no text event, so the value reaches the image only through the kill-focus
    // handler below, as when the user leaves the field.
    ed->ChangeValue(wxString::FromUTF8(text));
    wxFocusEvent ev(wxEVT_KILL_FOCUS, ed->GetId());
    ev.SetEventObject(ed);
    ed->GetEventHandler()->ProcessEvent(ev);
  }
  void Choose(const std::string &name, int item) {
    auto *c = Ctl<wxChoice>(name);
    // SetSelection alone emits no event, so the choice event is built with the item and sent by
    // hand.
    c->SetSelection(item);
    wxCommandEvent ev(wxEVT_CHOICE, c->GetId());
    ev.SetInt(item);
    ev.SetEventObject(c);
    c->GetEventHandler()->ProcessEvent(ev);
  }
  void Slide(const std::string &name, int pos) {
    auto *s = Ctl<wxSlider>(name);
    s->SetValue(pos);
    wxCommandEvent ev(wxEVT_SLIDER, s->GetId());
    ev.SetInt(pos);
    ev.SetEventObject(s);
    s->GetEventHandler()->ProcessEvent(ev);
  }
  void Spin(const std::string &name, bool up) {
    auto *s = Ctl<wxSpinButton>(name);
    // No position is set; the handler alone decides the step from the up or down event.
    wxSpinEvent ev(up ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN, s->GetId());
    ev.SetEventObject(s);
    s->GetEventHandler()->ProcessEvent(ev);
  }
  // Whether a control is shown together with every window up to its page.
  bool Showing(wxWindow *w) {
    // Walks up to the book. A hidden window counts as hidden unless it is a page panel, because
    // the simplebook hides every page but the current one; the result therefore does not depend on
    // the selected page.
    for (; w && w != book_; w = w->GetParent())
      if (!w->IsShown() && !pages_->PageOfPanel(w)) return false;
    return true;
  }
  wxColour Backing(const std::string &control) {
    // Strips a "trb" prefix, or otherwise two characters, and prefixes "pn". For example,
    // "cbSpeedUnit" becomes "pnSpeedUnit" and "trbVarioMod" becomes "pnVarioMod". Choices and
    // sliders are checked through the panel behind them.
    const std::string stem = control.substr(control.rfind("trb", 0) == 0 ? 3 : 2);
    return pages_->Control("pn" + stem)->GetBackgroundColour();
  }

  // With QB_SCREENSHOT_DIR set, a picture of each page (for the report; no
  // test reads them).
  void Shots(const std::string &prefix, int first = 0, int last = kM0PageCount - 1) {
    const char *dir = std::getenv("QB_SCREENSHOT_DIR");
    if (!dir) return;
    for (int i = first; i <= last; ++i) {
      book_->ChangeSelection(i);
      frame_->Layout();
      frame_->Refresh();
      frame_->Update();
      // The toolkit paints on its own frame clock: give it a moment (this
      // runs only for the pictures and decides nothing).
      for (int k = 0; k < 10; ++k) {
        wxTheApp->ProcessIdle();
        wxYield();
        wxMilliSleep(30);
      }
      // The X server's own picture (the screen device context of GTK 3
      // keeps showing the first window drawn).
      const wxRect r = frame_->GetScreenRect();
      const std::string file = std::string(dir) + "/" + prefix + "_" +
                               InstM0PagesCT::PageName(static_cast<M0PageET>(i)) + ".png";
      // Runs the ImageMagick import command to crop the root window to the frame's screen
      // rectangle; wxEXEC_SYNC waits, so each file is written before the next page is selected.
      wxExecute(wxString::FromUTF8("import -window root -crop " + std::to_string(r.width) + "x" +
                                   std::to_string(r.height) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y) +
                                   " " + file),
                wxEXEC_SYNC);
    }
  }

  std::unique_ptr<InstM0SysDataCT> image_;
  wxFrame *frame_ = nullptr;
  wxSimplebook *book_ = nullptr;
  std::unique_ptr<InstM0PagesCT> pages_;
};

// Recursively gathers the label of every descendant and every item of each choice, so a bad text
// anywhere on a page is reported.
void CollectTexts(wxWindow *w, std::vector<std::string> &out) {
  for (wxWindow *c : w->GetChildren()) {
    if (auto *choice = dynamic_cast<wxChoice *>(c))
      for (unsigned i = 0; i < choice->GetCount(); ++i) out.push_back(U8(choice->GetString(i)));
    out.push_back(U8(c->GetLabel()));
    CollectTexts(c, out);
  }
}

// For each model, every row of M0Fields is compared with M0Show's view. Visibility must match
// Showing. A visible choice needs a selected, non-empty item, a text field a non-empty value (the
// hardware version may be empty), a number field the FormatNumField text, and a slider the view's
// item.
TEST_F(M0Pages, EveryPageFilledForEveryGroup) {
  const struct {
    int type;
    const char *firmware;
  } models[] = {{13, "1.17"}, {8, "2.23"}, {18, "3.08"}, {20, "3.22"}, {20, "3.23"}, {20, "3.24"}, {22, "1.05"}, {25, "1.00"}};
  for (const auto &model : models) {
    Load(model.type, model.firmware);
    for (const M0FieldT &row : M0Fields()) {
      SCOPED_TRACE(std::to_string(model.type) + " " + model.firmware + " " + row.control);
      const M0ViewT v = M0Show(row, *image_);
      wxWindow *w = pages_->Control(row.control);
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(Showing(w), v.visible);
      if (!v.visible) continue;
      if (auto *c = dynamic_cast<wxChoice *>(w)) {
        ASSERT_NE(c->GetSelection(), wxNOT_FOUND);
        EXPECT_FALSE(c->GetString(c->GetSelection()).empty());
      } else if (auto *ed = dynamic_cast<wxTextCtrl *>(w)) {
        if (std::string(row.control) != "edInstVerHW") {
          EXPECT_FALSE(ed->GetValue().empty());
        }
        if (row.kind == M0KindET::mkNumberEC) {
          EXPECT_EQ(U8(ed->GetValue()), FormatNumField(v.field, v.value));
        }
      } else if (auto *s = dynamic_cast<wxSlider *>(w)) {
        EXPECT_EQ(s->GetValue(), v.item);
      }
    }
    std::vector<std::string> texts;
    for (int i = 0; i < kM0PageCount; ++i) CollectTexts(pages_->Page(static_cast<M0PageET>(i)), texts);
    // Checked after each load across all pages, so a text that fails in only one group is printed
    // with the failure.
    for (const std::string &t : texts) EXPECT_EQ(t.find("not found"), std::string::npos) << t;
    if (model.type == 20 && std::string(model.firmware) == "3.22") Shots("n060");
    if (model.type == 13) Shots("m040");
  }
  // Group-dependent captions.
  Load(22, "1.05");
  EXPECT_EQ(U8(Ctl<wxStaticText>("lbVarioSinkOn")->GetLabel()), GetLangStr(1689));
  EXPECT_EQ(U8(Ctl<wxStaticText>("lbGliderType")->GetLabel()), GetLangStr(1696));
  EXPECT_EQ(U8(Ctl<wxStaticText>("lbVarioFilter")->GetLabel()), GetLangStr(1675));
  EXPECT_FALSE(Ctl<wxTextCtrl>("edVarioRaiseOn")->IsEnabled());
  Load(20, "3.22");
  EXPECT_EQ(U8(Ctl<wxStaticText>("lbVarioSinkOn")->GetLabel()), GetLangStr(1265));
  EXPECT_EQ(U8(Ctl<wxStaticText>("lbGliderId")->GetLabel()), GetLangStr(1613));
  EXPECT_EQ(U8(Ctl<wxStaticText>("lbVarioFilter")->GetLabel()), GetLangStr(1625));
  EXPECT_EQ(Ctl<wxChoice>("cbVarioFilter")->GetCount(), 10u);
  // The recording time follows the group: 48 hours is shown as 2.0 days, and 55 hours as 2.3 days
  // (55 / 24 = 2.29).
  EXPECT_EQ(U8(Ctl<wxStaticText>("lbRecTime")->GetLabel()), "Recording time about 48 hours (2.0 days)");
  Load(13, "1.17");
  EXPECT_EQ(U8(Ctl<wxStaticText>("lbRecTime")->GetLabel()), "Recording time about 55 hours (2.3 days)");
}

TEST_F(M0Pages, AnEditIsStoredTintedAndShownInTheNewUnit) {
  qbtest::ScopedRecordingDialogs boxes;
  Load(20, "3.24");
  // Freshly loaded, the field carries no tint.
  EXPECT_NE(Ctl<wxTextCtrl>("edStallSpeed")->GetBackgroundColour(), kTint);

  Leave("edStallSpeed", "30");
  // The stall speed is stored as entered, in km/h, since the loaded unit is km/h.
  EXPECT_EQ(image_->GetByte(94), 30);
  EXPECT_EQ(Ctl<wxTextCtrl>("edStallSpeed")->GetBackgroundColour(), kTint);
  // Only the edited field is tinted, not its neighbours.
  EXPECT_NE(Ctl<wxTextCtrl>("edStallAlti")->GetBackgroundColour(), kTint);

  Choose("cbSpeedUnit", 1);  // mph
  EXPECT_EQ(image_->GetByte(141), 0x04);
  EXPECT_EQ(Backing("cbSpeedUnit"), kTint);
  EXPECT_NE(Backing("cbAlti1Unit"), kTint);
  // The stored 30 km/h is redisplayed in the new unit: 30 / 1.609 = 18.6, shown rounded as 19.
  EXPECT_EQ(U8(Ctl<wxTextCtrl>("edStallSpeed")->GetValue()), "19");
  EXPECT_EQ(U8(Ctl<wxStaticText>("lbStallSpeedUnit")->GetLabel()), "mph");
  EXPECT_EQ(U8(Ctl<wxChoice>("cbSpeedScale")->GetString(1)), "19..56 mph");
  const int speedPage = static_cast<int>(M0PageET::mpSpeedEC);
  Shots("n060_edited", speedPage, speedPage);

  // Too fast for the field: clamped to 99 km/h and shown as such.
  Leave("edStallSpeed", "200");
  // 200 mph is over the field's range, so the stored byte is clamped to 99, which redisplays as 99
  // / 1.609 = 61.5, rounded to 62 mph.
  EXPECT_EQ(image_->GetByte(94), 99);
  EXPECT_EQ(U8(Ctl<wxTextCtrl>("edStallSpeed")->GetValue()), "62");

  // Not a number: the field is named in the message, the image keeps its value.
  Leave("edStallSpeed", "fast");
  EXPECT_EQ(image_->GetByte(94), 99);
  // Exactly one message box: the two earlier valid entries raised none.
  ASSERT_EQ(boxes->boxes.size(), 1u);
  EXPECT_NE(boxes->boxes[0].text.find("Below speed"), std::string::npos) << boxes->boxes[0].text;

  // Back to the reference value: the tint goes.
  Choose("cbSpeedUnit", 0);
  Leave("edStallSpeed", "25");
  // Unit and speed are both back at the loaded values, so the image reports itself unmodified and
  // both tints are removed.
  EXPECT_FALSE(image_->IsModified());
  EXPECT_NE(Ctl<wxTextCtrl>("edStallSpeed")->GetBackgroundColour(), kTint);
  EXPECT_NE(Backing("cbSpeedUnit"), kTint);
}

TEST_F(M0Pages, SoundPageSpinsTracksAndPassesTheToneOn) {
  Load(20, "3.24");
  std::vector<M0ToneParamsT> tones;
  // Every sound edit passes the resulting tone parameters on through this hook; the three edits
  // below give three calls.
  pages_->OnToneParams = [&](const M0ToneParamsT &t) { tones.push_back(t); };

  Spin("spVarioRaiseFreq", true);
  EXPECT_EQ(Word(*image_, 102), 1050);
  Slide("trbVarioMod", 8);
  EXPECT_EQ(image_->GetByte(110), 8);
  EXPECT_EQ(Backing("trbVarioMod"), kTint);
  Choose("cbVarioPitch", 0);
  EXPECT_EQ(image_->GetByte(158), 7);
  ASSERT_EQ(tones.size(), 3u);
  EXPECT_EQ(tones.back(), (M0ToneParamsT{13, 1050, 8, 7}));

  // The sink frequency is shown at most at the climb base frequency and
  // stored so only when it is left.
  PutWord(*image_, 104, 900);
  image_->SetModified(false);
  Leave("edVarioRaiseFreq", "700");
  EXPECT_EQ(U8(Ctl<wxTextCtrl>("edVarioSinkFreq")->GetValue()), "700");
  // Leaving the climb field caps only the displayed sink value; the image keeps 900 until the sink
  // field itself is left.
  EXPECT_EQ(Word(*image_, 104), 900);
  Leave("edVarioSinkFreq", "700");
  EXPECT_EQ(Word(*image_, 104), 700);
  EXPECT_EQ(tones.back().baseFrequency, 700);
}

TEST_F(M0Pages, PendingEditIsStoredOnRequest) {
  Load(20, "3.24");
  auto *ed = Ctl<wxTextCtrl>("edRecInt");
  // The memory page is selected so that the edit is shown and can take keyboard focus.
  book_->ChangeSelection(static_cast<int>(M0PageET::mpMemoryEC));
  ed->SetFocus();
  wxYield();
  if (wxWindow::FindFocus() != ed) GTEST_SKIP() << "no keyboard focus on this display";
  ed->ChangeValue("20");
  // StorePending stores the focused field's text without any kill-focus event, for use before the
  // image is saved.
  EXPECT_TRUE(pages_->StorePending());
  EXPECT_EQ(image_->GetByte(97), 20);
}

}  // namespace
