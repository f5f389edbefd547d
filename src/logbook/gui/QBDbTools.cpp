/*
 * TMDIDbase's tools: the statistics grid under the flight list, the export and import commands,
 * packing and backing up the log book, and their registration. The statistics are computed from
 * the flight query into statTexts_, which the screen grid shows and StatisticsForPrint reuses.
 * Export and import ask for files through UserDialogs, remember their folders in the ini file's
 * desktop section and run under an abort dialog. Pack and backup run through WithConnectionClosed,
 * which notes each list's current record, detaches the grids, closes the log book, runs the work,
 * then reopens it and returns each list to its record.
 */
#include "logbook/gui/QBDbTools.h"

#include <wx/grid.h>
#include <wx/utils.h>

#include <algorithm>
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/QBIdentity.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "logbook/QBDbBackup.h"
#include "logbook/QBDbExport.h"
#include "logbook/QBDbImport.h"
#include "logbook/QBStatistics.h"
#include "logbook/gui/QBDbPrint.h"
#include "logbook/gui/QBDbase.h"
#include "platform/langmod/FileReadText.h"
#include "platform/langmod/ULangLib.h"
#include "util/UStrLib.h"
#include "util/UUserDialogs.h"
#include "util/gui/UDlgAbrt.h"

namespace fs = std::filesystem;
using L = dbListET;

namespace {

wxString W(const std::string &s) { return wxString::FromUTF8(s.c_str()); }

// The statistics texts are indexed by these bounds: 4 rows by 6 columns.
constexpr int kStatRows = 4, kStatCols = 6;
// File paths in the import message are shortened to 30 characters.
constexpr int kMessagePathChars = 30;

// A menu caption without its "&" access marks.
std::string Caption(int id) { return RemoveChars(GetLangStr(id), "&"); }

// "/a/b.txt" gives "/a"; a bare file name gives an empty string.
std::string Folder(const std::string &file) {
  const fs::path parent = fs::path(file).parent_path();
  return parent.empty() ? std::string() : parent.string();
}

// The data folder is the default, and also the answer when there is no ini file or the value
// cannot be read.
std::string StoredDir(const char *value) {
  qbIniFileT *ini = IniFile();
  std::string dir = qbPaths.DataDir;
  try {
    if (ini) dir = ini->ReadString(qbreg::kSecDesktop, value, qbPaths.DataDir);
  } catch (const std::exception &) {
    // A value that cannot be read: the data folder.
  }
  return dir;
}

void StoreDir(const char *value, const std::string &file) {
  // Only the chosen file's folder is stored; without an ini file nothing is stored.
  if (qbIniFileT *ini = IniFile()) ini->WriteString(qbreg::kSecDesktop, value, Folder(file));
}

std::tm LocalNow() {
  const std::time_t t = std::time(nullptr);
  std::tm now{};
  // localtime_r fills a local copy instead of a shared static result.
  localtime_r(&t, &now);
  return now;
}

// The file type of the import dialog chosen last in this run.
// The filter last chosen in the import dialog of flights and in that of
// the other lists (their lists of filters differ).
int gImportType = 0;
// Held only for this run; nothing is stored in the ini file.
int gImportListType = 0;

}  // namespace

// ---------------------------------------------------------------- statistics

void TMDIDbase::CreateStatisticGrid() {
  grStatistic_ = new wxGrid(pnStatistic, wxID_ANY);
  grStatistic_->SetName("grStatistic");
  // Four rows by six columns, selected by whole rows.
  grStatistic_->CreateGrid(kStatRows, kStatCols, wxGrid::wxGridSelectRows);
  // No row or column labels: the header texts are in the first row and column.
  grStatistic_->SetRowLabelSize(0);
  grStatistic_->SetColLabelSize(0);
  grStatistic_->EnableEditing(false);
  // No resizing, scrollbars, highlight or focus: the grid is for display only.
  grStatistic_->DisableDragGridSize();
  grStatistic_->ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_NEVER);
  grStatistic_->SetCellHighlightPenWidth(0);
  grStatistic_->SetCellHighlightROPenWidth(0);
  grStatistic_->SetCanFocus(false);
  pnStatistic->GetSizer()->Add(grStatistic_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 2);
  pnStatistic->Show();
}

