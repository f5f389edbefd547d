/*
 * Runs the M000 settings window: a tree of pages on the left, the page book pcData on the right,
 * and the file and transfer buttons below. The settings image drives the form through its OnChange
 * event, which calls DoOnDataChange. That handler rebuilds the tree and display editor only when
 * the model type or firmware changes, and refills the display editor and the ten pages each time.
 * Tree selection goes through DoOnIndexChange to the book and PageChanged, which set the title,
 * the buttons, the tone thread and the clock. The waypoint, airspace and service pages each edit a
 * document of their own. Closing always goes through EndWith, which cancels transfers, asks to
 * save and then ends the modal loop.
 */
#include "instruments/gui/FInstServiceMemo.h"
#include "instruments/M000/gui/FVarioM0Setup.h"

#include "instruments/M000/gui/FInstM0Pages.h"
#include "instruments/gui/FInstAirspacePage.h"
#include "instruments/gui/FInstSetupFrame.h"
#include "instruments/gui/FInstWaypointPage.h"

#include "app/QBChild.h"
#include "app/QBIdentity.h"
#include "app/QBSetup.h"
#include "instruments/FInstBase.h"
#include "instruments/FInstTransfer.h"
#include "instruments/FInstTypes.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "util/UStrLib.h"
#include "util/UUserDialogs.h"
#include "util/gui/UDeferredCall.h"
#include "util/gui/UWinLib.h"

#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/simplebook.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace {

// The settings keys of the three document pages; the constructor loads their dialog settings and
// the destructor saves them.
const char *const kWaypointKey = "Software\\Velmar\\Quillbar\\Vario\\Waypoints";
const char *const kAirspaceKey = "Software\\Velmar\\Quillbar\\Vario\\Airspaces";
const char *const kServiceKey = "Software\\Velmar\\Quillbar\\Vario\\Service";

// The same change tint the pages use, applied here to the display editor.
const wxColour kTint(255, 164, 164);

// Shared by every window: RegisterVarioM0Setup sets it, and each new window passes the printer on
// to its waypoint and airspace pages.
std::function<printerT *()> &PagePrinter() {
  static std::function<printerT *()> printer;
  return printer;
}

// When empty, the clock reads the system clock; SetClockSource can replace it with any source of
// UTC seconds.
std::function<int64_t()> &ClockSource() {
  static std::function<int64_t()> now;
  return now;
}

int64_t NowUtcSeconds() {
  if (ClockSource()) return ClockSource()();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A picture strip beside the program: icons/<resource>.png, fuchsia
// transparent. An empty bitmap when the file is missing or broken.
wxBitmap LoadStrip(const std::string &resource) {
  const std::filesystem::path path = ProgramDir() / "icons" / (resource + ".png");
  if (!std::filesystem::exists(path)) return {};
  // Silences wx's error log while loading, so a broken file gives an empty bitmap rather than a
  // log message.
  wxLogNull quiet;
  wxBitmap bmp(path.string(), wxBITMAP_TYPE_PNG);
  if (bmp.IsOk()) bmp.SetMask(new wxMask(bmp, wxColour(255, 0, 255)));
  return bmp;
}

void LoadImageList(wxImageList &list, const std::string &resource) {
  const wxBitmap strip = LoadStrip(resource);
  if (!strip.IsOk()) return;
  // Cuts the strip into 16 by 16 tiles from left to right and drops a partial tile at the end: a
  // strip 40 pixels wide gives 2 images.
  for (int x = 0; x + 16 <= strip.GetWidth(); x += 16) list.Add(strip.GetSubBitmap(wxRect(x, 0, 16, 16)));
}

std::string WithoutAmpersands(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
  return s;
}

// The lines of a language text as list items.
std::vector<std::string> LangLines(int id) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : GetLangStr(id)) {
    if (c == '\r') continue;
    // Both a line break and '|' end an item, and '\r' is dropped. "a||b" gives "a", "" and "b",
    // while a trailing separator adds no empty item.
    if (c == '\n' || c == '|') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

void SetItems(wxChoice *box, const std::vector<std::string> &items) {
  const int sel = box->GetSelection();
  box->Clear();
  for (const auto &s : items) box->Append(wxString::FromUTF8(s));
  // Keeps the old selected index when the new list is still long enough; otherwise nothing is
  // selected.
  if (sel >= 0 && sel < static_cast<int>(box->GetCount())) box->SetSelection(sel);
}

}  // namespace

void TVarioM0SetupForm::SetClockSource(std::function<int64_t()> now) { ClockSource() = std::move(now); }

