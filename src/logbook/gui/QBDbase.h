// The database window: the one MDI child over the log book. It owns the
// connection, shows four pages of lists (flights; places with countries;
// pilots with gliders; polars), keeps each list's columns, sort column,
// filter and current record across runs, and turns Open, Add and Delete
// into calls of the windows and dialogs that own each kind of record
// (logbook/QBDbaseCalls.h). Its Edit and View menus go into the main
// window's menu bar while it is the active window.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include <wx/mdi.h>

#include "app/QBChild.h"
#include "app/QBSetup.h"
#include "forms/TMDIDbase.h"
#include "logbook/LogBookDb.h"
#include "logbook/QBDbaseModel.h"
#include "logbook/gui/UDbGrid.h"
#include "util/gui/ULangForms.h"
#include "util/gui/UPrtHelp.h"

class TfrmPlMap;
class wxMDIParentFrame;
class wxMenu;
class wxMenuItem;

// The commands of the window that other parts of the log book carry out;
// each stays disabled until its part registers it. Import and export are
// commands (CommandT); print is the two-phase print call (PrintCommandT).
enum class dbWindowCommandET { wcImportEC, wcExportEC, wcPrintEC };
constexpr int kWindowCommandCount = 3;

class TMDIDbase : public llFormT<TMDIDbaseBase>, public QbChildWindowIntf {
 public:
  using CommandT = std::function<bool(TMDIDbase &)>;
  using PrintCommandT = std::function<void(TMDIDbase &, int phase, printerT &printer)>;

  // Opens the log book named by the settings (Desktop\Database). A file
  // that cannot be opened gives one error box; the window then closes at
  // its first show.
  explicit TMDIDbase(wxMDIParentFrame *parent);
  ~TMDIDbase() override;

  // Registers the part that carries out a window command (empty: none).
  static void SetWindowCommand(dbWindowCommandET command, CommandT run);
  // Registers the part that prints the focused list (the wcPrintEC slot;
  // empty: none, Print and Preview stay disabled).
  static void SetPrintCommand(PrintCommandT print);

  // ---- the child-window interface
  ChildKindET ChildKind() const override { return ChildKindET::ckDbaseEC; }
  void SettingsChanged() override;
  // The command states for the focused list; runs the main window's first.
  void UpdateMenuState() override;
  ChildCommandsT ChildCommands() const override;
  int HelpContext() const override { return 100; }
  bool ImportData() override { return RunWindowCommand(dbWindowCommandET::wcImportEC); }
  bool ExportData() override { return RunWindowCommand(dbWindowCommandET::wcExportEC); }
  // Prepare (1) and render (2) of the focused list through the wcPrintEC
  // part; nothing while none is registered or the log book is closed.
  void Print(int phase, printerT &printer) override;
  bool DatabaseConnected() const override { return connected_; }
  bool PolarListFocused() const override;

  // ---- for the other parts of the log book
  LogBookDbT &LogBook() { return logBook_; }
  qbDbListT &List(dbListET kind) { return *lists_[static_cast<size_t>(kind)]; }
  TDbGrid *Grid(dbListET kind) const { return grids_[static_cast<size_t>(kind)]; }
  dbFilterT &FlightFilter() { return *flightFilter_; }
  dbFilterT &PlaceFilter() { return *placeFilter_; }
  // Reads a list again, staying on its record, with its header text; for
  // the flight list also the filter text. Every list when `kind` is empty.
  void RefreshDataSet(std::optional<dbListET> kind = std::nullopt);

  // ---- statistics, export, import, pack and backup (QBDbTools.cpp)
  // Recomputes the statistics grid under the flight list and the list's
  // filter label; a total beyond the 32-bit range shows an error and keeps
  // the grid's texts.
  void UpdateStatistics();
  // The statistics grid (null before the log book opened).
  wxGrid *StatisticGrid() const { return grStatistic_; }
  // The texts and column widths of the statistics grid as printed.
  printGridT StatisticsForPrint() const;
  // The main window's Export and Import on the focused list; true when the
  // log book changed.
  bool ExportCommand();
  bool ImportCommand();
  // Rebuilds the log book file in place, and writes it into a ZIP archive
  // chosen in a save dialog, each with the connection closed; every list
  // is reopened on its record afterwards.
  void PackDatabase();
  void BackupDatabase();

  // ---- commands (the menus call these; tests too)
  // 0 open, 1 add, 2 delete the focused list's record; nothing while the
  // command is disabled.
  void RecordCommand(int command);
  bool RecordCommandEnabled(int command) const;
  // Sorts a list by a column of its definition; with `focus` its grid then
  // takes the focus (not for a dialog that shows the list).
  void SortList(dbListET kind, int defIndex, bool focus = true);
  // The flight filter: all flights, or the filter dialog (`dialog`).
  void FlightFilterCommand(bool dialog);
  // The place choice: 0 all, 1 take-off places, 2 landing places, 3 waypoints.
  void PlaceFilterCommand(int choice);
  // The place choice the stored place filter stands for (0..3).
  int PlaceChoice() const;
  // Shows or hides a column of the flight list (a definition column).
  void ToggleFlightColumn(int defIndex);
  // Copies the focused list to the clipboard (the map as a picture while
  // the map has the focus).
  void CopyCommand();

