/*
 * Shows a waypoint document as a tree of up to three levels and runs the edit commands through
 * WaypointTreeModelCT, which decides what is allowed; the page only translates tree items and
 * events. Each tree item carries its model address {root, child, point}, and RefOf and ItemOf
 * convert between the two. A command that changes the document goes through Changed, which
 * rebuilds the whole tree and then calls the host's callback. Drops, place edits and renames are
 * deferred with CallAfterOn because they rebuild the tree while it is still inside its own event.
 */
#include "instruments/gui/FInstWaypointPage.h"

#include <wx/menu.h>
#include <wx/statbox.h>

#include "platform/langmod/ULangLib.h"
#include "util/UUserDialogs.h"
#include "util/gui/UDeferredCall.h"
#include "util/gui/UPrtHelp.h"

namespace {

// The ids are consecutive, so the constructor binds all six menu commands with one range from
// idWaypointEdit to idWaypointPrint.
enum {
  idWaypointEdit = wxID_HIGHEST + 3100,
  idWaypointAdd,
  idWaypointRemove,
  idWaypointCopy,
  idWaypointPaste,
  idWaypointPrint,
};

// The model's address of a tree node.
class wpItemDataT : public wxTreeItemData {
 public:
  // The tree owns this data once it is passed to AppendItem, and deletes it with its item on
  // DeleteAllItems.
  explicit wpItemDataT(const WpNodeRefT &ref) : Ref(ref) {}
  WpNodeRefT Ref;
};

}  // namespace

TInstWaypointPage::TInstWaypointPage(wxWindow *parent) : llFormT(parent) {
  tvWaypoints->Bind(wxEVT_KEY_DOWN, &TInstWaypointPage::OnKeyDown, this);
  tvWaypoints->Bind(wxEVT_TREE_BEGIN_DRAG, &TInstWaypointPage::OnBeginDrag, this);
  tvWaypoints->Bind(wxEVT_TREE_END_DRAG, &TInstWaypointPage::OnEndDrag, this);
  tvWaypoints->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &TInstWaypointPage::OnBeginLabelEdit, this);
  tvWaypoints->Bind(wxEVT_TREE_END_LABEL_EDIT, &TInstWaypointPage::OnEndLabelEdit, this);
  tvWaypoints->Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, &TInstWaypointPage::OnRightClick, this);
  // The popup menu is shown by the page itself, so its command events arrive on the page and not
  // on the tree.
  Bind(wxEVT_MENU, &TInstWaypointPage::OnMenu, this, idWaypointEdit, idWaypointPrint);
}

TInstWaypointPage::~TInstWaypointPage() = default;

void TInstWaypointPage::SetDocument(InstWaypointsCT *doc) {
  doc_ = doc;
  // A fresh model is made for each document. With a null document every command and handler
  // returns early on the null model.
  model_ = doc ? std::make_unique<WaypointTreeModelCT>(*doc) : nullptr;
  RefreshTree();
}

wxString TInstWaypointPage::GroupCaption() const {
  // Returns the label of the first static box among the page's direct children, or an empty string
  // when there is none.
  for (wxWindow *child : GetChildren())
    if (auto *box = dynamic_cast<wxStaticBox *>(child)) return box->GetLabel();
  return {};
}

WpNodeRefT TInstWaypointPage::RefOf(const wxTreeItemId &item) const {
  if (!item.IsOk()) return {};
  // The unlabelled root has no data, so it and any item without data give an invalid ref.
  const auto *data = dynamic_cast<wpItemDataT *>(tvWaypoints->GetItemData(item));
  return data ? data->Ref : WpNodeRefT{};
}

WpNodeRefT TInstWaypointPage::SelectedRef() const { return RefOf(tvWaypoints->GetSelection()); }

wxTreeItemId TInstWaypointPage::ItemOf(const WpNodeRefT &ref) const {
  if (!ref.Valid()) return {};
  wxTreeItemId item = tvWaypoints->GetRootItem();
  // Walks down from the root by index: ref {1, 2, -1} takes the second top node, then its third
  // child, and stops at the -1.
  for (int index : {ref.root, ref.child, ref.point}) {
    if (index < 0) break;
    wxTreeItemIdValue cookie;
    wxTreeItemId child = tvWaypoints->GetFirstChild(item, cookie);
    // An index past the last sibling runs off the end and gives an invalid item, so the whole
    // lookup fails.
    for (int i = 0; i < index && child.IsOk(); ++i) child = tvWaypoints->GetNextChild(item, cookie);
    if (!child.IsOk()) return {};
    item = child;
  }
  return item;
}