// image_ is built from configuredType_, so that member has to be initialised first; without a
// given function the type comes from Globals().VarioType.
TVarioM0SetupForm::TVarioM0SetupForm(wxWindow *owner, std::function<int()> configuredType)
    : llFormT<TVarioM0SetupFormBase>(owner),
      configuredType_(configuredType ? std::move(configuredType) : [] { return int(Globals().VarioType); }),
      image_(configuredType_),
      clock_(this) {
  SetMinSize(wxSize(842, 534));
  SetClientSize(wxSize(834, 507));
  // An image index beyond the loaded images falls back to -1 in BuildTree, so a missing strip
  // leaves the tree without icons.
  LoadImageList(imlIndex_, "setup/index");  // the 18 page images of the settings dialogs
  LoadImageList(imlSound_, "IML_SETUP_M000_SOUND");
  tvwIndex->SetImageList(&imlIndex_);

  // The document pages start with default file names in the configuration directory.
  waypoints_.SetFileName(qbPaths.ConfigDir + "default");
  waypoints_.LoadDialogSettings(kWaypointKey);
  airspaces_.SetFileName(qbPaths.ConfigDir + "default");
  airspaces_.LoadDialogSettings(kAirspaceKey);
  service_.SetFileName(qbPaths.ConfigDir + "FactorySettings.fsx");
  service_.LoadDialogSettings(kServiceKey);

  AudioThreadCT::Deps deps;
  deps.dispatcher = &toneDispatcher_;
  // The tone events reach DoOnToneEvent through toneDispatcher_.
  tone_ = std::make_unique<AudioM0ThreadCT>(true, deps);
  tone_->SetOnTone([this](int frequency, int) { DoOnToneEvent(frequency); });
  tone_->Start();  // waits until the sound page shows

  // Each field box sits on a panel of its own that carries the change tint
  // (GTK draws a list's background itself).
  for (int i = 0; i < kM0FieldBoxes; ++i) {
    fieldBoxes_[i] = XRCCTRL(*this, ("cbDispField" + std::to_string(i)).c_str(), wxChoice);
    fieldBacks_[i] = new wxPanel(pnDisplayArea, wxID_ANY);
    // Each box sits at (2, 2) on a panel 4 pixels larger than it, so a 2-pixel border of the panel
    // shows the tint; FieldPos and PlaceFieldBoxes take that offset into account.
    fieldBoxes_[i]->Reparent(fieldBacks_[i]);
    fieldBoxes_[i]->SetPosition(wxPoint(2, 2));
    fieldBacks_[i]->SetClientSize(fieldBoxes_[i]->GetBestSize() + wxSize(4, 4));
    fieldBoxes_[i]->SetSize(fieldBoxes_[i]->GetBestSize());
    fieldBoxes_[i]->Bind(wxEVT_CHOICE, [this, i](wxCommandEvent &) { DoOnDisplayEdit(fieldBoxes_[i]); });
  }
  pnDisplay->Bind(wxEVT_PAINT, &TVarioM0SetupForm::DoOnPaintDisplay, this);
  cbDispSet->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) {
    // Another display set can move the boxes, so placement is asked for before the refill.
    placeBoxes_ = true;
    DoOnDataChange();
  });
  cbDispFields->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) { DoOnDisplayEdit(cbDispFields); });
  cbDispVario->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) { DoOnDisplayEdit(cbDispVario); });
  tcDisplay->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent &e) {
    // Only the notebook's own page changes count, not ones that bubble up from child books.
    if (e.GetEventObject() == tcDisplay) DoOnDisplayEdit(tcDisplay);
  });

  tvwIndex->Bind(wxEVT_TREE_SEL_CHANGED, &TVarioM0SetupForm::DoOnIndexChange, this);
  tvwIndex->Bind(wxEVT_TREE_ITEM_COLLAPSING, &TVarioM0SetupForm::DoOnIndexCollapsing, this);
  bnOk->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { EndWith(wxID_OK); });
  bnCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { EndWith(wxID_CANCEL); });
  bnHelp->Bind(wxEVT_BUTTON, [](wxCommandEvent &) {
    if (MainWindow) MainWindow->ShowHelp(1200);
  });
  bnLoadFile->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { DoOnLoadClick(); });
  bnSave->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { DoOnSaveClick(); });
  bnReceive->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { DoOnReceiveClick(); });
  bnSend->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { DoOnSendClick(); });
  // EndWith sets closing_ only when the window really ends, so a close that a transfer or a save
  // question refuses is vetoed and the window stays.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent &e) {
    EndWith(wxID_CANCEL);
    if (!closing_ && e.CanVeto()) e.Veto();
  });
  Bind(wxEVT_TIMER, [this](wxTimerEvent &) { ClockTick(); }, clock_.GetId());

  // The ten settings pages and the shared document pages take the places
  // of their empty page panels.
  pages_ = std::make_unique<InstM0PagesCT>(pcData, image_);
  // M0PageET runs from the altimeter to the memory page and then the polar page, while the book
  // has the display page between memory and polar. So i + 1 fits the first nine pages, and the
  // polar page (i = 9) is sent to pgPolarEC instead of 10.
  for (int i = 0; i < kM0PageCount; ++i) {
    const auto theirs = static_cast<M0PageET>(i);
    ReplacePage(theirs == M0PageET::mpPolarEC ? M0WinPageET::pgPolarEC : static_cast<M0WinPageET>(i + 1),
                pages_->Page(theirs));
  }
  waypointPage_ = new TInstWaypointPage(pcData);
  ReplacePage(M0WinPageET::pgWaypointEC, waypointPage_);
  waypointPage_->SetDocument(&waypoints_);
  waypointPage_->SetOnChange([this] { PageChanged(); });
  airspacePage_ = new TInstAirspacePage(pcData);
  ReplacePage(M0WinPageET::pgAirspaceEC, airspacePage_);
  airspacePage_->SetDocument(&airspaces_);
  airspacePage_->SetOnChange([this] { PageChanged(); });
  if (PagePrinter()) {
    waypointPage_->SetPrinter(PagePrinter()());
    airspacePage_->SetPrinter(PagePrinter()());
  }
  // The service page has a monospaced, unwrapped multi-line edit whose text goes into the service
  // document when the edit loses the focus.
  edService_ = new wxTextCtrl(tsService, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                              wxTE_MULTILINE | wxHSCROLL | wxTE_DONTWRAP);
  edService_->SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE)));
  tsService->GetSizer()->Add(edService_, 1, wxEXPAND | wxALL, 5);
  edService_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent &e) {
    DoOnServiceExit();
    e.Skip();
  });
  // Tone parameter and time offset edits are forwarded to the tone thread and the clock, which
  // Fill itself does not drive.
  pages_->OnToneParams = [this](const M0ToneParamsT &) { DoOnVarioChange(); };
  pages_->OnTimeOffset = [this] { ClockTick(); };
  // The tone simulation on the sound page.
  if (wxSlider *sim = pages_->VarioSimValue())
    sim->Bind(wxEVT_SLIDER, [this](wxCommandEvent &e) {
      DoOnVarioChange();
      e.Skip();
    });
  if (wxChoice *out = pages_->VarioSimOut())
    out->Bind(wxEVT_CHOICE, [this](wxCommandEvent &e) {
      DoOnVarioSimOutChange();
      e.Skip();
    });
  // The image's change event is hooked last, so no refill runs before the form is fully built and
  // translated.
  TranslateForm();
  image_.OnChange = [this] { DoOnDataChange(); };
}

