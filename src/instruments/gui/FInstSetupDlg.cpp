/*
 * Implements the instrument settings dialog: a page tree, the sheets of a frame made by the
 * family's factory, and a column of document buttons. Creating it sets the documents' file names
 * from the folders and the ini file. Showing it fills the page tree and loads the settings file;
 * when loading fails or the file belongs to another instrument type, a receive from the instrument
 * follows, and the dialog is cancelled if that fails too. The frame's change callback and every
 * button keep the caption and the buttons current. Closing asks the frame to save and stores the
 * settings file's name for the type.
 */
#include "instruments/gui/FInstSetupDlg.h"

#include "app/QBIdentity.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "instruments/FInstBase.h"
#include "instruments/FInstTransfer.h"
#include "instruments/FInstTypes.h"
#include "instruments/gui/QBN079.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "util/USafeFormat.h"
#include "util/UStrLib.h"
#include "util/UUserDialogs.h"
#include "util/gui/UDeferredCall.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/image.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <utility>

namespace {

constexpr int kHelpContext = 1100;

// One set of services for the whole process, filled by RegisterInstSetupDlg. Its callbacks are
// checked before each use, so the dialog also works without them.
instSetupServicesT &Services() {
  static instSetupServicesT services;
  return services;
}

// "cfg" becomes "cfg/", while "cfg/" and "cfg\" stay as they are. An empty folder stays empty, so
// names joined to it stay relative.
std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

// The text without its first "&".
std::string WithoutFirstAmpersand(std::string text) {
  // Only the first one goes: "&A && B" becomes "A && B".
  if (const std::size_t at = text.find('&'); at != std::string::npos) text.erase(at, 1);
  return text;
}

int ConfiguredType() { return Globals().VarioType; }

// The page images: a strip of 18 images of 16 x 16 beside the program.
void LoadPageImages(wxImageList &list) {
  // A missing or unreadable file leaves the list empty. A strip 288 pixels wide gives 18 images,
  // and a last piece narrower than 16 pixels is dropped.
  const std::filesystem::path file = ProgramDir() / "icons" / "setup" / "index.png";
  wxImage strip;
  if (!std::filesystem::exists(file) || !strip.LoadFile(wxString(file.string()), wxBITMAP_TYPE_PNG)) return;
  for (int x = 0; x + 16 <= strip.GetWidth(); x += 16) list.Add(wxBitmap(strip.GetSubImage(wxRect(x, 0, 16, 16))));
}

// A button's glyph: image NN of the program's command images (icons/16);
// the button keeps its text alone when the image is missing.
void SetButtonGlyph(wxButton *button, const char *image) {
  const std::filesystem::path file = ProgramDir() / "icons" / "16" / (std::string(image) + ".png");
  wxImage picture;
  if (!std::filesystem::exists(file) || !picture.LoadFile(wxString(file.string()), wxBITMAP_TYPE_PNG)) return;
  button->SetBitmap(wxBitmap(picture));
}

// The buttons of the column at one width that holds the widest of them:
// the form's 110 pixels are too few for a glyph beside a label
// ("Empfangen..."), and GTK then draws the glyph over the label.
void FitButtonColumn(wxWindow &column, std::initializer_list<wxButton *> buttons) {
  wxSize size = column.FromDIP(wxSize(110, 28));
  for (wxButton *button : buttons) {
    // Clearing the minimum size first makes GetBestSize measure the content, not an earlier
    // minimum.
    button->SetMinSize(wxDefaultSize);
    button->InvalidateBestSize();
    size.IncTo(button->GetBestSize());
  }
  // Every button gets the largest size found: with a base of 110 x 28 and one button needing 132 x
  // 30, all become 132 x 30.
  for (wxButton *button : buttons) button->SetMinSize(size);
  // The column is as wide as its buttons and their borders.
  column.SetMinSize(wxDefaultSize);
  column.InvalidateBestSize();
}

}  // namespace

