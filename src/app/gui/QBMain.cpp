// The main window's place (FollowPlacement), as the window system tells it
// once the window manager has finished each change (WhenPlacementSettles,
// on the window-system unit's settle follower); what is stored at the close
// (SavePlacementAndSettings):
//
//   came on the screen    -> asked for the user's rect once (unless it was
//                            asked to come maximised or stands there)
//   in a state of the WM's -> nothing of it is the user's, nor the place
//     (maximised, full       before where it stood at the state's frame (a
//      screen, shaded)       step into the state); left later, the window
//                            is asked for the user's rect once, unless the
//                            window system told it stood there
//   the answer to a request -> a frame the window manager put off by what
//     of ours                 it adds to a place (OffsetAdded: twm by the
//                             corner inside its border, i3 a floating
//                             window by its inside's corner) is asked once
//                             more with that taken off; then where it
//                             stands is the user's rect
//   any other change       -> where it stands is the user's rect
//   the close              -> the user's rect; in a state, or just out of
//                             one, the frame as the server has it now when
//                             it is in none and was told to stand there
//
// Closed in full screen or maximised one way, the window comes back at the
// next start not maximised, at the user's rect.

#include "app/gui/QBMain.h"

#include "app/QBIdentity.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "instruments/FInstTransfer.h"
#include "instruments/FInstTypes.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "util/USafeFormat.h"
#include "util/UStrLib.h"
#include "util/UUserDialogs.h"
#include "util/UWinLib.h"
#include "util/gui/UDeferredCall.h"
#include "util/gui/UNativeWin.h"

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/evtloop.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/html/helpctrl.h>
#include <wx/modalhook.h>
#include <wx/settings.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>

TMainForm *MainForm = nullptr;

namespace {

wxString W(const std::string &s) { return wxString::FromUTF8(s.c_str()); }

constexpr int kFirstActionId = wxID_HIGHEST + 100;
constexpr int kToolDbaseId = kFirstActionId + 40;
constexpr int kToolZoomOffId = kFirstActionId + 41;
constexpr int kToolNewId = kFirstActionId + 42;
constexpr int kCloseChildId = kFirstActionId + 43;  // Window, Close: the active child alone
constexpr int kRecentFirstId = kFirstActionId + 50;  // one id per recent entry
constexpr int kNoImage = -1;

// The yellow of the status line while a busy text shows.
const wxColour kBusyColour(255, 255, 0);
// The second brand's colour behind the logo (red 253, green 203, blue 0).
const wxColour kSecondBrandColour(253, 203, 0);

// Waits for the number of MDI children to change after a close, handling
// events meanwhile; bounded so that a child that never goes cannot hang the
// shutdown.
template <class Count>
void WaitForChildCountChange(size_t before, Count count) {
  for (int i = 0; i < 500 && count() == before; ++i) {
    if (wxTheApp) {
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
    }
    if (count() == before) wxMilliSleep(2);
  }
}

// Marks a step of the main window that may run the event loop (a message
// box, a yield) while it is on the stack; a close that comes meanwhile
// waits for the last step to return.
class StepScope {
 public:
  StepScope(int &depth, const bool &closePending) : depth_(depth), closePending_(closePending) { ++depth_; }
  ~StepScope() {
    // The waiting close runs at the next idle time of the main loop.
    if (--depth_ == 0 && closePending_) wxWakeUpIdle();
  }
  StepScope(const StepScope &) = delete;
  StepScope &operator=(const StepScope &) = delete;

 private:
  int &depth_;
  const bool &closePending_;
};

}  // namespace

struct TMainForm::ActionDefT {
  ActionET action;
  const char *caption;  // language placeholder, with "..." where the command asks
  int hint;             // text number of the hint, 0 for none
  int image;            // image number, kNoImage for none
  const char *accel;    // short cut, "" for none
};

const std::array<TMainForm::ActionDefT, ActionCount> &TMainForm::Actions() {
  using A = ActionET;
  static const std::array<ActionDefT, ActionCount> defs = {{
      {A::acDbOpen, "{102,Open &database}...", LangId(103), 32, "Ctrl+O"},
      {A::acDbClose, "{104,&Close database}", LangId(105), 31, ""},
      {A::acReceive, "{124, &Receive flight}...", LangId(125), 1, ""},
      {A::acNew, "{126,&New flight}", LangId(127), 2, ""},
      {A::acNewPolar, "{130,New po&lar}", LangId(131), kNoImage, ""},
      {A::acOpenFile, "{128,&Open file}...", LangId(129), 23, ""},
      {A::acSave, "{122,&Save}", LangId(123), 3, ""},
      {A::acPreview, "{106,Print Pre&view}...", LangId(107), 5, ""},
      {A::acPrint, "{108,&Print}...", LangId(109), 4, "Ctrl+P"},
      {A::acPrinterSetup, "{110,Printer set&up}...", LangId(111), 21, ""},
      {A::acPageLayout, "{112,Page la&yout}...", LangId(113), kNoImage, ""},
      {A::acImport, "{114,&Import}...", LangId(115), kNoImage, ""},
      {A::acExport, "{116,&Export}...", LangId(117), kNoImage, ""},
      {A::acExit, "{118,E&xit}", LangId(119), 13, "Alt+F4"},
      {A::acSystemSetup, "{504,&System}...", LangId(505), 24, ""},
      {A::acVarioSetup, "{506,&Flight insrument}...", LangId(507), 26, ""},
      {A::acDbPack, "{502,&Pack database}", LangId(503), 30, ""},
      {A::acDbBackup, "{514,Backup database}...", LangId(515), 30, ""},
      {A::acOlc, "{510,Online contest (OLC)}...", 0, 20, ""},
      {A::acGoogleEarth, "{512,Google Earth}...", LangId(513), 19, ""},
      {A::acHelpContext, "{900,&Help}", LangId(901), 12, "F1"},
      {A::acHelpManual, "{906,Program description}", LangId(907), kNoImage, ""},
      {A::acAbout, "{910,&About}...", LangId(911), 22, ""},
      {A::acHelpInternet, "{908,Velmar online}", LangId(909), 33, ""},
      {A::acMDINext, "{402,Ne&xt}", LangId(403), 8, "Shift+F2"},
      {A::acMDICascade, "{404,&Cascade}", LangId(405), 6, "Shift+F5"},
      {A::acMDITile, "{406,&Tile}", LangId(407), 7, "Shift+F4"},
      {A::acMDIArrange, "{408,&Arrange icons}", LangId(409), kNoImage, ""},
      {A::acMDICloseAll, "{410,C&lose all}", LangId(411), kNoImage, ""},
  }};
  return defs;
}