TVarioM0SetupForm::~TVarioM0SetupForm() {
  clock_.Stop();
  // Cut first, so no refill runs during the teardown below.
  image_.OnChange = nullptr;
  // The tone thread reads the window's values: it ends and is joined
  // before anything else of the window goes.
  tone_.reset();
  waypoints_.SaveDialogSettings(kWaypointKey);
  airspaces_.SaveDialogSettings(kAirspaceKey);
  service_.SaveDialogSettings(kServiceKey);
  // The controls go while the pages and documents they reach still exist.
  DestroyChildren();
  pages_.reset();
}

// Book index 14, the last page, is the empty or error page; page n of M0WinPageET lives at n - 1,
// so pgAltiEC is at 0.
wxPanel *TVarioM0SetupForm::PagePanel(M0WinPageET page) const {
  return static_cast<wxPanel *>(pcData->GetPage(static_cast<size_t>(page) == 0 ? kM0WinPageCount - 1
                                                                                 : static_cast<size_t>(page) - 1));
}

M0WinPageET TVarioM0SetupForm::ActivePage() const {
  const int sel = pcData->GetSelection();
  // ActivePage is the inverse of PagePanel: the last book page, or no selection, reads as
  // pgEmptyEC.
  if (sel < 0 || sel == kM0WinPageCount - 1) return M0WinPageET::pgEmptyEC;
  return static_cast<M0WinPageET>(sel + 1);
}

std::string TVarioM0SetupForm::PortName() const { return "COM" + std::to_string(GetVarioPort()); }

void TVarioM0SetupForm::FormShow() {
  // Runs only once per window, however often it is called.
  if (shown_) return;
  shown_ = true;
  // Forgets the last tree key, so the first DoOnDataChange builds the tree and the display editor.
  treeBuiltFor_.reset();
  ApplyButtons();
  lbError->Hide();
  std::string fileName;
  // The file last used for the configured type; an empty name is passed to LoadFromFile too.
  if (IniFile()) fileName = IniFile()->ReadString("Vario", GetInstCfgKey(configuredType_()), "");
  try {
    image_.LoadFromFile(fileName);
    image_.SetFileName(fileName);
    image_.SetModified(false);
    DoOnDataChange();
    SelectPage(M0WinPageET::pgAltiEC);
  } catch (const std::exception &e) {
    // A load failure shows its message and then reads the image from the instrument once the
    // current event is done.
    lbError->SetLabel(wxString::FromUTF8(std::string(e.what()) + "\n\n" + GetLangStr(1554)));
    CallAfterOn(*this, [this] { WmInstReceive(); });
  }
  // Starts the tone simulation on the third output when the list has one.
  if (wxChoice *out = pages_->VarioSimOut(); out && out->GetCount() > 2) out->SetSelection(2);
  DoOnVarioSimOutChange();
  ShowServiceHint(*edService_);
  // Ticks every 200 ms; ClockTick does nothing off the GPS page.
  clock_.Start(200);
  ClockTick();
  for (M0WinPageET p : {M0WinPageET::pgWaypointEC, M0WinPageET::pgAirspaceEC, M0WinPageET::pgServiceEC}) RefreshDocumentPage(p);
}

void TVarioM0SetupForm::WmInstReceive() {
  wxFont bold = lbError->GetFont();
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  lbError->SetFont(bold);
  lbError->SetForegroundColour(*wxRED);
  lbError->Show();
  lbError->Wrap(std::max(200, pcData->GetClientSize().x - 40));
  // Shows the error page during the transfer and updates the title and buttons for it.
  ShowBookPage(pcData, kM0WinPageCount - 1);
  PageChanged();
  if (image_.ReceiveFromInstrument(PortName())) {
    lbError->SetLabel("");
    lbError->Hide();
    DoOnDataChange();
    SelectPage(M0WinPageET::pgAltiEC);
  } else {
    // A failed receive ends the window with Cancel; closing_ is set first, so EndWith and the
    // close handler ask nothing more.
    closing_ = true;
    if (IsModal()) EndModal(wxID_CANCEL);
    else {
      SetReturnCode(wxID_CANCEL);
      Hide();
    }
  }
}

