// The flight-list window: an MDI child that lists the flights of one
// downloaded or opened memory image (its list, FlightListCT, does the
// work), opens a flight on double click or Enter, saves the image or a GPS
// flight's IGC file (File / Save), prints the list, and asks before a
// download that was not saved goes. At most one exists; the download hub
// makes it.
#pragma once

#include "app/QBChild.h"
#include "forms/TFLRecDlg.h"
#include "instruments/FInstFlightList.h"
#include "util/gui/ULangForms.h"

#include <functional>
#include <string>
#include <vector>

class wxGrid;
class wxMDIParentFrame;
class wxMenuItem;

class TFLRecDlg : public llFormT<TFLRecDlgBase>, public QbChildWindowIntf {
 public:
  // Takes the image and the file it came from (empty: a fresh download),
  // registers its list with the hub and lists the flights.
  TFLRecDlg(wxMDIParentFrame *parent, instMemRecT memRec, const std::string &fileName);
  ~TFLRecDlg() override;

  ChildKindET ChildKind() const override { return ChildKindET::ckFlightListEC; }
  // Lists again (settings changed).
  void SettingsChanged() override { FormShow(); }
  // The main window's command update, then Save, Preview and Print by the list.
  void UpdateMenuState() override;
  int HelpContext() const override { return 200; }
  bool StoreData() override;
  // Prepare (1): one page titled with the caption; render (2): header, the
  // grid, the file name in bold, footer.
  void Print(int phase, printerT &printer) override;

  // Lists the flights into the grid (show, refresh, font change).
  void FormShow();
  // Opens the flight of the selected row.
  void OpenSelected();

  FlightListCT &List() { return list_; }
  wxGrid *Grid() const { return grid_; }
  wxPanel *ErrorPanel() const { return pnError; }
  wxTextCtrl *ErrorMemo() const { return edError; }

  // Called when a list window opens and when it goes (the main window's
  // receive button); set by the program.
  static void SetOpenStateHook(std::function<void(bool open)> hook);

 private:
  void InstallMenus(bool install);
  void DoOnActivate(wxActivateEvent &event);
  void DoOnClose(wxCloseEvent &event);
  void DoOnMenu(wxCommandEvent &event);
  void DoOnFont();
  void ApplyFont(const wxFont &font);

  FlightListCT list_;
  wxGrid *grid_ = nullptr;
  std::vector<wxMenuItem *> menuItems_;
};

// Plugs the downloads into the program: transfers show their window over
// `main`, the hub opens this window, the Ctrl key is read from the
// keyboard, outside programs run while the windows stay alive.
void InstallFlightDownloads(wxMDIParentFrame &main, std::function<void(bool open)> flightListOpen);