int TMainForm::ActionId(ActionET action) { return kFirstActionId + static_cast<int>(action); }
int TMainForm::ToolDbaseId() { return kToolDbaseId; }
int TMainForm::ToolZoomOffId() { return kToolZoomOffId; }
int TMainForm::ToolNewId() { return kToolNewId; }
int TMainForm::CloseChildId() { return kCloseChildId; }

// ---------------------------------------------------------------- status bar

TQbStatusBar::TQbStatusBar(wxWindow *parent) : wxStatusBar(parent, wxID_ANY, wxSTB_DEFAULT_STYLE & ~wxSTB_SIZEGRIP) {
  SetFieldsCount(3);
  int styles[3] = {wxSB_FLAT, wxSB_FLAT, wxSB_FLAT};
  SetStatusStyles(3, styles);
  int widths[3] = {-1, 80, 15};
  SetStatusWidths(3, widths);
  colour_ = GetBackgroundColour();
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &TQbStatusBar::DoOnPaint, this);
  Bind(wxEVT_SIZE, &TQbStatusBar::DoOnSize, this);
}

void TQbStatusBar::SetStatusColour(const wxColour &colour) {
  colour_ = colour;
  Refresh();
}

void TQbStatusBar::SetLogo(const wxBitmap &logo, bool secondEdition) {
  logo_ = logo;
  secondEdition_ = secondEdition;
  // The logo panel keeps the logo's proportions at the bar's height.
  int height = std::max(GetClientSize().y, 16);
  int width = logo.IsOk() && logo.GetHeight() > 0 ? logo.GetWidth() * height / logo.GetHeight() : 80;
  int widths[3] = {-1, width, 15};
  SetStatusWidths(3, widths);
  Refresh();
}

void TQbStatusBar::DoOnSize(wxSizeEvent &event) {
  Refresh();
  event.Skip();
}

void TQbStatusBar::DoOnPaint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  wxRect help;
  if (GetFieldRect(0, help)) {
    dc.SetBrush(wxBrush(colour_));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(help);
    dc.SetFont(GetFont());
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    int th = dc.GetCharHeight();
    dc.SetClippingRegion(help);
    dc.DrawText(GetStatusText(0), help.x + 1, help.y + (help.height - th) / 2);
    dc.DestroyClippingRegion();
  }
  wxRect logo;
  if (GetFieldRect(1, logo)) {
    logo.y += 1;
    logo.height -= 3;
    if (secondEdition_) {
      dc.SetBrush(wxBrush(kSecondBrandColour));
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.DrawRectangle(logo.Inflate(2, 2));
      logo.Deflate(2, 2);
    }
    if (logo_.IsOk() && logo.width > 0 && logo.height > 0) {
      wxImage img = logo_.ConvertToImage().Scale(logo.width, logo.height, wxIMAGE_QUALITY_HIGH);
      dc.DrawBitmap(wxBitmap(img), logo.x, logo.y, true);
    }
  }
}

// ---------------------------------------------------------------- main window

namespace {

// The modal windows shown at this moment, of every kind the toolkit shows.
class OpenModalsT : public wxModalDialogHook {
 public:
  int Count() const { return count_; }

 protected:
  int Enter(wxDialog *) override {
    ++count_;
    return wxID_NONE;
  }
  void Exit(wxDialog *) override {
    if (count_ > 0) --count_;
  }

 private:
  int count_ = 0;
};

OpenModalsT &OpenModals() {
  static OpenModalsT hook;
  static const bool registered = (hook.Register(), true);
  (void)registered;
  return hook;
}

}  // namespace

TMainForm::TMainForm(std::shared_ptr<MainImagesIntf> images)
    : llFormT<wxMDIParentFrame>(nullptr, wxID_ANY, "Quillbar", wxDefaultPosition, wxSize(1024, 720),
                                wxDEFAULT_FRAME_STYLE | wxFRAME_NO_WINDOW_MENU),
      images_(std::move(images)) {
  MainForm = this;
  MainWindow = this;
  OpenModals();
  printer_ = std::make_unique<printerT>();
  printer_->OwnerForm = this;
  toolImage_.fill(kNoImage);
  statusBar_ = new TQbStatusBar(this);
  SetStatusBar(statusBar_);
  SetStatusBarPane(0);  // hints of menus and tools show in panel 0

  BuildMenus();
  AddRecentDatabase(nullptr);
  normalStatusColour_ = statusBar_->StatusColour();
  SetTitle("Quillbar");
  BuildToolBar();

  Bind(wxEVT_MENU, &TMainForm::DoOnCommand, this, kFirstActionId, kFirstActionId + ActionCount - 1);
  Bind(wxEVT_MENU, &TMainForm::DoOnCommand, this, kToolDbaseId, kCloseChildId);
  Bind(wxEVT_MENU, &TMainForm::DoOnRecent, this, kRecentFirstId,
       kRecentFirstId + static_cast<int>(RecentDatabasesT::MaxEntries) - 1);
  Bind(wxEVT_SHOW, &TMainForm::DoOnShow, this);
  // What the window system tells of the window's place, size and state,
  // once the window manager has finished each change (the toolkit's own
  // move events may name the inside's corner for the frame's, and its
  // maximised state may come after the maximised size).
  WhenPlacementSettles(*this, [this](const windowPlaceT &place) { FollowPlacement(place); });
  Bind(wxEVT_CLOSE_WINDOW, &TMainForm::DoOnClose, this);
  Bind(wxEVT_IDLE, &TMainForm::DoOnIdle, this);

  // Each child closes alone from the close button on its tab, as Ctrl+F4
  // closes the active one.
  InstallTabCloseButtons(*this, [this](wxMDIChildFrame &child) { CloseChild(child); });
  // A click on a tab tells the child before the frame names it the active
  // one, so the child's own command update still sees the one before it:
  // the commands follow again once the tab is the current one.
  WhenActiveChildChanged(*this, [this] {
    if (closing_ || closed_) return;
    if (QbChildWindowIntf *active = ActiveChildIntf())
      active->UpdateMenuState();
    else
      UpdateMenuState();
  });

  // The menus and tools were made after the base form's translation.
  TranslateForm();
  UpdateMenuState();
}