void TVarioM0SetupForm::DoOnDataChange(M0WinPageET sender) {
  // Re-entry guard: SelectPage and the fills below can raise the events that lead back here.
  if (filling_) return;
  filling_ = true;
  try {
    model_ = M0ModelOf(image_);
    ApplyButtons();
    // The tree, the display editor and the picture strip depend only on model type and firmware,
    // so other edits skip the costly rebuild.
    const std::pair<int, std::string> key{image_.ModelType(), image_.FirmwareText()};
    if (!treeBuiltFor_ || *treeBuiltFor_ != key) {
      treeBuiltFor_ = key;
      BuildTree();
      SetupDisplay();
    }
    FillDisplay(nullptr);
    pages_->Fill();
    // Only a document page passed as sender is reloaded; pgEmptyEC refreshes none.
    if (sender != M0WinPageET::pgEmptyEC) RefreshDocumentPage(sender);
    DoOnVarioChange();
  } catch (const std::exception &e) {
    // The error is shown once, and filling_ is cleared so that later changes still refill.
    filling_ = false;
    ShowMessage(e.what());
    return;
  }
  filling_ = false;
  // Runs after filling_ is cleared, so the title and buttons follow the refilled state.
  PageChanged();
}

void TVarioM0SetupForm::ReplacePage(M0WinPageET page, wxWindow *panel) {
  const size_t at = static_cast<size_t>(page) - 1;
  wxWindow *placeholder = pcData->GetPage(at);
  pcData->RemovePage(at);
  pcData->InsertPage(at, panel, wxString());
  // The placeholder is destroyed only after it has left the book.
  placeholder->Destroy();
}

void TVarioM0SetupForm::RefreshDocumentPage(M0WinPageET page) {
  switch (page) {
    case M0WinPageET::pgWaypointEC: waypointPage_->RefreshTree(); break;
    case M0WinPageET::pgAirspaceEC: airspacePage_->RefreshTree(); break;
    case M0WinPageET::pgServiceEC: ShowServiceText(*edService_, service_); break;
    default: break;
  }
}

void TVarioM0SetupForm::DoOnServiceExit() {
  TakeServiceText(*edService_, service_);
}

void TVarioM0SetupForm::TakeMergeChoice(M0WinPageET page) {
  if (page == M0WinPageET::pgWaypointEC) waypointPage_->TakeMergeChoice();
  if (page == M0WinPageET::pgAirspaceEC) airspacePage_->TakeMergeChoice();
}

void TVarioM0SetupForm::BuildTree() {
  const std::optional<M0WinPageET> before =
      nodes_.empty() ? std::nullopt : std::optional<M0WinPageET>(ActivePage());
  const auto tree = M0PageTree(model_);
  // Every node of the old tree goes before the new one is built; nothing
  // keeps a reference into it.
  const bool wasFilling = filling_;
  // While filling_ is set and nodes_ is empty, DoOnIndexChange ignores the selection events that
  // rebuilding the tree raises. The old value is restored because BuildTree runs inside
  // DoOnDataChange, where filling_ is already set.
  filling_ = true;
  tvwIndex->DeleteAllItems();
  nodes_.clear();
  pageOfNode_.clear();
  nodeOfPage_.clear();
  for (const auto &n : tree) {
    const wxString text = wxString::FromUTF8(WithoutAmpersands(GetLangStr(n.textId)));
    // Out-of-range images become -1, so the node shows no icon.
    const int image = n.image < imlIndex_.GetImageCount() ? n.image : -1;
    wxTreeItemId id = n.parent < 0 ? tvwIndex->AddRoot(text, image, image)
                                   : tvwIndex->AppendItem(nodes_[n.parent], text, image, image);
    nodes_.push_back(id);
    pageOfNode_.push_back(n.page);
    // The two top nodes show the empty page and are not registered, so SelectPage never selects
    // them.
    if (n.page != M0WinPageET::pgEmptyEC) nodeOfPage_[n.page] = id;
  }
  for (size_t i = 0; i < nodes_.size(); ++i)
    if (tvwIndex->ItemHasChildren(nodes_[i])) tvwIndex->Expand(nodes_[i]);
  // The settings node starts collapsed; selecting one of its pages opens it.
  if (nodes_.size() > 1) tvwIndex->Collapse(nodes_[1]);
  filling_ = wasFilling;
  SelectPage(M0PageAfterRebuild(tree, before));
}

void TVarioM0SetupForm::SelectPage(M0WinPageET page) {
  auto it = nodeOfPage_.find(page);
  // A page that the current tree lacks leaves the selection as it is.
  if (it == nodeOfPage_.end()) return;
  // Selecting the item that is already selected raises no event, so PageChanged is called
  // directly.
  if (tvwIndex->GetSelection() == it->second) {
    PageChanged();
    return;
  }
  tvwIndex->SelectItem(it->second);
}

std::vector<std::pair<std::string, M0WinPageET>> TVarioM0SetupForm::TreeNodes() const {
  std::vector<std::pair<std::string, M0WinPageET>> out;
  for (size_t i = 0; i < nodes_.size(); ++i)
    out.emplace_back(tvwIndex->GetItemText(nodes_[i]).utf8_string(), pageOfNode_[i]);
  return out;
}

