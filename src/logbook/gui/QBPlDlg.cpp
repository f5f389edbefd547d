#include "logbook/gui/QBPlDlg.h"

#include <wx/artprov.h>
#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include <utility>

#include "app/QBCnvLib.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "logbook/QBRecordModels.h"
#include "logbook/gui/QBDbase.h"
#include "logbook/gui/QBMemDlg.h"
#include "logbook/gui/QBPlMap.h"
#include "util/gui/XPaintBox.h"
#include "platform/langmod/ULangLib.h"
#include "util/UStrLib.h"
#include "util/UUserDialogs.h"

namespace {

wxString W(const std::string &s) { return wxString::FromUTF8(s.c_str()); }

std::vector<double> &BoundsStore() {
  static std::vector<double> bounds;
  return bounds;
}
bool boundsRead = false;

constexpr int kTxtCaption = 2521, kTxtMemoTitle = 2531;

}  // namespace

const std::vector<double> &TPlaceDlg::Bounds() { return BoundsStore(); }

TPlaceDlg::TPlaceDlg(wxWindow *parent, TMDIDbase &dbase, int mode, const placeRecT *callerRec)
    : TRecordDlgT(parent, dbase, dbListET::dlPlaceEC, mode) {
  TDbGrid *grid = MakeGrid("dgPlace", pnList, 2003);
  model_.CallerRec = callerRec;
  model_.DefaultCountry = DefaultCountryNr(dbase.LogBook());
  model_.PreferredFormat = Units().CoordFormat;
  model_.PreferFeet = Units().AltiUnit == 1;

  // The countries to choose from; the first item is none.
  dcCnNr->Append("");
  countries_.push_back(0);
  {
    db::Query q(dbase.LogBook().db);
    q.SetSQL("SELECT CNNR, CNNAME, CNABBR FROM QBCNTRY WHERE CNNR > 0 ORDER BY CNNR");
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
      countries_.push_back(static_cast<int>(q.FieldAt(0).AsInteger()));
      dcCnNr->Append(W(q.FieldAt(0).AsString() + "  " + TranslateStr(q.FieldAt(1).AsString()) + "  " +
                       TranslateStr(q.FieldAt(2).AsString())));
    }
  }
  for (const std::string &z : UtmZoneItems()) cbUtmZone->Append(W(z));
  for (const std::string &b : UtmBandItems()) cbUtmBand->Append(W(b));

  qbRecordControlsT c;
  c.ok = btnOk, c.cancel = btnCancel, c.store = btnStore, c.editCancel = btnEditCancel;
  c.help = btnHelp, c.insert = btnInsert, c.del = btnDelete, c.grid = grid, c.count = lbCount;
  c.edits = {{qbPlaceModelT::eNr, edNr},     {qbPlaceModelT::eName, edName}, {qbPlaceModelT::eElev, edElev},
             {qbPlaceModelT::eLon, edLongi}, {qbPlaceModelT::eLat, edLati}};
  c.firstEdit = edName;
  c.windowGrid = dbase.Grid(dbListET::dlPlaceEC);
  c.helpContext = 2000;
  core_ = std::make_unique<TRecordDlgCore>(*this, model_, c);
  core_->showExtra = [this] { ShowExtra(); };

  dcCnNr->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) {
    const int sel = dcCnNr->GetSelection();
    const int nr = sel >= 0 && sel < static_cast<int>(countries_.size()) ? countries_[static_cast<size_t>(sel)] : 0;
    core_->Guarded([&] { model_.SetEditText(qbPlaceModelT::eCountry, std::to_string(nr)); });
  });
  cbxStart->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) {
    core_->Guarded([&] { model_.SetEditText(qbPlaceModelT::eStart, cbxStart->GetValue() ? "1" : "0"); });
  });
  cbxLand->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) {
    core_->Guarded([&] { model_.SetEditText(qbPlaceModelT::eLand, cbxLand->GetValue() ? "1" : "0"); });
  });
  rgUnit->Bind(wxEVT_RADIOBOX, [this](wxCommandEvent &) {
    core_->Guarded([&] { model_.SetElevInFeet(rgUnit->GetSelection() == 1); });
  });
  rgFormat->Bind(wxEVT_RADIOBOX, [this](wxCommandEvent &) {
    core_->Guarded([&] { model_.SetCoordFormat(rgFormat->GetSelection()); });
  });
  auto utm = [this](wxCommandEvent &) {
    const int zone = cbUtmZone->GetSelection() + 1;
    const int band = cbUtmBand->GetSelection();
    if (zone < 1 || band < 0 || band >= 20) return;
    core_->Guarded([&] { model_.SetUtm(zone, kUtmBands[band]); });
  };
  cbUtmZone->Bind(wxEVT_CHOICE, utm);
  cbUtmBand->Bind(wxEVT_CHOICE, utm);
  // Positions are typed in capitals ("46°30.5'N").
  for (wxTextCtrl *coord : {edLongi, edLati})
    coord->Bind(wxEVT_CHAR, [coord](wxKeyEvent &e) {
      const int k = e.GetUnicodeKey();
      if (k >= 'a' && k <= 'z' && !e.HasAnyModifiers()) {
        coord->WriteText(wxString(static_cast<wxChar>(k - 'a' + 'A')));
        return;
      }
      e.Skip();
    });
  btnMemo->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { DoOnMemo(); });
  plLookup->Bind(wxEVT_TEXT, [this](wxCommandEvent &) { DoOnLookup(); });

  if (!boundsRead) {
    boundsRead = true;
    if (qbIniFileT *ini = IniFile()) {
      std::vector<double> b(4, 0.0);  // ReadFloats fills the values it is given
      ini->ReadFloats(qbreg::kSecDefault, qbreg::kValDefaultBounds, b);
      bool any = false;
      for (double v : b) any = any || v != 0;
      if (b.size() == 4 && any) BoundsStore() = b;
    }
  }

  // The map over the dialog's list, hidden until shown.
  TfrmPlMap::hostT host;
  host.List = &model_.List();
  host.Grid = grid;
  host.DoubleClick = [this] {
    if (!btnOk->IsEnabled()) return;
    wxCommandEvent ok(wxEVT_BUTTON, btnOk->GetId());
    ok.SetEventObject(btnOk);
    btnOk->ProcessWindowEvent(ok);
  };
  host.Popup = [this] { return core_->BuildListPopup(); };
  host.ListMoved = [this] { core_->Guarded([this] { model_.Source().Changed(); }); };
  host.Locked = [this] { return model_.Modified(); };
  map_ = CreatePlaceMap(pnList, dbase.LogBook().db, std::move(host));
  const std::vector<double> &b = BoundsStore();
  if (b.size() == 4)
    map_->SetCoordBounds(b[0], b[1], b[2], b[3]);
  else
    map_->SetCoordBounds(kWorldArea[0], kWorldArea[1], kWorldArea[2], kWorldArea[3]);
  mapShown_ = dbase.PlaceMapShown();
  // The database window's place menu: all, take-off and landing places,
  // waypoints, sort by, and "as map" for this dialog's own map.
  core_->SetListPopup(
      dbListET::dlPlaceEC,
      [this](wxMenu &menu) {
        menu.Check(TMDIDbase::idPlMap, mapShown_);
        menu.Enable(TMDIDbase::idPlMap, map_ != nullptr);
      },
      [this](int id) {
        if (id != TMDIDbase::idPlMap) return false;
        ShowMap(!mapShown_);
        return true;
      });
  // Shown when the run starts, so the map selects the list's place.
  Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent &e) {
    e.Skip();
    if (mapShown_) ShowMap(true);
  });

  GetSizer()->SetSizeHints(this);
  TranslateForm();
  SetTitle(W(GetLangStr(kTxtCaption)));
}