TMainForm::~TMainForm() {
  // The tabs close after this destructor: their switches find no main window.
  WhenActiveChildChanged(*this, {});
  WhenPlacementSettles(*this, {});
  if (MainForm == this) MainForm = nullptr;
  if (MainWindow == this) MainWindow = nullptr;
  // The child windows outlive this destructor (the frame's base destroys
  // them): a database window must not report its end to a main window that
  // is no longer whole.
  auto unbind = [this](const wxWindowList &list) {
    for (wxWindow *w : list) w->Unbind(wxEVT_DESTROY, &TMainForm::DoOnDbaseDestroy, this);
  };
  unbind(GetChildren());
  if (wxMDIClientWindowBase *client = GetClientWindow()) unbind(client->GetChildren());
}

void TMainForm::BuildMenus() {
  auto *bar = new wxMenuBar;
  auto item = [&](wxMenu *menu, ActionET a) {
    const ActionDefT &d = Actions()[static_cast<int>(a)];
    std::string label = TranslateStr(d.caption);
    if (*d.accel) label += std::string("\t") + d.accel;
    auto *mi = new wxMenuItem(menu, ActionId(a), W(label), d.hint ? W(GetLangStr(d.hint)) : wxString());
    // GTK takes a menu item's picture only before the item is in its menu.
    if (images_ && d.image != kNoImage) {
      wxBitmap bmp = images_->Image(d.image, 16, false);
      if (bmp.IsOk()) mi->SetBitmap(bmp);
    }
    return menu->Append(mi);
  };

  auto *file = new wxMenu;
  openDbMenu_ = new wxMenu;
  file->AppendSubMenu(openDbMenu_, W(TranslateStr("{102,Open &database}")), W(GetLangStr(103)));
  item(file, ActionET::acDbClose);
  item(file, ActionET::acReceive);
  item(file, ActionET::acNew);
  item(file, ActionET::acNewPolar);
  item(file, ActionET::acOpenFile);
  item(file, ActionET::acSave);
  file->AppendSeparator();
  item(file, ActionET::acPreview);
  item(file, ActionET::acPrint);
  item(file, ActionET::acPrinterSetup);
  item(file, ActionET::acPageLayout);
  file->AppendSeparator();
  item(file, ActionET::acImport);
  item(file, ActionET::acExport);
  file->AppendSeparator();
  item(file, ActionET::acExit);
  bar->Append(file, W(TranslateStr("{100,&File}")));
  bar->Append(new wxMenu, W(TranslateStr("{200,&Edit}")));
  bar->Append(new wxMenu, W(TranslateStr("{300,&View}")));

  windowMenu_ = new wxMenu;
  for (ActionET a : {ActionET::acMDINext, ActionET::acMDICascade, ActionET::acMDITile, ActionET::acMDIArrange})
    item(windowMenu_, a);
  windowMenu_->Append(kCloseChildId, W(TranslateStr("{6450,Cl&ose}") + "\tCtrl+F4"), W(GetLangStr(6451)));
  item(windowMenu_, ActionET::acMDICloseAll);
  bar->Append(windowMenu_, W(TranslateStr("{400,&Window}")));

  auto *options = new wxMenu;
  item(options, ActionET::acSystemSetup);
  item(options, ActionET::acVarioSetup);
  options->AppendSeparator();
  item(options, ActionET::acDbPack);
  item(options, ActionET::acDbBackup);
  options->AppendSeparator();
  item(options, ActionET::acOlc);
  item(options, ActionET::acGoogleEarth);
  bar->Append(options, W(TranslateStr("{500,&Options}")));

  auto *help = new wxMenu;
  item(help, ActionET::acHelpContext);
  item(help, ActionET::acHelpManual);
  help->AppendSeparator();
  item(help, ActionET::acAbout);
  item(help, ActionET::acHelpInternet);
  bar->Append(help, W(TranslateStr("{900,&Help}")));

  SetMenuBar(bar);
  // Edit and View are filled by the child windows' menus.
  bar->EnableTop(1, false);
  bar->EnableTop(2, false);
  RebuildRecentMenu();
}

void TMainForm::RebuildRecentMenu() {
  if (!openDbMenu_) return;
  while (openDbMenu_->GetMenuItemCount() > 0) openDbMenu_->Destroy(openDbMenu_->FindItemByPosition(0));
  const ActionDefT &d = Actions()[static_cast<int>(ActionET::acDbOpen)];
  openDbMenu_->Append(ActionId(ActionET::acDbOpen), W(TranslateStr(d.caption) + "\tCtrl+O"), W(GetLangStr(d.hint)));
  openDbMenu_->AppendSeparator();
  int id = kRecentFirstId;
  for (const std::string &path : recent_.Paths()) {
    // The path stands as it is: "&" in a folder name is no access key.
    wxString label = W(path);
    label.Replace("&", "&&");
    openDbMenu_->Append(id++, label, W(path));
  }
  openDbMenu_->Enable(ActionId(ActionET::acDbOpen), enabled_[static_cast<int>(ActionET::acDbOpen)]);
}

