/*
 * Lists the flights stored in a variometer on the chosen port and merges a chosen flight's
 * barogram into the loaded IGC file. ListFlights reads the device memory into memory_ and fills
 * the list, keeping each row's entry index as item data. MergeSelected needs both that memory and
 * a selected row. It checks the row's date against the track's first fix and, with a manual
 * offset, the start gap, then normalises altitudes in computed mode and merges. ToggleAutomatic
 * chooses between the fixed automatic offset and the spin control's value.
 */
#include "variodlg.h"

#include <wx/spinctrl.h>
#include <wx/utils.h>

#include <cstdlib>

#include "device/igcwriter.h"
#include "numtext.h"
#include "toolconfig.h"
#include "toolseams.h"
#include "translate.h"
#include "windowplaces.h"

namespace hm {

namespace {

// A list column: heading is a German key translated when the column is inserted, width is in
// pixels.
struct Column {
  const char *heading;
  int width;
};
constexpr Column kColumns[] = {{TrLater("Datum"), 90}, {TrLater("Start"), 80}, {TrLater("Ende"), 80},
                               {TrLater("Dauer"), 80}};
// Starts further apart than this after the correction are asked about (seconds).
constexpr long kMostStartGap = 900;
// The track's first time is reduced modulo this to a time of day before it is compared with the
// barogram's start.
constexpr std::uint32_t kDaySeconds = 86400;

// Only the caption is translated here; callers pass text already run through Tr.
MessageAnswer ShowBox(const std::string &text, const char *caption, MessageIcon icon,
                      MessageButtons buttons = MessageButtons::Ok) {
  MessageBox box;
  box.text = text;
  box.caption = Tr(caption);
  box.icon = icon;
  box.buttons = buttons;
  return Boxes().Show(box);
}

}  // namespace

VarioDlg::VarioDlg(wxWindow *parent, ContestApp &app, const std::vector<std::string> &ports, std::string igcPath,
                   const geoline *track, std::string libraryPath)
    : VarioDlgBase(parent), app_(app), igcPath_(std::move(igcPath)), track_(track),
      libraryPath_(std::move(libraryPath)) {
  TranslateLabels(*this);
  // Column headings go through TrWx here, since TranslateLabels leaves list contents alone.
  for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i)
    m_flights->InsertColumn(i, TrWx(kColumns[i].heading), wxLIST_FORMAT_LEFT, kColumns[i].width);
  for (const std::string &port : ports) m_port->Append(wxString::FromUTF8(port));
  // Without any port nothing is selected, and ListFlights then stores an empty port name.
  if (m_port->GetCount() > 0) m_port->SetSelection(0);
  MoveToStoredPlace(*this, keys::kVarioDialog);
  GetSizer()->SetSizeHints(this);
  m_list->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { ListFlights(); });
  m_merge->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { MergeSelected(); });
  m_automatic->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { ToggleAutomatic(); });
  Bind(wxEVT_CLOSE_WINDOW, &VarioDlg::OnClose, this);
}

void VarioDlg::ListFlights() {
  m_flights->DeleteAllItems();
  // Cleared before the read, so a failed read leaves no stale memory for MergeSelected to use.
  memory_.reset();
  const int at = m_port->GetSelection();
  app_.portName = at == wxNOT_FOUND ? std::string() : m_port->GetString(static_cast<unsigned>(at)).utf8_string();
  memory_ = ReadVarioFlights(libraryPath_, app_.portName, Boxes());
  if (!memory_) return;
  long row = 0;
  for (const VarioFlight &f : ListedFlights(memory_->entries)) {
    const long item = m_flights->InsertItem(row++, wxString::FromUTF8(f.date));
    m_flights->SetItem(item, 1, wxString::FromUTF8(FormatHms(f.start)));
    m_flights->SetItem(item, 2, wxString::FromUTF8(FormatHms(f.start + f.duration)));
    m_flights->SetItem(item, 3, wxString::FromUTF8(FormatHms(f.duration)));
    // MergeSelected looks up memory_->entries by this stored index, not by the row's position.
    m_flights->SetItemData(item, f.index);
  }
}

void VarioDlg::ToggleAutomatic() {
  automatic_ = m_automatic->GetValue();
  m_offset->Enable(!automatic_);
}

void VarioDlg::MergeSelected() {
  const long item = m_flights->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (item == -1 || !memory_) {
    ShowBox(Tr("Es wurde nichts selektiert!"), "Information", MessageIcon::Information);
    return;
  }
  const std::size_t index = static_cast<std::size_t>(m_flights->GetItemData(item));
  if (index >= memory_->entries.size()) return;
  const std::string rowDate = m_flights->GetItemText(item, 0).utf8_string();
  std::string trackDate;
  std::uint32_t trackFirst = 0;
  if (track_ && !track_->empty()) {
    trackFirst = track_->Points().front()->time;
    const DateTime d = SplitSeconds1990(trackFirst);
    // Formatted as YYYY.MM.DD to match the row's date text exactly; without a track trackDate
    // stays empty and fails the check.
    trackDate = PadInt(d.year, 4) + "." + PadInt(d.month, 2) + "." + PadInt(d.day, 2);
  }
  if (trackDate != rowDate) {
    ShowBox(Tr("Das Datum stimmt nicht mit dem GPS Track Datum \xC3\xBC" "berein\nSelektiere ein Barogramm dessen "
               "Datum dem des GPS Tracks entspricht!"),
            "Fehler !", MessageIcon::Error);
    return;
  }
  std::optional<VarioBarogram> barogram = ReadVarioBarogram(libraryPath_, *memory_, memory_->entries[index], Boxes());
  if (!barogram) return;
  // The automatic offset skips the start-gap check below.
  const long long offset = automatic_ ? kAutomaticOffset : m_offset->GetValue();
  if (!automatic_) {
    // With a track start at 36000 (10:00:00), a barogram start of 36600 and an offset of 0, gap is
    // -600 and no warning shows; with an offset of -600, gap is -1200, and the text reads 20
    // minutes and -1200 seconds.
    const long long gap = static_cast<long long>(trackFirst % kDaySeconds) - (barogram->start - offset);
    if (std::llabs(gap) > kMostStartGap) {
      std::string text = Tr("Startzeiten zwischen GPS und Variometer weichen (nach Korrektur)\num mehr als %d "
                            "Minuten voneinander ab!\n(%d Sekunden)");
      text = FillPlaceholder(FillPlaceholder(text, IntText(std::llabs(gap) / 60)), IntText(gap));
      if (ShowBox(text, "Warnung !", MessageIcon::Information, MessageButtons::OkCancel) == MessageAnswer::Cancel)
        return;
    }
  }
  int result;
  {
    // Scoped to normalising and merging, so the cursor is restored before the result box shows.
    wxBusyCursor busy;
    if (barogram->mode == kVarioComputedMode)
      NormaliseAltitudes(*barogram->line, static_cast<double>(barogram->startAltitude - barogram->largestComputed));
    result = MergeBarograph(igcPath_, offset, *barogram->line, Boxes());
  }
  // A success box is shown only for a result of 0.
  if (result == 0)
    ShowBox(Tr("Die Barographendaten wurden der IGC Datei hinzugef\xC3\xBCgt!"), "Information",
            MessageIcon::Information);
}

void VarioDlg::OnClose(wxCloseEvent &) {
  // The place is stored on both paths: ending the modal loop with wxID_CANCEL, or destroying a
  // modeless dialog.
  StorePlace(*this, keys::kVarioDialog);
  if (IsModal())
    EndModal(wxID_CANCEL);
  else
    Destroy();
}

}  // namespace hm
