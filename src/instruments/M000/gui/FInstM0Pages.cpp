/*
 * Builds the ten settings pages from their form classes and indexes every named control by name.
 * Each row of M0Fields() is bound to its control, so an edit is stored into the image. Fill()
 * shows the image on those controls: visibility, enabling, values, units, item lists and tints.
 * Bound handlers and Fill share the Impl state, and the `filling` flag keeps Fill's own control
 * updates from being stored back. Each store runs under the image's update lock; releasing the
 * lock normally brings Fill() back through the window.
 */
#include "instruments/M000/gui/FInstM0Pages.h"

#include <map>
#include <stdexcept>
#include <vector>

#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "forms/TVarioM0Pages.h"
#include "instruments/M000/FInstM0Com.h"
#include "instruments/M000/FInstM0SysData.h"
#include "platform/langmod/ULangLib.h"
#include "util/UCnvLib.h"
#include "util/UUserDialogs.h"
#include "util/gui/ULangForms.h"
#include "util/gui/UNumBinder.h"

namespace {

// Indexed like pages and M0PageET: entry i names the panel built for page i in Create.
const char *const kNames[kM0PageCount] = {"tsAlti", "tsVario", "tsSound", "tsSpeed",  "tsTemp",
                                          "tsGPS",  "tsComp",  "tsInfo",  "tsMemory", "tsPolar"};

// The change tint of a field that differs from the reference copy.
const wxColour kTint(255, 164, 164);

// Adds no members; it only instantiates llFormT over each generated page base so the ten pages
// share one creation path.
template <class Base>
class PageT : public llFormT<Base> {
 public:
  explicit PageT(wxWindow *parent) : llFormT<Base>(parent) {}
};

// The stem of a control name: "edVarioRaiseOn" and "cbVarioUnit" give
// "VarioRaiseOn" and "VarioUnit", "trbVarioMod" gives "VarioMod".
std::string Stem(const std::string &name) { return name.substr(name.rfind("trb", 0) == 0 ? 3 : 2); }

// A caption as a field name in the binder's messages: "&Glider" -> "Glider".
std::string FieldName(const wxString &caption) {
  // Removes every '&', not only the first, then trims trailing spaces and colons, so "&Glider :"
  // also gives "Glider".
  std::string s = caption.utf8_string();
  std::string out;
  for (char c : s)
    if (c != '&') out += c;
  while (!out.empty() && (out.back() == ' ' || out.back() == ':')) out.pop_back();
  return out;
}

// Walks the whole subtree depth first. emplace never replaces an entry, so when two controls share
// a name, the one met first keeps it.
void CollectNamed(wxWindow *w, std::map<std::string, wxWindow *> &out) {
  for (wxWindow *child : w->GetChildren()) {
    const std::string name = child->GetName().utf8_string();
    if (!name.empty()) out.emplace(name, child);
    CollectNamed(child, out);
  }
}

}  // namespace

// Owns the name index, the ten panels and the number fields of the pages; the public class only
// forwards to it.
struct InstM0PagesCT::Impl {
  explicit Impl(InstM0SysDataCT &img) : image(img) {}
  // The flag's shared_ptr is also copied into every handler, so handlers that run later still read
  // false instead of touching a destroyed Impl.
  ~Impl() { *alive = false; }

  // False once the pages are gone; the controls' handlers, which may still
  // run while their window is destroyed (a focus leaving an edit), look at
  // it first.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  InstM0SysDataCT &image;
  // Each panel is owned by its wx parent window, not by Impl.
  std::array<wxPanel *, kM0PageCount> pages{};
  std::map<std::string, wxWindow *> named;
  // Filled by ApplyRow for each number row and read back by StoreTyped and ToneParams to parse the
  // typed text; a row missing here is not stored.
  std::map<std::string, NumFieldT> fields;  // the binder's field of each number, as last shown
  // Set while Fill runs; Store, StoreTyped and the spin handler return at once while it is set.
  bool filling = false;
  InstM0PagesCT *owner = nullptr;

  void Create(const std::function<wxWindow *(M0PageET)> &parentOf, bool place);

  // Returns nullptr both for an unknown name and for a control of another type.
  template <class T>
  T *Find(const std::string &name) const {
    auto it = named.find(name);
    return it == named.end() ? nullptr : dynamic_cast<T *>(it->second);
  }