void TMainForm::BuildToolBar() {
  wxToolBar *old = GetToolBar();
  SetToolBar(nullptr);
  if (old) old->Destroy();
  const qbGlobalsT &g = Globals();
  if (g.SpeedBar <= 0) return;
  long style = wxTB_FLAT | wxTB_NODIVIDER | (g.SpeedBar == 2 ? wxTB_VERTICAL : wxTB_HORIZONTAL);
  wxToolBar *tb = CreateToolBar(style);
  const int px = IconPixelsFor(g.IconSize);
  tb->SetToolBitmapSize(wxSize(px, px));
  auto bitmap = [&](int image, bool disabled) {
    wxBitmap bmp = images_ && image != kNoImage ? images_->Image(image, px, disabled) : wxBitmap();
    if (!bmp.IsOk()) {
      bmp = wxBitmap(px, px);  // an empty list leaves the button without picture
      bmp.SetMask(new wxMask(bmp, *wxBLACK));
    }
    return bmp;
  };
  auto tool = [&](int id, int image, int hint) {
    tb->AddTool(id, wxEmptyString, bitmap(image, false), bitmap(image, true), wxITEM_NORMAL, W(GetLangStr(hint)),
                W(GetLangStr(hint)));
  };
  auto action = [&](ActionET a) {
    const ActionDefT &d = Actions()[static_cast<int>(a)];
    int image = toolImage_[static_cast<int>(a)] != kNoImage ? toolImage_[static_cast<int>(a)] : d.image;
    tool(ActionId(a), image, a == ActionET::acReceive ? receiveHint_ : d.hint);
  };
  tool(kToolDbaseId, 0, LangId(121));
  tb->AddSeparator();
  action(ActionET::acReceive);
  tool(kToolNewId, Actions()[static_cast<int>(ActionET::acNew)].image, Actions()[static_cast<int>(ActionET::acNew)].hint);
  action(ActionET::acSave);
  tb->AddSeparator();
  action(ActionET::acPreview);
  action(ActionET::acPrint);
  tb->AddSeparator();
  tool(kToolZoomOffId, 9, LangId(313));
  action(ActionET::acMDICascade);
  action(ActionET::acMDITile);
  action(ActionET::acMDINext);
  tb->AddSeparator();
  action(ActionET::acSystemSetup);
  action(ActionET::acVarioSetup);
  action(ActionET::acGoogleEarth);
  tb->AddSeparator();
  action(ActionET::acHelpContext);
  tb->AddSeparator();
  action(ActionET::acExit);
  tb->Realize();
}

void TMainForm::SetFlightListOpen(bool open) {
  // While the flight list is open its receive button brings the list to the front.
  const int i = static_cast<int>(ActionET::acReceive);
  toolImage_[i] = open ? 18 : kNoImage;
  receiveHint_ = open ? LangId(132) : LangId(125);
  BuildToolBar();
  UpdateMenuState();
}

int TMainForm::ToolButtonImage(int toolId) const {
  for (int i = 0; i < ActionCount; ++i)
    if (ActionId(static_cast<ActionET>(i)) == toolId)
      return toolImage_[i] != kNoImage ? toolImage_[i] : Actions()[i].image;
  return kNoImage;
}

void TMainForm::SetActionHandler(ActionET action, ActionHandlerT handler, std::function<bool()> available) {
  handlers_[static_cast<int>(action)] = std::move(handler);
  available_[static_cast<int>(action)] = std::move(available);
  UpdateMenuState();
}

bool TMainForm::IsBuiltIn(ActionET a) const {
  switch (a) {
    case ActionET::acDbOpen:
    case ActionET::acDbClose:
    case ActionET::acSave:
    case ActionET::acImport:
    case ActionET::acExport:
    case ActionET::acExit:
    case ActionET::acHelpContext:
    case ActionET::acHelpManual:
    case ActionET::acHelpInternet:
    case ActionET::acMDINext:
    case ActionET::acMDICloseAll:
      return true;
    default:
      return false;
  }
}

void TMainForm::SetActionEnabled(ActionET a, bool on) {
  const int i = static_cast<int>(a);
  // A command whose subsystem is missing stays disabled; the window
  // commands that mean nothing for tabbed children (cascade, tile, arrange)
  // likewise.
  if (!IsBuiltIn(a) && !handlers_[i]) on = false;
  if (on && available_[i] && !available_[i]()) on = false;
  enabled_[i] = on;
  if (wxMenuBar *bar = GetMenuBar()) {
    if (bar->FindItem(ActionId(a))) bar->Enable(ActionId(a), on);
  }
  if (wxToolBar *tb = GetToolBar()) {
    if (tb->FindById(ActionId(a))) tb->EnableTool(ActionId(a), on);
  }
}

bool TMainForm::ActionEnabled(ActionET a) const { return enabled_[static_cast<int>(a)]; }

std::vector<wxMDIChildFrame *> TMainForm::Children() const {
  // In creation order. GTK keeps the children in the client window (its
  // notebook), other ports directly below the frame.
  std::vector<wxMDIChildFrame *> out;
  auto collect = [&](const wxWindowList &list) {
    for (wxWindow *w : list)
      if (auto *c = dynamic_cast<wxMDIChildFrame *>(w); c && !c->IsBeingDeleted()) out.push_back(c);
  };
  collect(GetChildren());
  if (wxMDIClientWindowBase *client = GetClientWindow()) collect(client->GetChildren());
  return out;
}

wxMDIChildFrame *TMainForm::DatabaseWindow() const { return dbaseWindow_; }

QbChildWindowIntf *TMainForm::ActiveChildIntf() const {
  wxMDIChildFrame *active = GetActiveChild();
  if (!active || active->IsBeingDeleted()) return nullptr;
  return dynamic_cast<QbChildWindowIntf *>(active);
}