void TVarioM0SetupForm::DoOnIndexChange(wxTreeEvent &event) {
  if (filling_ && nodes_.empty()) return;
  const wxTreeItemId id = event.GetItem();
  for (size_t i = 0; i < nodes_.size(); ++i)
    if (nodes_[i] == id) {
      const M0WinPageET page = pageOfNode_[i];
      // The two top nodes open the empty page, the last in the book; any other page n opens book
      // page n - 1.
      ShowBookPage(pcData, page == M0WinPageET::pgEmptyEC ? kM0WinPageCount - 1 : static_cast<size_t>(page) - 1);
      tvwIndex->EnsureVisible(id);
      // The path to the selected node in bold.
      for (size_t k = 0; k < nodes_.size(); ++k) tvwIndex->SetItemBold(nodes_[k], false);
      for (wxTreeItemId p = id; p.IsOk(); p = tvwIndex->GetItemParent(p)) tvwIndex->SetItemBold(p, true);
      break;
    }
  PageChanged();
}

void TVarioM0SetupForm::DoOnIndexCollapsing(wxTreeEvent &event) {
  // Vetoing the root's collapse keeps every page node reachable.
  if (event.GetItem() == tvwIndex->GetRootItem()) event.Veto();
}

void TVarioM0SetupForm::PageChanged() {
  const M0WinPageET page = ActivePage();
  // The tone thread plays only while the sound page shows.
  tone_->SetActive(page == M0WinPageET::pgSoundEC);
  const InstBaseCT *doc = DocumentOf(page);
  // The title shows the file name of the page's document; the empty page has none.
  const std::string fileName = doc ? TitledFileName(doc->FileName()) : std::string();
  SetTitle(wxString::FromUTF8(M0WindowTitle(page, fileName, GetLangStr(1201), GetLangStr(506))));
  ApplyButtons();
  if (page == M0WinPageET::pgGpsEC) ClockTick();
}

void TVarioM0SetupForm::ApplyButtons() {
  const m0ButtonStatesT s = M0ButtonStates(ActivePage(), GetVarioPort(), image_.ModelType());
  for (wxButton *b : {bnLoadFile, bnSave, bnReceive, bnSend}) b->Show(s.shown);
  bnLoadFile->Enable(s.load);
  bnSave->Enable(s.save);
  bnReceive->Enable(s.receive);
  bnSend->Enable(s.send);
  // Help follows whether the main window allows context help, independent of the page.
  bnHelp->Enable(MainWindow && MainWindow->ActionEnabled(ActionET::acHelpContext));
  Layout();
}

InstBaseCT *TVarioM0SetupForm::DocumentOf(M0WinPageET page) {
  switch (M0DocumentOf(page)) {
    case M0DocumentET::dcImageEC: return &image_;
    case M0DocumentET::dcWaypointsEC: return &waypoints_;
    case M0DocumentET::dcAirspacesEC: return &airspaces_;
    case M0DocumentET::dcServiceEC: return &service_;
    default: return nullptr;
  }
}

void TVarioM0SetupForm::StorePending() {
  // A typed value is stored when its control loses the focus.
  if (wxWindow *focus = FindFocus(); focus && focus != bnOk) bnOk->SetFocus();
  pages_->StorePending();
  // The service text is taken only when its edit holds unsaved changes.
  if (edService_->IsModified()) DoOnServiceExit();
}

void TVarioM0SetupForm::DoOnLoadClick() {
  StorePending();
  const M0WinPageET page = ActivePage();
  try {
    switch (page) {
      case M0WinPageET::pgWaypointEC:
      case M0WinPageET::pgAirspaceEC:
      case M0WinPageET::pgServiceEC:
        // The page's merge choice is taken before Open; a document page is reloaded only when Open
        // returns true.
        TakeMergeChoice(page);
        if (DocumentOf(page)->Open(true)) RefreshDocumentPage(page);
        break;
      // A load into the image reaches the pages through the image's change event.
      default: image_.Open(true); break;
    }
  } catch (const std::exception &e) {
    ShowMessage(e.what(), MsgIconET::miWarningEC, MsgButtonsET::mbOkEC, GetLangStr(1524));
  }
  PageChanged();
}

void TVarioM0SetupForm::DoOnSaveClick() {
  StorePending();
  const M0WinPageET page = ActivePage();
  InstBaseCT *doc = DocumentOf(page);
  if (!doc) return;
  if (page == M0WinPageET::pgAirspaceEC) {
    std::filesystem::path p(airspaces_.FileName());
    // Airspaces are always saved with the .va5 extension: "areas.txt" becomes "areas.va5".
    p.replace_extension(".va5");
    airspaces_.SetFileName(p.string());
  }
  // The return value of SaveAs does not matter here; the refill below runs either way.
  doc->SaveAs(false);
  // The saved state is the new reference: the tints go.
  DoOnDataChange(M0DocumentOf(page) == M0DocumentET::dcImageEC ? M0WinPageET::pgEmptyEC : page);
}

