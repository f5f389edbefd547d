/*
 * Downloads a track from a GPS device into a list of flights and writes the selected flights as an
 * IGC file. ReceiveTrack makes the device and channel in setup_, identifies the device and
 * receives the points. It saves the raw data to temp.igc and groups the points into rows_.
 * MakeIgcFromSelection writes the selected consecutive rows and ends the dialog with
 * kGpsDlgWritten. While busy_ marks a running transfer, Cancel and Close only set flags, which
 * Done or Abandon act on through EndAfterStop once the transfer has returned.
 */
#include "gpsdlg.h"

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/utils.h>

#include <ctime>
#include <fstream>

#include "device/igcwriter.h"
#include "filesave.h"
#include "numtext.h"
#include "paramdlg.h"
#include "regionnames.h"
#include "toolconfig.h"
#include "toolseams.h"
#include "translate.h"
#include "windowplaces.h"

namespace hm {

namespace {

// A list column: its heading stays untranslated until the constructor passes it through TrWx,
// together with the width given to InsertColumn.
struct Column {
  const char *heading;
  int width;
};
constexpr Column kColumns[] = {{TrLater("Punkt"), 60}, {TrLater("Datum"), 90}, {TrLater("Start"), 80},
                               {TrLater("Ende"), 80},  {TrLater("Punkte"), 70}};
constexpr const char *kTempFile = "temp.igc";
constexpr const char *kCannotOpen = TrLater(
    "IGC Datei %s kann nicht ge\xC3\xB6" "ffnet werden!\nM\xC3\xB6gliche Ursachen:\n   Das angegebene Verzeichnis "
    "existiert nicht.\n   Berechtigung zum Schreiben in dieses Verzeichnis fehlt");

// The year is passed to the track transfer when no currentYear function was given; tm_year counts
// from 1900, so it is added back.
int UtcYear() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  return parts.tm_year + 1900;
}

void ShowBox(const char *text, const char *caption, MessageIcon icon, const std::string &value = {}) {
  MessageBox box;
  // With an empty value the %s in the text stays unfilled, so only texts without a placeholder
  // should be shown without a value.
  box.text = value.empty() ? Tr(text) : FillPlaceholder(Tr(text), value);
  box.caption = Tr(caption);
  box.icon = icon;
  Boxes().Show(box);
}

// "Track wird empfangen : %6d".
std::string ReceivedText(int received) {
  const std::string number = IntText(received);
  // The number is padded to six characters: 42 gives "42", which gets four spaces; seven or more
  // digits get no padding and lengthen the text.
  return Tr("Track wird empfangen :") + " " + std::string(number.size() < 6 ? 6 - number.size() : 0, ' ') + number;
}

}  // namespace

GpsDlg::GpsDlg(wxWindow *parent, ContestApp &app, const std::vector<std::string> &ports,
               const std::vector<std::string> &profiles, ClockFactory clock, std::function<int()> currentYear)
    : GpsDlgBase(parent), app_(app), clockFactory_(std::move(clock)), currentYear_(std::move(currentYear)) {
  TranslateLabels(*this);
  for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i)
    m_flights->InsertColumn(i, TrWx(kColumns[i].heading), wxLIST_FORMAT_LEFT, kColumns[i].width);
  for (const std::string &port : ports) m_port->Append(wxString::FromUTF8(port));
  for (const std::string &profile : profiles) m_profile->Append(wxString::FromUTF8(profile));
  // "device port": the choices of the last download.
  if (auto stored = ParseIntList(ToolConfig().Read(keys::kGpsChoices, ""), 2)) {
    if ((*stored)[0] >= 0 && (*stored)[0] < static_cast<int>(m_device->GetCount())) m_device->SetSelection((*stored)[0]);
    if ((*stored)[1] >= 0 && (*stored)[1] < static_cast<int>(m_port->GetCount())) m_port->SetSelection((*stored)[1]);
  }
  if (m_port->GetSelection() == wxNOT_FOUND && m_port->GetCount() > 0) m_port->SetSelection(0);
  // The match is case-sensitive. An unknown profile name gives wxNOT_FOUND, which leaves no
  // profile selected.
  m_profile->SetSelection(m_profile->FindString(wxString::FromUTF8(app_.profileName), true));
  MoveToStoredPlace(*this, keys::kGpsDialog);
  GetSizer()->SetSizeHints(this);
  m_receive->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { ReceiveTrack(); });
  m_makeIgc->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { MakeIgcFromSelection(); });
  m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { CancelTransfer(); });
  m_profile->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) { SelectProfile(); });
  Bind(wxEVT_CLOSE_WINDOW, &GpsDlg::OnClose, this);
}

GpsDlg::~GpsDlg() {
  setup_.reset();
}

std::string GpsDlg::StatusText() const { return m_status->GetLabel().utf8_string(); }
std::string GpsDlg::ModelText() const { return m_model->GetLabel().utf8_string(); }

void GpsDlg::SetStatus(const std::string &text) { m_status->SetLabel(wxString::FromUTF8(text)); }

