/*
 * Implements the airspace page as a multi-select tree, a preview panel and a popup menu of
 * commands. The tree's top nodes are the document's airspaces, and their boundary lines are built
 * only when a node expands. Every command that changes the document calls the model, then
 * Changed() rebuilds the whole tree and notifies the host. roots_ maps each airspace pointer to
 * its new node, which is how expansion and selection survive the rebuild. In-place edits, drops
 * and the Esc take-back of a new line do their follow-up through CallAfterOn, after the tree's own
 * event has returned. The preview keeps the transform it last drew with, so that a rubber band can
 * select the airspaces whose outlines it catches.
 */
#include "instruments/gui/FInstAirspacePage.h"

#include <wx/dcbuffer.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/renderer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <set>

#include "platform/langmod/ULangLib.h"
#include "util/UUserDialogs.h"
#include "util/gui/UDeferredCall.h"
#include "util/gui/UPrtHelp.h"

namespace {

// The ids are consecutive from idAsToggle to idAsPrint, and the constructor binds that whole range
// in one call, so a new command must sit between them or the bound range must change.
enum {
  idAsToggle = wxID_HIGHEST + 3200,
  idAsAll,
  idAsNone,
  idAsArea,
  idAsEdit,
  idAsNewAirspace,
  idAsNewPoint,
  idAsNewCircle,
  idAsNewArc,
  idAsDelete,
  idAsPrint,
};

// State images: not chosen, chosen for transfer.
constexpr int kStateNotChosen = 0, kStateChosen = 1;

// Each tree node carries a copy of its line. The tree deletes this data with the node, and LineOf
// reads the line back from it.
class asItemDataT : public wxTreeItemData {
 public:
  explicit asItemDataT(const AsLineT &line) : Line(line) {}
  AsLineT Line;
};

// Draws the platform's own check box, 14 x 14 at (1, 1), into a white 16 x 16 bitmap. Selecting
// the null bitmap out of the memory context before returning finishes the drawing into the bitmap.
wxBitmap CheckBitmap(wxWindow *window, bool checked) {
  wxBitmap bitmap(16, 16);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  wxRendererNative::Get().DrawCheckBox(window, dc, wxRect(1, 1, 14, 14), checked ? static_cast<int>(wxCONTROL_CHECKED) : 0);
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

}  // namespace

TInstAirspacePage::TInstAirspacePage(wxWindow *parent) : llFormT(parent) {
  stateImages_ = std::make_unique<wxImageList>(16, 16, true, 2);
  // The order of adding fixes the state indices: image 0 is the empty box (kStateNotChosen) and
  // image 1 the checked one (kStateChosen), as SetChosenImage expects.
  stateImages_->Add(CheckBitmap(this, false));
  stateImages_->Add(CheckBitmap(this, true));
  tvAirspace->SetStateImageList(stateImages_.get());
  // The paint handler fills the whole area itself through a wxAutoBufferedPaintDC, which needs the
  // paint background style.
  pbAirspace->SetBackgroundStyle(wxBG_STYLE_PAINT);
  pbAirspace->SetMinSize(wxSize(-1, 60));

  tvAirspace->Bind(wxEVT_TREE_ITEM_EXPANDING, &TInstAirspacePage::OnExpanding, this);
  tvAirspace->Bind(wxEVT_TREE_SEL_CHANGED, &TInstAirspacePage::OnSelChanged, this);
  tvAirspace->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &TInstAirspacePage::OnBeginLabelEdit, this);
  tvAirspace->Bind(wxEVT_TREE_END_LABEL_EDIT, &TInstAirspacePage::OnEndLabelEdit, this);
  tvAirspace->Bind(wxEVT_TREE_BEGIN_DRAG, &TInstAirspacePage::OnBeginDrag, this);
  tvAirspace->Bind(wxEVT_TREE_END_DRAG, &TInstAirspacePage::OnEndDrag, this);
  tvAirspace->Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, &TInstAirspacePage::OnTreeRightClick, this);
  tvAirspace->Bind(wxEVT_KEY_DOWN, &TInstAirspacePage::OnKeyDown, this);
  tvAirspace->Bind(wxEVT_CHAR, &TInstAirspacePage::OnChar, this);
  // The choice changes only through the toggle, all and none.
  tvAirspace->Bind(wxEVT_TREE_STATE_IMAGE_CLICK, [](wxTreeEvent &) {});
  pbAirspace->Bind(wxEVT_PAINT, &TInstAirspacePage::OnPaint, this);
  pbAirspace->Bind(wxEVT_LEFT_DOWN, &TInstAirspacePage::OnMouseDown, this);
  pbAirspace->Bind(wxEVT_MOTION, &TInstAirspacePage::OnMouseMove, this);
  pbAirspace->Bind(wxEVT_LEFT_UP, &TInstAirspacePage::OnMouseUp, this);
  // A right click on the preview opens the same menu as the tree, and its commands act on the
  // tree's selection.
  pbAirspace->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent &) {
    const auto menu = MakePopupMenu();
    pbAirspace->PopupMenu(menu.get());
  });
  // The outlines are fitted into the whole client rectangle, so any new size needs a full redraw.
  // Skip lets the size event's normal handling go on.
  pbAirspace->Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
    pbAirspace->Refresh();
    e.Skip();
  });
  // One binding covers the whole id range, and OnMenu sorts the commands out by id.
  Bind(wxEVT_MENU, &TInstAirspacePage::OnMenu, this, idAsToggle, idAsPrint);
}