void TMDIDbase::UpdateStatistics() {
  // Nothing happens while no log book is connected.
  if (!connected_) return;
  // The filter label is updated even when the statistics grid is missing or the query is closed.
  lbFilter->SetLabel(W(FlightFilterLabel(flightFilter_->DisplayText())));
  db::Query &q = List(L::dlFlightEC).Query();
  if (!grStatistic_ || !q.Active()) return;
  flStatisticsT s;
  try {
    s = ComputeFlightStatistics(q);
  } catch (const EStatOverflow &e) {
    // The grid keeps its texts.
    ShowMessage(e.what(), MsgIconET::miErrorEC);
    return;
  }
  statTexts_ = StatisticsGridTexts(s);
  grStatistic_->BeginBatch();
  // Each cell widens its column (and the rows) to fit its text.
  grStatistic_->SetDefaultColSize(0, true);
  grStatistic_->SetDefaultRowSize(0, true);
  for (int r = 0; r < kStatRows; ++r)
    for (int c = 0; c < kStatCols; ++c) {
      grStatistic_->SetCellValue(r, c, W(statTexts_[static_cast<size_t>(r)][static_cast<size_t>(c)]));
      // The first row and first column are bold as headers.
      if (r == 0 || c == 0) grStatistic_->SetCellFont(r, c, grStatistic_->GetDefaultCellFont().Bold());
      // Value cells are right-aligned; the first column keeps its default alignment.
      if (c > 0) grStatistic_->SetCellAlignment(r, c, wxALIGN_RIGHT, wxALIGN_CENTRE);
    }
  grStatistic_->AutoSize();
  grStatistic_->ClearSelection();
  grStatistic_->EndBatch();
  // Height: the rows, the header line, the grid lines and a small margin.
  const int lineWidth = 1;
  // With rows 20 high: 20 * 4 + 5 * 1 = 85.
  const int gridHeight = grStatistic_->GetRowSize(0) * kStatRows + (kStatRows + 1) * lineWidth;
  int gridWidth = 0;
  for (int c = 0; c < kStatCols; ++c) gridWidth += grStatistic_->GetColSize(c);
  // One line width is added for each of the 7 column boundaries.
  grStatistic_->SetMinSize(wxSize(gridWidth + lineWidth * (kStatCols + 1), gridHeight));
  pnStatistic->SetMinSize(wxSize(-1, gridHeight + lbStatistic->GetBestSize().y + 4 + 8));
  pnStatistic->GetParent()->Layout();
}

printGridT TMDIDbase::StatisticsForPrint() const {
  printGridT g;
  // fixedRows and fixedCols of 1 match the bold header row and column; the widths come from the
  // screen grid and stay empty without it.
  g.rows = statTexts_;
  g.fixedRows = 1;
  g.fixedCols = 1;
  for (int c = 0; c < kStatCols && grStatistic_; ++c) g.widths.push_back(grStatistic_->GetColSize(c));
  return g;
}

// ---------------------------------------------------------------- export

bool TMDIDbase::ExportCommand() {
  const auto kind = FocusedList();
  // No command without a connection or a focused list.
  if (!connected_ || !kind) return false;
  FileDialogRequestT req;
  req.save = true;
  req.title = Caption(1451);
  req.filter = GetLangStr(1413);
  req.defaultExt = "txt";
  req.initialDir = StoredDir(qbreg::kValExportDir);
  req.fileName = ExportFileStem(*kind);
  req.overwritePrompt = true;
  const FileDialogResultT answer = UserDialogs().FileDialog(req);
  if (!answer.ok()) return false;
  const std::string file = answer.paths.front();
  StoreDir(qbreg::kValExportDir, file);
  TDbGrid &grid = *Grid(*kind);
  std::vector<db::Field *> fields;
  for (const DbGridColumnT &c : grid.Columns()) fields.push_back(c.field);
  // The grid's selected row numbers serve as the list's bookmarks, in the order they were
  // selected.
  const std::vector<int> &order = grid.SelectionOrder();
  const std::vector<db::DataSet::Bookmark> selected(order.begin(), order.end());
  std::optional<std::string> failure;
  {
    abortDlgScopeT dlg(nullptr, Caption(1451));
    OperationIntf &op = dlg.Operation();
    op.SetText(GetLangStr(1454) + "\n" + file);
    // Makes the grid follow the query again, whichever way the block is left.
    struct Follow {
      TDbGrid &g;
      ~Follow() { g.FollowQuery(); }
    } follow{grid};
    try {
      // Only a std::system_error is turned into a message; any other exception leaves the command
      // before UpdateMenuState.
      ExportTabText(file, List(*kind).Query(), fields, selected, op);
    } catch (const std::system_error &e) {
      // The file could not be written (it is left as it was): which and why,
      // in the user's words.
      failure = TranslateStr("{30190:0}") + "\n" +
                SafeFormat(TranslateStr("{30190:1}"), {file, FileWriteReason(e.code().value())});
    }
  }
  UpdateMenuState();
  if (failure) ShowMessage(*failure, MsgIconET::miErrorEC);
  // The command answers false on every path.
  return false;
}