  void Bind(const M0FieldT &row);
  void Fill();
  void ApplyRow(const M0FieldT &row);
  void ApplyModel();
  void SetItems(wxChoice *choice, const std::vector<std::string> &items);
  void Tint(const M0FieldT &row, wxWindow *control, bool tinted);
  // Stores under the image's update lock; false when the edit was refused.
  bool Store(const M0FieldT &row, const std::function<bool()> &store);
  bool StoreTyped(const M0FieldT &row);
  void AfterStore(const M0FieldT &row);
};

// ---- Pages -----------------------------------------------------------------


InstM0PagesCT::InstM0PagesCT(wxWindow *parent, InstM0SysDataCT &image) : impl_(std::make_unique<Impl>(image)) {
  impl_->owner = this;
  // Every page gets the same parent, and place = false leaves the pages hidden and out of any
  // sizer.
  impl_->Create([parent](M0PageET) { return parent; }, false);
}

InstM0PagesCT::InstM0PagesCT(const std::function<wxWindow *(M0PageET)> &parentOf, InstM0SysDataCT &image)
    : impl_(std::make_unique<Impl>(image)) {
  impl_->owner = this;
  impl_->Create(parentOf, true);
}

// Creation order fixes the index of each page: p[i] has to match kNames[i] and the order of
// M0PageET.
void InstM0PagesCT::Impl::Create(const std::function<wxWindow *(M0PageET)> &parentOf, bool place) {
  auto &p = pages;
  p[0] = new PageT<TVarioM0AltiPageBase>(parentOf(M0PageET::mpAltiEC));
  p[1] = new PageT<TVarioM0VarioPageBase>(parentOf(M0PageET::mpVarioEC));
  p[2] = new PageT<TVarioM0SoundPageBase>(parentOf(M0PageET::mpSoundEC));
  p[3] = new PageT<TVarioM0SpeedPageBase>(parentOf(M0PageET::mpSpeedEC));
  p[4] = new PageT<TVarioM0TempPageBase>(parentOf(M0PageET::mpTempEC));
  p[5] = new PageT<TVarioM0GpsPageBase>(parentOf(M0PageET::mpGpsEC));
  p[6] = new PageT<TVarioM0CompPageBase>(parentOf(M0PageET::mpCompEC));
  p[7] = new PageT<TVarioM0InfoPageBase>(parentOf(M0PageET::mpInfoEC));
  p[8] = new PageT<TVarioM0MemoryPageBase>(parentOf(M0PageET::mpMemoryEC));
  p[9] = new PageT<TVarioM0PolarPageBase>(parentOf(M0PageET::mpPolarEC));
  for (int i = 0; i < kM0PageCount; ++i) {
    p[i]->SetName(kNames[i]);
    // Only pages whose form base scrolls get a vertical step of 10 pixels; the others are left as
    // they are.
    if (auto *scrolled = dynamic_cast<wxScrolledWindow *>(p[i])) scrolled->SetScrollRate(0, 10);
    // Names are collected before binding because Bind finds each control through `named`.
    CollectNamed(p[i], named);
    if (!place) {
      p[i]->Hide();
      continue;
    }
    // Places the page in its parent's sizer with proportion 1 and wxEXPAND, so the page fills the
    // parent.
    wxWindow *parent = p[i]->GetParent();
    wxSizer *sizer = parent->GetSizer();
    if (!sizer) {
      sizer = new wxBoxSizer(wxVERTICAL);
      parent->SetSizer(sizer);
    }
    sizer->Add(p[i], 1, wxEXPAND);
  }
  // Throws logic_error when a row names a control that the forms lack, so each row of M0Fields()
  // must match a control name.
  for (const M0FieldT &row : M0Fields()) Bind(row);
  // The three text edits take at most the image's 17 characters.
  for (const char *name : {"edPilotName", "edGliderType", "edGliderId"})
    if (auto *t = Find<wxTextCtrl>(name)) t->SetMaxLength(17);
  if (auto *t = Find<wxTextCtrl>("edSmsReceiver")) t->SetMaxLength(25);
  // The simulation track bar starts at a climb of 0.
  if (auto *s = Find<wxSlider>("trbVarioSimVal")) s->SetValue(0);
}

InstM0PagesCT::~InstM0PagesCT() = default;

// at() throws std::out_of_range for a page value of 10 or more.
wxPanel *InstM0PagesCT::Page(M0PageET page) const { return impl_->pages.at(static_cast<int>(page)); }