TInstAirspacePage::~TInstAirspacePage() {
  // The tree holds the image list's pointer; it goes before the list.
  tvAirspace->SetStateImageList(nullptr);
}

// The model is made anew for each document and works on it by reference. With a null document
// model_ stays null, so every command that checks model_ does nothing, and the rebuild leaves an
// empty tree.
void TInstAirspacePage::SetDocument(InstAirspacesCT *doc) {
  doc_ = doc;
  model_ = doc ? std::make_unique<AirspaceTreeModelCT>(*doc) : nullptr;
  RefreshTree();
}

// The label of the first static box among the page's children, or empty when there is none;
// DoPrint uses it as the printout's caption.
wxString TInstAirspacePage::GroupCaption() const {
  for (wxWindow *child : GetChildren())
    if (auto *box = dynamic_cast<wxStaticBox *>(child)) return box->GetLabel();
  return {};
}

// An invalid id and the hidden top node also give the default line, so callers can always test
// line.Airspace or line.Kind without checking the id first.
AsLineT TInstAirspacePage::LineOf(const wxTreeItemId &item) const {
  if (!item.IsOk()) return {};
  const auto *data = dynamic_cast<asItemDataT *>(tvAirspace->GetItemData(item));
  return data ? data->Line : AsLineT{};
}

wxTreeItemId TInstAirspacePage::RootOf(const InstAirspaceCT *airspace) const {
  const auto it = roots_.find(airspace);
  return it == roots_.end() ? wxTreeItemId() : it->second;
}

// The child lines exist only once the root has been expanded, so the root is expanded first. A
// line matches by kind and index; invalid when the airspace has no root node or no line has that
// index.
wxTreeItemId TInstAirspacePage::ItemLineOf(const InstAirspaceCT *airspace, int index) {
  const wxTreeItemId root = RootOf(airspace);
  if (!root.IsOk()) return {};
  if (!tvAirspace->IsExpanded(root)) tvAirspace->Expand(root);
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tvAirspace->GetFirstChild(root, cookie); c.IsOk(); c = tvAirspace->GetNextChild(root, cookie)) {
    const AsLineT line = LineOf(c);
    if (line.Kind == asLineET::alBoundEC && line.Index == index) return c;
  }
  return {};
}

// Deleting first removes the placeholder child, or the lines of an earlier expansion, so a node
// that expands again gets no duplicates. A line without an airspace keeps no children at all.
void TInstAirspacePage::FillChildren(const wxTreeItemId &root) {
  const AsLineT line = LineOf(root);
  tvAirspace->DeleteChildren(root);
  if (!line.Airspace) return;
  for (const AsLineT &child : AirspaceTreeModelCT::Children(*line.Airspace))
    tvAirspace->AppendItem(root, wxString::FromUTF8(child.Text), -1, -1, new asItemDataT(child));
}