// frame_ is created with pnFrame as its parent, which owns it and deletes it.
TInstSetupDlg::TInstSetupDlg(wxWindow *owner, const instSetupFrameFactoryT &frameClass)
    : llFormT<TInstSetupDlgBase>(owner), imlIndex_(16, 16, true, 18) {
  frame_ = frameClass(pnFrame);
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(frame_, 1, wxEXPAND);
  pnFrame->SetSizer(sizer);
  // The frame's largest page sets the dialog's least size.
  sizer->SetSizeHints(pnFrame);
  // Any change on a page updates the title's modified mark and the buttons' states.
  frame_->OnChange = [this](wxWindow *) {
    UpdateCaption();
    UpdateButtons();
  };
  if (Services().printer) frame_->SetPrinter(Services().printer());

  tvPageTree->Bind(wxEVT_TREE_SEL_CHANGED, &TInstSetupDlg::DoOnPageTreeChange, this);
  // The top node cannot be collapsed, so the page tree is never hidden behind it.
  tvPageTree->Bind(wxEVT_TREE_ITEM_COLLAPSING, [this](wxTreeEvent &event) {
    if (event.GetItem() == tvPageTree->GetRootItem()) event.Veto();
  });
  Bind(wxEVT_BUTTON, &TInstSetupDlg::DoOnButton, this);
  Bind(wxEVT_CLOSE_WINDOW, &TInstSetupDlg::DoOnClose, this);
  // The guard runs DoOnFormShow on the first of these events only.
  Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent &event) {
    event.Skip();
    if (!shown_) {
      shown_ = true;
      DoOnFormShow();
    }
  });
  // The form is set up before the translation, so the translation covers what setup created.
  DoOnFormCreate();
  TranslateForm();
  // The form's client area, or what the family's largest page needs.
  wxSize size = FromDIP(wxSize(678, 392));
  if (GetSizer()) size.IncTo(GetSizer()->GetMinSize());
  SetClientSize(size);
  Layout();
}

TInstSetupDlg::~TInstSetupDlg() {
  // The dialog folders of the documents without a remembered file.
  if (frame_->WaypointsDoc) frame_->WaypointsDoc->SaveDialogSettings(qbreg::kKeyVarioWaypoints);
  if (frame_->AirspacesDoc) frame_->AirspacesDoc->SaveDialogSettings(qbreg::kKeyVarioAirspaces);
  if (frame_->ServiceDoc) frame_->ServiceDoc->SaveDialogSettings(qbreg::kKeyVarioService);
}

void TInstSetupDlg::DoOnFormCreate() {
  LoadPageImages(imlIndex_);
  SetButtonGlyph(bnLoad, "23");     // document-open
  SetButtonGlyph(bnSave, "03");     // document-save
  SetButtonGlyph(bnReceive, "28");  // network-receive
  SetButtonGlyph(bnSend, "27");     // network-transmit
  FitButtonColumn(*pnButtons, {bnOk, bnCancel, bnHelp, bnLoad, bnSave, bnReceive, bnSend});
  tvPageTree->SetImageList(&imlIndex_);
  tvPageTree->SetIndent(25);

  const int type = ConfiguredType();
  if (frame_->SettingsDoc) {
    // The default is the type's default file name in the default folder; an entry for the type in
    // the ini file replaces it.
    std::string name = WithSeparator(qbPaths.DefaultDir) + GetInstDefaultFileName(type);
    if (const qbIniFileT *ini = IniFile()) name = ini->ReadString(qbreg::kSecVario, GetInstCfgKey(type), name);
    frame_->SettingsDoc->SetFileName(name);
  }
  // The other documents start from the configuration folder; their dialog settings are read only
  // after the name is set.
  const std::string config = WithSeparator(qbPaths.ConfigDir);
  if (frame_->WaypointsDoc) {
    frame_->WaypointsDoc->SetFileName(config + "default");
    frame_->WaypointsDoc->LoadDialogSettings(qbreg::kKeyVarioWaypoints);
  }
  if (frame_->AirspacesDoc) {
    frame_->AirspacesDoc->SetFileName(config + "default");
    frame_->AirspacesDoc->LoadDialogSettings(qbreg::kKeyVarioAirspaces);
  }
  if (frame_->ServiceDoc) {
    frame_->ServiceDoc->SetFileName(config + "FactorySettings.fsx");
    frame_->ServiceDoc->LoadDialogSettings(qbreg::kKeyVarioService);
  }
}