std::optional<M0PageET> InstM0PagesCT::PageOfPanel(const wxWindow *panel) const {
  for (int i = 0; i < kM0PageCount; ++i)
    if (impl_->pages[i] == panel) return static_cast<M0PageET>(i);
  return std::nullopt;
}

const char *InstM0PagesCT::PageName(M0PageET page) { return kNames[static_cast<int>(page)]; }

std::optional<M0PageET> InstM0PagesCT::PageOfName(const std::string &name) {
  for (int i = 0; i < kM0PageCount; ++i)
    if (name == kNames[i]) return static_cast<M0PageET>(i);
  return std::nullopt;
}

void InstM0PagesCT::Fill() { impl_->Fill(); }

bool InstM0PagesCT::StorePending() {
  wxWindow *focus = wxWindow::FindFocus();
  if (!focus) return true;
  // Only a focused control that is the very control registered for a field row, and a number or
  // text row at that, has a pending value; anything else counts as stored.
  const M0FieldT *row = M0FieldOf(focus->GetName().utf8_string());
  if (!row || impl_->named.count(row->control) == 0 || impl_->named.at(row->control) != focus) return true;
  if (row->kind != M0KindET::mkNumberEC && row->kind != M0KindET::mkTextEC) return true;
  return impl_->StoreTyped(*row);
}

M0ToneParamsT InstM0PagesCT::ToneParams() const {
  M0ToneParamsT t;
  const InstM0SysDataCT &img = impl_->image;
  t.onThreshold = img.GetByte(76);
  // The frequency is two bytes with byte 102 as the high byte: 0x01 and 0xF4 give 500.
  t.baseFrequency = img.GetByte(102) << 8 | img.GetByte(103);
  // A frequency that is typed but not yet stored takes precedence, so the tone follows the edit at
  // once; text that fails to parse leaves the image's value.
  if (auto *ed = impl_->Find<wxTextCtrl>("edVarioRaiseFreq")) {
    auto it = impl_->fields.find("edVarioRaiseFreq");
    if (it != impl_->fields.end()) {
      const NumReadT read = ParseNumField(it->second, ed->GetValue().utf8_string());
      if (read.ok()) t.baseFrequency = static_cast<int>(read.value);
    }
  }
  if (auto *s = impl_->Find<wxSlider>("trbVarioMod")) t.modulation = s->GetValue();
  t.rateFactor = img.GetByte(158);
  return t;
}

wxSlider *InstM0PagesCT::VarioSimValue() const { return impl_->Find<wxSlider>("trbVarioSimVal"); }
wxChoice *InstM0PagesCT::VarioSimOut() const { return impl_->Find<wxChoice>("cbVarioSimOut"); }
wxStaticText *InstM0PagesCT::VarioSimValueLabel() const { return impl_->Find<wxStaticText>("lbVarioSimValue"); }
wxPanel *InstM0PagesCT::VarioSimPanel() const { return impl_->Find<wxPanel>("pnlVarioSimOut"); }
wxWindow *InstM0PagesCT::GpsTimeUtc() const { return Control("edGpsTimeUTC"); }
wxWindow *InstM0PagesCT::GpsTime() const { return Control("edGpsTime"); }
wxWindow *InstM0PagesCT::GpsDate() const { return Control("cbGpsDate"); }

wxWindow *InstM0PagesCT::Control(const std::string &name) const {
  auto it = impl_->named.find(name);
  return it == impl_->named.end() ? nullptr : it->second;
}

// ---- Binding -----------------------------------------------------------------

namespace {
// Whether an event of `w` may still reach the pages and the image.
bool Live(const std::shared_ptr<bool> &alive, wxWindow *w) {
  // False once the pages are gone, or while the control itself or its top-level window is being
  // deleted.
  if (!*alive || w->IsBeingDeleted()) return false;
  wxWindow *top = wxGetTopLevelParent(w);
  return !top || !top->IsBeingDeleted();
}
}  // namespace