void TInstAirspacePage::SetChosenImage(const wxTreeItemId &root, bool chosen) {
  tvAirspace->SetItemState(root, chosen ? kStateChosen : kStateNotChosen);
}

// Throws on if the model fails while building the roots; the tree is then thawed, and only the
// roots appended so far remain.
void TInstAirspacePage::RefreshTree() {
  // What stays: the expanded airspaces and the selected lines.
  std::set<const InstAirspaceCT *> expanded;
  for (const auto &[airspace, item] : roots_)
    if (item.IsOk() && tvAirspace->IsExpanded(item)) expanded.insert(airspace);
  // Read before the tree is emptied, because SelectedLines reads the nodes themselves.
  const std::vector<AsLineT> selected = SelectedLines();

  // While set, OnSelChanged leaves the counter alone and DrawPreview paints only the background,
  // because the tree is half built.
  refreshing_ = true;
  lbAirspaceSel->SetLabel(wxString());
  tvAirspace->Freeze();
  roots_.clear();
  tvAirspace->DeleteAllItems();
  // The airspaces become children of this top node, which has no item data, so LineOf gives it the
  // default line.
  const wxTreeItemId top = tvAirspace->AddRoot(wxString());
  try {
    if (model_) {
      NullOperationCT quiet;
      // A fresh operation from opSource_ comes first, then the host's op_, then the quiet one that
      // reports nothing. `made` owns the fresh one for the length of the loop.
      const std::unique_ptr<OperationIntf> made = opSource_ ? opSource_() : nullptr;
      OperationIntf &op = made ? *made : op_ ? *op_ : quiet;
      for (const AsLineT &root : model_->Roots(op)) {
        const wxTreeItemId item = tvAirspace->AppendItem(top, wxString::FromUTF8(root.Text), -1, -1, new asItemDataT(root));
        // The placeholder child has no data. OnExpanding replaces it with the real lines.
        tvAirspace->AppendItem(item, wxString());  // shows the expand button
        SetChosenImage(item, root.Airspace->Selected);
        // roots_ is keyed by the airspace's address, so nodes are found again only for airspaces
        // whose objects survived the change.
        roots_[root.Airspace] = item;
      }
    }
  } catch (...) {
    // Put the tree and the flag back as on the normal path before the exception leaves.
    tvAirspace->Thaw();
    refreshing_ = false;
    UpdateCounter();
    throw;
  }
  // Expanding refills each node's lines from the model, so the child lines have to exist before
  // the selection below is restored.
  for (const InstAirspaceCT *airspace : expanded)
    if (const wxTreeItemId item = RootOf(airspace); item.IsOk()) tvAirspace->Expand(item);
  // Airspace lines are selected again by their root. Child lines are matched by comparing whole
  // lines, and only under a root that is expanded again.
  for (const AsLineT &line : selected) {
    const wxTreeItemId root = RootOf(line.Airspace);
    if (!root.IsOk()) continue;
    if (line.Kind == asLineET::alAirspaceEC) {
      tvAirspace->SelectItem(root, true);
      continue;
    }
    // A collapsed root has only its placeholder, so none of its lines can match.
    if (!tvAirspace->IsExpanded(root)) continue;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tvAirspace->GetFirstChild(root, cookie); c.IsOk(); c = tvAirspace->GetNextChild(root, cookie))
      if (LineOf(c) == line) tvAirspace->SelectItem(c, true);
  }
  tvAirspace->Thaw();
  refreshing_ = false;
  // Index 1 of the choice means merge, the same mapping TakeMergeChoice reads back.
  cbAirspaceMerge->SetSelection(doc_ && doc_->Merge ? 1 : 0);
  UpdateCounter();
}

void TInstAirspacePage::TakeMergeChoice() {
  if (doc_) doc_->Merge = cbAirspaceMerge->GetSelection() == 1;
}

// The preview is refreshed too, because it draws the tree's selection and the chosen flags.
void TInstAirspacePage::UpdateCounter() {
  pbAirspace->Refresh();
  lbAirspaceSel->SetLabel(model_ ? wxString::FromUTF8(model_->CounterText()) : wxString());
}

