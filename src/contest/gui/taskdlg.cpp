#include "taskdlg.h"

#include <wx/settings.h>

#include <algorithm>

#include "taskdlgmodel.h"
#include "toolconfig.h"
#include "toolui.h"
#include "translate.h"
#include "windowplaces.h"

namespace hm {

namespace {
struct Column {
  const char *heading;
  int width;
};
constexpr Column kColumns[] = {{"#", 20},
                               {TrLater("Strecke"), 125},
                               {TrLater("Distanz"), 50},
                               {TrLater("Total"), 60},
                               {"%", 50},
                               {TrLater("Punkt#"), 60}};
}  // namespace

TaskDlg::TaskDlg(wxWindow *parent) : TaskDlgBase(parent) {
  TranslateLabels(*this);
  for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i)
    m_legs->InsertColumn(i, TrWx(kColumns[i].heading), wxLIST_FORMAT_LEFT, kColumns[i].width);
  GetSizer()->SetSizeHints(this);
  // A stored size below the layout's least size would cut off the lower
  // group: the least size is taken.
  MoveToStoredRect(*this, keys::kTaskPosition, keys::kTaskMaximized);
  Bind(wxEVT_CLOSE_WINDOW, &TaskDlg::OnClose, this);
}

TaskDlg::~TaskDlg() { rect_.Store(*this, keys::kTaskPosition, keys::kTaskMaximized); }

bool TaskDlg::Show(bool show) {
  if (!show) rect_.Leaving(*this);
  return TaskDlgBase::Show(show);
}

void TaskDlg::ShowResult(const ResultRecord &record) {
  TaskDlgTexts texts = TaskDlgTextsOf(record);
  auto set = [](wxStaticText *field, const std::string &text) {
    field->SetLabelText(wxString::FromUTF8(text));
    // The form's width is the least; a longer text (a start place's name)
    // takes its whole width.
    const wxSize least = field->GetMinSize();
    field->SetMinSize(wxSize(std::max(least.GetWidth(), field->GetBestSize().GetWidth()), least.GetHeight()));
  };
  set(m_pilot, texts.pilot);
  set(m_date, texts.date);
  set(m_time, texts.time);
  set(m_place, texts.startPlace);
  set(m_resultText, texts.resultText);
  set(m_distance, texts.distance);
  set(m_factor, texts.factor);
  set(m_points, texts.points);
  m_legs->DeleteAllItems();
  for (const LegRow &row : texts.rows) {
    long at = m_legs->InsertItem(m_legs->GetItemCount(), wxString::FromUTF8(row.number));
    const std::string *cells[] = {&row.label, &row.distance, &row.total, &row.share, &row.pointNumbers};
    for (int c = 0; c < 5; ++c) m_legs->SetItem(at, c + 1, wxString::FromUTF8(*cells[c]));
  }
  FitColumns();
}

void TaskDlg::FitColumns() {
  // The set widths are the least; a wider text (a long point range, a
  // larger font) widens its column so nothing is cut off.
  int total = 0;
  for (int c = 0; c < static_cast<int>(std::size(kColumns)); ++c) {
    int width = kColumns[c].width;
    for (int mode : {wxLIST_AUTOSIZE_USEHEADER, wxLIST_AUTOSIZE}) {
      if (mode == wxLIST_AUTOSIZE && m_legs->GetItemCount() == 0) continue;
      m_legs->SetColumnWidth(c, mode);
      width = std::max(width, m_legs->GetColumnWidth(c));
    }
    m_legs->SetColumnWidth(c, width);
    total += width;
  }
  // Grow the dialog (never shrink it) so every column shows.
  const int missing = total + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_legs) - m_legs->GetClientSize().GetWidth();
  if (missing > 0) SetSize(GetSize().GetWidth() + missing, GetSize().GetHeight());
  Layout();
  // The list is as high as its header and every row (four with a closed
  // triangle or a free distance), and the dialog holds the list and every
  // text; it grows for them, never shrinks.
  if (const int rows = m_legs->GetItemCount(); rows > 0) {
    wxRect last;
    m_legs->GetItemRect(rows - 1, last);
    const int missingHeight = last.GetBottom() + 1 - m_legs->GetClientSize().GetHeight();
    if (missingHeight > 0) m_legs->SetMinSize(wxSize(m_legs->GetMinSize().GetWidth(), m_legs->GetSize().GetHeight() + missingHeight));
  }
  const wxSize fit = GetSizer()->ComputeFittingWindowSize(this);
  const wxSize least = GetMinSize();
  SetMinSize(wxSize(std::max(least.GetWidth(), fit.GetWidth()), std::max(least.GetHeight(), fit.GetHeight())));
  const wxSize now = GetSize();
  if (fit.GetWidth() > now.GetWidth() || fit.GetHeight() > now.GetHeight())
    SetSize(std::max(now.GetWidth(), fit.GetWidth()), std::max(now.GetHeight(), fit.GetHeight()));
  Layout();
}

wxString TaskDlg::FieldText(const wxString &germanLabel) const {
  const std::pair<const char *, wxStaticText *> fields[] = {
      {"Pilot:", m_pilot},     {"Datum:", m_date},       {"Zeit:", m_time},     {"Startplatz:", m_place},
      {"", m_resultText},      {"Distanz:", m_distance}, {"Faktor:", m_factor}, {"Punkte:", m_points}};
  for (const auto &[label, field] : fields)
    if (germanLabel == wxString::FromUTF8(label)) return field->GetLabelText();
  return {};
}

int TaskDlg::RowCount() const { return m_legs->GetItemCount(); }

wxString TaskDlg::Cell(int row, int column) const { return m_legs->GetItemText(row, column); }

void TaskDlg::OnClose(wxCloseEvent &event) {
  // The close box only hides: the dialog keeps its contents for F12.
  Hide();
  if (onHidden_) onHidden_();
}

}  // namespace hm