void TMainForm::UpdateMenuState() {
  MainStateT st;
  std::vector<wxMDIChildFrame *> children = Children();
  st.childCount = static_cast<int>(children.size());
  st.dbaseExists = dbaseWindow_ != nullptr;
  if (auto *db = dynamic_cast<QbChildWindowIntf *>(dbaseWindow_)) {
    st.dbaseConnected = db->DatabaseConnected();
  }
  if (QbChildWindowIntf *active = ActiveChildIntf()) {
    st.active = active->ChildKind();
    st.dbaseFocusOnPolarList = active->PolarListFocused();
    st.child = active->ChildCommands();
  } else if (GetActiveChild()) {
    st.active = ChildKindET::ckOtherEC;
  }
  st.instrumentHasSettings = InstTypeHasSettings(Globals().VarioType);
  st.helpFileKnown = !Globals().HelpFile.empty();
  CommandStatesT s = ComputeCommandStates(st);
  for (int i = 0; i < ActionCount; ++i) {
    auto a = static_cast<ActionET>(i);
    if (s.changes[i]) SetActionEnabled(a, s.enabled[i]);
    else SetActionEnabled(a, true);
  }
  // Tabs cannot be cascaded, tiled or arranged.
  for (ActionET a : {ActionET::acMDICascade, ActionET::acMDITile, ActionET::acMDIArrange})
    if (!handlers_[static_cast<int>(a)]) SetActionEnabled(a, false);
  if (wxMenuBar *bar = GetMenuBar()) {
    int pos = bar->FindMenu(W(TranslateStr("{400,&Window}")));
    if (pos != wxNOT_FOUND) bar->EnableTop(pos, s.windowMenu);
  }
  if (openDbMenu_) {
    for (wxMenuItem *mi : openDbMenu_->GetMenuItems())
      if (!mi->IsSeparator()) mi->Enable(s.openDbMenu);
  }
  if (wxMenuBar *bar = GetMenuBar(); bar && bar->FindItem(kCloseChildId)) bar->Enable(kCloseChildId, s.closeChild);
  newMakesPolar_ = s.newMakesPolar;
  if (wxToolBar *tb = GetToolBar()) {
    tb->EnableTool(kToolDbaseId, s.toolDbase);
    const QbChildWindowIntf *active = ActiveChildIntf();
    tb->EnableTool(kToolZoomOffId, s.toolZoomOff || (active && active->ZoomOffEnabled()));
    tb->EnableTool(kToolNewId, ActionEnabled(newMakesPolar_ ? ActionET::acNewPolar : ActionET::acNew));
  }
}

void TMainForm::SetBusy(const std::string *text, int mode) {
  const int before = busy_.Depth();
  busy_.Apply(mode, text != nullptr);
  if (mode == 1) {
    if (before == 0) {
      wxBeginBusyCursor();
      SetStatusBarPane(-1);  // hints no longer overwrite the status text
    }
    if (text) statusBar_->SetStatusColour(kBusyColour);
    SetStatusText(text ? W(*text) : wxString(), 0);
  } else if (mode == -1) {
    if (before > 0 && busy_.Depth() == 0) wxEndBusyCursor();
    statusBar_->SetStatusColour(normalStatusColour_);
    SetStatusText(wxEmptyString, 0);
    SetStatusBarPane(0);
  } else {
    SetStatusText(text ? W(*text) : wxString(), 0);
  }
  statusBar_->Refresh();
  statusBar_->Update();
  YieldForWork();
}

void TMainForm::ApplyBarSettings() {
  const qbGlobalsT &g = Globals();
  statusBar_->Show(g.StatusLine > 0);
  BuildToolBar();
  if (images_) statusBar_->SetLogo(images_->Logo(), qbIdentity.SecondEdition);
  SendSizeEvent();
  UpdateMenuState();
}

void TMainForm::SettingsChanged() {
  ApplyBarSettings();
  for (wxMDIChildFrame *child : Children())
    if (auto *c = dynamic_cast<QbChildWindowIntf *>(child)) c->SettingsChanged();
}

void TMainForm::AddRecentDatabase(const std::string *path) {
  qbIniFileT *ini = IniFile();
  if (!path) {
    std::vector<std::string> stored;
    for (int i = 1; i <= qbreg::kRecentDatabaseCount; ++i) {
      try {
        if (ini) stored.push_back(ini->ReadString(qbreg::kSecDesktop, qbreg::kValRecentDatabase + std::to_string(i), ""));
      } catch (const std::exception &) {
        // A value that cannot be read is skipped.
      }
    }
    recent_.Load(stored);
    RebuildRecentMenu();
    return;
  }
  if (recent_.Add(*path) && ini) {
    try {
      for (size_t i = 0; i < recent_.Paths().size(); ++i)
        ini->WriteString(qbreg::kSecDesktop, qbreg::kValRecentDatabase + std::to_string(i + 1), recent_.Paths()[i]);
    } catch (const std::exception &e) {
      ShowSettingsSaveError(e);
    }
  }
  RebuildRecentMenu();
}

bool TMainForm::CloseChildren() {
  if (closing_) return false;  // a close already runs: no second walk inside it
  closing_ = true;
  struct Reset {
    bool &flag;
    ~Reset() { flag = false; }
  } reset{closing_};
  auto count = [this] { return Children().size(); };
  std::vector<wxMDIChildFrame *> children = Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    wxMDIChildFrame *child = *it;
    if (child == dbaseWindow_) continue;
    size_t before = count();
    if (!child->Close(false)) return false;
    WaitForChildCountChange(before, count);
  }
  if (dbaseWindow_) {
    size_t before = count();
    if (!dbaseWindow_->Close(false)) return false;
    WaitForChildCountChange(before, count);
  }
  UpdateMenuState();
  return Children().empty();
}

void TMainForm::CloseChild(wxMDIChildFrame &child) {
  // Not while the children close one after the other.
  if (closing_ || closed_) return;
  if (CloseMustWait()) {
    wxWeakRef<wxMDIChildFrame> ref(&child);
    RunWhenNoWorkRuns([this, ref] {
      if (ref && !ref->IsBeingDeleted()) CloseChild(*ref.get());
    });
    return;
  }
  // The child asks its own close question; one that refuses stays.
  child.Close(false);
  CallAfterOn(*this, [this] { UpdateMenuState(); });
}

bool TMainForm::TryBefore(wxEvent &event) {
  if (event.GetEventType() == wxEVT_MENU && OpenModals().Count() > 0) return true;
  return llFormT<wxMDIParentFrame>::TryBefore(event);
}

void TMainForm::ExecuteAction(ActionET a) {
  wxCommandEvent ev(wxEVT_MENU, ActionId(a));
  DoOnCommand(ev);
}