// The tree is rebuilt before the callback runs, so the host sees the new state.
void TInstAirspacePage::Changed() {
  RefreshTree();
  if (onChange_) onChange_();
}

// Lines come in the order the tree reports its selections. The hidden root and the placeholder
// give default lines.
std::vector<AsLineT> TInstAirspacePage::SelectedLines() const {
  std::vector<AsLineT> lines;
  wxArrayTreeItemIds ids;
  tvAirspace->GetSelections(ids);
  for (const auto &id : ids) lines.push_back(LineOf(id));
  return lines;
}

// Only airspace lines that carry an airspace count, so a selection made only of child lines gives
// an empty list and the toggle changes nothing.
std::vector<InstAirspaceCT *> TInstAirspacePage::SelectedAirspaces() const {
  std::vector<InstAirspaceCT *> result;
  for (const AsLineT &line : SelectedLines())
    if (line.Kind == asLineET::alAirspaceEC && line.Airspace) result.push_back(line.Airspace);
  return result;
}

// The focused node wins, and the first selected node stands in when nothing has the focus. False
// for no node, the hidden root or the placeholder.
bool TInstAirspacePage::CurrentAirspace(InstAirspaceCT *&airspace, InstBoundItemCT *&item) const {
  wxArrayTreeItemIds ids;
  tvAirspace->GetSelections(ids);
  wxTreeItemId current = tvAirspace->GetFocusedItem();
  if (!current.IsOk() && !ids.empty()) current = ids[0];
  const AsLineT line = LineOf(current);
  airspace = line.Airspace;
  item = line.Item;
  return airspace != nullptr;
}

// With an invalid item the selection is only emptied, and nothing gets the focus.
void TInstAirspacePage::SelectOnly(const wxTreeItemId &item) {
  tvAirspace->UnselectAll();
  if (!item.IsOk()) return;
  tvAirspace->SelectItem(item);
  tvAirspace->SetFocusedItem(item);
  tvAirspace->EnsureVisible(item);
}

AsMenuStatesT TInstAirspacePage::MenuStates() const {
  wxTreeItemIdValue cookie;
  // True when the hidden top has at least one airspace under it.
  const bool hasNodes = tvAirspace->GetFirstChild(tvAirspace->GetRootItem(), cookie).IsOk();
  return AirspaceTreeModelCT::MenuStates(model_ && hasNodes, SelectedLines());
}

void TInstAirspacePage::DoToggle() {
  if (!model_) return;
  const auto airspaces = SelectedAirspaces();
  model_->ToggleChosen(airspaces);
  // The images are read back from each airspace's flag after the model has toggled them, and only
  // the toggled roots are redrawn.
  for (InstAirspaceCT *a : airspaces) SetChosenImage(RootOf(a), a->Selected);
  UpdateCounter();
}

// Every root gets the same image without reading each airspace back.
void TInstAirspacePage::DoSelectAll(bool chosen) {
  if (!model_) return;
  model_->SetAllChosen(chosen);
  for (const auto &[airspace, item] : roots_) SetChosenImage(item, chosen);
  UpdateCounter();
}

// The edit starts only when exactly one node is selected, even when the menu state allows it.
void TInstAirspacePage::DoEdit() {
  if (!MenuStates().Edit) return;
  wxArrayTreeItemIds ids;
  tvAirspace->GetSelections(ids);
  if (ids.size() == 1) StartEdit(ids[0]);
}

// Clearing the flag first keeps an Esc from an earlier edit from counting for this one.
void TInstAirspacePage::StartEdit(const wxTreeItemId &item) {
  escPressed_ = false;
  wxTextCtrl *edit = tvAirspace->EditLabel(item);
  if (!edit) return;
  // The tree reports an Enter without change as cancelled too; only Esc
  // takes a just added line back.
  const auto noteEsc = [this](wxKeyEvent &e) {
    if (e.GetKeyCode() == WXK_ESCAPE) escPressed_ = true;
    e.Skip();
  };
  // Esc is watched in both key events. Skip leaves the edit control's own handling of the key in
  // place.
  edit->Bind(wxEVT_CHAR, noteEsc);
  edit->Bind(wxEVT_KEY_DOWN, noteEsc);
}

