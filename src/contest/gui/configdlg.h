// The device configuration dialog: it keeps its place ("ConfigDlg") when
// it closes.
#pragma once
#include "forms/ConfigDlg.h"

namespace hm {

class ConfigDlg : public ConfigDlgBase {
 public:
  // Builds the dialog at its stored place.
  explicit ConfigDlg(wxWindow *parent);

 private:
  void OnClose(wxCloseEvent &event);
};

}  // namespace hm
