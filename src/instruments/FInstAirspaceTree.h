// The airspace tree of the instrument settings windows, without display:
// one root per airspace sorted by name, its lines (description, warning
// distance, boundary items) made when it is expanded, the airspaces chosen
// for transfer and their counter, in-place edits through the display texts,
// adding and deleting, dragging boundary items, and the popup's states.
#pragma once

#include <string>
#include <vector>

#include "instruments/FInstWaypointDocs.h"
#include "util/UOperation.h"

// Documents larger than this show their rebuild through the operation.
inline constexpr std::size_t kAirspaceBusyCount = 200;

enum class asLineET { alAirspaceEC, alDescriptionEC, alWarnDistEC, alBoundEC };

// A line of the tree: an airspace root, or one of its child lines.
struct AsLineT {
  asLineET Kind = asLineET::alAirspaceEC;
  InstAirspaceCT *Airspace = nullptr;
  InstBoundItemCT *Item = nullptr;  // boundary lines only
  int Index = -1;                   // boundary lines: the item's index
  std::string Text;
  friend bool operator==(const AsLineT &a, const AsLineT &b) {
    return a.Kind == b.Kind && a.Airspace == b.Airspace && a.Item == b.Item;
  }
};

// Enabled items of the airspace popup.
struct AsMenuStatesT {
  bool Toggle = false, All = false, None = false, Area = false, Edit = false;
  bool NewAirspace = false, NewPoint = false, NewCircle = false, NewArc = false, Delete = false;
  friend bool operator==(const AsMenuStatesT &, const AsMenuStatesT &) = default;
};

enum class asNewItemET { niPointEC, niCircleEC, niArcEC };

class AirspaceTreeModelCT {
 public:
  // The document stays the caller's and must outlive the model.
  explicit AirspaceTreeModelCT(InstAirspacesCT &doc) : doc_(doc) {}

  // The roots sorted by text (ignoring case). With more than
  // kAirspaceBusyCount airspaces, `op` gets "loading <file>..." and the
  // percentage ("loading <file>...42%") as it goes.
  std::vector<AsLineT> Roots(OperationIntf &op) const;
  // The lines under an airspace: description, warning distance, then each
  // boundary item.
  static std::vector<AsLineT> Children(InstAirspaceCT &airspace);

  // "chosen / all".
  std::string CounterText() const;
  // Sets the choice of each airspace given; false when nothing changed.
  void SetChosen(const std::vector<InstAirspaceCT *> &airspaces, bool chosen);
  // Switches the choice of each airspace given.
  void ToggleChosen(const std::vector<InstAirspaceCT *> &airspaces);
  void SetAllChosen(bool chosen);

  // Reads the line's edited text back into its object and returns the
  // line's display text as the object gives it now. The document is marked
  // modified only when that text differs from the one before the edit; a
  // text equal to the line as shown changes nothing.
  std::string EditLine(const AsLineT &line, const std::string &text);

  // A new airspace: beside a selected one, its name, an empty description
  // and its warning distance; else the default airspace. Appended and
  // chosen; the document is marked modified.
  InstAirspaceCT *AddAirspace(const InstAirspaceCT *beside);
  // A new point, 10 km circle or arc (counter-clockwise, start 0.14 degrees
  // east and end 0.14 north of the centre) at the selected item's position
  // (the default position without one), after the selected item or at the
  // head. Returns the new item's index.
  int AddBoundItem(InstAirspaceCT &airspace, const InstBoundItemCT *selected, asNewItemET kind);
  // Deletes a boundary item or a whole airspace; description and warning
  // lines cannot be deleted (false). Returns true when done.
  bool DeleteLine(const AsLineT &line);

  // Only boundary lines drag, and only onto boundary lines.
  static bool CanDrop(const AsLineT &source, const AsLineT &target);
  // Within one airspace without copy the two items exchange places; with
  // copy or onto another airspace a copy of the item (of its own class,
  // radius, direction and end points included) goes before the target.
  // Returns the target's former index; -1 when nothing was done.
  int Drop(const AsLineT &source, const AsLineT &target, bool copy);

  // The popup's states for the tree's selection: `selected` holds the
  // selected lines (the one line of a single selection first).
  static AsMenuStatesT MenuStates(bool treeHasNodes, const std::vector<AsLineT> &selected);

  InstAirspacesCT &Document() { return doc_; }

 private:
  InstAirspacesCT &doc_;
};