void TInstAirspacePage::DoAddAirspace() {
  if (!model_ || !MenuStates().NewAirspace) return;
  InstAirspaceCT *beside = nullptr;
  InstBoundItemCT *item = nullptr;
  CurrentAirspace(beside, item);
  // The model places the new airspace by the current one (`beside`, null when there is none). The
  // node is looked up only after Changed, because the rebuild replaces every node.
  InstAirspaceCT *fresh = model_->AddAirspace(beside);
  Changed();
  const wxTreeItemId node = RootOf(fresh);
  tvAirspace->Expand(node);
  SelectOnly(node);
  // Set before the edit starts, so that an Esc in the edit deletes the new airspace again in
  // OnEndLabelEdit.
  newItem_ = true;
  StartEdit(node);
}

void TInstAirspacePage::DoAddBoundItem(asNewItemET kind) {
  InstAirspaceCT *airspace = nullptr;
  InstBoundItemCT *item = nullptr;
  if (!model_ || !MenuStates().NewPoint || !CurrentAirspace(airspace, item)) return;
  // The model returns the index of the new line, the only way to find its node after the rebuild.
  const int at = model_->AddBoundItem(*airspace, item, kind);
  Changed();
  const wxTreeItemId node = ItemLineOf(airspace, at);
  SelectOnly(node);
  newItem_ = true;
  if (node.IsOk()) StartEdit(node);
}

// Deletes the line of the first selected node. The node to select next is settled beforehand,
// because Changed replaces every node.
void TInstAirspacePage::DoDelete() {
  if (!model_ || !MenuStates().Delete) return;
  wxArrayTreeItemIds ids;
  tvAirspace->GetSelections(ids);
  const AsLineT line = LineOf(ids[0]);
  InstAirspaceCT *airspace = line.Airspace;
  // The next sibling, else the previous one, is selected afterwards.
  const InstAirspaceCT *nextAirspace = nullptr;
  // Only the neighbouring airspace's pointer is kept, and its root is looked up after the rebuild.
  // With no neighbour it stays null, and SelectOnly then leaves the selection empty.
  if (line.Kind == asLineET::alAirspaceEC) {
    wxTreeItemId next = tvAirspace->GetNextSibling(ids[0]);
    if (!next.IsOk()) next = tvAirspace->GetPrevSibling(ids[0]);
    nextAirspace = LineOf(next).Airspace;
  }
  const int index = line.Index;
  // When the model refuses, neither the tree nor the selection changes.
  if (!model_->DeleteLine(line)) return;
  // Emptying the selection first leaves the rebuild nothing to restore, so the old selection
  // cannot land on a different line that now has the same index.
  tvAirspace->UnselectAll();
  Changed();
  if (line.Kind == asLineET::alBoundEC) {
    const int count = static_cast<int>(airspace->Bounds.size());
    SelectOnly(index < count ? ItemLineOf(airspace, index) : RootOf(airspace));
  } else {
    SelectOnly(RootOf(nextAirspace));
  }
  pbAirspace->Refresh();
}

// Prints the tree as it is shown, collapsed nodes included, under the product name and the group
// box's caption.
void TInstAirspacePage::DoPrint() {
  if (!printer_) return;
  PrintTreeView(*printer_, PrintPageTexts().ProductName, GroupCaption().utf8_string(), *tvAirspace);
}

bool TInstAirspacePage::DropOn(const wxTreeItemId &source, const wxTreeItemId &target, bool copy) {
  if (!model_) return false;
  const AsLineT from = LineOf(source), to = LineOf(target);
  // The index of the dropped line in the target's airspace; a negative value means the model
  // refused.
  const int at = model_->Drop(from, to, copy);
  if (at < 0) return false;
  tvAirspace->UnselectAll();
  Changed();
  const wxTreeItemId root = RootOf(to.Airspace);
  // Collapsing makes the Expand in ItemLineOf refill the target's lines from the model before the
  // dropped line is looked up.
  tvAirspace->Collapse(root);
  SelectOnly(ItemLineOf(to.Airspace, at));
  return true;
}