void TVarioM0SetupForm::DoOnReceiveClick() {
  StorePending();
  const M0WinPageET page = ActivePage();
  switch (page) {
    case M0WinPageET::pgWaypointEC:
    case M0WinPageET::pgAirspaceEC:
      TakeMergeChoice(page);
      // The receive runs only after the save question has let it go, so unsaved changes are not
      // overwritten silently.
      if (DocumentOf(page)->SaveAs(true) && DocumentOf(page)->ReceiveFromInstrument(PortName()))
        RefreshDocumentPage(page);
      break;
    case M0WinPageET::pgServiceEC:
      ShowMessage(TranslateStr("{1885:1}"), MsgIconET::miWarningEC, MsgButtonsET::mbOkEC, TranslateStr("{1885:0}"));
      break;
    case M0WinPageET::pgEmptyEC: break;
    default:
      // The image offers to save first as well; its change event refreshes the pages after a
      // receive.
      if (image_.SaveAs(true)) image_.ReceiveFromInstrument(PortName());
      break;
  }
}

void TVarioM0SetupForm::DoOnSendClick() {
  StorePending();
  const M0WinPageET page = ActivePage();
  switch (page) {
    case M0WinPageET::pgWaypointEC:
    case M0WinPageET::pgAirspaceEC:
    case M0WinPageET::pgServiceEC:
      TakeMergeChoice(page);
      // A failed send of a document page shows the send-failed box.
      if (!DocumentOf(page)->SendToInstrument(PortName())) ShowSendFailedBox();
      break;
    case M0WinPageET::pgEmptyEC: break;
    default: image_.SendToInstrument(PortName()); break;  // its errors stay in the transfer window
  }
}

bool TVarioM0SetupForm::CloseQuery() {
  StorePending();
  // Not while a name is being edited in a tree.
  if (waypointPage_->Tree()->GetEditControl() || airspacePage_->Tree()->GetEditControl()) return false;
  InstBaseCT *docs[] = {&image_, &waypoints_, &airspaces_, &service_};
  // The image, the waypoints, the airspaces and the service document are asked in that order; a
  // Cancel keeps the window open.
  if (!M0CloseQuery(docs)) return false;
  // The next opening starts with this file.
  std::error_code ec;
  if (IniFile() && !image_.FileName().empty() && std::filesystem::is_regular_file(image_.FileName(), ec))
    IniFile()->WriteString("Vario", GetInstCfgKey(image_.ModelType()), image_.FileName());
  return true;
}

void TVarioM0SetupForm::EndWith(int result) {
  // Once the window is closing, repeated clicks and close events do nothing.
  if (closing_) return;
  // Closed while its transfer runs: the transfer is cancelled, and the
  // window asks nothing until it has ended.
  if (CancelInstTransfers()) return;
  if (!CloseQuery()) return;
  closing_ = true;
  clock_.Stop();
  // The tone is silenced at once, before the window is hidden or its modal loop ends.
  tone_->SetActive(false);
  if (IsModal()) EndModal(result);
  else {
    SetReturnCode(result);
    Hide();
  }
}

void TVarioM0SetupForm::ClockTick() {
  if (ActivePage() != M0WinPageET::pgGpsEC) return;
  // Byte 92 is read as a signed offset, so a stored 0xFB means -5 hours.
  const m0ClockT c = M0Clock(NowUtcSeconds(), static_cast<int8_t>(image_.GetByte(92)));
  if (auto *utc = dynamic_cast<wxTextCtrl *>(pages_->GpsTimeUtc()))
    utc->ChangeValue(M0ClockText(c.utcHour, c.minute, c.second));
  if (auto *local = dynamic_cast<wxTextCtrl *>(pages_->GpsTime()))
    local->ChangeValue(M0ClockText(c.localHour, c.minute, c.second));
  if (auto *date = dynamic_cast<wxTextCtrl *>(pages_->GpsDate()))
    date->ChangeValue(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(c.day),
                                 static_cast<wxDateTime::Month>(c.month - 1), c.year)
                          .FormatDate());
}

void TVarioM0SetupForm::DoOnVarioChange() {
  const M0ToneParamsT t = pages_->ToneParams();
  tone_->OnThreshold = t.onThreshold;
  tone_->SetBaseFrequency(t.baseFrequency);
  tone_->SetModulation(t.modulation);
  tone_->SetRateFactor(t.rateFactor);
  wxSlider *sim = pages_->VarioSimValue();
  if (!sim) return;
  tone_->SetVario(sim->GetValue());
  if (wxStaticText *label = pages_->VarioSimValueLabel()) {
    // Bit value 2 of byte 141 selects feet per minute for the label.
    const bool fpm = (image_.GetByte(141) & 2) != 0;
    label->SetLabel(wxString::FromUTF8(M0VarioSimText(tone_->Vario(), fpm, fpm ? "fpm" : "m/s")));
    // Climbing shows in red, sinking in blue, and zero in the window's text colour.
    label->SetForegroundColour(tone_->Vario() > 0   ? *wxRED
                               : tone_->Vario() < 0 ? *wxBLUE
                                                    : GetForegroundColour());
  }
}

void TVarioM0SetupForm::DoOnVarioSimOutChange() {
  wxChoice *out = pages_->VarioSimOut();
  // No selection counts as output 0.
  const int item = out ? std::max(0, out->GetSelection()) : 0;
  tone_->ToneOutput = static_cast<uint8_t>(item);
  if (auto *img = dynamic_cast<wxStaticBitmap *>(FindWindowByName("imgVarioSim", this));
      img && item < imlSound_.GetImageCount())
    img->SetBitmap(imlSound_.GetBitmap(item));
  // A call with frequency 0 puts the panel back to the button face until the next tone.
  DoOnToneEvent(0);
}