void TMainForm::DoOnCommand(wxCommandEvent &event) {
  // A key or click that was on its way when the close ran: the window goes,
  // and what the command would open (a help window, a list, a dialog) would
  // outlive it.
  if (closed_) return;
  int id = event.GetId();
  try {
    if (id == kToolDbaseId) {
      if (dbaseWindow_) dbaseWindow_->Activate();
      return;
    }
    if (id == kToolZoomOffId) {
      if (QbChildWindowIntf *c = ActiveChildIntf(); c && c->ChildKind() == ChildKindET::ckFlightEC) c->ZoomOff();
      return;
    }
    if (id == kCloseChildId) {
      if (wxMDIChildFrame *active = GetActiveChild(); active && !active->IsBeingDeleted()) CloseChild(*active);
      return;
    }
    if (id == kToolNewId) id = ActionId(newMakesPolar_ ? ActionET::acNewPolar : ActionET::acNew);
    const int index = id - kFirstActionId;
    if (index < 0 || index >= ActionCount || !enabled_[index]) return;
    const auto a = static_cast<ActionET>(index);
    QbChildWindowIntf *active = ActiveChildIntf();
    const ChildKindET kind = active ? active->ChildKind() : ChildKindET::ckNoneEC;
    if (a == ActionET::acGoogleEarth && active && GetToolBar() && event.GetEventObject() == GetToolBar() &&
        active->GoogleEarth())
      return;
    if (handlers_[index]) {
      handlers_[index](*this);
      return;
    }
    switch (a) {
      case ActionET::acDbOpen: RunWhenNoWorkRuns([this] { DoOnDbOpenExecute(); }); break;
      case ActionET::acDbClose:
      case ActionET::acMDICloseAll: RunWhenNoWorkRuns([this] { CloseChildren(); }); break;
      case ActionET::acSave:
        if (active && (kind == ChildKindET::ckFlightEC || kind == ChildKindET::ckPolarEC ||
                       kind == ChildKindET::ckFlightListEC))
          active->StoreData();
        break;
      case ActionET::acImport:
        if (active && (kind == ChildKindET::ckDbaseEC || kind == ChildKindET::ckFlightEC)) active->ImportData();
        break;
      case ActionET::acExport:
        if (active && kind == ChildKindET::ckDbaseEC) active->ExportData();
        break;
      case ActionET::acExit:
        Close(false);
        break;
      case ActionET::acHelpContext: DoOnHelpExecute(); break;
      case ActionET::acHelpManual: DoOnHelpManualExecute(); break;
      case ActionET::acHelpInternet: DoOnHelpInternetExecute(); break;
      case ActionET::acMDINext: ActivateNext(); break;
      default: break;
    }
  } catch (const std::exception &e) {
    // What escapes a command ends in one error box titled with the application title.
    SetBusy(nullptr, -1);
    ShowMessage(e.what(), MsgIconET::miErrorEC);
  }
}

void TMainForm::DoOnRecent(wxCommandEvent &event) {
  if (closed_) return;
  const size_t index = static_cast<size_t>(event.GetId() - kRecentFirstId);
  if (index >= recent_.Paths().size()) return;
  const std::string path = recent_.Paths()[index];
  RunWhenNoWorkRuns([this, path] {
    qbPaths.Database = path;
    OpenDatabase(path);
    AddRecentDatabase(&path);
  });
}

void TMainForm::DoOnDbOpenExecute() {
  FileDialogRequestT req;
  req.title = RemoveChars(GetLangStr(1006), "&");
  req.defaultExt = "qbdb";
  req.fileName = "*.qbdb";
  req.initialDir = std::filesystem::path(qbPaths.Database).parent_path().string();
  req.filter = SafeFormat("%s (*%s)|*%s", {GetLangStr(1004), ".qbdb", ".qbdb"});
  req.filterIndex = 0;
  req.mustExist = true;
  FileDialogResultT answer = UserDialogs().FileDialog(req);
  if (answer.ok()) {
    qbPaths.Database = answer.paths.front();
    OpenDatabase(qbPaths.Database);
  }
  AddRecentDatabase(&qbPaths.Database);
}

void TMainForm::OpenDatabase(const std::string &) {
  if (!dbaseFactory_ || closed_ || closePending_) return;
  // The new window may show a box (a log book that does not open).
  StepScope step(steps_, closePending_);
  if (dbaseWindow_) {
    // An unconnected database window gives way to the new one.
    if (!dbaseWindow_->Close(false)) return;
    auto count = [this] { return Children().size(); };
    WaitForChildCountChange(count() + 1, count);
  }
  wxMDIChildFrame *w = dbaseFactory_(*this);
  dbaseWindow_ = w;
  if (w) {
    w->Bind(wxEVT_DESTROY, &TMainForm::DoOnDbaseDestroy, this);
    // Closed meanwhile: the waiting close takes the new window with it.
    if (closePending_) return;
    if (!w->IsShown()) w->Show();
    w->Activate();
  }
  UpdateMenuState();
}

void TMainForm::DoOnDbaseDestroy(wxWindowDestroyEvent &event) {
  // Only the end of the current database window counts: one that gave way
  // to a newer window may end later.
  if (dbaseWindow_ && event.GetEventObject() == dbaseWindow_) {
    dbaseWindow_ = nullptr;
    CallAfterOn(*this, [this] { UpdateMenuState(); });
  }
  event.Skip();
}

bool TMainForm::Show(bool show) {
  if (show && !placed_) ApplyPlacement();
  return llFormT::Show(show);
}

void TMainForm::DoOnShow(wxShowEvent &event) {
  event.Skip();
  if (!event.IsShown()) return;
  if (!placed_) ApplyPlacement();
  if (!firstShowDone_) {
    firstShowDone_ = true;
    CallAfterOn(*this, [this] { DoOnFirstShow(); });
  }
}