// The enabled state of each entry comes from a single MenuStates call. The submenus are owned by
// the menu they are appended to, and the returned pointer owns the top menu.
std::unique_ptr<wxMenu> TInstAirspacePage::MakePopupMenu() {
  const AsMenuStatesT s = MenuStates();
  auto menu = std::make_unique<wxMenu>();
  auto *select = new wxMenu;
  select->Append(idAsToggle, "{1644,toggle}")->Enable(s.Toggle);
  select->Append(idAsAll, "{1642,all}")->Enable(s.All);
  select->Append(idAsNone, "{1643,none}")->Enable(s.None);
  select->Append(idAsArea, "{1645,area}...")->Enable(s.Area);
  menu->AppendSubMenu(select, "{1641,select}");
  menu->Append(idAsEdit, "{1471,edit}...")->Enable(s.Edit);
  auto *add = new wxMenu;
  add->Append(idAsNewAirspace, "{1646,airspace}...")->Enable(s.NewAirspace);
  add->Append(idAsNewPoint, "{1647,point}...")->Enable(s.NewPoint);
  add->Append(idAsNewCircle, "{1648,circle}...")->Enable(s.NewCircle);
  add->Append(idAsNewArc, "{1649,arc}...")->Enable(s.NewArc);
  menu->AppendSubMenu(add, "{1472,new}");
  menu->Append(idAsDelete, "{1473,delete}")->Enable(s.Delete);
  menu->AppendSeparator();
  menu->Append(idAsPrint, "{108,Print}")->Enable(printer_ != nullptr);
  // The labels are translated only at this point, once the whole menu has been built.
  TranslateComponent(menu.get());
  return menu;
}

// Ids in the bound range without a case, and any other id, are skipped on to the next handler.
void TInstAirspacePage::OnMenu(wxCommandEvent &event) {
  switch (event.GetId()) {
    case idAsToggle: DoToggle(); break;
    case idAsAll: DoSelectAll(true); break;
    case idAsNone: DoSelectAll(false); break;
    case idAsEdit: DoEdit(); break;
    case idAsNewAirspace: DoAddAirspace(); break;
    case idAsNewPoint: DoAddBoundItem(asNewItemET::niPointEC); break;
    case idAsNewCircle: DoAddBoundItem(asNewItemET::niCircleEC); break;
    case idAsNewArc: DoAddBoundItem(asNewItemET::niArcEC); break;
    case idAsDelete: DoDelete(); break;
    case idAsPrint: DoPrint(); break;
    default: event.Skip();
  }
}

// A right click outside the selection replaces it with the clicked node. One inside it keeps a
// multiple selection, so the commands act on all of it.
void TInstAirspacePage::OnTreeRightClick(wxTreeEvent &event) {
  if (event.GetItem().IsOk() && !tvAirspace->IsSelected(event.GetItem())) SelectOnly(event.GetItem());
  const auto menu = MakePopupMenu();
  PopupMenu(menu.get());
}

// Child lines and the placeholder are vetoed, since they have nothing under them. An airspace line
// refills its lines on every expansion, so they always show the model's state.
void TInstAirspacePage::OnExpanding(wxTreeEvent &event) {
  const AsLineT line = LineOf(event.GetItem());
  if (line.Kind != asLineET::alAirspaceEC || !line.Airspace) {
    event.Veto();
    return;
  }
  FillChildren(event.GetItem());
}

// The counter update is held back while RefreshTree rebuilds the nodes.
void TInstAirspacePage::OnSelChanged(wxTreeEvent &event) {
  if (!refreshing_) UpdateCounter();
  event.Skip();
}

// The hidden root and the placeholder cannot be renamed; every line with an airspace can.
void TInstAirspacePage::OnBeginLabelEdit(wxTreeEvent &event) {
  if (!LineOf(event.GetItem()).Airspace) event.Veto();
}

