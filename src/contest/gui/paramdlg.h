// The start place and UTC dialog: asks for the start place, the region of the
// contest entry and the UTC offset when the IGC file names no start place.
#pragma once
#include <string>

#include "contestapp.h"
#include "forms/ParamDlg.h"

namespace hm {

class ParamDlg : public ParamDlgBase {
 public:
  // Builds the dialog at its stored place ("paramdlg") with the application's
  // offset and region selected (nothing selected when the stored offset is
  // not in the list or the region index lies outside it).
  ParamDlg(wxWindow *parent, const ContestApp &app);

  // The typed start place, the selected offset text (empty without a
  // selection) and the selected region index (-1 without a selection).
  std::string Place() const;
  std::string Utc() const;
  int RegionIndex() const;

  // "&OK": stores the dialog's place. Always true.
  bool TransferDataFromWindow() override;

 private:
  void OnClose(wxCloseEvent &event);
};

}  // namespace hm