void TMainForm::DoOnFirstShow() {
  // Closed before its first show came: the window is on its way out.
  if (closed_) return;
  // The user may close the window at any moment of this: the close waits
  // for the step to return (DoOnClose), and after each call that runs the
  // event loop the step looks whether it came.
  StepScope step(steps_, closePending_);
  // Nothing more is made for a window already on its way out.
  auto leaving = [this] { return closePending_ || IsBeingDeleted() || (wxTheApp && wxTheApp->IsScheduledForDestruction(this)); };
  ApplyBarSettings();
  SetDebugThreadName("TMainForm");
  // The internet command names the company (texts 908 and 909 carry "%s").
  const std::string company = qbIdentity.CompanyName;
  std::string caption = SafeFormat(TranslateStr("{908,Velmar online}"), {company});
  std::string hint = SafeFormat(GetLangStr(909), {company, company, qbIdentity.CompanyWeb});
  if (wxMenuBar *bar = GetMenuBar()) {
    if (wxMenuItem *mi = bar->FindItem(ActionId(ActionET::acHelpInternet))) {
      mi->SetItemLabel(W(caption));
      mi->SetHelp(W(hint));
    }
  }
  if (firstShowHook_) firstShowHook_(*this);
  if (leaving()) return;
  if (!dbaseWindow_) {
    // No log book is named when the data folder could not be made; the
    // start's box told why, and the window opens without one.
    if (!qbPaths.Database.empty()) {
      OpenDatabase(qbPaths.Database);
      if (closePending_) return;
      auto *db = dynamic_cast<QbChildWindowIntf *>(dbaseWindow_);
      if (db && db->DatabaseConnected()) AddRecentDatabase(&qbPaths.Database);
    }
    if (splashMessage_) splashMessage_(GetLangStr(53));
    if (splashClose_) splashClose_(2500);
    SetBusy(nullptr, -1);
    if (closePending_) return;
  }
  if (leaving()) return;
  UpdateMenuState();
}

