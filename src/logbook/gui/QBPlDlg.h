// The place dialog and the place routines of the other windows: the text
// of a place, the nearest place, the pickers for a place, a flight point
// and an instrument waypoint, and the delete with the place's references.
// All of them work on the database window's log book.
#pragma once

#include <string>
#include <vector>

#include "flight/QBGlobal.h"
#include "forms/TPlaceDlg.h"
#include "logbook/QBPlaceModel.h"
#include "logbook/gui/QBRecDlg.h"

class TfrmPlMap;
class wxMenu;

class TPlaceDlg : public TRecordDlgT<TPlaceDlgBase, qbPlaceModelT> {
 public:
  TPlaceDlg(wxWindow *parent, TMDIDbase &dbase, int mode, const placeRecT *callerRec);
  ~TPlaceDlg() override;

  // The controls besides the shared ones, for tests.
  wxChoice *CountryList() const { return dcCnNr; }
  wxCheckBox *StartMark() const { return cbxStart; }
  wxRadioBox *FormatChoice() const { return rgFormat; }
  wxRadioBox *UnitChoice() const { return rgUnit; }
  wxChoice *ZoneList() const { return cbUtmZone; }
  wxChoice *BandList() const { return cbUtmBand; }
  wxTextCtrl *NameSearch() const { return plLookup; }
  wxButton *MemoButton() const { return btnMemo; }

  // The map area of the place map (Default\Bounds: west, south, east,
  // north), read at the first show and written back at the end.
  static const std::vector<double> &Bounds();

  // The place map in place of the grid (it starts as the database window's
  // "as map" item is checked), and a refresh of it.
  void ShowMap(bool show);
  bool MapShown() const { return mapShown_; }
  void RefreshMap();
  TfrmPlMap *Map() const { return map_; }
  TDbGrid *Grid() const { return core_->Controls().grid; }

 private:
  void ShowExtra();
  void DoOnMemo();
  void DoOnLookup();


  std::vector<int> countries_;
  TfrmPlMap *map_ = nullptr;
  bool mapShown_ = false;
};

// The open dialog while one runs (tests), else null.
TPlaceDlg *PlaceDlg();

// The text of a place (GetPlaceText of logbook/QBPlaceModel.h) on the
// database window's log book; the altitude text alone without one.
void GetPlaceText(int placeNr, int altitude, int detail, std::string &text);
// The nearest place within radiusKm; 0 when none or without a log book.
int FindNearestPlace(double lon, double lat, double radiusKm);
// Runs the place dialog: mode 1 a new place (from callerRec when given), 0
// browse, -1 choose the take-off place, -2 the landing place (both start
// on the default place when placeNr is below 1, and OK makes the choice the
// new default). With OK placeNr is the chosen place and callerRec takes its
// name, position and elevation. True when the place table was written.
bool ExecPlaceDlg(int &placeNr, int mode, placeRecT *callerRec);
bool SelectPlace(int &placeNr, int mode);
bool SelectFlightPointPlace(int &placeNr, int mode, const flWPRecT &point, int altitude);
// The place dialog for an instrument waypoint: a new place from it (mode 1)
// or browsing (mode 0); a place chosen with another name, elevation or
// position is written into the waypoint, whose id is made anew.
bool SelectWaypointPlace(int &placeNr, int mode, InstWaypointIntf &waypoint);
// DeletePlace on the database window's log book and place list.
bool DeletePlaceOfList(int placeNr);