// The handlers capture `row` by reference, so they rely on the rows of M0Fields() staying in place
// for the pages' lifetime.
void InstM0PagesCT::Impl::Bind(const M0FieldT &row) {
  wxWindow *w = Find<wxWindow>(row.control);
  if (!w) throw std::logic_error(std::string("M000 pages: no control ") + row.control);
  // A copy of the alive flag for the handlers to hold, so it outlives Impl.
  const std::shared_ptr<bool> live = alive;
  switch (row.kind) {
    case M0KindET::mkListEC:
      // Lists and track bars store on each change event; number and text edits store only when
      // they lose the focus.
      w->Bind(wxEVT_CHOICE, [this, &row, live, w](wxCommandEvent &e) {
        if (!Live(live, w)) return;
        const int item = e.GetSelection();
        Store(row, [this, &row, item] { return M0Store(row, image, item); });
      });
      break;
    case M0KindET::mkTrackEC:
      w->Bind(wxEVT_SLIDER, [this, &row, live, w](wxCommandEvent &e) {
        if (!Live(live, w)) return;
        const int pos = e.GetInt();
        Store(row, [this, &row, pos] { return M0Store(row, image, pos); });
      });
      break;
    case M0KindET::mkNumberEC: {
      w->Bind(wxEVT_KILL_FOCUS, [this, &row, live, w](wxFocusEvent &e) {
        // Skip lets the focus change go on whether or not the value is stored.
        e.Skip();
        if (Live(live, w)) StoreTyped(row);
      });
      // A spin button named "sp" plus the edit's stem steps that edit; for "edVarioRaiseOn" that
      // is "spVarioRaiseOn".
      if (auto *spin = Find<wxSpinButton>("sp" + Stem(row.control))) {
        // The button's own position is only used as a direction: it is put back to 0 after each
        // click, so the range limits are never reached.
        spin->SetRange(-1000000, 1000000);
        spin->SetValue(0);
        const auto step = [this, &row, spin, live](int steps) {
          if (!Live(live, spin)) return;
          auto *ed = Find<wxTextCtrl>(row.control);
          auto it = fields.find(row.control);
          if (!ed || it == fields.end() || filling) return;
          // Steps from the value the image holds, not from the text in the edit, and then stores
          // the result as a typed value would be.
          const double current = M0Show(row, image).value;
          SpinNumField(ed, it->second, steps, current);
          spin->SetValue(0);
          StoreTyped(row);
        };
        spin->Bind(wxEVT_SPIN_UP, [step](wxSpinEvent &) { step(1); });
        spin->Bind(wxEVT_SPIN_DOWN, [step](wxSpinEvent &) { step(-1); });
      }
      break;
    }
    case M0KindET::mkTextEC:
      w->Bind(wxEVT_KILL_FOCUS, [this, &row, live, w](wxFocusEvent &e) {
        e.Skip();
        if (Live(live, w)) StoreTyped(row);
      });
      break;
    case M0KindET::mkInfoEC: break;
  }
}

bool InstM0PagesCT::Impl::StoreTyped(const M0FieldT &row) {
  // Returns true, meaning nothing was refused, for each case with nothing to store: while filling,
  // or for an edit that is missing, disabled, hidden or has no field yet.
  if (filling) return true;
  auto *ed = Find<wxTextCtrl>(row.control);
  if (!ed || !ed->IsEnabled() || !ed->IsShown()) return true;
  if (row.kind == M0KindET::mkTextEC) {
    const std::string text = ed->GetValue().utf8_string();
    return Store(row, [this, &row, text] { return M0StoreText(row, image, text); });
  }
  auto it = fields.find(row.control);
  if (it == fields.end()) return true;
  const std::optional<double> value = ReadNumField(ed, it->second);
  // Only text that ReadNumField rejects returns false; ReadNumField handles the message.
  if (!value) return false;
  const double v = *value;
  return Store(row, [this, &row, v] { return M0Store(row, image, v); });
}

bool InstM0PagesCT::Impl::Store(const M0FieldT &row, const std::function<bool()> &store) {
  if (filling) return true;
  bool changed = false;
  // The lock holds back the image's change event until the store is over; an exception releases
  // the lock before it is rethrown.
  image.SetUpdateLock(true);
  try {
    changed = store();
  } catch (...) {
    image.SetUpdateLock(false);
    throw;
  }
  // Releasing the lock fires the image's change event: the window's
  // refresh, which fills the pages. Without one, or when the stored value
  // was already there (a clamped typed value), the pages refill here so the
  // control shows what the image holds.
  image.SetUpdateLock(false);
  // Example: a typed 999 clamped to a stored 500 that was already there leaves `changed` false, so
  // no change event comes, and this Fill puts 500 back in the edit.
  if (!changed || !image.OnChange) Fill();
  // Runs after the refill, so ToneParams reads the stored values.
  AfterStore(row);
  return true;
}

