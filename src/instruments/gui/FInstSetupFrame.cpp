/*
 * Implements the shared frame. The constructor makes the waypoint and airspace pages, routes their
 * change callbacks into OnChange and starts the clock. AddPage fills PageDataList, which links
 * tree nodes to sheets and documents. Each button operation finds the active page's record through
 * GetActivePageData and acts on its document, doing nothing on pages without one. Load, receive
 * and send first copy the page's merge choice into a waypoint or airspace document. A successful
 * load or receive refills the pages through RefreshPages, which sets Refreshing around the refill
 * and then fires OnChange.
 */
#include "instruments/gui/FInstSetupFrame.h"

#include "app/QBChild.h"
#include "app/QBMainModel.h"
#include "instruments/gui/FInstServiceMemo.h"
#include "platform/langmod/ULangLib.h"
#include "util/UUserDialogs.h"
#include "util/gui/UWinLib.h"

#include <algorithm>
#include <memory>

namespace {

// The main window's busy text for a long rebuild of the airspace list: the
// busy level opens with the first text (short rebuilds report none, so they
// show nothing) and closes when the rebuild ends and drops the operation.
class mainBusyOperationT final : public OperationIntf {
 public:
  // Busy() creates the busy object on the first call, so SetText and ShowError open it. A
  // SetProgress that comes before any text is dropped while busy_ is still null.
  void SetText(const std::string &text) override { Busy().SetText(text); }
  void SetProgressMax(int) override {}
  void SetProgress(int value) override {
    if (busy_) busy_->SetProgress(value);
  }
  // This operation never reports a cancel.
  bool IsCancelled() const override { return false; }
  void ShowError(const std::string &text) override { Busy().ShowError(text); }

 private:
  BusyOperationCT &Busy() {
    if (!busy_)
      busy_ = std::make_unique<BusyOperationCT>(
          [](const std::string *text, int mode) {
            // With no main window, the busy callback shows nothing.
            if (MainWindow) MainWindow->SetBusy(text, mode);
          },
          nullptr);
    return *busy_;
  }
  std::unique_ptr<BusyOperationCT> busy_;
};

}  // namespace

TInstSetupFrame::TInstSetupFrame(wxWindow *parent) : TInstSetupFrameBase(parent), tmClock(this) {
  // The service text is taken into its document when the memo loses focus.
  edService->Bind(wxEVT_KILL_FOCUS, &TInstSetupFrame::DoOnEdServiceExit, this);
  SetMinSize(FromDIP(wxSize(372, 412)));
  waypointPage_ = new TInstWaypointPage(pcData);
  airspacePage_ = new TInstAirspacePage(pcData);
  // ActiveSheet results are compared against these base-class pointers to find the shared pages.
  tsWaypoint = waypointPage_;
  tsAirspace = airspacePage_;
  AddSheet(waypointPage_);
  AddSheet(airspacePage_);
  // Each page passes itself as the sender, so OnChange can tell which page changed.
  waypointPage_->SetOnChange([this] { Changed(waypointPage_); });
  airspacePage_->SetOnChange([this] { Changed(airspacePage_); });
  // Each rebuild gets its own operation object, so the busy level it opens closes when the page
  // drops that object.
  airspacePage_->SetOperationSource([] { return std::make_unique<mainBusyOperationT>(); });
  tmClock.Start(200);
}

TInstSetupFrame::~TInstSetupFrame() {
  // The timer is stopped first, so no tick reaches a frame that is being torn down.
  tmClock.Stop();
  // The pages go with the window, after the documents they show.
  waypointPage_->SetDocument(nullptr);
  airspacePage_->SetDocument(nullptr);
}

void TInstSetupFrame::AttachDocuments() {
  waypointPage_->SetDocument(WaypointsDoc.get());
  airspacePage_->SetDocument(AirspacesDoc.get());
}

