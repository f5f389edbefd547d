// The basic settings dialog: contest variant, pilot, callsign, glider and
// glider class of the profile "Standard", stored in the tool's settings.
#pragma once
#include <array>
#include <utility>

#include "contestapp.h"
#include "forms/OptionDlg.h"

namespace hm {

class OptionDlg : public OptionDlgBase {
 public:
  // Builds the dialog at its stored place ("optiondlg") and fills it from the
  // profile.
  OptionDlg(wxWindow *parent, ContestApp &app);

  // Fills the fields from the stored profile "Standard"; absent values give
  // empty fields, an absent or unreadable choice pair "0 2".
  void LoadFields();

  // "&OK": makes "Standard" the current profile and stores the fields as
  // typed, the two choices as "<variant> <class>" and the dialog's place.
  // Always true.
  bool TransferDataFromWindow() override;

 private:
  // The text fields with the suffixes of their profile values.
  std::array<std::pair<const char *, wxTextCtrl *>, 5> TextFields() const;
  void OnClose(wxCloseEvent &event);

  ContestApp &app_;
};

}  // namespace hm