void TInstWaypointPage::RefreshTree() {
  int level = -1;
  const InstWaypointItemCT *data = nullptr;
  if (model_) {
    // The selection is captured before the items are deleted, as a level and a data pointer,
    // because the indices can shift once Build runs.
    const WpNodeRefT selected = SelectedRef();
    if (const WpTreeNodeT *node = model_->Node(selected)) {
      level = selected.Level();
      data = node->Data.get();
    }
  }
  // Freeze and Thaw hide the empty and half-filled states of the tree while it is rebuilt.
  tvWaypoints->Freeze();
  tvWaypoints->DeleteAllItems();
  const wxTreeItemId top = tvWaypoints->AddRoot(wxString());
  if (model_) {
    // The model's nodes are rebuilt from the document before they are read below.
    model_->Build();
    const auto &roots = model_->Roots();
    wxFont italic = tvWaypoints->GetFont();
    italic.SetWeight(wxFONTWEIGHT_BOLD);
    italic.SetStyle(wxFONTSTYLE_ITALIC);
    // Appends one node carrying its address; Italic wins over Bold when both are set.
    const auto append = [&](const wxTreeItemId &parent, const WpTreeNodeT &node, const WpNodeRefT &ref) {
      const wxTreeItemId item =
          tvWaypoints->AppendItem(parent, wxString::FromUTF8(node.Text), -1, -1, new wpItemDataT(ref));
      if (node.Italic)
        tvWaypoints->SetItemFont(item, italic);
      else if (node.Bold)
        tvWaypoints->SetItemBold(item);
      return item;
    };
    for (int r = 0; r < static_cast<int>(roots.size()); ++r) {
      const wxTreeItemId rootItem = append(top, roots[r], {r, -1, -1});
      for (int c = 0; c < static_cast<int>(roots[r].Children.size()); ++c) {
        const auto &child = roots[r].Children[c];
        const wxTreeItemId childItem = append(rootItem, child, {r, c, -1});
        for (int p = 0; p < static_cast<int>(child.Children.size()); ++p)
          append(childItem, child.Children[p], {r, c, p});
        // Only the children of the second top node are expanded, so their points show; the other
        // top nodes show their children only.
        if (r == 1) tvWaypoints->Expand(childItem);
      }
      tvWaypoints->Expand(rootItem);
    }
    if (level >= 0) {
      // Re-selects the first node of the same level with the same data. If none is found, the tree
      // is left without a selection.
      const wxTreeItemId again = ItemOf(model_->Find(level, data));
      if (again.IsOk()) tvWaypoints->SelectItem(again);
    }
  }
  tvWaypoints->Thaw();
  // Choice index 1 stands for merge; a null document or a clear flag shows index 0.
  cbWaypointMerge->SetSelection(doc_ && doc_->Merge ? 1 : 0);
}

void TInstWaypointPage::TakeMergeChoice() {
  // Only index 1 sets Merge, so an empty selection clears it.
  if (doc_) doc_->Merge = cbWaypointMerge->GetSelection() == 1;
}

void TInstWaypointPage::Changed() {
  RefreshTree();
  // The callback runs after the rebuild, so the host already sees a tree that matches the
  // document.
  if (onChange_) onChange_();
}

WpActionStatesT TInstWaypointPage::ActionStates() const {
  if (!model_) return {false, false, false, false, false};
  return model_->ActionStates(SelectedRef());
}

void TInstWaypointPage::DoAdd() {
  if (model_ && model_->Add(SelectedRef())) Changed();
}

void TInstWaypointPage::DoEdit() {
  if (!model_) return;
  const WpNodeRefT ref = SelectedRef();
  switch (model_->EditKind(ref)) {
    case wpEditET::weRenameEC:
      tvWaypoints->EditLabel(tvWaypoints->GetSelection());
      break;
    case wpEditET::wePlaceEC:
      if (model_->EditPlace(ref)) Changed();
      break;
    case wpEditET::weNoneEC:
      break;
  }
}

void TInstWaypointPage::DoRemove() {
  // DoRemove is public and also reached from the menu, so the Remove state is checked here too.
  if (!model_ || !ActionStates().Remove) return;
  const WpRemoveResultT result = model_->Remove(SelectedRef());
  if (result.Done) {
    Changed();
  } else if (!result.RouteName.empty()) {
    UserDialogs().MessageBox(FormatLangStr(1483, {result.WaypointName, result.RouteName}), GetLangStr(1482),
                             MsgIconET::miInfoEC, MsgButtonsET::mbOkEC);
  }
}

void TInstWaypointPage::DoCopy() {
  if (model_) model_->Copy(SelectedRef());
}

void TInstWaypointPage::DoPaste() {
  if (model_ && model_->Paste(SelectedRef())) Changed();
}

void TInstWaypointPage::DoPrint() {
  if (!printer_) return;
  PrintTreeView(*printer_, PrintPageTexts().ProductName, GroupCaption().utf8_string(), *tvWaypoints);
}

bool TInstWaypointPage::DropOn(const wxTreeItemId &source, const wxTreeItemId &target, bool copy) {
  // Both items are turned back into model refs, and the model decides whether the drop is taken.
  if (!model_ || !model_->Drop(RefOf(source), RefOf(target), copy)) return false;
  Changed();
  return true;
}