// ---------------------------------------------------------------- import

bool TMDIDbase::ImportCommand() {
  const auto kind = FocusedList();
  // The polar list has no import.
  if (!connected_ || !kind || *kind == L::dlPolarEC) return false;
  const bool flights = *kind == L::dlFlightEC;
  FileDialogRequestT req;
  req.title = Caption(1401);
  req.initialDir = StoredDir(qbreg::kValImportDir);
  req.mustExist = true;
  // Several files can be chosen only for flights.
  req.multiple = flights;
  req.filter = flights ? GetLangStr(1410) + "|" + GetLangStr(1411) + "|" + GetLangStr(1412) + "|" + GetLangStr(1415)
                       : GetLangStr(1413);
  // A reference, so the answer below updates the remembered filter of the right dialog.
  int &remembered = flights ? gImportType : gImportListType;
  req.filterIndex = remembered;
  const FileDialogResultT answer = UserDialogs().FileDialog(req);
  if (!answer.ok()) return false;
  // A negative filter index is stored as 0.
  remembered = std::max(answer.filterIndex, 0);
  StoreDir(qbreg::kValImportDir, answer.paths.front());

  // The context's changed flag tells whether anything was imported.
  dbImportContextT ctx(logBook_);
  // Every list is read again when anything changed, also after an error.
  struct RefreshAfter {
    TMDIDbase &w;
    dbImportContextT &ctx;
    ~RefreshAfter() {
      try {
        if (ctx.changed) w.RefreshDataSet();
        w.UpdateMenuState();
      } catch (const std::exception &e) {
        ShowMessage(e.what(), MsgIconET::miErrorEC);
      }
    }
  };
  // Declared before the abort dialog so it is destroyed after it: the refresh runs once that
  // dialog is gone, and its own errors become a message instead of leaving the destructor.
  RefreshAfter refresh{*this, ctx};
  abortDlgScopeT dlg(nullptr, Caption(1401));
  OperationIntf &op = dlg.Operation();
  if (!flights) {
    // Other lists import only the first file, into the focused list.
    ImportTabText(answer.paths.front(), List(*kind), ctx, op);
    return ctx.changed;
  }
  // The reader is picked by the 1-based filter.
  const int type = answer.filterIndex + 1;
  const int count = static_cast<int>(answer.paths.size());
  for (int i = 0; i < count; ++i) {
    const std::string &file = answer.paths[static_cast<size_t>(i)];
    op.SetText(GetLangStr(1404) + "\n" + ShortenStr(file, kMessagePathChars));
    // At least 1, so the last file fills the bar: 3 files give a maximum of 2 and progress 0, 1,
    // 2.
    op.SetProgressMax(std::max(1, count - 1));
    op.SetProgress(i);
    const legacyImportFnT &reader = LegacyImportReader(type);
    // No reader for the chosen type: a warning, and no file is read.
    if (!reader) {
      ShowMessage(GetLangStr(1867),
                  MsgIconET::miWarningEC, MsgButtonsET::mbOkEC, Caption(1405));
      break;
    }
    // The first failing file or a cancel stops the loop; files already read stay imported.
    if (!reader(file, ctx, op) || op.IsCancelled()) break;
  }
  return ctx.changed;
}

// ---------------------------------------------------------------- pack and backup