void TPlaceDlg::ShowMap(bool show) {
  if (!map_) return;
  mapShown_ = show;
  Grid()->GetParent()->Show(!show);  // the grid's holder in the form
  core_->Guarded([&] { map_->Show(show); });
  pnList->Layout();
  if (show) map_->PaintBox()->SetFocus();
}

void TPlaceDlg::RefreshMap() {
  if (map_) core_->Guarded([this] { map_->RefreshMap(); });
}

TPlaceDlg::~TPlaceDlg() {
  // The map's area for the next run.
  if (map_) {
    double w = 0, s = 0, e = 0, n = 0;
    map_->GetCoordBounds(w, s, e, n);
    BoundsStore() = {w, s, e, n};
  }
  if (qbIniFileT *ini = IniFile(); ini && BoundsStore().size() == 4) {
    try {
      ini->WriteFloats(qbreg::kSecDefault, qbreg::kValDefaultBounds, BoundsStore());
    } catch (const std::exception &) {
      // The settings file is written again at the end of the run.
    }
  }
}

void TPlaceDlg::ShowExtra() {
  int sel = 0;
  const int country = model_.EditRec.country;
  for (size_t i = 0; i < countries_.size(); ++i)
    if (countries_[i] == country) sel = static_cast<int>(i);
  if (dcCnNr->GetSelection() != sel) dcCnNr->SetSelection(sel);
  cbxStart->SetValue(model_.Edit(qbPlaceModelT::eStart).text == "1");
  cbxLand->SetValue(model_.Edit(qbPlaceModelT::eLand).text == "1");
  rgUnit->SetSelection(model_.ElevInFeet() ? 1 : 0);
  rgFormat->SetSelection(model_.CoordFormat());
  const bool utm = model_.CoordFormat() == 4;
  for (wxWindow *w : std::initializer_list<wxWindow *>{cbUtmZone, cbUtmBand, lbUtmZone, lbUtmBand}) {
    w->Show(utm);
    w->Enable(utm);
  }
  if (utm) {
    cbUtmZone->SetSelection(model_.UtmZone() - 1);
    const char *at = std::char_traits<char>::find(kUtmBands, 20, model_.UtmBand());
    cbUtmBand->SetSelection(at ? static_cast<int>(at - kUtmBands) : wxNOT_FOUND);
  }
  btnMemo->SetBitmap(wxArtProvider::GetBitmap(model_.Memo() ? wxART_REPORT_VIEW : wxART_NEW, wxART_BUTTON));
  Layout();
}

