/*
 * WaypointTreeModelCT mirrors doc_'s Waypoints and Routes as two root nodes, waypoints at root 0
 * and routes at root 1. A WpNodeRefT (root, child, point) addresses a node, with a negative index
 * ending the path. Refs index roots_ as the last Build left it. The edit methods change doc_ and
 * report through Changed(), but never touch roots_ themselves. Route points and the waypoint list
 * share InstWaypointCT objects by pointer, which Add, Remove and Paste rely on. The document's
 * weak Clipboard drives copy and paste.
 */
#include "instruments/FInstWaypointTree.h"

#include <algorithm>

#include "instruments/FInstLogBook.h"
#include "platform/langmod/ULangLib.h"
#include "util/UStrLib.h"

namespace {

bool LessByText(const WpTreeNodeT &a, const WpTreeNodeT &b) {
  // Case-insensitive first, with exact bytes breaking ties: "Alpha" sorts before "alpha". The
  // order is therefore total and the sort result fixed.
  const std::string la = LowerAscii(a.Text), lb = LowerAscii(b.Text);
  return la != lb ? la < lb : a.Text < b.Text;
}

std::string Trimmed(std::string s) {
  // Only blanks are trimmed: "  x " gives "x", and an all-blank string gives an empty one.
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

// The name is uppercased before it is compared with kCompetitionRouteName.
bool IsCompetitionRoute(const std::string &name) { return UpperAscii(name) == kCompetitionRouteName; }

void WaypointTreeModelCT::Build() {
  auto &routes = doc_.Routes;
  const auto isCompetition = [](const InstRoutePtr &r) { return r && IsCompetitionRoute(r->Name); };
  // A second route of that name stays where it is when the head is one.
  if (!routes.empty() && !isCompetition(routes.front())) {
    // Moves the first competition route behind the head to the front, keeping the others' order:
    // [A, B, COMP, C] becomes [COMP, A, B, C]. This reorders doc_.Routes itself, not just the
    // tree.
    const auto competition = std::find_if(routes.begin() + 1, routes.end(), isCompetition);
    if (competition != routes.end()) std::rotate(routes.begin(), competition, competition + 1);
  }

  roots_.clear();
  WpTreeNodeT waypoints;
  waypoints.Kind = wpNodeKindET::wnWaypointsRootEC;
  waypoints.Text = GetLangStr(1367) + " (" + std::to_string(doc_.Waypoints.size()) + ") " + GetLangStr(1474);
  waypoints.Bold = true;
  for (const auto &wp : doc_.Waypoints) {
    if (!wp) continue;
    waypoints.Children.push_back({wpNodeKindET::wnWaypointEC, wp->GetDisplayText(), wp, false, false, {}});
  }
  // Null entries got no node.
  std::stable_sort(waypoints.Children.begin(), waypoints.Children.end(), LessByText);

  WpTreeNodeT routeRoot;
  routeRoot.Kind = wpNodeKindET::wnRoutesRootEC;
  routeRoot.Text = GetLangStr(1368) + " (" + std::to_string(routes.size()) + ")";
  routeRoot.Bold = true;
  for (const auto &route : routes) {
    if (!route) continue;
    WpTreeNodeT node{wpNodeKindET::wnRouteEC, route->GetDisplayText(), route, true, IsCompetitionRoute(route->Name),
                     {}};
    // Point nodes keep the route's order; only the route nodes are sorted.
    for (const auto &point : route->Points)
      if (point) node.Children.push_back({wpNodeKindET::wnRoutePointEC, point->GetDisplayText(), point, false, false, {}});
    routeRoot.Children.push_back(std::move(node));
  }
  // Sorted by text, but the competition route at the head of the list
  // stays the first node, as the instrument gets it first.
  const bool pinned = !routes.empty() && isCompetition(routes.front()) && !routeRoot.Children.empty();
  // Because route nodes are sorted, ref.child is not an index into doc_.Routes; routes are always
  // reached through a node's Data.
  std::stable_sort(routeRoot.Children.begin() + (pinned ? 1 : 0), routeRoot.Children.end(), LessByText);

  // RouteOf depends on this order: root 1 holds the routes.
  roots_.push_back(std::move(waypoints));
  roots_.push_back(std::move(routeRoot));
}

const WpTreeNodeT *WaypointTreeModelCT::Node(const WpNodeRefT &ref) const {
  // Each level checks its index: {1, 2, -1} gives the third route node, and an index past the end
  // gives nullptr.
  if (ref.root < 0 || ref.root >= static_cast<int>(roots_.size())) return nullptr;
  const WpTreeNodeT *node = &roots_[ref.root];
  if (ref.child < 0) return node;
  if (ref.child >= static_cast<int>(node->Children.size())) return nullptr;
  node = &node->Children[ref.child];
  if (ref.point < 0) return node;
  if (ref.point >= static_cast<int>(node->Children.size())) return nullptr;
  return &node->Children[ref.point];
}

// Compares pointers at the given level only and returns the first match in tree order; with no
// match it returns a default ref.
WpNodeRefT WaypointTreeModelCT::Find(int level, const InstWaypointItemCT *data) const {
  for (int r = 0; r < static_cast<int>(roots_.size()); ++r) {
    if (level == 0 && roots_[r].Data.get() == data) return {r, -1, -1};
    for (int c = 0; c < static_cast<int>(roots_[r].Children.size()); ++c) {
      const auto &child = roots_[r].Children[c];
      if (level == 1 && child.Data.get() == data) return {r, c, -1};
      for (int p = 0; level == 2 && p < static_cast<int>(child.Children.size()); ++p)
        if (child.Children[p].Data.get() == data) return {r, c, p};
    }
  }
  return {};
}

InstRoutePtr WaypointTreeModelCT::RouteOf(const WpNodeRefT &ref) const {
  // A point ref yields the route of its parent node; root 0 never yields a route.
  if (ref.root != 1 || ref.child < 0) return nullptr;
  const WpTreeNodeT *node = Node({ref.root, ref.child, -1});
  return node ? std::dynamic_pointer_cast<InstRouteCT>(node->Data) : nullptr;
}

InstWaypointPtr WaypointTreeModelCT::WaypointOf(const WpNodeRefT &ref) const {
  const WpTreeNodeT *node = Node(ref);
  // Roots and route nodes give nullptr because the cast fails.
  return node ? std::dynamic_pointer_cast<InstWaypointCT>(node->Data) : nullptr;
}

int WaypointTreeModelCT::PointIndex(const WpNodeRefT &ref) const {
  const InstRoutePtr route = RouteOf(ref);
  // Valid only for a point inside its route's bounds; the result is the ref's own point index.
  if (!route || ref.point < 0 || ref.point >= static_cast<int>(route->Points.size())) return -1;
  return ref.point;
}

WpActionStatesT WaypointTreeModelCT::ActionStates(const WpNodeRefT &selected) const {
  WpActionStatesT states;
  const WpTreeNodeT *node = Node(selected);
  const bool hasData = node && node->Data;
  // Root nodes carry no Data, so they can be neither edited, removed nor copied.
  states.Edit = states.Remove = states.Copy = hasData;
  const auto clip = doc_.Clipboard.lock();
  // An expired clipboard allows no paste. A route pastes onto a route or the routes root, a
  // waypoint onto a route or one of its points.
  if (clip && node) {
    if (std::dynamic_pointer_cast<InstRouteCT>(clip))
      states.Paste = node->Kind == wpNodeKindET::wnRouteEC || node->Kind == wpNodeKindET::wnRoutesRootEC;
    else if (std::dynamic_pointer_cast<InstWaypointCT>(clip))
      states.Paste = node->Kind == wpNodeKindET::wnRouteEC || node->Kind == wpNodeKindET::wnRoutePointEC;
  }
  return states;
}

InstWaypointPtr WaypointTreeModelCT::NewWaypointFromPlace() {
  auto wp = std::make_shared<InstWaypointCT>();
  int placeNr = 0;
  // A placeNr of 0 or below means no place was chosen.
  InstSelectWaypointPlace(placeNr, 0, *wp);
  if (placeNr <= 0) return nullptr;
  // A waypoint already in the list with the same name or id is returned instead, and the list
  // stays unchanged.
  if (auto same = doc_.Waypoints.FindByName(wp->name)) return same;
  if (auto same = doc_.Waypoints.FindById(wp->GetId())) return same;
  doc_.Waypoints.push_back(wp);
  return wp;
}

bool WaypointTreeModelCT::Add(const WpNodeRefT &selected) {
  const WpTreeNodeT *node = Node(selected);
  // No selection counts as the waypoints root.
  const wpNodeKindET kind = node ? node->Kind : wpNodeKindET::wnWaypointsRootEC;
  if (kind == wpNodeKindET::wnRoutesRootEC) {
    auto route = std::make_shared<InstRouteCT>();
    // The name counts the routes: with 2 routes the new one is "Route3".
    route->Name = "Route" + std::to_string(doc_.Routes.size() + 1);
    doc_.Routes.push_back(route);
    Changed();
    return true;
  }
  const InstRoutePtr route = RouteOf(selected);
  // After the selected point; when a route node is selected, at the head of the route.
  const int at = kind == wpNodeKindET::wnRoutePointEC ? PointIndex(selected) + 1 : 0;
  const size_t countBefore = doc_.Waypoints.size();
  const InstWaypointPtr wp = NewWaypointFromPlace();
  if (!wp) return false;
  // A route takes the waypoint even when it came from the list; without a route only a new list
  // entry counts as added.
  if (route) {
    route->Points.insert(route->Points.begin() + std::clamp<int>(at, 0, route->Points.size()), wp);
  } else if (doc_.Waypoints.size() == countBefore) {
    return false;  // the place's waypoint is in the list already
  }
  Changed();
  return true;
}

wpEditET WaypointTreeModelCT::EditKind(const WpNodeRefT &selected) const {
  const WpTreeNodeT *node = Node(selected);
  if (!node || !node->Data) return wpEditET::weNoneEC;
  // Route nodes are renamed, while waypoints and route points are placed again.
  return node->Kind == wpNodeKindET::wnRouteEC ? wpEditET::weRenameEC : wpEditET::wePlaceEC;
}

bool WaypointTreeModelCT::EditPlace(const WpNodeRefT &selected) {
  const InstWaypointPtr wp = EditKind(selected) == wpEditET::wePlaceEC ? WaypointOf(selected) : nullptr;
  if (!wp) return false;
  int placeNr = InstPlaceByNamePrefix(wp->name);
  InstSelectWaypointPlace(placeNr, placeNr <= 0 ? 1 : 0, *wp);
  // A placeNr of 0 or below means nothing was chosen, so nothing counts as changed.
  if (placeNr <= 0) return false;
  Changed();
  return true;
}

bool WaypointTreeModelCT::RenameRoute(const WpNodeRefT &selected, const std::string &text) {
  const WpTreeNodeT *node = Node(selected);
  const InstRoutePtr route = node && node->Kind == wpNodeKindET::wnRouteEC ? RouteOf(selected) : nullptr;
  if (!route) return false;
  std::string name = text;
  // Removes the point count as shown in the node text, with its blanks: a route of 3 points named
  // "Alps (3)" becomes "Alps". Only the first occurrence is removed.
  const std::string count = "(" + std::to_string(route->Points.size()) + ")";
  if (const auto pos = name.find(count); pos != std::string::npos) {
    auto begin = pos, end = pos + count.size();
    while (begin > 0 && name[begin - 1] == ' ') --begin;
    while (end < name.size() && name[end] == ' ') ++end;
    // Words on both sides stay apart: "My (3) Route" gives "My Route".
    name.replace(begin, end - begin, begin > 0 && end < name.size() ? " " : "");
  }
  name = Trimmed(name);
  // An empty or unchanged name reports no change.
  if (name.empty() || name == route->Name) return false;
  route->Name = name;
  Changed();
  return true;
}

WpRemoveResultT WaypointTreeModelCT::Remove(const WpNodeRefT &selected) {
  WpRemoveResultT result;
  const WpTreeNodeT *node = Node(selected);
  if (!node || !node->Data) return result;
  // The clipboard is emptied for every data node, even when the removal below is refused.
  doc_.Clipboard.reset();
  switch (node->Kind) {
    case wpNodeKindET::wnRouteEC: {
      const InstRoutePtr route = RouteOf(selected);
      // Erases every entry holding this route object; pasted routes are separate objects and stay.
      std::erase(doc_.Routes, route);
      break;
    }
    case wpNodeKindET::wnRoutePointEC: {
      const InstRoutePtr route = RouteOf(selected);
      const int at = PointIndex(selected);
      if (at < 0) return result;
      // Only the route loses the point; the waypoint stays in the list.
      route->Points.erase(route->Points.begin() + at);
      break;
    }
    case wpNodeKindET::wnWaypointEC: {
      const InstWaypointPtr wp = WaypointOf(selected);
      // A waypoint used by any route is kept. The result names the first such route, and Done
      // stays false.
      for (const auto &route : doc_.Routes)
        if (route && std::find(route->Points.begin(), route->Points.end(), wp) != route->Points.end()) {
          result.WaypointName = wp->name;
          result.RouteName = route->Name;
          return result;
        }
      std::erase(doc_.Waypoints, wp);
      break;
    }
    default:
      return result;
  }
  result.Done = true;
  Changed();
  return result;
}

bool WaypointTreeModelCT::Copy(const WpNodeRefT &selected) {
  const WpTreeNodeT *node = Node(selected);
  if (!node) return false;
  // Copying a root stores an empty pointer, which clears the clipboard.
  doc_.Clipboard = node->Data;
  return static_cast<bool>(node->Data);
}

bool WaypointTreeModelCT::Paste(const WpNodeRefT &selected) {
  // The check guarantees a selected node and a live clipboard.
  if (!ActionStates(selected).Paste) return false;
  const auto clip = doc_.Clipboard.lock();
  const WpTreeNodeT *node = Node(selected);
  if (auto route = std::dynamic_pointer_cast<InstRouteCT>(clip)) {
    auto copy = std::make_shared<InstRouteCT>();
    copy->Name = route->Name;
    // The copy is a new route object that shares the same point objects, so moving a waypoint
    // shows in both routes.
    copy->Points = route->Points;
    // The route goes after the selected route in doc_.Routes order, or at the head when the routes
    // root is selected.
    auto at = doc_.Routes.begin();
    if (node->Kind == wpNodeKindET::wnRouteEC) {
      at = std::find(doc_.Routes.begin(), doc_.Routes.end(), RouteOf(selected));
      if (at != doc_.Routes.end()) ++at;
    }
    doc_.Routes.insert(at, copy);
  } else if (auto wp = std::dynamic_pointer_cast<InstWaypointCT>(clip)) {
    const InstRoutePtr route = RouteOf(selected);
    const int at = node->Kind == wpNodeKindET::wnRoutePointEC ? PointIndex(selected) + 1 : 0;
    route->Points.insert(route->Points.begin() + std::clamp<int>(at, 0, route->Points.size()), wp);
    // Added to the list only when it is not already there.
    if (std::find(doc_.Waypoints.begin(), doc_.Waypoints.end(), wp) == doc_.Waypoints.end())
      doc_.Waypoints.push_back(wp);
  } else {
    return false;
  }
  Changed();
  return true;
}

bool WaypointTreeModelCT::CanDrop(const WpNodeRefT &source, const WpNodeRefT &target) const {
  const WpTreeNodeT *from = Node(source), *to = Node(target);
  if (!from || !to || source == target) return false;
  // Only waypoints and route points can be dragged, and only onto a route or a route point.
  if (!std::dynamic_pointer_cast<InstWaypointCT>(from->Data)) return false;
  return to->Kind == wpNodeKindET::wnRouteEC || to->Kind == wpNodeKindET::wnRoutePointEC;
}

bool WaypointTreeModelCT::Drop(const WpNodeRefT &source, const WpNodeRefT &target, bool copy) {
  if (!CanDrop(source, target)) return false;
  const InstRoutePtr route = RouteOf(target);
  const bool targetIsRoute = target.point < 0;
  const bool sourceInRoute = source.root == 1 && source.point >= 0;
  // A point dropped on its own route moves to the head. Without copy, a point dropped on another
  // point of the same route moves too.
  const bool ownRoute = sourceInRoute && targetIsRoute && RouteOf(source) == route;
  const bool sameParent = sourceInRoute && !targetIsRoute && source.child == target.child;
  if (ownRoute || (!copy && sameParent)) {
    const int from = PointIndex(source);
    const int to = targetIsRoute ? 0 : PointIndex(target);
    if (from < 0 || to < 0) return false;
    auto &points = route->Points;
    const InstWaypointPtr moved = points[from];
    // The erase shifts later points, so the result depends on the direction. In [A,B,C,D],
    // dragging A onto C gives [B,C,A,D], while dragging D onto B gives [A,D,B,C].
    points.erase(points.begin() + from);
    points.insert(points.begin() + std::min<int>(to, points.size()), moved);
  } else {
    const InstWaypointPtr wp = WaypointOf(source);
    // Every other drop inserts a new waypoint object, a copy of the source, after the target point
    // or at the route's head. The copy is not added to the waypoint list.
    auto fresh = std::make_shared<InstWaypointCT>();
    fresh->Assign(*wp);
    const int at = targetIsRoute ? 0 : PointIndex(target) + 1;
    route->Points.insert(route->Points.begin() + std::clamp<int>(at, 0, route->Points.size()), fresh);
  }
  Changed();
  return true;
}