void TMDIDbase::WithConnectionClosed(const std::function<void(db::Database &)> &work) {
  // The file name is taken before the close so that the same file is reopened.
  const std::string file = logBook_.db.FileName().string();
  std::array<long long, kListCount> rec{};
  for (int k = 0; k < kListCount; ++k) {
    qbDbListT &list = List(static_cast<dbListET>(k));
    // A closed list keeps the number remembered in recNr_.
    rec[static_cast<size_t>(k)] = list.Query().Active() ? list.CurrentNumber() : recNr_[static_cast<size_t>(k)];
  }
  // Grids are detached first so none reads the closed query.
  for (TDbGrid *g : grids_) g->SetQuery(nullptr);
  logBook_.Close();
  std::exception_ptr failure;
  try {
    // The work's failure is held so that the log book is still reopened; it is rethrown at the
    // end.
    work(logBook_.db);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    // Disconnects whatever connection the work left open, as the backup's work connects.
    logBook_.db.Disconnect();
    OpenLogBook(file);
    for (int k = 0; k < kListCount; ++k) {
      const auto kind = static_cast<dbListET>(k);
      const long long nr = rec[static_cast<size_t>(k)];
      List(kind).Open(nr);
      Grid(kind)->SetQuery(&List(kind).Query());
      BuildColumns(kind);
      // Rows that come into the emptied grid make its first cell current,
      // which moves the list: back to the record, where it still exists.
      if (nr != 0) List(kind).Query().Locate(List(kind).Def().keyField, {db::Value(nr)});
      Grid(kind)->DataChanged();
      ShowHeader(kind);
    }
  } catch (...) {
    // The log book did not open again: the window shows nothing more.
    for (TDbGrid *g : grids_) g->SetQuery(nullptr);
    logBook_.Close();
    connected_ = false;
    // The work's failure takes precedence; a reopen failure is reported only when the work
    // succeeded.
    if (!failure) failure = std::current_exception();
  }
  UpdateMenuState();
  // Rethrown after the menu state matches the window.
  if (failure) std::rethrow_exception(failure);
}

void TMDIDbase::PackDatabase() {
  if (!connected_) return;
  dbMaintResultT result;
  {
    abortDlgScopeT dlg(nullptr, Caption(502));
    OperationIntf &op = dlg.Operation();
    op.SetProgressMax(100);
    wxBusyCursor busy;
    // Packing runs with the log book closed.
    WithConnectionClosed([&](db::Database &d) { result = PackLogBook(d, op); });
  }
  // The log is shown as a warning unless the run was aborted or the log is empty.
  if (!result.aborted && !result.log.empty()) ShowMessage(result.log, MsgIconET::miWarningEC);
}

void TMDIDbase::BackupDatabase() {
  if (!connected_) return;
  const std::string dbFile = logBook_.db.FileName().string();
  // The proposed archive name comes from the log book's file name and the current local time.
  const fs::path proposed = ProposedBackupName(dbFile, LocalNow());
  FileDialogRequestT req;
  req.save = true;
  req.title = Caption(514);
  req.filter = "ZIP (*.zip)|*.zip";
  req.defaultExt = "zip";
  req.initialDir = proposed.parent_path().string();
  req.fileName = proposed.filename().string();
  req.overwritePrompt = true;
  const FileDialogResultT answer = UserDialogs().FileDialog(req);
  if (!answer.ok()) return;
  const fs::path archive = answer.paths.front();
  dbMaintResultT result;
  {
    abortDlgScopeT dlg(nullptr, Caption(514));
    OperationIntf &op = dlg.Operation();
    op.SetProgressMax(100);
    wxBusyCursor busy;
    WithConnectionClosed([&](db::Database &d) {
      // WithConnectionClosed hands over the database closed, so the backup connects it itself.
      d.Connect();
      result = BackupLogBook(d, archive, LocalNow(), op);
    });
  }
  if (!result.aborted && !result.log.empty()) ShowMessage(result.log, MsgIconET::miWarningEC);
}

// ---------------------------------------------------------------- registration

void RegisterDbTools() {
  // Export and import become the window's export and import commands.
  TMDIDbase::SetWindowCommand(dbWindowCommandET::wcExportEC, [](TMDIDbase &w) { return w.ExportCommand(); });
  TMDIDbase::SetWindowCommand(dbWindowCommandET::wcImportEC, [](TMDIDbase &w) { return w.ImportCommand(); });
  SetFlightStatisticsSource([](TMDIDbase &w) -> std::optional<printGridT> {
    // Without a statistics grid, flight page 1 prints no statistics.
    if (!w.StatisticGrid()) return std::nullopt;
    return w.StatisticsForPrint();
  });
}
