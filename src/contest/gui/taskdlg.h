// The flight data dialog: pilot, flight, the legs of the shown result and its
// distance, factor and points. It only displays; the frame owns it and fills
// it after every result.
#pragma once
#include <functional>

#include <wx/listctrl.h>

#include "contestapp.h"
#include "forms/TaskDlg.h"
#include "windowplaces.h"

namespace hm {

class TaskDlg : public TaskDlgBase {
 public:
  // Builds the dialog hidden, at its fitted size, then moves and sizes it to
  // the stored "tskposition" when that holds four numbers (at least its
  // least size, inside the screen), maximised when "tskmaximized" says so.
  explicit TaskDlg(wxWindow *parent);
  // Stores the dialog's place and size as "tskposition" (its frame on the
  // screen while not maximised, or where it was when it last hid), shown
  // or not, and whether it was maximised as "tskmaximized".
  ~TaskDlg() override;

  // Hiding keeps the place the dialog had on the screen for the store.
  bool Show(bool show = true) override;

  // Fills every field and the leg list from the record (earlier rows go).
  void ShowResult(const ResultRecord &record);

  // Called after the close box has hidden the dialog.
  void SetOnHidden(std::function<void()> onHidden) { onHidden_ = std::move(onHidden); }

  // What the dialog shows, for tests: a value field by its label ("Pilot:",
  // "Distanz:", ...; the result-text line as ""), and a cell of the leg list.
  wxString FieldText(const wxString &germanLabel) const;
  int RowCount() const;
  wxString Cell(int row, int column) const;

 private:
  void FitColumns();
  void OnClose(wxCloseEvent &event);

  std::function<void()> onHidden_;
  WindowRectKeeper rect_;
};

}  // namespace hm