std::unique_ptr<wxMenu> TInstWaypointPage::MakePopupMenu() {
  auto menu = std::make_unique<wxMenu>();
  const WpActionStatesT s = ActionStates();
  // Each item is enabled from the same ActionStates that the keys use, read once for the current
  // selection.
  menu->Append(idWaypointEdit, "{1471,edit}...\tF2")->Enable(s.Edit);
  menu->Append(idWaypointAdd, "{1472,new}...\tIns")->Enable(s.Add);
  menu->Append(idWaypointRemove, "{1473,delete}\tDel")->Enable(s.Remove);
  menu->Append(idWaypointCopy, "{204,copy}\tCtrl+C")->Enable(s.Copy);
  menu->Append(idWaypointPaste, "{206,Paste}\tCtrl+V")->Enable(s.Paste);
  menu->AppendSeparator();
  menu->Append(idWaypointPrint, "{108,Print}")->Enable(printer_ != nullptr);
  TranslateComponent(menu.get());
  return menu;
}

void TInstWaypointPage::OnMenu(wxCommandEvent &event) {
  switch (event.GetId()) {
    case idWaypointEdit: DoEdit(); break;
    case idWaypointAdd: DoAdd(); break;
    case idWaypointRemove: DoRemove(); break;
    case idWaypointCopy: DoCopy(); break;
    case idWaypointPaste: DoPaste(); break;
    case idWaypointPrint: DoPrint(); break;
    default: event.Skip();
  }
}

void TInstWaypointPage::OnRightClick(wxTreeEvent &event) {
  // Selects the clicked item first so the menu's states and commands apply to it; a click on empty
  // space keeps the current selection.
  if (event.GetItem().IsOk()) tvWaypoints->SelectItem(event.GetItem());
  tvWaypoints->SetFocus();
  const auto menu = MakePopupMenu();
  PopupMenu(menu.get());
}

void TInstWaypointPage::OnKeyDown(wxKeyEvent &event) {
  // Ctrl must be the only modifier, so Ctrl+Shift+C is not taken as Copy.
  const bool ctrl = event.GetModifiers() == wxMOD_CONTROL;
  const WpActionStatesT s = ActionStates();
  // Insert, F2 and Delete are consumed even when their action is off. C and V without Ctrl fall
  // through to Skip so that the tree's own handling still sees them.
  switch (event.GetKeyCode()) {
    case WXK_INSERT:
    case WXK_NUMPAD_INSERT:
      if (s.Add) DoAdd();
      return;
    case WXK_F2:
      if (s.Edit) DoEdit();
      return;
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE:
      if (s.Remove) DoRemove();
      return;
    case 'C':
      if (ctrl) {
        if (s.Copy) DoCopy();
        return;
      }
      break;
    case 'V':
      if (ctrl) {
        if (s.Paste) DoPaste();
        return;
      }
      break;
    default:
      break;
  }
  event.Skip();
}

void TInstWaypointPage::OnBeginDrag(wxTreeEvent &event) {
  const WpTreeNodeT *node = model_ ? model_->Node(RefOf(event.GetItem())) : nullptr;
  if (!node || !std::dynamic_pointer_cast<InstWaypointCT>(node->Data)) return;  // not allowed: nothing drags
  // Only nodes whose data is an InstWaypointCT may be dragged. Without Allow the tree never starts
  // the drag.
  dragged_ = event.GetItem();
  event.Allow();
}

void TInstWaypointPage::OnEndDrag(wxTreeEvent &event) {
  const wxTreeItemId source = dragged_;
  // dragged_ is cleared first, so an end event without a matching begin finds no stale source.
  dragged_ = wxTreeItemId();
  if (!source.IsOk() || !event.GetItem().IsOk()) return;
  // Ctrl held at the moment the drag ends makes the drop a copy.
  const bool copy = wxGetKeyState(WXK_CONTROL);
  const wxTreeItemId target = event.GetItem();
  // The drop rebuilds the tree: not while the control still handles its drag.
  CallAfterOn(*this, [this, source, target, copy] { DropOn(source, target, copy); });
}

void TInstWaypointPage::OnBeginLabelEdit(wxTreeEvent &event) {
  if (!model_) {
    event.Veto();
    return;
  }
  const WpNodeRefT ref = RefOf(event.GetItem());
  // Nodes to rename keep the tree's in-place editor.
  if (model_->EditKind(ref) == wpEditET::weRenameEC) return;
  event.Veto();
  // Nodes edited by place veto the editor, and their edit runs after the event returns because it
  // rebuilds the tree.
  if (model_->EditKind(ref) == wpEditET::wePlaceEC)
    CallAfterOn(*this, [this, ref] {
      // model_ is checked again because the document may have been replaced before the deferred
      // call runs.
      if (model_ && model_->EditPlace(ref)) Changed();
    });
}

void TInstWaypointPage::OnEndLabelEdit(wxTreeEvent &event) {
  if (event.IsEditCancelled() || !model_) return;
  const WpNodeRefT ref = RefOf(event.GetItem());
  // The typed text and the ref are copied now, because the item and its editor may be gone when
  // the deferred rename runs.
  const std::string text = event.GetLabel().utf8_string();
  // The tree shows the route's display text again, not what was typed.
  event.Veto();
  CallAfterOn(*this, [this, ref, text] {
    if (model_ && model_->RenameRoute(ref, text)) Changed();
  });
}