void TInstSetupDlg::DoOnFormShow() {
  frame_->FillPageTree(tvPageTree);
  FitPageTree();
  // The frame was made in code after the form's own translation.
  TranslateComponent(frame_);
  try {
    // Without a settings document, the catch below shows this error and starts a receive.
    if (!frame_->SettingsDoc) throw EInstError(GetLangStr(1525));
    const std::string file = frame_->SettingsDoc->FileName();
    frame_->SettingsDoc->LoadFromFile(file);
    // The file loaded, but it holds the settings of a different instrument type than the one
    // configured.
    if (frame_->GetInstType() != ConfiguredType()) {
      std::string text = SafeFormat(GetLangStr(1542), {file});
      // When the translated text does not contain the file name, it is added on a line of its own,
      // so the message always names the file.
      if (text.find(file) == std::string::npos) text += "\r" + file;
      throw EInstError(text);
    }
    frame_->InitPages();
    UpdateButtons();
  } catch (const std::exception &e) {
    // The error message is shown with text 1554 below it.
    frame_->ErrorLabel()->SetLabel(wxString::FromUTF8(std::string(e.what()) + "\n\n" + GetLangStr(1554)));
    frame_->ErrorLabel()->Show();
    // The receive runs once the dialog has appeared.
    CallAfterOn(*this, [this] { WMReceiveSettings(); });
  }
  Layout();
}

// The tree is at least as wide as its widest node in bold, so that no page
// name is cut with the system's font.
void TInstSetupDlg::FitPageTree() {
  // The width in bold is measured because MarkPath shows the selected path in bold.
  wxClientDC dc(tvPageTree);
  wxFont bold = tvPageTree->GetFont();
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  dc.SetFont(bold);
  int width = 0;
  // Each level adds one indent: a node on level 2 with an indent of 25 needs its text width plus
  // 75.
  std::function<void(const wxTreeItemId &, int)> measure = [&](const wxTreeItemId &item, int level) {
    width = std::max(width, dc.GetTextExtent(tvPageTree->GetItemText(item)).GetWidth() +
                                (level + 1) * static_cast<int>(tvPageTree->GetIndent()));
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tvPageTree->GetFirstChild(item, cookie); child.IsOk();
         child = tvPageTree->GetNextChild(item, cookie))
      measure(child, level + 1);
  };
  if (tvPageTree->GetRootItem().IsOk()) measure(tvPageTree->GetRootItem(), 0);
  // The image, its gaps and a vertical scroll bar.
  width += FromDIP(16 + 12) + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, tvPageTree);
  // The tree only ever grows; a narrower result changes nothing.
  if (width > tvPageTree->GetMinSize().GetWidth()) {
    tvPageTree->SetMinSize(wxSize(width, -1));
    const wxSize before = GetClientSize();
    wxSize size = GetSizer()->GetMinSize();
    size.IncTo(before);
    // The dialog gets wider by as much as the tree has to grow: a tree now 150 wide that needs 190
    // adds 40 pixels.
    size.x = std::max(size.x, before.x + width - tvPageTree->GetSize().GetWidth());
    SetClientSize(size);
    Layout();
  }
}

// The error look is bold red; hiding the label also clears its text.
void TInstSetupDlg::ShowErrorLabel(bool error) {
  wxStaticText *label = frame_->ErrorLabel();
  if (error) {
    wxFont font = label->GetFont();
    font.SetWeight(wxFONTWEIGHT_BOLD);
    label->SetFont(font);
    label->SetForegroundColour(*wxRED);
    label->Show();
  } else {
    label->SetLabel(wxString());
    label->Hide();
  }
  frame_->EmptySheet()->Layout();
}