void TPlaceDlg::DoOnMemo() {
  std::optional<std::string> stream = model_.Memo();
  const std::string title = FormatLangStr(kTxtMemoTitle, {model_.EditRec.name});
  if (EditMemo(stream, title)) core_->Guarded([&] { model_.MemoEdited(std::move(stream)); });
}

void TPlaceDlg::DoOnLookup() {
  // While editing the list is locked.
  if (model_.Modified()) return;
  const std::string text = plLookup->GetValue().utf8_string();
  if (text.empty()) return;
  db::Query &q = model_.List().Query();
  db::LocateOptions o;
  o.caseInsensitive = true;
  o.partialKey = true;
  if (q.Active() && q.Locate("PLNAME", {db::Value(text)}, o)) {
    core_->Controls().grid->FollowQuery();
    core_->Guarded([this] { model_.Source().Changed(); });
    plLookup->SetFocus();
  }
}

TPlaceDlg *PlaceDlg() { return static_cast<TPlaceDlg *>(TPlaceDlg::Running()); }

// ---------------------------------------------------------------- routines

void GetPlaceText(int placeNr, int altitude, int detail, std::string &text) {
  if (MDIDbase && MDIDbase->DatabaseConnected())
    text = GetPlaceText(MDIDbase->LogBook(), placeNr, altitude, detail);
  else
    text = altitude >= 1 ? AltiToStr(altitude, false, false) : "";
}

int FindNearestPlace(double lon, double lat, double radiusKm) {
  return MDIDbase && MDIDbase->DatabaseConnected() ? FindNearestPlace(MDIDbase->LogBook(), lon, lat, radiusKm) : 0;
}

bool ExecPlaceDlg(int &placeNr, int mode, placeRecT *callerRec) {
  if (!MDIDbase || !MDIDbase->DatabaseConnected()) return false;
  qbDbListT &list = MDIDbase->List(dbListET::dlPlaceEC);
  const int n = PlaceToOpen(placeNr, mode, Globals().StartPlace, Globals().LandingPlace);
  if (list.Query().Active()) list.Query().Locate("PLNR", {db::Value(n)});
  TPlaceDlg dlg(RecordDialogParent(), *MDIDbase, mode, callerRec);
  const bool ok = dlg.ShowModal() == wxID_OK && !list.Query().IsEmpty();
  if (ok) {
    placeNr = static_cast<int>(list.CurrentNumber());
    if (mode == -1 || mode == -2) {
      (mode == -1 ? Globals().StartPlace : Globals().LandingPlace) = placeNr;
      if (qbIniFileT *ini = IniFile())
        ini->WriteInteger(qbreg::kSecDefault, mode == -1 ? qbreg::kValStartPlace : qbreg::kValLandingPlace, placeNr);
    }
    if (callerRec) TakeChosenPlace(MDIDbase->LogBook(), placeNr, *callerRec);
  }
  FinishRecordDialog(dbListET::dlPlaceEC, dlg.Model().Changed);
  return dlg.Model().Changed;
}

bool SelectPlace(int &placeNr, int mode) { return ExecPlaceDlg(placeNr, mode, nullptr); }

bool SelectFlightPointPlace(int &placeNr, int mode, const flWPRecT &point, int altitude) {
  placeRecT rec = PlaceFromFlightPoint(point, altitude);
  return ExecPlaceDlg(placeNr, mode, &rec);
}

bool SelectWaypointPlace(int &placeNr, int mode, InstWaypointIntf &waypoint) {
  placeRecT rec = PlaceFromWaypoint(waypoint);
  const bool r = ExecPlaceDlg(placeNr, mode, &rec);
  PlaceToWaypoint(rec, waypoint);
  return r;
}

bool DeletePlaceOfList(int placeNr) { return DeleteOfList(dbListET::dlPlaceEC, placeNr, DeletePlace); }