void InstM0PagesCT::Impl::AfterStore(const M0FieldT &row) {
  const std::string name = row.control;
  // Stores that can change the tone (threshold, frequency, modulation, pitch) report the new
  // parameters; the time offset only pokes the owner.
  if ((name == "edVarioRaiseOn" || name == "edVarioRaiseFreq" || name == "trbVarioMod" || name == "cbVarioPitch") &&
      owner->OnToneParams)
    owner->OnToneParams(owner->ToneParams());
  if (name == "edGpsTimeOffset" && owner->OnTimeOffset) owner->OnTimeOffset();
}

// ---- Filling -----------------------------------------------------------------

void InstM0PagesCT::Impl::Fill() {
  filling = true;
  try {
    // Lists are refreshed before the rows, so each row's selection applies to the current items.
    ApplyModel();
    for (const M0FieldT &row : M0Fields()) ApplyRow(row);
    // A group shows while any of its controls shows.
    for (auto &[name, w] : named) {
      // Only controls whose names start with "grp" are treated as groups.
      if (name.rfind("grp", 0) != 0) continue;
      bool hasRow = false, anyShown = false;
      for (const M0FieldT &row : M0Fields()) {
        wxWindow *c = Find<wxWindow>(row.control);
        for (wxWindow *p = c ? c->GetParent() : nullptr; p; p = p->GetParent()) {
          if (p != w) continue;
          hasRow = true;
          anyShown = anyShown || c->IsShown();
          break;
        }
      }
      // A group that holds no row control is left as it is, neither shown nor hidden here.
      if (hasRow) w->Show(anyShown);
    }
    // The recording-time label follows the model group and byte 97 and uses the locale's decimal
    // separator.
    if (auto *rec = Find<wxStaticText>("lbRecTime"))
      rec->SetLabel(wxString::FromUTF8(M0RecordingText(M0ModelOf(image).group, image.GetByte(97),
                                                       [](int id) { return GetLangStr(id); },
                                                       GetCnvLocale().DecimalSeparator)));
    // Layout and FitInside come after all visibility changes, so scrolled pages size to the
    // controls that now show.
    for (wxPanel *p : pages) {
      p->Layout();
      if (auto *scrolled = dynamic_cast<wxScrolledWindow *>(p)) scrolled->FitInside();
    }
  } catch (const std::exception &e) {
    filling = false;
    ShowMessage(e.what(), MsgIconET::miErrorEC);
    return;
  }
  filling = false;
}

// Captions and item lists that follow the model.
void InstM0PagesCT::Impl::ApplyModel() {
  const M0ModelT m = M0ModelOf(image);
  // Sets a caption only when the text differs, so unchanged labels are not touched.
  const auto caption = [this](const char *name, int id) {
    if (auto *l = Find<wxStaticText>(name)) {
      const wxString text = wxString::FromUTF8(GetLangStr(id));
      if (l->GetLabel() != text) l->SetLabel(text);
    }
  };
  caption("lbVarioSinkOn", m.Is('E') ? LangId(1689) : LangId(1265));
  caption("lbGliderType", m.Is('E') ? LangId(1696) : LangId(2062));
  caption("lbGliderId", m.Is('E') ? LangId(1697) : LangId(1613));
  caption("lbVarioFilter", m.Below("3.23") && !m.Is('E') ? LangId(1625) : LangId(1675));
  const char sep = GetCnvLocale().DecimalSeparator;
  // These four lists depend on the image and the decimal separator; the other three are plain
  // language texts split into lines.
  for (const char *name : {"cbVarioDelay", "cbVarioFilter", "cbVarioPitch", "cbSpeedScale"})
    SetItems(Find<wxChoice>(name), M0ListItems(name, image, sep));
  SetItems(Find<wxChoice>("cbInstLang"), M0SplitLines(GetLangStr(1307)));
  SetItems(Find<wxChoice>("cbSmsFormat"), M0SplitLines(GetLangStr(1682)));
  SetItems(Find<wxChoice>("cbSmsEmergency"), M0SplitLines(GetLangStr(1684)));
}

