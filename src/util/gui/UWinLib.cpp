#include "util/gui/UWinLib.h"

#include "platform/langmod/ULangLib.h"
#include "util/USafeFormat.h"
#include "util/UUserDialogs.h"
#include "util/gui/UDeferredCall.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcscreen.h>
#include <wx/grid.h>
#include <wx/bookctrl.h>
#include <wx/mdi.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/simplebook.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <algorithm>
#include <cstring>

namespace {

std::string U8(const wxString &s) { return std::string(s.utf8_str()); }

// Restores the owner's enabled state and raises it, whatever path Execute takes.
class OwnerGuard {
 public:
  explicit OwnerGuard(wxWindow *owner) : owner_(owner), wasEnabled_(owner && owner->IsEnabled()) {}
  ~OwnerGuard() {
    if (!owner_) return;
    if (owner_->IsEnabled() != wasEnabled_) owner_->Enable(wasEnabled_);
    owner_->Show();
    owner_->Raise();
  }
  void Disable() {
    if (owner_) owner_->Disable();
  }

 private:
  wxWindow *owner_;
  bool wasEnabled_;
};

}  // namespace

void ProcessPendingMessages() { YieldForWork(); }

int Execute(const std::vector<std::string> &argv, bool wait, wxWindow *owner) {
  if (!owner && wxTheApp) owner = wxTheApp->GetTopWindow();
  OwnerGuard guard(owner);
  bool disabled = false;
  auto pump = [&] {
    if (!disabled) {
      guard.Disable();
      disabled = true;
    }
    ProcessPendingMessages();
  };
  ExecuteOutcomeT outcome = RunProgram(argv, wait, pump);
  if (!outcome.started) {
    ShowMessage(SafeFormat(TranslateStr("{1865:1}"),
                           {argv.empty() ? std::string() : argv[0], outcome.error, std::strerror(outcome.error)}),
                MsgIconET::miErrorEC, MsgButtonsET::mbOkEC, TranslateStr("{1865:0}"));
    return outcome.error;
  }
  return wait ? outcome.exitCode : 0;
}

std::unique_ptr<MetaFilePictT> CreateMetaFilePict(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  auto pict = std::make_unique<MetaFilePictT>();
  wxSize ppi = wxScreenDC().GetPPI();
  pict->xExt = width * 2540 / std::max(ppi.x, 1);
  pict->yExt = height * 2540 / std::max(ppi.y, 1);
  pict->bitmap.Create(width, height, 24);
  pict->dc = std::make_unique<wxMemoryDC>(pict->bitmap);
  pict->dc->SetBackground(*wxWHITE_BRUSH);
  pict->dc->Clear();
  return pict;
}

wxDC *GetMetaFilePictDC(MetaFilePictT *pict) { return pict && pict->dc ? pict->dc.get() : nullptr; }

void CloseMetaFilePict(MetaFilePictT *pict) {
  if (!pict || !pict->dc) return;
  pict->dc->SelectObject(wxNullBitmap);
  pict->dc.reset();
}

bool CopyMetaFilePictToClipboard(const MetaFilePictT &pict) {
  if (pict.dc || !pict.bitmap.IsOk()) return false;
  wxClipboardLocker lock;
  if (!lock) return false;
  return wxTheClipboard->SetData(new wxBitmapDataObject(pict.bitmap));
}

bool CopyTextToClipboard(const std::string &text) {
  wxClipboardLocker lock;
  if (!lock) return false;
  return wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text.c_str())));
}

wxDC *GetCanvasLogFont(wxDC *dc, LogFontT *font) {
  if (dc && font) {
    *font = LogFontT{};
    wxFont f = dc->GetFont();
    if (!f.IsOk()) f = *wxNORMAL_FONT;
    font->faceName = U8(f.GetFaceName());
    font->height = f.GetPixelSize().y;
    font->italic = f.GetStyle() == wxFONTSTYLE_ITALIC;
    font->charSet = static_cast<int>(f.GetEncoding());
    font->weight = f.GetWeight() >= wxFONTWEIGHT_BOLD ? 700 : 400;
  }
  return dc;
}

int GetTextSize(wxDC *dc, const wxFont &font, const std::string &text, int *width, int *height) {
  wxCoord w = 0, h = 0;
  wxString s = wxString::FromUTF8(text.c_str());
  if (dc && dc->IsOk()) {
    dc->GetTextExtent(s, &w, &h, nullptr, nullptr, font.IsOk() ? &font : nullptr);
  }
  if (w <= 0 && h <= 0) {
    int fh = font.IsOk() ? font.GetPixelSize().y : 0;
    if (fh <= 0 && font.IsOk()) fh = font.GetPointSize() * 5 / 4;
    h = std::abs(fh);
    w = static_cast<wxCoord>(s.length()) * (h * 3 / 4);
  }
  if (width) *width = w;
  if (height) *height = h;
  return (w & 0xFFFF) | ((h & 0xFFFF) << 16);
}