// Yield lets the Cancel button and the close box reach their handlers while a transfer runs inside
// this dialog's own call.
void GpsDlg::LetEventsRun() {
  if (wxTheApp) wxTheApp->Yield(true);
}

void GpsDlg::EnableButtons(bool enable) {
  m_receive->Enable(enable);
  m_makeIgc->Enable(enable);
}

void GpsDlg::SelectProfile() {
  const int at = m_profile->GetSelection();
  if (at == wxNOT_FOUND) return;
  app_.profileName = m_profile->GetString(static_cast<unsigned>(at)).utf8_string();
  app_.LoadProfile(app_.result);
}

// Errors from Finish are printed and swallowed, so the channel and the clock are still released.
// The clock goes last because the channel was given a reference to it through SetClock.
void GpsDlg::ReleaseDevice(bool finish) {
  if (!setup_) return;
  if (finish) {
    try {
      setup_->device->Finish();
    } catch (const pw_exception &e) {
      e.Print();
    }
  }
  setup_->device.reset();
  if (setup_->channel->IsOpen()) setup_->channel->Close();
  setup_.reset();
  clock_.reset();
}

void GpsDlg::ReceiveTrack() {
  // A second click during a transfer is ignored; the buttons are also disabled just below.
  if (busy_) return;
  busy_ = true;
  EnableButtons(false);
  kind_ = kKindPoints;
  const int device = m_device->GetSelection();
  const int port = m_port->GetSelection();
  app_.deviceIndex = device;
  app_.portName = port == wxNOT_FOUND ? std::string() : m_port->GetString(static_cast<unsigned>(port)).utf8_string();
  cancel_ = false;
  const int year = currentYear_ ? currentYear_() : UtcYear();
  SetStatus("");
  LetEventsRun();

  // Any device from an earlier transfer is released before a new one is made for the selected
  // entry.
  ReleaseDevice(false);
  setup_ = MakeDevice(device, model_);
  // Every transfer starts with an empty list.
  points_.clear();
  rows_.clear();
  m_flights->DeleteAllItems();
  // When no device can be made, the dialog ends through Done with an empty list and still stores
  // the choices.
  if (!setup_) {
    Done();
    return;
  }
  kind_ = setup_->kind;
  model_ = setup_->model;
  Cpi_Port &channel = *setup_->channel;
  channel.SetDevicePath(app_.portName);
  if (clockFactory_) {
    clock_ = clockFactory_(channel);
    if (clock_) channel.SetClock(*clock_);
  }
  if (m_dump->GetValue()) channel.OpenDump(true, (wxGetHomeDir() + "/gpsio.dmp").utf8_string());
  Cpi_GpsDevice &gps = *setup_->device;
  gps.SetSegmentSwitch(true);
  SetStatus(Tr("GPS Version wird empfangen"));
  LetEventsRun();

  std::string model = model_, version;
  if (Identify(gps, model, version) != ReceiveStatus::Done) {
    SetStatus(Tr("Keine Verbindung zum GPS"));
    Abandon(false);
    return;
  }
  model_ = model;
  version_ = version;
  // An identify that succeeds yet gives neither model nor version counts as no connection. It ends
  // through Done, so the device and port choices are still stored.
  if (model_.empty() && version_.empty()) {
    SetStatus(Tr("Keine Verbindung zum GPS!"));
    ReleaseDevice(false);
    Done();
    return;
  }
  m_model->SetLabel(wxString::FromUTF8(model_ + " " + version_));
  SetStatus(ReceivedText(0));
  LetEventsRun();

  // The callback returns false once cancel_ is set, which stops the transfer at its next record.
  const ReceiveStatus status = hm::ReceiveTrack(gps, points_, year, [this](int received) {
    SetStatus(ReceivedText(received));
    LetEventsRun();
    return !cancel_;
  });
  if (status == ReceiveStatus::Cancelled) {
    // Cancel and close only asked: the transfer is over now, so the device
    // and the channel can go.
    Abandon(true);
    return;
  }
  if (status == ReceiveStatus::NoConnection) {
    SetStatus(Tr("Keine Verbindung zum GPS"));
    Abandon(false);
    return;
  }
  SetStatus(Tr("...\xC3\x9C" "bermittlung beendet"));
  const std::string target = WithFolderSeparator(app_.outputFolder) + kTempFile;
  // The raw device data replace temp.igc in the output folder; when the write fails, the box names
  // the path and the list stays empty.
  if (!ReplaceFileContents(target, gps.GetRawData())) {
    ShowBox(kCannotOpen, "Fehler !", MessageIcon::Error, target);
    Abandon(false);
    return;
  }
  SetStatus(Tr("Bereite Liste auf..."));
  rows_ = GroupFlights(points_);
  FillList();
  ReleaseDevice(false);
  Done();
}

void GpsDlg::Abandon(bool finish) {
  // Unlike Done, this stores no choices. busy_ is cleared before EndAfterStop, so a deferred Close
  // or Cancel takes its normal path.
  ReleaseDevice(finish);
  EnableButtons(true);
  busy_ = false;
  EndAfterStop();
}

