/*
 * Runs a modal grid dialog over a polar's measured points and copies the result back to the
 * caller. Grid row 0 is a read-only header, and point i is shown in grid row i; only the speed and
 * sink columns can be edited. Space toggles the selected rows, Insert adds a row and Delete
 * removes rows. A right-click menu pastes points picked from a flight on the clipboard, imports or
 * exports a text file, or clears the list. The filter buttons run Globals().PolarFilter over the
 * points and then rebuild the whole grid through FillGrid.
 */
#include "flight/gui/QBPaEdit.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <filesystem>
#include <system_error>

#include "app/QBChild.h"
#include "app/QBCnvLib.h"
#include "app/QBIdentity.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "flight/QBPolarFilter.h"
#include "flight/QBPolarPoints.h"
#include "flight/gui/QBPaFilt.h"
#include "forms/TPolarEditDlg.h"
#include "platform/langmod/FileReadText.h"
#include "platform/langmod/ULangLib.h"
#include "util/UFileReplace.h"
#include "util/UInputFile.h"
#include "util/USafeFormat.h"
#include "util/UUserDialogs.h"
#include "util/gui/ULangForms.h"

namespace {

// Converts a UTF-8 std::string for the wx controls.
wxString W(const std::string &s) { return wxString::FromUTF8(s.c_str()); }

// The flight on the clipboard as its component stream; null when there is none.
std::unique_ptr<flDataT> ClipboardFlight() {
  // A failed lock or a clipboard without the flight component format gives null, so the popup can
  // use the result directly as its Paste enable flag.
  wxClipboardLocker lock;
  if (!lock) return nullptr;
  const wxDataFormat format(kFlightComponentFormat);
  if (!wxTheClipboard->IsSupported(format)) return nullptr;
  wxCustomDataObject data(format);
  if (!wxTheClipboard->GetData(data)) return nullptr;
  // A stream that ReadComponent rejects with any std::exception counts as no flight, not as an
  // error.
  try {
    return ReadComponent(std::string_view(static_cast<const char *>(data.GetData()), data.GetSize()));
  } catch (const std::exception &) {
    return nullptr;
  }
}

// The directory last stored under `key` in the desktop section of the ini file, falling back to
// qbPaths.DataDir when the ini file or the entry is missing.
std::string Folder(const char *key) {
  qbIniFileT *ini = IniFile();
  return ini ? ini->ReadString(qbreg::kSecDesktop, key, qbPaths.DataDir) : qbPaths.DataDir;
}

// Stores the chosen file's directory with a trailing "/" under `key`; without an ini file nothing
// is kept.
void KeepFolder(const char *key, const std::string &file) {
  if (qbIniFileT *ini = IniFile())
    ini->WriteString(qbreg::kSecDesktop, key, std::filesystem::path(file).parent_path().string() + "/");
}

// Edits list_, a polarPointEditT built from the given points; EditPolarPoints takes its points
// back only after OK.
class TPolarEditDlg : public llFormT<TPolarEditDlgBase> {
 public:
  TPolarEditDlg(wxWindow *owner, const paValListT &points, int row)
      : llFormT<TPolarEditDlgBase>(owner), list_(points) {
    // Header row plus one blank row, six columns; FillGrid rebuilds the rows from list_ right
    // after.
    grList->CreateGrid(2, 6);
    grList->SetRowLabelSize(0);
    grList->SetColLabelSize(0);
    grList->SetSelectionMode(wxGrid::wxGridSelectRows);
    FillGrid();
    // `row` counts points from 0 while the grid counts them from 1 below the header;
    // EditPolarPoints(0, ...) therefore selects grid row 1.
    SelectRow(row + 1);
    grList->Bind(wxEVT_GRID_CELL_CHANGED, [this](wxGridEvent &ev) { CellChanged(ev.GetRow(), ev.GetCol()); });
    grList->Bind(wxEVT_GRID_EDITOR_SHOWN, [this](wxGridEvent &ev) {
      // No editor opens on an empty list, on the header row, or outside the speed (1) and sink (2)
      // columns.
      if (list_.Points().empty() || (ev.GetCol() != 1 && ev.GetCol() != 2) || ev.GetRow() < 1) ev.Veto();
    });
    grList->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent &ev) {
      // Keys that KeyCommand does not handle are skipped so the grid still gets arrows and the
      // rest.
      if (!KeyCommand(ev.GetKeyCode())) ev.Skip();
    });
    grList->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, [this](wxGridEvent &) { Popup(); });
    btnApply->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { ApplyFilter(); });
    btnReset->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
      list_.ResetFilter();
      FillGrid();
    });
    btnEditFilter->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
      bool changed = false;
      // Mode 1 is the point editor's filter mode; the filter is rerun only when OK was pressed and
      // the settings actually changed.
      if (EditPolarFilter(1, &changed, this) == 1 && changed) ApplyFilter();
    });
    btnHelp->Bind(wxEVT_BUTTON, [](wxCommandEvent &) {
      if (MainWindow) MainWindow->ShowHelp(4000);
    });
  }

  polarPointEditT &List() { return list_; }

  // Rebuilds every row from list_: n + 1 rows, but at least 2, so an empty list still shows one
  // blank row under the header.
  void FillGrid() {
    // The scroll position is kept across the rebuild; the max with 1 keeps the header out of it
    // and also covers a negative result.
    const int top = std::max(grList->GetFirstFullyVisibleRow(), 1);
    const int n = static_cast<int>(list_.Points().size());
    if (grList->GetNumberRows() > 0) grList->DeleteRows(0, grList->GetNumberRows());
    grList->AppendRows(std::max(2, n + 1));
    const std::string heads[6] = {GetLangStr(5102) + "   ", GetLangStr(5103) + "[" + SpeedUnitStr() + "]",
                                  GetLangStr(5105) + "[" + VarioUnitStr() + "]", GetLangStr(5104) + "[" + SpeedUnitStr() + "]",
                                  GetLangStr(5106) + "   ", GetLangStr(5107)};
    for (int c = 0; c < 6; ++c) {
      grList->SetCellValue(0, c, W(heads[c]));
      grList->SetReadOnly(0, c);
    }
    for (int r = 1; r <= n; ++r) ShowRow(r);
    grList->AutoSizeColumns();
    // The remembered row is clamped to the last point, so after deleting the rows near the bottom
    // the grid scrolls to the new end.
    if (n > 0) grList->MakeCellVisible(std::min(top, n), 0);
  }

  // The grid row number goes unchanged to RowTexts; all six cells are rewritten and only columns 1
  // and 2 stay writable.
  void ShowRow(int row) {
    const auto cells = list_.RowTexts(static_cast<std::size_t>(row));
    for (int c = 0; c < 6; ++c) {
      grList->SetCellValue(row, c, W(cells[static_cast<std::size_t>(c)]));
      grList->SetReadOnly(row, c, c != 1 && c != 2);
    }
  }

  // Takes a one-based grid row and clamps it to 1..n+1. With n = 5 and row 9: clamp(8, 0, 5) + 1 =
  // 6, and 6 is not below the 6 grid rows, so nothing is selected. Row n + 1 can only be selected
  // when the list is empty, where it is the blank row 1.
  void SelectRow(int row) {
    const int n = static_cast<int>(list_.Points().size());
    const int r = std::clamp(row - 1, 0, n) + 1;
    if (r < grList->GetNumberRows()) {
      grList->SelectRow(r);
      grList->SetGridCursor(r, 1);
    }
  }

  void CellChanged(int row, int col) {
    // The new text goes to list_ first; ShowRow then redraws the whole row from list_, so the cell
    // shows the list's own formatting and the other columns follow the edit.
    const std::string text = grList->GetCellValue(row, col).utf8_string();
    if (col == 1) list_.SetSpeedText(static_cast<std::size_t>(row), text);
    if (col == 2) list_.SetSinkText(static_cast<std::size_t>(row), text);
    ShowRow(row);
  }

  // The selected rows, top and bottom (the cursor's row when none).
  std::pair<int, int> Selection() const {
    wxArrayInt rows = grList->GetSelectedRows();
    if (rows.empty()) return {grList->GetGridCursorRow(), grList->GetGridCursorRow()};
    int lo = rows[0], hi = rows[0];
    // GetSelectedRows gives no order, so top and bottom are searched over all entries.
    for (int r : rows) lo = std::min(lo, r), hi = std::max(hi, r);
    return {lo, hi};
  }

  // Returns true when the key was handled. Nothing happens while a cell editor is open, so typed
  // spaces and deletes reach the editor.
  bool KeyCommand(int key) {
    if (grList->IsCellEditControlShown()) return false;
    grList->SaveEditControlValue();
    const auto [top, bottom] = Selection();
    if (key == WXK_SPACE && !list_.Points().empty()) {
      // The range starts at 1 at the least, so a selection that includes the header never toggles
      // it.
      list_.ToggleRows(static_cast<std::size_t>(std::max(1, top)), static_cast<std::size_t>(bottom));
      // Only rows up to n are redrawn, which keeps ShowRow off the blank row when the selection
      // reaches past the last point.
      for (int r = std::max(1, top); r <= bottom && r <= static_cast<int>(list_.Points().size()); ++r) ShowRow(r);
      return true;
    }
    // Insert needs the cursor on a data row; the new row goes before it and the cursor stays on
    // the same grid row, which is now the new row.
    if (key == WXK_INSERT && grList->GetGridCursorRow() >= 1) {
      const int row = grList->GetGridCursorRow();
      list_.InsertBefore(static_cast<std::size_t>(row));
      FillGrid();
      SelectRow(row);
      grList->SetFocus();
      return true;
    }
    if (key == WXK_DELETE && !list_.Points().empty()) {
      // After deleting, the old top row is selected again, but no further down than the new last
      // point. Deleting rows 3 to 4 of 5 leaves 3 points and selects row 3.
      list_.DeleteRows(static_cast<std::size_t>(std::max(1, top)), static_cast<std::size_t>(bottom));
      FillGrid();
      SelectRow(std::min(static_cast<int>(list_.Points().size()), top));
      grList->SetFocus();
      return true;
    }
    return false;
  }

  void ApplyFilter() {
    // Filters list_'s points in place with the program-wide filter settings, then shows the
    // result.
    ApplyPolarFilter(list_.Points(), Globals().PolarFilter);
    FillGrid();
  }

  void Popup() {
    // The ids start above wxID_HIGHEST, so they cannot clash with the dialog's own ids; a
    // cancelled menu returns none of them and ends in the default branch.
    enum { idPaste = wxID_HIGHEST + 1, idImport, idExport, idClear };
    wxMenu menu;
    menu.Append(idPaste, W(TranslateStr("{206,&Paste}...")), W(GetLangStr(207)));
    menu.Append(idImport, W(TranslateStr("{114,&Import}...")), W(GetLangStr(115)));
    menu.Append(idExport, W(TranslateStr("{116,&Export}...")), W(GetLangStr(117)));
    menu.Append(idClear, W(TranslateStr("{224,Clear all}")));
    // Paste is enabled only when the clipboard holds a readable flight at the moment the menu
    // opens.
    menu.Enable(idPaste, static_cast<bool>(ClipboardFlight()));
    switch (GetPopupMenuSelectionFromUser(menu)) {
      // The clipboard is read a second time because it can change while the menu is open;
      // PasteFlight accepts a null flight.
      case idPaste: PasteFlight(ClipboardFlight().get()); break;
      case idImport: Import(); break;
      case idExport: Export(); break;
      case idClear:
        list_.Points().clear();
        FillGrid();
        break;
      default: break;
    }
  }

  void PasteFlight(const flDataT *flight) {
    // `result` holds the id of the language text to show. It keeps 5007 when there is no flight,
    // when the flight's record mode is neither rmAltiSpeedEC nor rmVarioSpeedEC, or when the mode
    // 0 filter dialog is not confirmed. Otherwise it takes the value returned by
    // ChoosePolarPointsFromFlight, where 0 means the points were taken.
    int result = 5007;
    if (flight && (flight->RecMode() == rmAltiSpeedEC || flight->RecMode() == rmVarioSpeedEC) &&
        EditPolarFilter(0, nullptr, this) == 1)
      result = ChoosePolarPointsFromFlight(*flight, Globals().PolarFilter, list_.Points());
    if (result != 0) {
      wxBell();
      ShowMessage(GetLangStr(result), MsgIconET::miInfoEC, MsgButtonsET::mbOkEC, GetLangStr(5006));
      return;
    }
    FillGrid();
  }

  // The folder and the dialog history are recorded before the write, so they are kept even when
  // writing fails.
  void Export() {
    FileDialogRequestT q;
    q.save = true;
    q.title = GetLangStr(1451);
    q.filter = GetLangStr(1413);
    q.defaultExt = "txt";
    q.overwritePrompt = true;
    q.initialDir = Folder(qbreg::kValExportDir);
    q.fileName = kPolarPointsFileName;
    const FileDialogResultT r = UserDialogs().FileDialog(q);
    if (!r.ok()) return;
    SaveDialogHistory().Add(r.paths[0]);
    KeepFolder(qbreg::kValExportDir, r.paths[0]);
    // In place of what stood there: a file that cannot be written whole
    // stays as it was.
    try {
      WriteFileReplacing(r.paths[0], WritePolarPointsText(list_.Points()));
    } catch (const std::system_error &e) {
      // The message shows the path and the reason that FileWriteReason derives from the error code
      // of the std::system_error.
      ShowMessage(SafeFormat(TranslateStr("{30190:1}"), {r.paths[0], FileWriteReason(e.code().value())}),
                  MsgIconET::miErrorEC);
    }
  }

  // Picks an existing file in the last import folder and hands it to ImportFile.
  void Import() {
    FileDialogRequestT q;
    q.title = GetLangStr(1401);
    q.filter = GetLangStr(1413);
    q.mustExist = true;
    q.initialDir = Folder(qbreg::kValImportDir);
    const FileDialogResultT r = UserDialogs().FileDialog(q);
    if (!r.ok()) return;
    OpenDialogHistory().Add(r.paths[0]);
    KeepFolder(qbreg::kValImportDir, r.paths[0]);
    ImportFile(r.paths[0]);
  }

  void ImportFile(const std::string &file) {
    // Reads at most kMaxPolarPointsFileBytes; a read failure is reported and leaves the list as it
    // was.
    const inputFileT in = ReadInputFile(file, kMaxPolarPointsFileBytes);
    if (!in.ok()) {
      ShowMessage(FileReadError(file, in.error), MsgIconET::miErrorEC);
      return;
    }
    // The callback lets the parser open the filter dialog in mode 2 and returns whether the user
    // pressed OK.
    const polarImportT r = ReadPolarPointsText(in.bytes, file, Globals().PolarFilter, list_.Points(),
                                               [this] { return EditPolarFilter(2, nullptr, this) == 1; });
    if (r.Status == polarImportT::piNoHeaderEC)
      ShowMessage(GetLangStr(1407), MsgIconET::miWarningEC, MsgButtonsET::mbOkEC, GetLangStr(1405));
    if (r.Status == polarImportT::piBadLineEC)
      ShowMessage(FormatLangStr(5183, {r.Message}), MsgIconET::miErrorEC, MsgButtonsET::mbOkEC, GetLangStr(1405));
    // A missing header or a bad line is reported, but the grid is rebuilt whenever some data lines
    // were read, and the last point is selected.
    if (r.DataLines > 0) {
      FillGrid();
      SelectRow(static_cast<int>(list_.Points().size()));
    }
  }

 private:
  polarPointEditT list_;
};

}  // namespace

// Returns false and leaves data.Points alone on Cancel, and also on OK when the edited list
// matches the old one.
bool EditPolarPoints(int row, paDataT &data, wxWindow *owner) {
  TPolarEditDlg dlg(owner, data.Points, row);
  if (dlg.ShowModal() != wxID_OK) return false;
  if (!dlg.List().DiffersFrom(data.Points)) return false;
  data.Points = dlg.List().Points();
  return true;
}