  // ---- the place map (logbook/gui/QBPlMap.h)
  // The map on the place page (null before the first show).
  TfrmPlMap *PlaceMap() const { return placeMap_; }
  // Shows the map in place of the place and country lists, or the lists.
  void ShowPlaceMap(bool show);
  bool PlaceMapShown() const { return mapShown_; }
  // True while the map's drawing box is the window's active control.
  bool PlaceMapActive() const;
  // Reads the place map of this window and of the open place dialog again.
  void RefreshPlaceMaps();
  // Gives a list the focus (and shows its page).
  void FocusList(dbListET kind);
  // The list whose grid has the focus; empty when none.
  std::optional<dbListET> FocusedList() const;
  // Writes fonts, layouts, record numbers and filters, and closes the log
  // book (also done when the window closes).
  void SaveAndDisconnect();

  // The menu items in the main window's Edit and View menus while this
  // window is active (null otherwise), for tests.
  wxMenuItem *EditItem(int command) const;
  // The popup menu a list shows (built afresh, as when it opens).
  std::unique_ptr<wxMenu> BuildPopup(dbListET kind);

  // Command ids of the window's menus.
  enum : int {
    idCut = wxID_HIGHEST + 700, idCopy, idPaste, idOpen, idAdd, idDelete, idFont, idSorting,
    idPageFirst, idPageLast = idPageFirst + 3,
    idFlAll, idFlFilter, idPlMap, idPlAll, idPlStart, idPlLand, idPlWaypoints,
    idSortFirst = wxID_HIGHEST + 800, idSortLast = idSortFirst + 63,
    idColumnFirst, idColumnLast = idColumnFirst + 63,
  };

 private:
  void FirstShow();
  // Opens the log book `file` and its tables. Throws db::EDatabaseError; a
  // failed open says why in the program's language (LogBookOpenErrorText).
  void OpenLogBook(const std::string &file);
  void SetupLists();
  void CreateStatisticGrid();
  // Closes every list and the connection, runs `work` on the closed
  // database, then reopens the log book and every list on its record, also
  // when `work` throws (its error is passed on).
  void WithConnectionClosed(const std::function<void(db::Database &)> &work);
  void ApplyFont(const wxFont &font);
  void BuildColumns(dbListET kind);
  void SyncColumnWidths(dbListET kind);
  void ShowHeader(dbListET kind);
  // Reads a list again; its grid and header follow it also when that fails.
  void ReadAgain(dbListET kind);
  // Puts a list's grid and header in line with the list when it goes.
  class GridSync {
   public:
    GridSync(TMDIDbase &w, dbListET k) : w_(w), k_(k) {}
    ~GridSync();
    GridSync(const GridSync &) = delete;
    GridSync &operator=(const GridSync &) = delete;

   private:
    TMDIDbase &w_;
    dbListET k_;
  };
  void InstallMenus(bool install);
  void UpdatePageItems();
  bool RunWindowCommand(dbWindowCommandET command);
  template <class F>
  void Guarded(F &&f);

  void DoOnClose(wxCloseEvent &event);
  void DoOnActivate(wxActivateEvent &event);
  void DoOnChildFocus(wxChildFocusEvent &event);
  void DoOnCharHook(wxKeyEvent &event);
  void DoOnMenu(wxCommandEvent &event);
  void DoOnPageChanged(wxBookCtrlEvent &event);
  void DoOnGridRightClick(dbListET kind);
  void DoOnFont();

  LogBookDbT logBook_;
  std::array<std::unique_ptr<qbDbListT>, kListCount> lists_;
  std::array<TDbGrid *, kListCount> grids_{};
  std::array<wxStaticText *, kListCount> counts_{};
  std::array<int, kListCount> recNr_{};
  // Per list: the layout column that each grid column shows.
  std::array<std::vector<int>, kListCount> shown_;
  std::unique_ptr<dbFilterT> flightFilter_;
  std::unique_ptr<dbFilterT> placeFilter_;
  // The stored filter was refused: it stays in the settings, for the user
  // to repair, until the list has a filter again.
  bool flightFilterRefused_ = false;
  bool placeFilterRefused_ = false;
  bool connected_ = false;
  bool firstShown_ = false;
  bool saved_ = false;
  TDbGrid *focused_ = nullptr;
  TfrmPlMap *placeMap_ = nullptr;
  bool mapShown_ = false;
  bool mapActive_ = false;
  std::vector<double> mapBounds_;
  void CreatePlaceMapOnPage();
  // The items this window put into the main window's Edit and View menus.
  std::vector<wxMenuItem *> editItems_;
  std::vector<wxMenuItem *> viewItems_;
  wxMenu *pageMenu_ = nullptr;
  wxGrid *grStatistic_ = nullptr;
  std::vector<std::vector<std::string>> statTexts_;
};

// A font as the settings store it, and back onto `base` (the size kept
// within 6 to 22 points).
qbFontT FontRecord(const wxFont &f);
wxFont FontOf(const qbFontT &r, const wxFont &base);

// The one database window while it exists.
extern TMDIDbase *MDIDbase;

// The main window's factory of the database window.
wxMDIChildFrame *CreateDatabaseWindow(wxMDIParentFrame &main);