void TInstAirspacePage::OnEndLabelEdit(wxTreeEvent &event) {
  // Both flags are cleared on every path, so the next edit starts clean.
  const bool wasNew = newItem_ && escPressed_;
  newItem_ = false;
  escPressed_ = false;
  const AsLineT line = LineOf(event.GetItem());
  if (event.IsEditCancelled()) {
    // Esc while naming a line just added takes it back.
    if (wasNew && model_ && line.Airspace) {
      const wxTreeItemId item = event.GetItem();
      // The node is deleted after this event has returned, not from inside the tree's own
      // end-of-edit handling.
      CallAfterOn(*this, [this, item] {
        SelectOnly(item);
        DoDelete();
      });
    }
    return;
  }
  if (!model_ || !line.Airspace) return;
  // The text the node showed before the edit, compared with what the model returns.
  const wxString before = tvAirspace->GetItemText(event.GetItem());
  const std::string shown = model_->EditLine(line, event.GetLabel().utf8_string());
  const bool changed = wxString::FromUTF8(shown) != before;
  // The node shows the object's own text, not what was typed.
  event.Veto();
  tvAirspace->SetItemText(event.GetItem(), wxString::FromUTF8(shown));
  // Only a text that actually differs rebuilds the tree and notifies the host, and it happens
  // after this event has returned.
  if (changed) CallAfterOn(*this, [this] { Changed(); });
}

void TInstAirspacePage::OnBeginDrag(wxTreeEvent &event) {
  wxArrayTreeItemIds ids;
  tvAirspace->GetSelections(ids);
  // Only a single selected boundary line can be dragged; without Allow the tree starts no drag.
  if (ids.size() > 1 || LineOf(event.GetItem()).Kind != asLineET::alBoundEC) return;
  dragged_ = event.GetItem();
  event.Allow();
}

void TInstAirspacePage::OnEndDrag(wxTreeEvent &event) {
  const wxTreeItemId source = dragged_;
  // Cleared at once, so a drag that ends off a node leaves no stale source behind.
  dragged_ = wxTreeItemId();
  if (!source.IsOk() || !event.GetItem().IsOk()) return;
  // Ctrl is read at the moment of the drop, so it can be pressed or released during the drag.
  const bool copy = wxGetKeyState(WXK_CONTROL);
  const wxTreeItemId target = event.GetItem();
  // The drop rebuilds the tree, so it runs only after the tree has finished its drag event.
  CallAfterOn(*this, [this, source, target, copy] { DropOn(source, target, copy); });
}

void TInstAirspacePage::OnKeyDown(wxKeyEvent &event) {
  wxArrayTreeItemIds ids;
  // With nothing selected, or while a label is being edited, every key passes on, so Space and F2
  // reach the edit control.
  if (tvAirspace->GetSelections(ids) == 0 || tvAirspace->GetEditControl()) {
    event.Skip();
    return;
  }
  switch (event.GetKeyCode()) {
    case WXK_SPACE:
      DoToggle();
      return;  // the space does not reach the tree's search
    case WXK_F2:
      DoEdit();
      return;
    default:
      event.Skip();
  }
}

// Space is swallowed here too; OnKeyDown already toggled on it.
void TInstAirspacePage::OnChar(wxKeyEvent &event) {
  if (event.GetKeyCode() != WXK_SPACE) event.Skip();
}

// Paints the preview into the panel's client size and keeps the transform in transform_ for the
// rubber band.
void TInstAirspacePage::DrawPreview(wxDC &dc) {
  const wxSize size = pbAirspace->GetClientSize();
  AirspaceLookT look;
  look.Background = pbAirspace->GetBackgroundColour();
  // While the tree is rebuilt, without a document or while the document is busy, only the
  // background is painted. The reset transform then makes a rubber band select nothing.
  if (refreshing_ || !doc_ || doc_->Busy) {
    dc.SetBrush(wxBrush(look.Background));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(wxRect(size));
    transform_ = {};
    return;
  }
  AirspacePreviewDataT data;
  InstAirspaceCT *current = nullptr;
  InstBoundItemCT *item = nullptr;
  CurrentAirspace(current, item);
  const wxTreeItemId focused = tvAirspace->GetFocusedItem();
  // True when the focused node is a boundary line.
  const bool childLine = focused.IsOk() && LineOf(focused).Kind != asLineET::alAirspaceEC;
  const auto add = [&](const InstAirspaceCT *a) {
    const wxTreeItemId root = RootOf(a);
    // An airspace is drawn as selected when its root is selected or has the focus. Its own
    // Selected member is passed as the chosen-for-transfer flag.
    const bool selected = root.IsOk() && (tvAirspace->IsSelected(root) || root == focused);
    data.Airspaces.push_back({a, selected, a->Selected});
  };
  // With a boundary line focused, only that line's airspace is drawn, with the line's item on top;
  // otherwise every airspace is drawn.
  if (childLine && current) {
    add(current);
    data.CurrentItem = item;
  } else {
    for (const auto &a : doc_->Airspaces)
      if (a) add(a.get());
  }
  transform_ = DrawAirspacePreview(dc, wxRect(size), look, data);
  if (banding_) {
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // The band is drawn dotted over the outlines. A rectangle made from two points takes them in
    // any order, so dragging up or to the left works too.
    dc.DrawRectangle(wxRect(wxPoint(band_.from.x, band_.from.y), wxPoint(band_.to.x, band_.to.y)));
  }
}