void TInstSetupDlg::WMReceiveSettings() {
  // Kept before the empty sheet is shown, so the same page can come back after a successful
  // receive.
  const wxTreeItemId remembered = tvPageTree->GetSelection();
  ShowErrorLabel(true);
  frame_->ShowSheet(frame_->EmptySheet());
  bool ok = false;
  try {
    // The receive counts only when it returns true and leaves a known instrument type. An
    // exception is shown and counts as a failure.
    ok = frame_->SettingsDoc && frame_->SettingsDoc->ReceiveFromInstrument(GetPortName()) &&
         frame_->GetInstType() != 0;
  } catch (const std::exception &) {
    ShowEscapedException();
  }
  if (!ok) {
    // The pages never show without settings.
    Finish(wxID_CANCEL);
    return;
  }
  ShowErrorLabel(false);
  // Received settings are named after the configured type's default file in the configuration
  // folder.
  frame_->SettingsDoc->SetFileName(WithSeparator(qbPaths.ConfigDir) + GetInstDefaultFileName(ConfiguredType()));
  frame_->InitPages();
  // Selecting the remembered page again shows its sheet, which the empty sheet had replaced.
  if (remembered.IsOk())
    PageTreeChanged(remembered);
  else
    UpdateCaption();
  UpdateButtons();
}

// Closes the dialog with the given result. closing_ makes DoOnClose skip the transfer check and
// the save question.
void TInstSetupDlg::Finish(int result) {
  closing_ = true;
  SetReturnCode(result);
  if (IsModal())
    EndModal(result);
  else
    Hide();
}

// Port 3 gives "COM3".
std::string TInstSetupDlg::GetPortName() { return SafeFormat("COM%d", {GetVarioPort()}); }

void TInstSetupDlg::UpdateCaption() {
  const TInstSetupPageData *page = frame_->GetActivePageData();
  std::string caption;
  if (page && page->Data) {
    // A file that is not there (the default of a first start, settings
    // received and not saved yet) is not named.
    const std::string name = ShortenStr(TitledFileName(frame_->GetFileName()), 60);
    caption = WithoutFirstAmpersand(SafeFormat(GetLangStr(1201), {name}));
    // The asterisk marks unsaved changes in the active page's document.
    if (page->Data->IsModified()) caption += "*";
  } else {
    // Shown for pages without a document.
    caption = WithoutFirstAmpersand(GetLangStr(506));
  }
  SetTitle(wxString::FromUTF8(caption));
}

// Choosing the node that is already selected raises no selection event, so the page change is run
// directly.
void TInstSetupDlg::SelectPage(const wxTreeItemId &node) {
  if (tvPageTree->GetSelection() == node)
    PageTreeChanged(node);
  else
    tvPageTree->SelectItem(node);
}

void TInstSetupDlg::DoOnPageTreeChange(wxTreeEvent &event) {
  if (event.GetItem().IsOk()) PageTreeChanged(event.GetItem());
}

// The sheet is shown before the frame is told about the change, and caption and buttons follow the
// new active page.
void TInstSetupDlg::PageTreeChanged(const wxTreeItemId &node) {
  if (const TInstSetupPageData *data = frame_->PageDataOfNode(node); data && data->Sheet) frame_->ShowSheet(data->Sheet);
  tvPageTree->EnsureVisible(node);
  MarkPath(node);
  frame_->PageChanged();
  UpdateCaption();
  UpdateButtons();
}

void TInstSetupDlg::UpdateButtons() {
  const TInstSetupPageData *active = frame_->GetActivePageData();
  const bool hasDoc = active && active->Data;
  // Without a document on the active page, all four document buttons are hidden.
  for (wxButton *button : {bnLoad, bnSave, bnSend, bnReceive}) {
    button->Show(hasDoc);
    button->Enable(hasDoc);
  }
  const bool typed = frame_->GetInstType() != 0;
  // Send also needs a port above 0 and a known type, and Save a known type. Load and Receive need
  // only the document.
  bnSend->Enable(hasDoc && GetVarioPort() > 0 && typed);
  bnSave->Enable(hasDoc && typed);
  // The column is laid out again because buttons may have appeared or gone.
  pnButtons->Layout();
}