void TInstSetupFrame::SetPrinter(printerT *printer) {
  waypointPage_->SetPrinter(printer);
  airspacePage_->SetPrinter(printer);
}

// The document is matched by address. Null, the settings document or the service document leaves
// both pages untouched.
void TInstSetupFrame::TakeMergeChoice(InstBaseCT *doc) {
  if (doc && doc == WaypointsDoc.get()) waypointPage_->TakeMergeChoice();
  if (doc && doc == AirspacesDoc.get()) airspacePage_->TakeMergeChoice();
}

void TInstSetupFrame::AddSheet(wxWindow *sheet) {
  pcData->AddPage(sheet, wxString());
  // The frame is at least 372 x 412 and as large as its largest page.
  wxSize least = FromDIP(wxSize(372, 412));
  // IncTo keeps the larger value of each side. At 100% scale, a best page size of 400 x 380 gives
  // a minimum of 400 x 412.
  least.IncTo(pcData->GetBestSize());
  SetMinSize(least);
}

void TInstSetupFrame::Changed(wxWindow *sender) {
  if (OnChange) OnChange(sender);
}

std::string TInstSetupFrame::GetFileName() {
  const TInstSetupPageData *page = GetActivePageData();
  return page && page->Data ? page->Data->FileName() : std::string();
}

void TInstSetupFrame::RefreshPages(bool all) {
  // Refreshing is cleared on the exception path too before rethrowing. OnChange fires only after a
  // refill that finished.
  Refreshing = true;
  try {
    // With all false and a family page active, none of the three refills runs, but OnChange still
    // fires.
    if (all || ActiveSheet() == tsWaypoint) waypointPage_->RefreshTree();
    if (all || ActiveSheet() == tsAirspace) airspacePage_->RefreshTree();
    if (all || ActiveSheet() == tsService) RefreshServicePage();
  } catch (...) {
    Refreshing = false;
    throw;
  }
  Refreshing = false;
  Changed(this);
}

void TInstSetupFrame::FillPageTree(wxTreeCtrl *tree) {
  tree->DeleteAllItems();
  // The records hold tree item ids, which DeleteAllItems makes stale, so both are emptied
  // together.
  PageDataList.clear();
}

void TInstSetupFrame::InitPages() {
  // The service page starts with a hint below three empty lines, until the
  // document has a text of its own.
  ShowServiceHint(*edService);
  airspacePage_->ClearCounter();
  RefreshPages(true);
}

void TInstSetupFrame::PageChanged() {}

void TInstSetupFrame::LoadFile() {
  TInstSetupPageData *page = GetActivePageData();
  if (!page || !page->Data) return;
  TakeMergeChoice(page->Data);
  try {
    // The pages are refilled only when Open reports success. Only std::exception is caught and
    // shown; other exceptions propagate.
    if (page->Data->Open(true)) RefreshPages(false);
  } catch (const std::exception &e) {
    UserDialogs().MessageBox(e.what(), GetLangStr(1524), MsgIconET::miWarningEC, MsgButtonsET::mbOkEC);
  }
}

void TInstSetupFrame::SaveFile() {
  TInstSetupPageData *page = GetActivePageData();
  if (!page || !page->Data) return;
  // The refill ends with OnChange, so the dialog can update its caption after the save.
  if (page->Data->SaveAs(false)) RefreshPages(false);
}

void TInstSetupFrame::Receive(const std::string &portName) {
  TInstSetupPageData *page = GetActivePageData();
  if (!page || !page->Data) return;
  TakeMergeChoice(page->Data);
  // If SaveAs(true) returns false, for example because the user cancelled, the && stops and
  // nothing is read from the instrument.
  if (page->Data->SaveAs(true) && page->Data->ReceiveFromInstrument(portName)) {
    RefreshPages(false);
    // RefreshPages has already fired OnChange while the document was still modified. That is why
    // Changed must fire again after clearing the flag.
    page->Data->SetModified(false);
    // The caption loses its "*".
    Changed(this);
  }
}

