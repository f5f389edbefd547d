// The flights stored in the maker's variometer, read through its library,
// and the merge of a chosen flight's barogram into the loaded IGC file, so
// that a GPS track without pressure altitude gains the vario's altitudes.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "contestapp.h"
#include "device/variolib.h"
#include "forms/VarioDlg.h"
#include "geo.h"

class wxSpinCtrl;

namespace hm {

class VarioDlg : public VarioDlgBase {
 public:
  // `ports`: device paths of the port choice; `igcPath` and `track`: the
  // loaded IGC file and its track (null without one); `libraryPath`: the
  // vario library.
  VarioDlg(wxWindow *parent, ContestApp &app, const std::vector<std::string> &ports, std::string igcPath,
           const geoline *track, std::string libraryPath = DefaultVarioLibraryPath());

  // The handlers of the list button, the check box and the merge button.
  void ListFlights();
  void ToggleAutomatic();
  void MergeSelected();

  wxListCtrl &FlightList() { return *m_flights; }
  wxCheckBox &AutomaticBox() { return *m_automatic; }
  wxSpinCtrl &OffsetControl() { return *m_offset; }
  bool Automatic() const { return automatic_; }

 private:
  void OnClose(wxCloseEvent &event);

  ContestApp &app_;
  std::string igcPath_;
  const geoline *track_;
  std::string libraryPath_;
  std::optional<VarioMemory> memory_;
  bool automatic_ = false;
};

}  // namespace hm
