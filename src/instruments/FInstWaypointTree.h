// The waypoint and route tree of the instrument settings windows, without
// display: what the tree shows of a waypoint document (two roots, sorted
// children, the competition route first), which of its commands apply to a
// node, and the commands themselves (add, edit, remove, copy, paste, drop).
// A window mirrors Roots() into its tree control and addresses nodes by
// WpNodeRefT; after every command it calls Build() again and selects
// Find(level, data) of the node that was selected before.
//
// Places come from the log book through instruments/FInstLogBook.h (the
// registered log book; without one no place is chosen and nothing is added).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "instruments/FInstWaypointDocs.h"

// The route that instruments fly as the task: always listed first.
inline constexpr const char *kCompetitionRouteName = "COMPETITION-ROUTE";

enum class wpNodeKindET { wnWaypointsRootEC, wnRoutesRootEC, wnWaypointEC, wnRouteEC, wnRoutePointEC };

// A node: root (-1, -1), waypoint or route (child, -1), route point
// (child, point); root 0 holds the waypoints, root 1 the routes.
struct WpNodeRefT {
  int root = -1, child = -1, point = -1;
  bool Valid() const { return root >= 0; }
  // 0 for roots, 1 for waypoints and routes, 2 for route points.
  int Level() const { return root < 0 ? -1 : child < 0 ? 0 : point < 0 ? 1 : 2; }
  friend bool operator==(const WpNodeRefT &, const WpNodeRefT &) = default;
};

struct WpTreeNodeT {
  wpNodeKindET Kind = wpNodeKindET::wnWaypointsRootEC;
  std::string Text;
  // The waypoint, route or route point; null for the roots.
  std::shared_ptr<InstWaypointItemCT> Data;
  // Roots and routes bold; the competition route bold and italic.
  bool Bold = false, Italic = false;
  std::vector<WpTreeNodeT> Children;
};

// Which commands apply to the selected node.
struct WpActionStatesT {
  bool Add = true, Edit = false, Remove = false, Copy = false, Paste = false;
  friend bool operator==(const WpActionStatesT &, const WpActionStatesT &) = default;
};

// What Remove did: done, or refused because a route still uses the
// waypoint (then RouteName names the first such route).
struct WpRemoveResultT {
  bool Done = false;
  std::string WaypointName, RouteName;
};

// What Edit asks of the window.
enum class wpEditET { weNoneEC, weRenameEC, wePlaceEC };

class WaypointTreeModelCT {
 public:
  // The document stays the caller's and must outlive the model.
  explicit WaypointTreeModelCT(InstWaypointsCT &doc) : doc_(doc) {}

  // Moves the first route named kCompetitionRouteName (ignoring case) that
  // stands after the head of the route list to the head, then makes both
  // roots: "<1367> (n) <1474>" with the waypoints sorted by text, and
  // "<1368> (n)" with the routes sorted by text, each with its points in
  // route order.
  void Build();
  const std::vector<WpTreeNodeT> &Roots() const { return roots_; }
  // The node at ref; null when there is none.
  const WpTreeNodeT *Node(const WpNodeRefT &ref) const;
  // The first node (in tree order) of that level holding that data; an
  // invalid ref when none. Roots match by level alone when data is null.
  WpNodeRefT Find(int level, const InstWaypointItemCT *data) const;

  WpActionStatesT ActionStates(const WpNodeRefT &selected) const;

  // Adds by the selected node: on the waypoints root or a waypoint (or
  // with nothing selected) a waypoint to the list; on a route a waypoint at
  // its head; on a route point a waypoint after it; on the routes root an
  // empty route "Route<n+1>". The new waypoint comes from the place dialog
  // (mode 0, place 0); no chosen place adds nothing. A waypoint of the same
  // name, else of the same id, already in the list is used instead of the
  // new one. True when the document changed.
  bool Add(const WpNodeRefT &selected);
  // What editing the node means: renaming a route in place, the place
  // dialog for a waypoint or route point, nothing for roots.
  wpEditET EditKind(const WpNodeRefT &selected) const;
  // The place dialog for the waypoint of the node: on the first place whose
  // name begins with the waypoint's name (a bound look-up: quotes, "%" and
  // "_" are plain characters), or a new place made from the waypoint when
  // there is none. True (document modified) when a place was chosen.
  bool EditPlace(const WpNodeRefT &selected);
  // Renames the route of the node from its edited tree text: the first
  // "(count)" of its point count and the blanks around it are dropped
  // ("Race (3) " gives "Race", "My (3) Route" gives "My Route"). An empty
  // result keeps the old name. True
  // when the name changed.
  bool RenameRoute(const WpNodeRefT &selected, const std::string &text);
  // Empties the clipboard, then removes a route (its waypoints stay in the
  // list), a point from its route, or a waypoint that no route uses.
  WpRemoveResultT Remove(const WpNodeRefT &selected);
  // The clipboard := the node's data (cleared for a root). False for none.
  bool Copy(const WpNodeRefT &selected);
  // Pastes a copied route (a new route of the same name sharing its
  // waypoints, after the selected route or at the head) or a copied
  // waypoint into the selected route (after the selected point or at the
  // head; appended to the list when it is not in it). True when done.
  bool Paste(const WpNodeRefT &selected);

  // A dragged waypoint or route point may drop on a route or route point
  // other than itself.
  bool CanDrop(const WpNodeRefT &source, const WpNodeRefT &target) const;
  // Within its own route (and, without copy, between nodes of one parent)
  // the point moves to the target's place (the head when the target is the
  // route); otherwise a copy of the waypoint (name, position, altitude,
  // radius; a new id) goes into the target's route after the target point
  // or at the head. True when done.
  bool Drop(const WpNodeRefT &source, const WpNodeRefT &target, bool copy);

 private:
  InstRoutePtr RouteOf(const WpNodeRefT &ref) const;
  InstWaypointPtr WaypointOf(const WpNodeRefT &ref) const;
  // The index of a route point in its route; -1 for other nodes.
  int PointIndex(const WpNodeRefT &ref) const;
  InstWaypointPtr NewWaypointFromPlace();
  void Changed() { doc_.SetModified(true); }

  InstWaypointsCT &doc_;
  std::vector<WpTreeNodeT> roots_;
};

// True when name is kCompetitionRouteName, ignoring case.
bool IsCompetitionRoute(const std::string &name);