// Bold: the selected node and every node above it.
void TInstSetupDlg::MarkPath(const wxTreeItemId &selected) {
  // Every node is reset first, so the path of the previous page loses its bold.
  std::function<void(const wxTreeItemId &)> clear = [&](const wxTreeItemId &item) {
    tvPageTree->SetItemBold(item, false);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tvPageTree->GetFirstChild(item, cookie); child.IsOk();
         child = tvPageTree->GetNextChild(item, cookie))
      clear(child);
  };
  if (tvPageTree->GetRootItem().IsOk()) clear(tvPageTree->GetRootItem());
  for (wxTreeItemId item = selected; item.IsOk(); item = tvPageTree->GetItemParent(item))
    tvPageTree->SetItemBold(item, true);
}

bool TInstSetupDlg::DoOnFormClose() {
  // False when the frame's question about unsaved changes is answered with cancel; the dialog then
  // stays open.
  if (!frame_->QuerySaveAll()) return false;
  InstBaseCT *settings = frame_->SettingsDoc.get();
  const int type = frame_->GetInstType();
  std::error_code ec;
  // Only a file that exists, for a known type, is stored; the error_code keeps is_regular_file
  // from throwing.
  if (settings && type != 0 && std::filesystem::is_regular_file(settings->FileName(), ec)) {
    if (qbIniFileT *ini = IniFile()) {
      try {
        // A failure to write is shown, and closing goes on.
        ini->WriteString(qbreg::kSecVario, GetInstCfgKey(type), settings->FileName());
      } catch (const std::exception &) {
        ShowEscapedException();
      }
    }
  }
  return true;
}

void TInstSetupDlg::DoOnClose(wxCloseEvent &event) {
  // Closed while its transfer runs: the transfer is cancelled, and the
  // dialog asks nothing until it has ended.
  if (!closing_ && event.CanVeto() && CancelInstTransfers()) {
    event.Veto();
    return;
  }
  // Closing through Finish asks nothing more; otherwise a refused save keeps the dialog open.
  if (closing_ || DoOnFormClose())
    Finish(wxID_CANCEL);
  else
    event.Veto();
}

void TInstSetupDlg::DoOnButton(wxCommandEvent &event) {
  wxWindow *button = dynamic_cast<wxWindow *>(event.GetEventObject());
  // OK and Cancel both go through the transfer check and the save question, and differ only in the
  // result code.
  if (button == bnOk || button == bnCancel) {
    if (!CancelInstTransfers() && DoOnFormClose()) Finish(button == bnOk ? wxID_OK : wxID_CANCEL);
    return;
  }
  if (button == bnHelp) {
    if (Services().help) Services().help(kHelpContext);
    return;
  }
  // A pending edit of the frame is written when its control loses the focus.
  if (button) button->SetFocus();
  try {
    if (button == bnLoad) frame_->LoadFile();
    else if (button == bnSave) frame_->SaveFile();
    else if (button == bnReceive) frame_->Receive(GetPortName());
    else if (button == bnSend) frame_->Send(GetPortName());
    else event.Skip();
  } catch (const std::exception &) {
    ShowEscapedException();
  }
  // Caption and buttons are updated even after a failed action.
  UpdateCaption();
  UpdateButtons();
}

int ExecuteInstSetupDlg(wxWindow *owner, const instSetupFrameFactoryT &frameClass) {
  TInstSetupDlg dlg(owner, frameClass);
  // Any result other than OK counts as cancel.
  return dlg.ShowModal() == wxID_OK ? wxID_OK : wxID_CANCEL;
}

void RegisterInstSetupDlg(instSetupServicesT services) {
  // The services are replaced as a whole; the family's dialog entry is registered below.
  Services() = std::move(services);
  RegisterInstSetupForm(InstSetupEntryET::iseInstSetupN079EC, [](wxWindow *owner) {
    return ExecuteInstSetupDlg(owner, [](wxWindow *parent) { return new TInstSetupN079Frame(parent); });
  });
}
