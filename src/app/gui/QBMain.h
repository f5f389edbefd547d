// The main window of Quillbar: the MDI frame with the menus, tool bar and
// status bar, the 29 commands acting on the active child window, the busy
// indicator and the recent log books; its start-up and shutdown steps.
#pragma once

#include "app/QBMainModel.h"
#include "app/QBChild.h"
#include "util/gui/ULangForms.h"
#include "util/gui/UNativeWin.h"
#include "util/gui/UPrtLib.h"

#include <wx/bitmap.h>
#include <wx/mdi.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class wxHtmlHelpController;

// The command images of the main window: image `index` of the list that
// `pixels` (16, 24, 32) selects, greyed for a disabled command. An empty
// bitmap when the list has no such image.
class MainImagesIntf {
 public:
  virtual ~MainImagesIntf() = default;
  virtual wxBitmap Image(int index, int pixels, bool disabled) const = 0;
  // The brand logo for the status bar.
  virtual wxBitmap Logo() const { return {}; }
};

// The status bar: panel 0 shows the help or busy text on the status colour,
// panel 1 the brand logo, panel 2 is a narrow end panel.
class TQbStatusBar : public wxStatusBar {
 public:
  explicit TQbStatusBar(wxWindow *parent);
  void SetStatusColour(const wxColour &colour);
  wxColour StatusColour() const { return colour_; }
  void SetLogo(const wxBitmap &logo, bool secondEdition);

 private:
  void DoOnPaint(wxPaintEvent &);
  void DoOnSize(wxSizeEvent &);
  wxColour colour_;
  wxBitmap logo_;
  bool secondEdition_ = false;
};

class TMainForm : public llFormT<wxMDIParentFrame>, public QbMainWindowIntf {
 public:
  using ActionHandlerT = std::function<void(TMainForm &)>;
  using ChildFactoryT = std::function<wxMDIChildFrame *(TMainForm &)>;

  // Built after LoadGlobals (the language module must be loaded). Fills the
  // recent log books from the settings.
  explicit TMainForm(std::shared_ptr<MainImagesIntf> images = {});
  ~TMainForm() override;

  // Commands of other subsystems plug in here; a command without its
  // subsystem stays disabled, and so does one whose `available` says no.
  void SetActionHandler(ActionET action, ActionHandlerT handler, std::function<bool()> available = {});

  // While a modal window (a box, a file or font dialog) waits for the user,
  // the commands of the menus and the tool bar do nothing, as on a window
  // disabled behind it: the toolkit lets a menu's command through now and
  // then, and it would run inside the modal window's loop (closing the
  // child that showed the window, under it).
  bool TryBefore(wxEvent &event) override;

  // The first show asks for the stored place before the window system
  // shows the window, so that it comes on the screen there.
  bool Show(bool show = true) override;

  // Shows the help book at topic `context` (its contents for 0 or less);
  // nothing when there is no help book.
  void ShowHelp(int context) override;
  // Makes the database window (first show and Open database).
  void SetDatabaseWindowFactory(ChildFactoryT factory) { dbaseFactory_ = std::move(factory); }
  // Splash steps of the start-up: a message and the delayed close.
  void SetSplashHooks(std::function<void(const std::string &)> message, std::function<void(int)> close) {
    splashMessage_ = std::move(message);
    splashClose_ = std::move(close);
  }

  // The program's printer object (created with the window).
  printerT &Printer() { return *printer_; }
  // Runs once at the first show, before the log book opens (the page
  // layout dialog is made there).
  void SetFirstShowHook(std::function<void(TMainForm &)> hook) { firstShowHook_ = std::move(hook); }

  // Busy indicator: mode 1 begins a level, -1 ends one, 0 only shows the
  // text; null text shows none.
  void SetBusy(const std::string *text, int mode) override;
  void SetBusy(const std::string &text, int mode) { SetBusy(&text, mode); }

  // Recomputes the command states from the open windows.
  void UpdateMenuState() override;
  // Applies the bar and icon-size settings ("Update"); also run when the
  // settings changed.
  void ApplyBarSettings();
  // Settings changed: bars again, then every child in turn.
  void SettingsChanged();

  // Adds a path to the recent log books (to the top; written to the
  // settings when the list changed); null: fill the list from the settings.
  void AddRecentDatabase(const std::string *path);
  const RecentDatabasesT &RecentDatabases() const { return recent_; }

  // Closes every child, the database window last; false when one refused
  // (the ones closed before it stay closed).
  bool CloseChildren();

  // True while a close of the main window waits for the work that was
  // running when it came (a start-up step, a message box, work that yields)
  // to return; the close then runs by itself.
  bool ClosePending() const { return closePending_; }

  // Closes one child through its own close question (Ctrl+F4, Window,
  // Close, the close button on its tab); the others stay.
  void CloseChild(wxMDIChildFrame &child);

  // True while a command that closes windows (close a child, close all,
  // close or open a log book) waits for the work that was running when it
  // came (a busy operation or a transfer yielding to the events, an
  // open-database step) to return; it then runs by itself.
  bool CloseCommandsHeld() const { return !held_.empty(); }

  // Runs a command as its menu item would (tests, tool buttons).
  void ExecuteAction(ActionET action);
  bool ActionEnabled(ActionET action) const override;
  // A child's own command update narrows a command after UpdateMenuState
  // has run; a command whose subsystem is missing stays disabled.
  void EnableAction(ActionET action, bool enabled) override { SetActionEnabled(action, enabled); }