namespace {

// The free area of the screen that the middle of `rect` is on, else of the
// nearest one.
qbRectT ScreenAreaFor(const qbRectT &rect) {
  const auto middle = [](int a, int b) { return static_cast<int>((static_cast<long long>(a) + b) / 2); };
  const wxRect area = WorkAreaAt(wxPoint(middle(rect.Left, rect.Right), middle(rect.Top, rect.Bottom)));
  return {area.x, area.y, area.x + area.width, area.y + area.height};
}

// The sides of `r` as the settings store them: left, top, and the right
// and bottom sides just outside it.
qbRectT SidesOf(const wxRect &r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

// The frame of the main window that `wanted` (sides) gives on the screen
// its middle is on (UsableMainWindowRect).
wxRect UsableFrame(const qbRectT &wanted) {
  const qbRectT r = UsableMainWindowRect(wanted, ScreenAreaFor(wanted));
  return wxRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

}  // namespace

std::optional<TMainForm::placementT> TMainForm::StoredPlacement() const {
  qbIniFileT *ini = IniFile();
  if (!ini) return std::nullopt;
  try {
    const bool full = ini->ReadBool(qbreg::kSecDesktop, qbreg::kValFullScreen, true);
    // Nothing stored: the size the window was made with.
    const wxRect made = GetRect();
    qbRectT stored{made.x, made.y, made.x + made.width, made.y + made.height};
    ini->ReadRect(qbreg::kSecDesktop, qbreg::kValWindow, stored);
    return placementT{UsableFrame(stored), full};
  } catch (const std::exception &) {
    // A broken placement keeps the designed one.
    return std::nullopt;
  }
}

void TMainForm::ApplyPlacement() {
  const std::optional<placementT> stored = StoredPlacement();
  if (!stored) return;
  placed_ = true;
  normalRect_ = stored->rect;
  starting_ = true;
  asked_ = false;
  askedAgain_ = false;
  wasHeld_ = false;
  wasMaximized_ = false;
  // Also the rect the window comes back to when the user restores it.
  SetSize(normalRect_);
  // Where nothing maximises the window (no window manager, twm, a tiling
  // one) it is not asked to: the toolkit would call it maximised although
  // it is not, and it simply shows at its rect.
  startMaximized_ = stored->maximized && WindowManagerMaximizes(*this);
  if (startMaximized_) Maximize(true);
}

// The main window's place once the window manager has finished each
// change: the table at the top of this file.
void TMainForm::FollowPlacement(const windowPlaceT &place) {
  if (!placed_ || closed_) return;
  wasMaximized_ = place.maximized;
  if (place.cameOnScreen) {
    // Where the window manager put the window: asked before its borders
    // were known, and some place a new window where they see fit. Asked
    // once for the stored rect, unless it was asked to come maximised.
    if (!starting_) return;
    starting_ = false;
    wasHeld_ = place.held;
    asked_ = !place.held && !startMaximized_ && place.frame != normalRect_;
    askedAgain_ = false;
    if (asked_) AskFrameRect(*this, normalRect_);
    return;
  }
  if (starting_) return;
  if (place.held) {
    // No place or size of a maximised, full-screen or shaded window is the
    // user's; nor was the place before, where it stood at this state's
    // frame (a step of the window manager's into the state).
    if (place.undoesLast) normalRect_ = normalBefore_;
    wasHeld_ = true;
    asked_ = false;
    return;
  }
  normalBefore_ = normalRect_;
  if (wasHeld_) {
    // Out of the window manager's state: it may keep another rect for the
    // window (the maximised one, for a window that came maximised): asked
    // once for the user's rect; the answer is where the window stands.
    // Where the window system told that the window stood at that rect since
    // (the window manager restored it there), what shows now is the user's
    // change after it, which we read late.
    wasHeld_ = false;
    normalRect_ = UsableFrame(SidesOf(normalRect_));
    asked_ = !place.ToldItStoodAt(normalRect_) && place.frame != normalRect_;
    askedAgain_ = false;
    if (asked_)
      AskFrameRect(*this, normalRect_);
    else
      normalRect_ = place.frame;
    return;
  }
  // The answer to our request, at the size asked for but off by what the
  // window manager adds to a place (twm puts the frame inside its border
  // there, i3 the inside): asked once more with that taken off, the frame
  // then stands where the user had it. A start never moves the window by
  // itself, whatever the border.
  const std::optional<wxPoint> added = OffsetAdded(normalRect_, place);
  if (asked_ && !askedAgain_ && added && !place.ToldItStoodAt(normalRect_)) {
    askedAgain_ = true;
    AskFrameRect(*this, wxRect(normalRect_.GetPosition() - *added, normalRect_.GetSize()));
    return;
  }
  // The window manager's answer, and every move or resize of the user's
  // (through the window manager or not): where the window stands now.
  asked_ = false;
  normalRect_ = place.frame;
}

void TMainForm::SavePlacementAndSettings() {
  try {
    // One save: the settings file is read and written once for all values.
    std::optional<RegStoreCT::UpdateScope> save;
    if (qbIniFileT *ini = IniFile()) {
      save.emplace(*ini);
      // Closed before it came on the screen: the placement stays as stored.
      std::optional<placementT> kept;
      if (placed_ && !starting_) {
        kept = placementT{normalRect_, wasMaximized_};
        // The close may come before the window manager's last change has
        // been followed (a move just before it): the place now, state and
        // frame together, is the last one. A window in a state of the
        // window manager's keeps the user's rect; one just out of it, or
        // asked for the user's rect, keeps that rect, unless the window
        // system told since that it stood there: what shows now is the
        // user's change after it.
        if (const std::optional<windowPlaceT> now = WindowPlace(*this)) {
          kept->maximized = now->maximized;
          const wxRect users = wasHeld_ ? UsableFrame(SidesOf(normalRect_)) : normalRect_;
          if (!now->held && ((!wasHeld_ && !asked_) || now->ToldItStoodAt(users))) kept->rect = now->frame;
        }
      } else {
        kept = StoredPlacement();
      }
      if (kept) {
        ini->WriteBool(qbreg::kSecDesktop, qbreg::kValFullScreen, kept->maximized);
        ini->WriteRect(qbreg::kSecDesktop, qbreg::kValWindow, SidesOf(kept->rect));
      }
    }
    SaveGlobals();
    if (save) save->Commit();
  } catch (const std::exception &e) {
    // Reported, but the program still ends.
    ShowSettingsSaveError(e);
  }
}

void TMainForm::DoOnClose(wxCloseEvent &event) {
  if (closed_) return;  // a second close while the window goes
  // A serial transfer runs on this thread and owns its window; the program
  // ends only after it.
  if (InstTransfersRunning() > 0 && event.CanVeto()) {
    event.Veto();
    return;
  }
  // Closed from inside work that is still running (a start-up step, a
  // message box, work that yields to the events): ending the window now
  // would pull it away under that work. Its boxes end, and the close runs
  // when the work has returned to the main loop (DoOnIdle).
  if (WorkOnStack()) {
    closePending_ = true;
    closeForced_ = closeForced_ || !event.CanVeto();
    UserDialogs().CloseOpenBoxes();
    if (event.CanVeto()) event.Veto();
    return;
  }
  if (!CloseChildren() || !Children().empty()) {
    if (event.CanVeto()) {
      event.Veto();
      return;
    }
  }
  SavePlacementAndSettings();
  if (help_) help_->Quit();
  closed_ = true;
  Destroy();
}

bool TMainForm::CloseMustWait() const { return steps_ > 0 || WorkYielding(); }

void TMainForm::RunWhenNoWorkRuns(std::function<void()> command) {
  // The work would go on with a window the command closed (an MDI child is
  // deleted at once), or with the log book the command replaced.
  if (!CloseMustWait() && held_.empty()) {
    command();
    return;
  }
  held_.push_back(std::move(command));
}

bool TMainForm::WorkOnStack() const {
  if (steps_ > 0) return true;
  // A nested loop: a modal box, or long work yielding to the events.
  const wxEventLoopBase *loop = wxEventLoopBase::GetActive();
  return loop && (loop->IsYielding() || (wxTheApp && loop != wxTheApp->GetMainLoop()));
}

void TMainForm::DoOnIdle(wxIdleEvent &event) {
  event.Skip();
  if (closed_) return;
  if (!held_.empty() && !closePending_) {
    // Not under a box either: the work may have shown one since.
    if (CloseMustWait() || OpenModals().Count() > 0) {
      if (OpenModals().Count() == 0) event.RequestMore();
    } else {
      // Each command's own steps and boxes have returned when it does.
      std::vector<std::function<void()>> held = std::move(held_);
      held_.clear();
      for (std::size_t i = 0; i < held.size() && !closed_ && !closePending_; ++i) held[i]();
    }
  }
  if (!closePending_ || closed_) return;
  if (WorkOnStack()) {
    event.RequestMore();
    return;
  }
  closePending_ = false;
  const bool forced = closeForced_;
  closeForced_ = false;
  Close(forced);
}

void TMainForm::DoOnHelpExecute() {
  QbChildWindowIntf *active = ActiveChildIntf();
  ShowHelp(active ? active->HelpContext() : 0);
}

void TMainForm::ShowHelp(int context) {
  // A help window opened after the close ran would outlive this window.
  if (closed_) return;
  const std::string &book = Globals().HelpFile;
  if (book.empty()) return;
  if (!help_) {
    // The help books are zip archives ("QBWResGE.htb"): their pages are
    // read through the archive's file system.
    if (!wxFileSystem::HasHandlerForPath("book.htb#zip:page.htm")) wxFileSystem::AddHandler(new wxZipFSHandler);
    help_ = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE, this);
    if (!help_->AddBook(wxFileName(W(book)))) {
      help_.reset();
      return;
    }
  }
  if (context > 0) help_->Display(context);
  else help_->DisplayContents();
}

void TMainForm::DoOnHelpManualExecute() {
  std::string module = "QBWResEN.DLL";
  if (qbIniFileT *ini = IniFile()) module = ini->ReadString(qbreg::kSecDesktop, qbreg::kValLanguageDll, module);
  std::filesystem::path page = ProgramDir() / ManualPageFor(module);
  // A missing page opens nothing and says nothing.
  if (CanOpenFile(page.string())) wxLaunchDefaultBrowser("file://" + W(page.string()));
}

void TMainForm::DoOnHelpInternetExecute() { wxLaunchDefaultBrowser(W("https://" + qbIdentity.CompanyWeb)); }