void GpsDlg::Done() {
  SetStatus(Tr("...fertig"));
  EnableButtons(true);
  // The indices are stored as text, such as "0 2"; a -1 for a missing selection is rejected by the
  // range check when read back.
  ToolConfig().Write(keys::kGpsChoices, IntText(m_device->GetSelection()) + " " + IntText(m_port->GetSelection()));
  busy_ = false;
  EndAfterStop();
}

void GpsDlg::FillList() {
  m_flights->DeleteAllItems();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const FlightRow &row = rows_[i];
    const long item = m_flights->InsertItem(static_cast<long>(i), wxString::FromUTF8(row.number));
    m_flights->SetItem(item, 1, wxString::FromUTF8(row.date));
    m_flights->SetItem(item, 2, wxString::FromUTF8(row.start));
    m_flights->SetItem(item, 3, wxString::FromUTF8(row.end));
    m_flights->SetItem(item, 4, wxString::FromUTF8(row.count));
    // Each item keeps its index into rows_, so the selection maps back to the rows even when the
    // list order differs.
    m_flights->SetItemData(item, static_cast<long>(i));
  }
}

void GpsDlg::MakeIgcFromSelection() {
  if (busy_) return;
  std::vector<int> selected;
  for (long item = m_flights->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
       item = m_flights->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    selected.push_back(static_cast<int>(m_flights->GetItemData(item)));
  // The indices are sorted so that CheckSelection can spot a gap between rows that were selected
  // out of order.
  std::sort(selected.begin(), selected.end());
  switch (CheckSelection(selected)) {
    case SelectionCheck::Nothing:
      ShowBox("Es wurde nichts selektiert!", "Information", MessageIcon::Information);
      return;
    case SelectionCheck::Gap:
      ShowBox("Es d\xC3\xBCrfen keine L\xC3\xBC" "cken entstehen!\nSelektiere eine oder mehrere aufeinander\nfolgende "
              "Zeilen!",
              "Information", MessageIcon::Information);
      return;
    case SelectionCheck::Ok:
      break;
  }
  const auto [first, last] = SelectedPoints(rows_, selected, points_.size());
  const std::string target = WithFolderSeparator(app_.outputFolder) + kTempFile;
  // The IGC file is written only for point devices; for other kinds the dialog still ends with
  // kGpsDlgWritten.
  if (kind_ == kKindPoints) {
    ResultRecord &record = app_.result;
    if (NeedsStartPlace(record.startPlace)) {
      ParamDlg question(this, app_);
      ShowModalDialog(question);
      app_.TakeStartPlaceAnswer(record, question.Place(), question.Utc(), question.RegionIndex());
    }
    IgcHeaderTexts texts;
    texts.model = model_;
    texts.version = version_;
    texts.surname = record.name;
    texts.firstName = record.firstName;
    texts.glider = record.glider;
    texts.callsign = record.callsign;
    texts.classText = record.classText;
    texts.site = record.startPlace;
    texts.timeZone = app_.utcText;
    texts.region = RegionName(app_.region);
    // On failure the dialog stays open with the device kept, so the user can select again.
    if (WriteIgcFile(target, points_, first, last, texts, Boxes()) != 0) return;
    record.igcPath = target;
    // The flight date comes from the first selected point, not from the last one.
    record.flightYear = points_[first].year;
    record.flightMonth = points_[first].month;
    record.flightDay = points_[first].day;
  }
  ReleaseDevice(false);
  if (IsModal())
    EndModal(kGpsDlgWritten);
  else
    SetReturnCode(kGpsDlgWritten);
}

void GpsDlg::CancelTransfer() {
  cancel_ = true;
  // During a transfer only flags are set; EndAfterStop calls this again once busy_ is false, and
  // then the device is finished and released.
  if (busy_) {
    endAfterStop_ = true;
    return;
  }
  ReleaseDevice(true);
  if (IsModal())
    EndModal(kGpsDlgCancelled);
  else
    SetReturnCode(kGpsDlgCancelled);
}

void GpsDlg::EndAfterStop() {
  // Each flag is cleared before it is acted on, so it fires once. A pending close wins over a
  // pending cancel, and the close releases the device in OnClose.
  if (closeAfterStop_) {
    closeAfterStop_ = false;
    Close(true);
  } else if (endAfterStop_) {
    endAfterStop_ = false;
    CancelTransfer();
  }
}

void GpsDlg::OnClose(wxCloseEvent &event) {
  // The close is vetoed even when it cannot be vetoed; after the transfer, EndAfterStop closes the
  // dialog with Close(true).
  if (busy_) {
    // The transfer ends at its next record; the dialog closes then.
    cancel_ = true;
    closeAfterStop_ = true;
    event.Veto();
    return;
  }
  ReleaseDevice(true);
  StorePlace(*this, keys::kGpsDialog);
  if (IsModal())
    EndModal(wxID_CANCEL);
  else
    Destroy();
}

}  // namespace hm
