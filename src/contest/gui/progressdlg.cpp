#include "progressdlg.h"

#include <wx/app.h>
#include <wx/gauge.h>

#include <algorithm>
#include <chrono>


namespace hm {

namespace {
void Advance(wxGauge &gauge, int step) {
  const int range = gauge.GetRange();
  // Steps beyond the range would make the native gauge misbehave.
  const long long next = step == -1 ? 0LL : static_cast<long long>(gauge.GetValue()) + step;
  gauge.SetValue(static_cast<int>(std::clamp<long long>(next, 0, range)));
}
}  // namespace

ProgressDlg::ProgressDlg(wxWindow *parent) : ProgressDlgBase(parent) {
  // The title "Berechnung" stays as it is; the dialog has no other texts.
  GetSizer()->SetSizeHints(this);
  Bind(wxEVT_CLOSE_WINDOW, &ProgressDlg::OnClose, this);
}

void ProgressDlg::SetRanges(int rangeA, int rangeB) {
  if (rangeA > 0) {
    m_gaugeA->SetRange(rangeA);
    m_gaugeA->SetValue(std::min(m_gaugeA->GetValue(), rangeA));
  }
  if (rangeB > 0) {
    m_gaugeB->SetRange(rangeB);
    m_gaugeB->SetValue(std::min(m_gaugeB->GetValue(), rangeB));
  }
}

void ProgressDlg::ProgressCallback(int stepA, int stepB) {
  Advance(*m_gaugeA, stepA);
  Advance(*m_gaugeB, stepB);
  // The optimisation calls this tens of thousands of times; letting events
  // run every few hundredths of a second keeps the windows painted without
  // slowing the computation down.
  const auto now = std::chrono::steady_clock::now();
  if (now - lastYield_ < std::chrono::milliseconds(25)) return;
  lastYield_ = now;
  wxTheApp->Yield(true);
}

int ProgressDlg::ValueA() const { return m_gaugeA->GetValue(); }
int ProgressDlg::ValueB() const { return m_gaugeB->GetValue(); }
int ProgressDlg::RangeA() const { return m_gaugeA->GetRange(); }
int ProgressDlg::RangeB() const { return m_gaugeB->GetRange(); }

void ProgressDlg::OnClose(wxCloseEvent &event) {
  // The computation owns this window; a close request changes nothing.
  if (event.CanVeto()) event.Veto();
}

}  // namespace hm