void TInstSetupFrame::Send(const std::string &portName) {
  TInstSetupPageData *page = GetActivePageData();
  if (!page || !page->Data) return;
  TakeMergeChoice(page->Data);
  // A send never refills the pages or touches the modified flag.
  if (!page->Data->SendToInstrument(portName)) ShowSendFailedBox();
}

void ShowSendFailedBox() {
  UserDialogs().MessageBox(TranslateStr("{1884:1}"), TranslateStr("{1884:0}"), MsgIconET::miWarningEC,
                           MsgButtonsET::mbOkEC);
}

wxTreeItemId TInstSetupFrame::AddPage(wxTreeCtrl *tree, const wxTreeItemId &parent, int textId, int imageIndex,
                                      wxWindow *sheet, InstBaseCT *data) {
  std::string text = textId > 0 ? GetLangStr(textId) : std::string();
  // For example, "&File" becomes "File".
  text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
  wxTreeItemId node = parent.IsOk() ? tree->AppendItem(parent, wxString::FromUTF8(text), imageIndex, imageIndex)
                                    : tree->AddRoot(wxString::FromUTF8(text), imageIndex, imageIndex);
  // The parent is expanded again on every child added.
  if (parent.IsOk()) tree->Expand(parent);
  auto pageData = std::make_unique<TInstSetupPageData>();
  pageData->Sheet = sheet;
  pageData->Data = data;
  pageData->Node = node;
  PageDataList.push_back(std::move(pageData));
  return node;
}

TInstSetupPageData *TInstSetupFrame::PageDataOfNode(const wxTreeItemId &node) {
  for (const auto &page : PageDataList)
    if (page->Node == node) return page.get();
  return nullptr;
}

TInstSetupPageData *TInstSetupFrame::GetActivePageData() {
  wxWindow *sheet = ActiveSheet();
  if (!sheet) return nullptr;
  // The last node of a sheet owns it.
  for (auto it = PageDataList.rbegin(); it != PageDataList.rend(); ++it)
    if ((*it)->Sheet == sheet) return it->get();
  return nullptr;
}

void TInstSetupFrame::ShowSheet(wxWindow *sheet) {
  const int index = pcData->FindPage(sheet);
  // A sheet that is not in pcData is ignored.
  if (index != wxNOT_FOUND) ShowBookPage(pcData, static_cast<size_t>(index));
}

wxWindow *TInstSetupFrame::ActiveSheet() const { return pcData->GetCurrentPage(); }

bool TInstSetupFrame::QuerySaveAll() {
  // A pending edit of the service text counts as a change of its document.
  if (edService->IsModified() && ServiceDoc) {
    wxFocusEvent none;
    // The focus handler is called directly with a blank event, so the text reaches ServiceDoc
    // before the save questions.
    DoOnEdServiceExit(none);
  }
  for (InstBaseCT *doc : {SettingsDoc.get(), static_cast<InstBaseCT *>(WaypointsDoc.get()),
                          static_cast<InstBaseCT *>(AirspacesDoc.get()), static_cast<InstBaseCT *>(ServiceDoc.get())}) {
    // Null documents are skipped. The first refusal stops the loop, so later documents are not
    // asked about.
    if (doc && !doc->SaveAs(true)) return false;
  }
  return true;
}

void TInstSetupFrame::RefreshServicePage() {
  // Without a service document, the memo keeps what it shows.
  if (ServiceDoc) ShowServiceText(*edService, *ServiceDoc);
}

void TInstSetupFrame::DoOnEdServiceExit(wxFocusEvent &event) {
  // Skip lets the control's default focus handling run as well.
  event.Skip();
  // Changed fires only when TakeServiceText reports that it took a change.
  if (ServiceDoc && TakeServiceText(*edService, *ServiceDoc)) Changed(edService);
}