  std::vector<wxMDIChildFrame *> Children() const;
  wxMDIChildFrame *DatabaseWindow() const;
  QbChildWindowIntf *ActiveChildIntf() const override;
  std::size_t ChildCount() const override { return Children().size(); }
  wxMenuBar *MainMenuBar() const override { return GetMenuBar(); }

  TQbStatusBar *StatusBarPanel() const { return statusBar_; }
  wxToolBar *MainToolBar() const { return GetToolBar(); }
  wxMenu *RecentMenu() const { return openDbMenu_; }
  const BusyStateT &Busy() const { return busy_; }
  // The flight-list window opened or closed: the receive button shows
  // image 18 and hint 132 while it is open, image 1 and hint 125 otherwise.
  void SetFlightListOpen(bool open);
  int ToolButtonImage(int toolId) const;

  // Ids of the tool buttons that are not commands of their own.
  static int ToolDbaseId();
  static int ToolZoomOffId();
  static int ToolNewId();
  // The Window menu's Close (Ctrl+F4), which is no command of its own.
  static int CloseChildId();
  static int ActionId(ActionET action);

 private:
  struct ActionDefT;
  static const std::array<ActionDefT, ActionCount> &Actions();

  void BuildMenus();
  void BuildToolBar();
  void RebuildRecentMenu();
  void SetActionEnabled(ActionET action, bool enabled);
  void DoOnCommand(wxCommandEvent &event);
  void DoOnRecent(wxCommandEvent &event);
  void DoOnShow(wxShowEvent &event);
  void DoOnFirstShow();
  void DoOnClose(wxCloseEvent &event);
  bool WorkOnStack() const;
  // Work of the program is on the stack and has let events through: a
  // window it holds may not be closed under it.
  bool CloseMustWait() const;
  // Runs `command` now, or once the work on the stack has returned.
  void RunWhenNoWorkRuns(std::function<void()> command);
  void DoOnIdle(wxIdleEvent &event);
  // The main window's frame when not maximised, and whether it is
  // maximised.
  struct placementT {
    wxRect rect;
    bool maximized = false;
  };
  // The placement the settings hold, its rect made usable on its screen;
  // empty when they cannot be read.
  std::optional<placementT> StoredPlacement() const;
  void ApplyPlacement();
  void FollowPlacement(const windowPlaceT &place);
  void SavePlacementAndSettings();
  void OpenDatabase(const std::string &path);
  void DoOnDbaseDestroy(wxWindowDestroyEvent &event);
  void DoOnDbOpenExecute();
  void DoOnHelpExecute();
  void DoOnHelpManualExecute();
  void DoOnHelpInternetExecute();
  bool IsBuiltIn(ActionET action) const;

  std::shared_ptr<MainImagesIntf> images_;
  TQbStatusBar *statusBar_ = nullptr;
  wxMenu *openDbMenu_ = nullptr;
  wxMenu *windowMenu_ = nullptr;
  std::array<ActionHandlerT, ActionCount> handlers_;
  std::array<std::function<bool()>, ActionCount> available_;
  std::array<bool, ActionCount> enabled_{};
  std::array<int, ActionCount> toolImage_{};
  RecentDatabasesT recent_;
  BusyStateT busy_;
  wxColour normalStatusColour_;
  ChildFactoryT dbaseFactory_;
  wxMDIChildFrame *dbaseWindow_ = nullptr;
  bool firstShowDone_ = false;
  // The user's rect (what is stored): the frame the window last had while
  // the window manager showed it in none of its states (maximised either
  // way, full screen, shaded, minimised). The window is asked for it before
  // it shows, once more as it comes on the screen, and once when it leaves
  // a state, as the window manager may not know it then (its borders
  // unknown before the window shows, its own rect before a maximise at the
  // start); what the window manager answers, and every change after, is
  // where it stands.
  wxRect normalRect_;
  // The user's rect before the last place in none of the window manager's
  // states was followed (taken back when that place was a step into one).
  wxRect normalBefore_;
  bool placed_ = false;
  // Until the window has come on the screen; asked to come maximised.
  bool starting_ = false;
  bool startMaximized_ = false;
  // Asked for normalRect_ and no answer yet; asked once more with what the
  // window manager put the frame off by taken off.
  bool asked_ = false;
  bool askedAgain_ = false;
  // At the last place the window system told: in a state of the window
  // manager's, and maximised both ways (what is stored as maximised).
  bool wasHeld_ = false;
  bool wasMaximized_ = false;
  bool closing_ = false;
  int steps_ = 0;  // start-up or open-database steps on the stack
  bool closePending_ = false;
  bool closeForced_ = false;
  std::vector<std::function<void()>> held_;  // commands that wait, in order
  bool closed_ = false;  // closed: the window goes at the next idle time
  bool newMakesPolar_ = false;
  int receiveHint_ = 125;
  std::function<void(const std::string &)> splashMessage_;
  std::function<void(int)> splashClose_;
  std::unique_ptr<wxHtmlHelpController> help_;
  std::unique_ptr<printerT> printer_;
  std::function<void(TMainForm &)> firstShowHook_;
};

// The one main window while it exists.
extern TMainForm *MainForm;