std::vector<std::vector<std::string>> GridCells(wxGrid &grid) {
  std::vector<std::vector<std::string>> rows(grid.GetNumberRows());
  for (int r = 0; r < grid.GetNumberRows(); ++r)
    for (int c = 0; c < grid.GetNumberCols(); ++c) rows[r].push_back(U8(grid.GetCellValue(r, c)));
  return rows;
}

void CopyGridToClipboard(wxGrid &grid) { CopyTextToClipboard(GridClipboardText(GridCells(grid))); }

void RadioCheckMenuItems(wxMenuItem *first, wxMenuItem *last, wxMenuItem *item) {
  if (!first || !last || !item || !item->GetMenu()) return;
  wxMenu *menu = item->GetMenu();
  const wxMenuItemList &items = menu->GetMenuItems();
  int firstPos = -1, lastPos = -1, pos = 0;
  for (auto *it : items) {
    if (it == first) firstPos = pos;
    if (it == last) lastPos = pos;
    ++pos;
  }
  if (firstPos < 0 || lastPos < 0) return;
  if (firstPos > lastPos) std::swap(firstPos, lastPos);
  pos = 0;
  for (auto *it : items) {
    if (pos >= firstPos && pos <= lastPos && it->IsCheckable()) it->Check(it == item);
    ++pos;
  }
  if (item->IsCheckable()) item->Check(true);
}

void SetGridCell(wxGrid *grid, int col, int row, const std::string &text, bool fit) {
  if (!grid || col < 0 || row < 0 || col > 0xFFFF || row > 0xFFFF) return;
  if (col >= grid->GetNumberCols()) grid->AppendCols(col + 1 - grid->GetNumberCols());
  if (row >= grid->GetNumberRows()) grid->AppendRows(row + 1 - grid->GetNumberRows());
  wxString s = wxString::FromUTF8(text.c_str());
  grid->SetCellValue(row, col, s);
  if (!fit || text.empty()) return;
  wxCoord w = 0, h = 0;
  wxFont font = grid->GetCellFont(row, col);
  grid->GetTextExtent(s, &w, &h, nullptr, nullptr, &font);
  const int line = 1;  // grid lines are one pixel wide
  if (grid->GetColSize(col) < w + line + 7) grid->SetColSize(col, w + line + 7);
  if (grid->GetRowSize(row) < h + line + 1) grid->SetRowSize(row, h + line + 1);
  if (grid->GetDefaultRowSize() < h + line + 1) grid->SetDefaultRowSize(h + line + 1);
}

void EnableControls(bool enable, const std::vector<wxWindow *> &controls, bool hideDisabled) {
  for (wxWindow *w : controls) {
    if (!w) continue;
    w->Enable(enable);
    w->Show(enable || !hideDisabled);
    if (auto *edit = dynamic_cast<wxTextCtrl *>(w))
      edit->SetBackgroundColour(wxSystemSettings::GetColour(enable ? wxSYS_COLOUR_WINDOW : wxSYS_COLOUR_BTNFACE));
    std::vector<wxWindow *> children(w->GetChildren().begin(), w->GetChildren().end());
    if (!children.empty()) EnableControls(enable, children, hideDisabled);
  }
}

void ShowBookPage(wxSimplebook *book, size_t n) {
  if (!book || n >= book->GetPageCount()) return;
  book->ChangeSelection(n);
  for (size_t i = 0; i < book->GetPageCount(); ++i) {
    wxWindow *page = book->GetPage(i);
    if (i != n) {
      if (page->IsShown()) page->Hide();
    } else if (!page->IsShown()) {
      page->SetSize(wxRect(book->GetClientSize()));
      page->Show();
    }
  }
}

bool ShownToUser(const wxWindow *window) {
  for (const wxWindow *w = window; w; w = w->GetParent()) {
    if (!w->IsShown()) return false;
    const wxWindow *parent = w->GetParent();
    if (auto *book = dynamic_cast<const wxBookCtrlBase *>(parent)) {
      const int page = book->FindPage(w);
      if (page != wxNOT_FOUND && page != book->GetSelection()) return false;
    }
    if (auto *child = dynamic_cast<const wxMDIChildFrame *>(w)) {
      const wxMDIParentFrame *frame = child->GetMDIParent();
      if (frame && frame->GetActiveChild() != child) return false;
    }
    if (w->IsTopLevel()) return true;
  }
  return window != nullptr;
}
