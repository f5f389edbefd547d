// The polar window: one polar of the log book (mode 0) or a new one (mode
// 1) in an MDI child of the main window. Its data page shows the number,
// glider, the manufacturer's speeds, the comment, the value grid, the
// instrument polars and the speed-to-fly table; its graph page draws the
// polar and lets the pilot shape the curve by hand. It stores the polar in
// the log book (Save, or Yes when it closes modified) and prints one page.
#pragma once

#include <array>
#include <memory>
#include <string>

#include <wx/mdi.h>

#include "app/QBChild.h"
#include "flight/QBPolarModel.h"
#include "flight/gui/QBPolarDraw.h"
#include "forms/TMDIPolar.h"
#include "util/gui/ULangForms.h"

class wxMenu;
class wxMenuItem;

class TMDIPolar : public llFormT<TMDIPolarBase>, public QbChildWindowIntf {
 public:
  // Mode 0 loads polar `polarNr` from the log book; mode 1 makes a new
  // polar under the lowest free number.
  TMDIPolar(wxMDIParentFrame *parent, const std::string &caption, int mode, int polarNr);
  ~TMDIPolar() override;

  // ---- the child-window interface
  ChildKindET ChildKind() const override { return ChildKindET::ckPolarEC; }
  // Units or texts changed: the table is stale, the page and graph redone.
  void SettingsChanged() override;
  // Save while modified and not fitting by hand; print and preview while
  // not fitting by hand.
  void UpdateMenuState() override;
  // Stores the polar into its own row in one transaction and refreshes the
  // database window's polar list. False, after one error box, when the
  // store was refused or failed: the window stays modified.
  bool StoreData() override;
  // Phase 1: title, one page; phase 2: the data text, the graph and the
  // speed-to-fly table when it is shown.
  void Print(int phase, printerT &printer) override;
  int HelpContext() const override { return 400; }

  polarModelT &Model() { return model_; }
  int Mode() const { return mode_; }
  bool Modified() const { return modified_; }
  void SetModified(bool on);
  // The stored points could not be read: the window has none, and storing
  // keeps the stored ones.
  bool PointsDamaged() const { return pointsDamaged_; }

  // The record into the edits (every edit for null, else the speeds and
  // the edit `sender`), and back.
  void ShowData(wxWindow *sender = nullptr);
  void ReadData(wxWindow *sender = nullptr);
  void FillPolarGrid();
  // The speed-to-fly table, when the box is checked and it is stale.
  void UpdateSpeedToFly();
  // Averages and fits again; the page follows.
  void Refit();
  // The point editor; a change refits (a hand-set curve only when the user
  // says so).
  void DoEditRawData();
  // Instrument polar n (1..4, the spin edit's value): receive, send, delete.
  enum class instCmdET { icReceiveEC, icSendEC, icDeleteEC };
  void InstPolarCommand(instCmdET cmd);
  void ApplyInstPolar(int n);
  // Makes page 0 (data) or 1 (graph) the active one; false (a beep) when
  // the graph page may not be left while fitting by hand.
  bool SelectPage(int page);
  // A display item of the graph's popup menu was toggled.
  void DisplayChanged(wxMenuItem *item);
  bool ManualFitting() const;
  void SetManualFitting(bool on);
  // The graph's look and axes as shown now.
  polarLookT Look() const;
  const polarAxesT &Axes() const { return axes_; }
  // Manual fitting with the mouse, in the paint box's pixels.
  void MouseDown(wxPoint at, bool left, bool otherKeys);
  void MouseMove(wxPoint at, bool left, bool otherKeys);
  void MouseUp();
  int DragMode() const { return dragMode_; }
  // Copies the graph as a picture when the graph page is active.
  void CopyCommand();
  void FontCommand();
  // The value grid and the speed-to-fly grid.
  wxGrid *ValueGrid() const { return grPolDat; }
  wxGrid *SpeedToFlyGrid() const { return grMcCready; }
  wxMenu *GraphMenu() const { return popup_; }

  enum : int {
    idCut = wxID_HIGHEST + 950, idCopy, idPaste, idFont, idData, idGraf,
    idNormPolare, idShowPoints, idShowRawData, idShowRatio, idShowOpt, idEditRawData, idAutoFit, idManFit,
    idShowIPol1, idShowIPol2, idShowIPol3, idShowIPol4
  };

 private:
  void Load(int polarNr);
  void Recalc();
  void UpdateCaption();
  void RebuildAxes();
  void Paint();
  void InstallMenus(bool install);
  void DoOnClose(wxCloseEvent &event);
  void DoOnActivate(wxActivateEvent &event);
  void InstPanelState();
  template <class F>
  void Guarded(F &&f);

  polarModelT model_;
  polarAxesT axes_;
  int mode_ = 0;
  int ownNr_ = 0;  // the row the polar was loaded or stored under; 0 none
  bool modified_ = false;
  bool loading_ = true;
  bool closing_ = false;
  bool pointsDamaged_ = false;
  int dragMode_ = 0;
  wxPoint lastMouse_;
  wxMenu *popup_ = nullptr;
  std::vector<wxMenuItem *> menuItems_;
};

// Opens a polar window: mode 0 polar `polarNr` of the log book (an open
// window of the same caption comes to the front instead), any other mode a
// new polar. Returns 0; -1 without an open log book.
int ShowPolarWindow(int &polarNr, int mode);

// Asks (text 2626) and deletes polar `polarNr`; true when deleted.
bool DeletePolarOfLogBook(int polarNr);

// The polar windows open now.
std::vector<TMDIPolar *> PolarWindows();

// Registers the polar window's routines with the database window.
void RegisterPolarWindow();