void TVarioM0SetupForm::DoOnToneEvent(int frequency) {
  wxPanel *panel = pages_->VarioSimPanel();
  if (!panel) return;
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  if (frequency <= 0) {
    if (panel->GetBackgroundColour() != face) panel->SetBackgroundColour(face);
  } else {
    const m0RgbT c = M0TonePanelColour(tone_->Vario());
    panel->SetBackgroundColour(wxColour(c.r, c.g, c.b));
  }
  panel->Refresh();
}

// ---- display editor -----------------------------------------------------

int TVarioM0SetupForm::DisplaySet() const {
  // Large models use one display set, so the set list only matters on the others.
  if (model_.Large()) return 0;
  const int sel = cbDispSet->GetSelection();
  return sel > 0 ? 1 : 0;
}

void TVarioM0SetupForm::SetupDisplay() {
  const m0DisplaySetupT s = M0DisplaySetup(model_);
  cbDispSet->Show(s.setShown);
  lbDispSet->Show(s.setShown);
  std::vector<std::string> setItems;
  // Either one language text split into lines or one text per item fills the set list.
  if (s.setItemsPerLine) setItems = LangLines(s.setItemTexts[0]);
  else
    for (int id : s.setItemTexts) setItems.push_back(GetLangStr(id));
  SetItems(cbDispSet, setItems);
  if (cbDispSet->GetSelection() < 0 && cbDispSet->GetCount() > 0) cbDispSet->SetSelection(0);
  if (s.layoutItemsText) SetItems(cbDispFields, LangLines(s.layoutItemsText));
  lbDispVario->Show(s.varioStyleShown);
  cbDispVario->Show(s.varioStyleShown);
  cbDispVario->Enable(s.varioStyleShown);

  strip_ = M0PictureStrip(model_);
  stripBitmap_ = strip_ ? LoadStrip(strip_->resource) : wxBitmap();
  pictureIndex_ = -1;
  // The picture keeps its proportions: 1.2 times its own size.
  const int width = 240;
  // Strips are 200 pixels per picture and drawn 240 wide, so the height scales by the same 1.2: a
  // strip 250 high gives 300.
  const int height = strip_ ? strip_->height * width / 200 : 300;
  pnDisplay->SetSize(wxRect(20, 30 + (strip_ ? strip_->panelTopOffset : 0), width, height));
  pnDisplayArea->SetMinSize(wxSize(width + 160, height + 40));

  // The field names, sorted, each carrying its code.
  auto names = M0FieldNames(model_, M0DisplayLanguage(Globals().LanguageDll));
  std::vector<std::pair<std::string, int>> items;
  // Each name's code is its index before sorting; the boxes store it as client data, so sorting
  // does not lose the byte value.
  for (size_t i = 0; i < names.size(); ++i) items.emplace_back(names[i], static_cast<int>(i));
  std::sort(items.begin(), items.end());
  for (wxChoice *box : fieldBoxes_) {
    box->Clear();
    for (const auto &[name, code] : items)
      box->Append(wxString::FromUTF8(name), reinterpret_cast<void *>(static_cast<intptr_t>(code)));
    box->SetSize(box->GetBestSize());
    box->GetParent()->SetClientSize(box->GetSize() + wxSize(4, 4));
  }
  // The rebuilt boxes are moved on the next FillDisplay.
  placeBoxes_ = true;
}