// An exception from drawing is shown in a message box and does not leave the paint handler.
void TInstAirspacePage::OnPaint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(pbAirspace);
  try {
    DrawPreview(dc);
  } catch (const std::exception &e) {
    ShowMessage(e.what(), MsgIconET::miErrorEC);
  }
}

void TInstAirspacePage::OnMouseDown(wxMouseEvent &event) {
  event.Skip();
  // Double clicks start no band.
  if (event.ButtonDClick()) return;
  const wxTreeItemId focused = tvAirspace->GetFocusedItem();
  // While a boundary line has the focus the preview shows one airspace, and no band starts.
  if (focused.IsOk() && LineOf(focused).Kind != asLineET::alAirspaceEC) return;
  banding_ = true;
  band_ = {{event.GetX(), event.GetY()}, {event.GetX(), event.GetY()}};
  pbAirspace->SetCursor(wxCursor(wxCURSOR_CROSS));
  // The capture delivers the button-up event even when the mouse is released outside the panel.
  if (!pbAirspace->HasCapture()) pbAirspace->CaptureMouse();
}

void TInstAirspacePage::OnMouseMove(wxMouseEvent &event) {
  event.Skip();
  if (!banding_) return;
  band_.to = {event.GetX(), event.GetY()};
  pbAirspace->Refresh();
}

// Applies the band on release.
void TInstAirspacePage::OnMouseUp(wxMouseEvent &event) {
  event.Skip();
  if (!banding_) return;
  banding_ = false;
  band_.to = {event.GetX(), event.GetY()};
  if (pbAirspace->HasCapture()) pbAirspace->ReleaseMouse();
  pbAirspace->SetCursor(wxNullCursor);
  // Nothing is selected unless the band catches something, there is a document and the last paint
  // produced a valid transform.
  if (band_.Catches() && doc_ && transform_.Valid()) {
    std::vector<const InstAirspaceCT *> airspaces;
    // airspaces and outlines are filled in step, so each index that OutlinesInBand returns names
    // the same airspace in both.
    std::vector<InstBoundListCT> outlines;
    for (const auto &a : doc_->Airspaces) {
      if (!a) continue;
      airspaces.push_back(a.get());
      outlines.push_back(a->GetPolygon());
    }
    // The indices of the outlines the band catches, under the transform the preview last drew
    // with.
    const std::vector<std::size_t> caught = OutlinesInBand(outlines, transform_, band_);
    tvAirspace->Freeze();
    tvAirspace->UnselectAll();
    wxTreeItemId first;
    for (std::size_t i : caught) {
      const wxTreeItemId root = RootOf(airspaces[i]);
      if (!root.IsOk()) continue;
      tvAirspace->SelectItem(root, true);
      // The first caught airspace that has a root node gets the focus and is scrolled into view.
      if (!first.IsOk()) first = root;
    }
    tvAirspace->Thaw();
    tvAirspace->SetFocus();
    if (first.IsOk()) {
      tvAirspace->SetFocusedItem(first);
      tvAirspace->EnsureVisible(first);
    }
  }
  // Redraws without the band.
  pbAirspace->Refresh();
}