void InstM0PagesCT::Impl::SetItems(wxChoice *choice, const std::vector<std::string> &items) {
  if (!choice) return;
  wxArrayString now;
  for (const std::string &s : items) now.Add(wxString::FromUTF8(s));
  // An unchanged list is left alone, which keeps its selection; Set replaces the items, and
  // ApplyRow sets the selection again afterwards.
  if (choice->GetStrings() == now) return;
  choice->Set(now);
}

void InstM0PagesCT::Impl::Tint(const M0FieldT &row, wxWindow *control, bool tinted) {
  // GTK draws list boxes and track bars in its theme's colours: the panel
  // behind them carries the tint.
  wxWindow *target = control;
  // The tint goes on the "pn" plus stem panel when one exists, otherwise on the control itself.
  if (row.kind == M0KindET::mkListEC || row.kind == M0KindET::mkTrackEC) {
    target = Find<wxWindow>("pn" + Stem(row.control));
    if (!target) target = control;
    // Without the tint the panel takes its parent's background, so it blends into the page.
    const wxColour colour = tinted ? kTint : target->GetParent()->GetBackgroundColour();
    if (target->GetBackgroundColour() != colour) {
      target->SetBackgroundColour(colour);
      target->Refresh();
    }
    return;
  }
  // Edits return to the system window colour when untinted.
  const wxColour colour = tinted ? kTint : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  if (target->GetBackgroundColour() != colour) {
    target->SetBackgroundColour(colour);
    target->Refresh();
  }
}

void InstM0PagesCT::Impl::ApplyRow(const M0FieldT &row) {
  wxWindow *control = Find<wxWindow>(row.control);
  const M0ViewT v = M0Show(row, image);
  const std::string stem = Stem(row.control);
  // The control, its caption, its unit label, its tint panel and its spin button all follow the
  // row's visibility and enabled state together.
  for (const std::string &name : {std::string(row.control), "lb" + stem, "lb" + stem + "Unit", "pn" + stem, "sp" + stem})
    if (wxWindow *w = Find<wxWindow>(name)) {
      if (w->IsShown() != v.visible) w->Show(v.visible);
      if (w->IsEnabled() != v.enabled) w->Enable(v.enabled);
    }
  switch (row.kind) {
    case M0KindET::mkListEC: {
      auto *choice = static_cast<wxChoice *>(control);
      // An item index beyond the current list shows no selection rather than a wrong one.
      const int item = v.item < static_cast<int>(choice->GetCount()) ? v.item : -1;
      if (choice->GetSelection() != item) choice->SetSelection(item < 0 ? wxNOT_FOUND : item);
      break;
    }
    case M0KindET::mkTrackEC: {
      auto *slider = static_cast<wxSlider *>(control);
      if (slider->GetValue() != v.item) slider->SetValue(v.item);
      break;
    }
    case M0KindET::mkNumberEC: {
      auto *ed = static_cast<wxTextCtrl *>(control);
      NumFieldT field = v.field;
      // The field takes its name from the caption, so messages about the number name the field as
      // the page shows it.
      if (auto *label = Find<wxStaticText>("lb" + stem)) field.name = FieldName(label->GetLabel());
      // Kept for StoreTyped, ToneParams and the spin steps, so they parse with the same limits and
      // units that were last shown.
      fields[row.control] = field;
      ShowNumField(ed, field, v.value);
      // Rows without a quantity keep the unit label of their form.
      if (row.quantity != M0QuantityET::mqNoneEC)
        if (auto *unit = Find<wxStaticText>("lb" + stem + "Unit"))
          if (unit->GetLabel() != wxString::FromUTF8(v.unit)) unit->SetLabel(wxString::FromUTF8(v.unit));
      break;
    }
    case M0KindET::mkTextEC:
    case M0KindET::mkInfoEC: {
      auto *ed = static_cast<wxTextCtrl *>(control);
      const wxString text = wxString::FromUTF8(v.text);
      if (ed->GetValue() != text) ed->ChangeValue(text);
      // The read-only edits stay enabled so that their text can be copied.
      if (row.kind == M0KindET::mkInfoEC) {
        // The early return skips Tint, so read-only edits are never tinted, and Enable(true)
        // overrides the enabled state applied above.
        ed->SetEditable(false);
        ed->Enable(true);
        return;
      }
      break;
    }
  }
  // Tinted when M0Show reports that the value differs from the image's reference copy.
  Tint(row, control, v.tinted);
}