void TVarioM0SetupForm::FillDisplay(wxWindow *sender) {
  // A model without a group has no display editor, so every box is hidden.
  if (!model_.group) {
    for (wxPanel *b : fieldBacks_) b->Hide();
    return;
  }
  const int set = DisplaySet();
  // The stored page is clamped to the three notebook tabs.
  const int page = std::clamp(image_.GetPage(set), 0, 2);
  if (tcDisplay->GetSelection() != page) tcDisplay->ChangeSelection(page);
  pnDisplay->SetBackgroundColour(image_.PageChanged(set) ? kTint
                                                         : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  const bool flagShown = M0FieldsFlagShown(model_, set);
  lbDispFields->Show(flagShown);
  cbDispFields->Show(flagShown);
  const int flag = image_.GetFieldsFlag(set, page);
  cbDispFields->SetSelection(flag >= 0 && flag < static_cast<int>(cbDispFields->GetCount()) ? flag : wxNOT_FOUND);
  cbDispFields->SetBackgroundColour(image_.FieldsFlagChanged(set, page) ? kTint : wxNullColour);
  if (model_.Is('B')) {
    const int style = image_.GetByte(187);
    cbDispVario->SetSelection(style < static_cast<int>(cbDispVario->GetCount()) ? style : wxNOT_FOUND);
    cbDispVario->SetBackgroundColour(image_.IsRangeModified(187, 1) ? kTint : wxNullColour);
  }
  // No layout selection counts as layout 0 for visibility, placement and the picture.
  const int layoutItem = std::max(0, cbDispFields->GetSelection());
  const auto visible = M0VisibleFieldBoxes(model_, set, layoutItem);
  for (int f = 0; f < kM0FieldBoxes; ++f) {
    const auto addr = M0FieldAddrInImage(image_, model_, set, page, f);
    // A box shows only when the layout uses it and the image has a byte for it on this page.
    const bool show = visible[f] && addr.has_value();
    fieldBacks_[f]->Show(show);
    if (!show) continue;
    const int code = image_.GetByte(*addr);
    wxChoice *box = fieldBoxes_[f];
    // A code that no name stands for keeps the box's selection (none after
    // the names were listed) and the byte itself.
    for (unsigned i = 0; i < box->GetCount(); ++i)
      if (static_cast<int>(reinterpret_cast<intptr_t>(box->GetClientData(i))) == code) {
        box->SetSelection(static_cast<int>(i));
        break;
      }
    fieldBacks_[f]->SetBackgroundColour(image_.IsRangeModified(*addr, 1) ? kTint
                                                                         : pnDisplayArea->GetBackgroundColour());
    fieldBacks_[f]->Refresh();
  }
  // Boxes move only when the set, the page or the layout has changed, or when a rebuild asked for
  // it.
  if (placeBoxes_ || sender == cbDispSet || sender == tcDisplay || sender == cbDispFields) PlaceFieldBoxes();
  const int picture = M0PictureIndex(model_, set, std::max(0, cbDispVario->GetSelection()), layoutItem);
  if (picture != pictureIndex_) {
    pictureIndex_ = picture;
    pnDisplay->Refresh();
  }
  pnDisplay->Refresh();
}

void TVarioM0SetupForm::PlaceFieldBoxes() {
  placeBoxes_ = false;
  const int set = DisplaySet();
  const int layoutItem = std::max(0, cbDispFields->GetSelection());
  const auto pos = M0FieldBoxPositions(model_, set, layoutItem);
  const wxPoint origin = pnDisplay->GetPosition();
  const int width = pnDisplay->GetClientSize().x;
  for (int f = 0; f < kM0FieldBoxes && f < static_cast<int>(pos.size()); ++f) {
    const m0BoxPosT p = M0ScaleBoxPos(pos[f], width);
    // The 2-pixel shift places the box inside its panel at the scaled spot on the picture.
    fieldBacks_[f]->Move(origin.x + p.left - 2, origin.y + p.top - 2);
  }
}

wxColour TVarioM0SetupForm::FieldTint(int field) const { return fieldBacks_.at(field)->GetBackgroundColour(); }

wxPoint TVarioM0SetupForm::FieldPos(int field) const {
  // Returns the box's own position relative to the picture, the inverse of PlaceFieldBoxes.
  return fieldBacks_.at(field)->GetPosition() + wxPoint(2, 2) - pnDisplay->GetPosition();
}

void TVarioM0SetupForm::DoOnDisplayEdit(wxWindow *sender) {
  // Changes that FillDisplay makes itself, and models without a display, store nothing.
  if (filling_ || !model_.group) return;
  const int set = DisplaySet();
  const int page = std::clamp(image_.GetPage(set), 0, 2);
  image_.SetUpdateLock(true);
  try {
    if (sender == tcDisplay) {
      image_.SetPage(set, tcDisplay->GetSelection());
      placeBoxes_ = true;
    } else if (sender == cbDispFields) {
      if (cbDispFields->GetSelection() >= 0) image_.SetFieldsFlag(set, page, cbDispFields->GetSelection());
      placeBoxes_ = true;
    } else if (sender == cbDispVario) {
      if (cbDispVario->GetSelection() >= 0) image_.SetByte(187, static_cast<uint8_t>(cbDispVario->GetSelection()));
    } else {
      for (int f = 0; f < kM0FieldBoxes; ++f)
        if (sender == fieldBoxes_[f] && fieldBoxes_[f]->GetSelection() >= 0) {
          if (auto addr = M0FieldAddrInImage(image_, model_, set, page, f)) {
            const auto code = reinterpret_cast<intptr_t>(fieldBoxes_[f]->GetClientData(fieldBoxes_[f]->GetSelection()));
            image_.SetByte(*addr, static_cast<uint8_t>(code));
          }
        }
    }
  } catch (...) {
    image_.SetUpdateLock(false);
    throw;
  }
  image_.SetUpdateLock(false);  // fires the change event, which fills the pages again
}

void TVarioM0SetupForm::DoOnPaintDisplay(wxPaintEvent &) {
  wxPaintDC dc(pnDisplay);
  if (!stripBitmap_.IsOk() || !strip_ || pictureIndex_ < 0) return;
  // Picture n is the column 200 pixels wide that starts at x = 200 * n: picture 2 covers x 400 to
  // 599.
  const wxRect src(200 * pictureIndex_, 0, 200, strip_->height);
  // An index beyond the strip's width draws nothing.
  if (src.GetRight() >= stripBitmap_.GetWidth()) return;
  wxImage picture = stripBitmap_.GetSubBitmap(src).ConvertToImage();
  const wxSize size = pnDisplay->GetClientSize();
  // The picture is stretched to the panel's client size, whatever that is.
  picture.Rescale(size.x, size.y, wxIMAGE_QUALITY_HIGH);
  dc.DrawBitmap(wxBitmap(picture), 0, 0, true);
}

// ---- entry --------------------------------------------------------------

int ExecuteVarioM0Setup(wxWindow *owner) {
  TVarioM0SetupForm form(owner);
  // FormShow runs after ShowModal has started the modal loop, so its load and any deferred receive
  // happen with the window shown.
  CallAfterOn(form, [&form] { form.FormShow(); });
  return form.ShowModal();
}

void RegisterVarioM0Setup(std::function<printerT *()> printer) {
  PagePrinter() = std::move(printer);
  // The printer is stored before the form is registered, so every window opened through the slot
  // gets it.
  RegisterInstSetupForm(InstSetupEntryET::iseVarioM0EC, ExecuteVarioM0Setup);
}
