// The waypoint and route tree without display: the roots and their order,
// the competition route, selection by level and data, the command states,
// and add, edit, rename, remove, copy, paste and drop on a document.
#include "instruments/FInstWaypointTree.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/ScriptedPlaces.h"

namespace {

// A waypoint list of the given waypoints.
InstWaypointListCT Pts(std::initializer_list<InstWaypointPtr> points) {
  // Copies the pointers into a new list; the waypoint objects are shared.
  InstWaypointListCT list;
  list.assign(points);
  return list;
}

// Every waypoint sits at the same place; only name and altitude differ, with 500 unless given.
InstWaypointPtr Wp(const std::string &name, int altitude = 500) {
  auto wp = std::make_shared<InstWaypointCT>();
  wp->name = name;
  wp->altitude = altitude;
  wp->lon = 8;
  wp->lat = 46;
  return wp;
}

// Takes the point list by value and moves it in, so the caller's list is not shared.
InstRoutePtr Route(const std::string &name, InstWaypointListCT points = {}) {
  auto r = std::make_shared<InstRouteCT>();
  r->Name = name;
  r->Points = std::move(points);
  return r;
}

std::vector<std::string> RouteNames(const InstWaypointsCT &doc) {
  std::vector<std::string> names;
  for (const auto &r : doc.Routes) names.push_back(r->Name);
  return names;
}

std::vector<std::string> PointNames(const InstRouteCT &route) {
  std::vector<std::string> names;
  for (const auto &p : route.Points) names.push_back(p->name);
  return names;
}

std::vector<std::string> WaypointNames(const InstWaypointsCT &doc) {
  std::vector<std::string> names;
  for (const auto &p : doc.Waypoints) names.push_back(p->name);
  return names;
}

// Waypoints Zug, Aarau, Basel; routes "Task" (Aarau, Basel, Zug) and "Alps" (Zug).
class WaypointTree : public ::testing::Test {
 protected:
  // The list order is Zug, Aarau, Basel, which differs from the tree's sorted order, so checks
  // tell list index from tree index.
  void SetUp() override {
    zug = Wp("Zug"), aarau = Wp("Aarau"), basel = Wp("Basel");
    doc.Waypoints = Pts({zug, aarau, basel});
    task = Route("Task", Pts({aarau, basel, zug}));
    alps = Route("Alps", Pts({zug}));
    doc.Routes = {task, alps};
    // Modified is cleared before each check so every action that changes the document can be seen
    // to set it.
    doc.SetModified(false);
    model.Build();
  }
  // The tree reference of a route (by name) or of its point at `point`.
  WpNodeRefT RouteRef(const InstRoutePtr &route, int point = -1) {
    // Finds the route node at level 1 and sets the point index: -1 means the route node itself, 0
    // or more a point below it.
    WpNodeRefT ref = model.Find(1, route.get());
    ref.point = point;
    return ref;
  }
  WpNodeRefT WaypointRef(const InstWaypointPtr &wp) { return model.Find(1, wp.get()); }

  InstWaypointsCT doc;
  // The model keeps the document it is given; doc is declared first so it is built before the
  // model.
  WaypointTreeModelCT model{doc};
  InstWaypointPtr zug, aarau, basel;
  InstRoutePtr task, alps;
};

TEST_F(WaypointTree, RootsListWaypointsAndRoutesSortedByText) {
  ASSERT_EQ(model.Roots().size(), 2u);
  const auto &wps = model.Roots()[0];
  const auto &routes = model.Roots()[1];
  // The waypoints root text holds the count (3) amid its text; the routes root text ends with (2).
  EXPECT_NE(wps.Text.find(" (3) "), std::string::npos);
  EXPECT_EQ(routes.Text.substr(routes.Text.size() - 4), " (2)");
  EXPECT_TRUE(wps.Bold);
  ASSERT_EQ(wps.Children.size(), 3u);
  // Children are sorted by name, Aarau, Basel, Zug, not in list order.
  EXPECT_EQ(wps.Children[0].Data, aarau);
  EXPECT_EQ(wps.Children[1].Data, basel);
  EXPECT_EQ(wps.Children[2].Data, zug);
  ASSERT_EQ(routes.Children.size(), 2u);
  EXPECT_EQ(routes.Children[0].Data, alps);
  EXPECT_EQ(routes.Children[1].Data, task);
  EXPECT_TRUE(routes.Children[1].Bold);
  EXPECT_FALSE(routes.Children[1].Italic);
  // Points keep the route's order.
  ASSERT_EQ(routes.Children[1].Children.size(), 3u);
  EXPECT_EQ(routes.Children[1].Children[0].Data, aarau);
  EXPECT_EQ(routes.Children[1].Children[2].Data, zug);
  // Nodes below a route carry the route point kind, not the waypoint kind.
  EXPECT_EQ(routes.Children[1].Children[2].Kind, wpNodeKindET::wnRoutePointEC);
}

TEST(WaypointTreeCompetition, CompetitionRouteMovesToTheHeadOnce) {
  const struct {
    const char *name;
    std::vector<std::string> before, after;
  } rows[] = {
      {"Third", {"A", "B", "Competition-Route", "C"}, {"Competition-Route", "A", "B", "C"}},
      {"AlreadyFirst", {"COMPETITION-ROUTE", "A", "B"}, {"COMPETITION-ROUTE", "A", "B"}},
      {"OnlyFirstMatchMoves", {"A", "competition-route", "COMPETITION-ROUTE"},
       {"competition-route", "A", "COMPETITION-ROUTE"}},
      {"HeadKeepsPlaceBeforeSecond", {"COMPETITION-ROUTE", "A", "competition-route"},
       {"COMPETITION-ROUTE", "A", "competition-route"}},
      {"NotExactName", {"A", "COMPETITION-ROUTE2"}, {"A", "COMPETITION-ROUTE2"}},
      {"NoRoutes", {}, {}},
  };
  // Matching ignores case but needs the whole name; only the first match moves, and the other
  // routes keep their order.
  for (const auto &r : rows) {
    InstWaypointsCT doc;
    for (const auto &n : r.before) doc.Routes.push_back(Route(n));
    WaypointTreeModelCT model(doc);
    model.Build();
    model.Build();  // a second refresh changes nothing more
    EXPECT_EQ(RouteNames(doc), r.after) << r.name;
    // With no routes the routes root has no children to check.
    if (r.after.empty()) continue;
    // The competition route is the first route node, bold and italic.
    const auto &first = model.Roots()[1].Children.front();
    EXPECT_EQ(std::static_pointer_cast<InstRouteCT>(first.Data)->Name, r.after.front()) << r.name;
    // The head node is italic only when its route is a competition route; the NotExactName row
    // checks the false case.
    EXPECT_EQ(first.Italic, IsCompetitionRoute(r.after.front())) << r.name;
  }
}

TEST_F(WaypointTree, SelectionIsFoundAgainByLevelAndData) {
  // Zug stands in the waypoint list (level 1) and in both routes (level 2).
  EXPECT_EQ(model.Find(1, zug.get()), (WpNodeRefT{0, 2, -1}));
  EXPECT_EQ(model.Find(2, zug.get()), (WpNodeRefT{1, 0, 0}));  // Alps sorts before Task
  EXPECT_EQ(model.Find(1, task.get()), (WpNodeRefT{1, 1, -1}));
  // Level 0 with no data gives the waypoints root.
  EXPECT_EQ(model.Find(0, nullptr), (WpNodeRefT{0, -1, -1}));
  // Task is a route, never a route point, so a level 2 search finds nothing.
  EXPECT_FALSE(model.Find(2, task.get()).Valid());
  // A new waypoint that sorts first moves the others, the ref follows data.
  doc.Waypoints.push_back(Wp("Aaa"));
  model.Build();
  // After the rebuild Zug is found at its new index, since the search goes by data.
  EXPECT_EQ(model.Find(1, zug.get()), (WpNodeRefT{0, 3, -1}));
}

TEST_F(WaypointTree, ActionStatesFollowNodeAndClipboard) {
  const WpNodeRefT wpRoot{0, -1, -1}, routesRoot{1, -1, -1};
  const WpNodeRefT aWaypoint = WaypointRef(basel), aRoute = RouteRef(task), aPoint = RouteRef(task, 1);
  const struct {
    const char *name;
    WpNodeRefT node;
    InstWaypointItemCT *clip;
    // The first state is true in every row; the middle three are true whenever a non-root node is
    // selected; the last only when the clipboard fits the target, a route on a route or the routes
    // root, a waypoint on a route or a route point.
    WpActionStatesT expected;
  } rows[] = {
      {"NothingSelected", {}, nullptr, {true, false, false, false, false}},
      {"WaypointsRoot", wpRoot, nullptr, {true, false, false, false, false}},
      {"Waypoint", aWaypoint, nullptr, {true, true, true, true, false}},
      {"RouteNoClip", aRoute, nullptr, {true, true, true, true, false}},
      {"RouteOnRoute", aRoute, alps.get(), {true, true, true, true, true}},
      {"RouteOnRoutesRoot", routesRoot, alps.get(), {true, false, false, false, true}},
      {"RouteOnPoint", aPoint, alps.get(), {true, true, true, true, false}},
      {"RouteOnWaypoint", aWaypoint, alps.get(), {true, true, true, true, false}},
      {"WaypointOnRoute", aRoute, zug.get(), {true, true, true, true, true}},
      {"WaypointOnPoint", aPoint, zug.get(), {true, true, true, true, true}},
      {"WaypointOnRoutesRoot", routesRoot, zug.get(), {true, false, false, false, false}},
      {"WaypointOnWaypoint", aWaypoint, zug.get(), {true, true, true, true, false}},
      {"NoClipWithoutSelection", {}, zug.get(), {true, false, false, false, false}},
  };
  for (const auto &r : rows) {
    // The clipboard is weak, so it is set from the fixture's shared pointers; the raw pointer in
    // the row only picks which one.
    doc.Clipboard.reset();
    if (r.clip == alps.get()) doc.Clipboard = alps;
    if (r.clip == zug.get()) doc.Clipboard = zug;
    EXPECT_EQ(model.ActionStates(r.node), r.expected) << r.name;
  }
}

TEST(WaypointTreeAdd, AddsByTheSelectedNode) {
  struct Row {
    const char *name;
    WpNodeRefT node;  // in the tree of Task (Aarau, Basel), waypoints Aarau, Basel
    int placeNr;      // the dialog's answer
    const char *placeName;
    std::vector<std::string> waypoints, taskPoints, routes;
    bool changed;
  };
  const Row rows[] = {
      {"CancelAddsNothing", {0, -1, -1}, 0, "", {"Aarau", "Basel"}, {"Aarau", "Basel"}, {"Task"}, false},
      {"OnWaypointsRoot", {0, -1, -1}, 7, "Chur", {"Aarau", "Basel", "Chur"}, {"Aarau", "Basel"}, {"Task"}, true},
      {"OnWaypoint", {0, 1, -1}, 7, "Chur", {"Aarau", "Basel", "Chur"}, {"Aarau", "Basel"}, {"Task"}, true},
      {"NothingSelected", {}, 7, "Chur", {"Aarau", "Basel", "Chur"}, {"Aarau", "Basel"}, {"Task"}, true},
      {"ExistingNameNoDuplicate", {0, -1, -1}, 7, "basel", {"Aarau", "Basel"}, {"Aarau", "Basel"}, {"Task"}, false},
      {"RouteHead", {1, 0, -1}, 7, "Chur", {"Aarau", "Basel", "Chur"}, {"Chur", "Aarau", "Basel"}, {"Task"}, true},
      {"AfterPoint", {1, 0, 0}, 7, "Chur", {"Aarau", "Basel", "Chur"}, {"Aarau", "Chur", "Basel"}, {"Task"}, true},
      {"ExistingIntoRoute", {1, 0, 1}, 7, "AARAU", {"Aarau", "Basel"}, {"Aarau", "Basel", "Aarau"}, {"Task"}, true},
      {"RoutesRoot", {1, -1, -1}, 0, "", {"Aarau", "Basel"}, {"Aarau", "Basel"}, {"Task", "Route2"}, true},
  };
  for (const auto &r : rows) {
    qbtest::ScopedPlaces places;
    // One dialog answer is queued per row; place number 0 is a cancel.
    places->answers.push_back({r.placeNr, r.placeName, 420, 7.5, 47.1});
    InstWaypointsCT doc;
    doc.Waypoints = Pts({Wp("Aarau"), Wp("Basel")});
    doc.Routes = {Route("Task", doc.Waypoints)};
    WaypointTreeModelCT model(doc);
    model.Build();
    EXPECT_EQ(model.Add(r.node), r.changed) << r.name;
    EXPECT_EQ(doc.IsModified(), r.changed) << r.name;
    EXPECT_EQ(WaypointNames(doc), r.waypoints) << r.name;
    EXPECT_EQ(PointNames(*doc.Routes[0]), r.taskPoints) << r.name;
    EXPECT_EQ(RouteNames(doc), r.routes) << r.name;
    // Only the routes root opens no dialog; every other row opens exactly one, in mode 0.
    const bool routesRoot = r.node == WpNodeRefT{1, -1, -1};
    EXPECT_EQ(places->dialogs.size(), routesRoot ? 0u : 1u) << r.name;
    if (!routesRoot) {
      EXPECT_EQ(places->dialogs[0].mode, 0) << r.name;
    }
  }
}

TEST(WaypointTreeAdd, SameIdIsUsedWhenTheNameDiffers) {
  qbtest::ScopedPlaces places;
  // "Niesen Kulm" at 2362 m makes the id NIE236, as "Niesen" at 2362 m does.
  places->answers.push_back({3, "Niesen Kulm", 2362, 7.65, 46.64});
  InstWaypointsCT doc;
  doc.Waypoints = Pts({Wp("Niesen", 2362)});
  doc.Routes = {Route("Task")};
  WaypointTreeModelCT model(doc);
  model.Build();
  ASSERT_TRUE(model.Add({1, 0, -1}));
  ASSERT_EQ(doc.Waypoints.size(), 1u);
  // The route head is the existing object itself.
  EXPECT_EQ(doc.Routes[0]->Points.at(0), doc.Waypoints[0]);
}

TEST_F(WaypointTree, EditLooksUpThePlaceByBoundName) {
  // A route is renamed, the routes root has no edit, and a route point edits its place.
  EXPECT_EQ(model.EditKind(RouteRef(task)), wpEditET::weRenameEC);
  EXPECT_EQ(model.EditKind({1, -1, -1}), wpEditET::weNoneEC);
  EXPECT_EQ(model.EditKind(RouteRef(task, 0)), wpEditET::wePlaceEC);

  const struct {
    const char *name;
    std::string waypointName;
    // Zug finds place 9, so the dialog opens on it in mode 0; the other names find nothing, giving
    // mode 1 from place 0, and Zu_ must not match Zug am See.
    int answer;  // the place dialog's answer (0: Cancel)
    int expectedMode, expectedStart;
    bool changed;
  } rows[] = {
      // Characters that would end or widen a pattern are looked up as they are.
      {"Quote", "O'Hare' or 1=1 --", 0, 1, 0, false},
      {"Percent", "100%", 5, 1, 0, true},
      {"Underscore", "Zu_", 0, 1, 0, false},
      {"KnownPlace", "Zug", 9, 0, 9, true},
  };
  for (const auto &r : rows) {
    qbtest::ScopedPlaces places;
    places->places = {{9, "Zug am See"}, {4, "Zurich"}};
    places->answers.push_back({r.answer, r.waypointName, 430, 8.5, 47.1});
    // The fixture's Zug takes each row's name and the tree is rebuilt so the node reads it.
    zug->name = r.waypointName;
    doc.SetModified(false);
    model.Build();
    EXPECT_EQ(model.EditPlace(WaypointRef(zug)), r.changed) << r.name;
    ASSERT_EQ(places->lookups.size(), 1u) << r.name;
    // The lookup gets the name exactly as it stands.
    EXPECT_EQ(places->lookups[0], r.waypointName) << r.name;
    ASSERT_EQ(places->dialogs.size(), 1u) << r.name;
    EXPECT_EQ(places->dialogs[0].mode, r.expectedMode) << r.name;
    EXPECT_EQ(places->dialogs[0].placeNr, r.expectedStart) << r.name;
    EXPECT_EQ(doc.IsModified(), r.changed) << r.name;
  }
}

TEST_F(WaypointTree, RenamingARouteDropsItsCount) {
  const struct {
    const char *text;
    const char *name;
    bool changed;
  } rows[] = {
      {"Race (3)", "Race", true},
      {"Race (3) ", "Race", true},
      {"  Race   (3)", "Race", true},
      {"Race", "Race", true},
      {"Race (4)", "Race (4)", true},        // not its count: kept
      {"Race (3) (3)", "Race (3)", true},    // only the first goes
      {"My (3) Route (3)", "My Route (3)", true},
      {"Task (3) ", "Task", false},          // unchanged
      {" (3) ", "Task", false},              // empty: the old name stays
      {"", "Task", false},
  };
  for (const auto &r : rows) {
    task->Name = "Task";
    doc.SetModified(false);
    model.Build();
    EXPECT_EQ(model.RenameRoute(RouteRef(task), r.text), r.changed) << r.text;
    EXPECT_EQ(task->Name, r.name) << r.text;
    EXPECT_EQ(doc.IsModified(), r.changed) << r.text;
  }
  EXPECT_FALSE(model.RenameRoute(RouteRef(task, 0), "Zug"));  // points are not renamed
}

TEST_F(WaypointTree, RemoveByNodeKind) {
  doc.Clipboard = zug;
  // A waypoint still in a route is refused.
  WpRemoveResultT refused = model.Remove(WaypointRef(basel));
  EXPECT_FALSE(refused.Done);
  EXPECT_EQ(refused.WaypointName, "Basel");
  EXPECT_EQ(refused.RouteName, "Task");
  EXPECT_EQ(doc.Waypoints.size(), 3u);
  EXPECT_FALSE(doc.IsModified());
  // The clipboard is let go even though nothing was removed.
  EXPECT_TRUE(doc.Clipboard.expired());

  // A route point leaves the waypoint in the list.
  ASSERT_TRUE(model.Remove(RouteRef(task, 1)).Done);
  EXPECT_EQ(PointNames(*task), (std::vector<std::string>{"Aarau", "Zug"}));
  EXPECT_EQ(doc.Waypoints.size(), 3u);
  EXPECT_TRUE(doc.IsModified());

  // Now unused, Basel goes.
  model.Build();
  ASSERT_TRUE(model.Remove(WaypointRef(basel)).Done);
  // The list keeps its own order after the removal, not the tree's sorted order.
  EXPECT_EQ(WaypointNames(doc), (std::vector<std::string>{"Zug", "Aarau"}));

  // A route goes, its waypoints stay.
  model.Build();
  ASSERT_TRUE(model.Remove(RouteRef(task)).Done);
  EXPECT_EQ(RouteNames(doc), (std::vector<std::string>{"Alps"}));
  EXPECT_EQ(WaypointNames(doc), (std::vector<std::string>{"Zug", "Aarau"}));

  // Roots have nothing to remove.
  model.Build();
  // A root has nothing to remove; the result is not done and the routes stay.
  EXPECT_FALSE(model.Remove({1, -1, -1}).Done);
  EXPECT_EQ(doc.Routes.size(), 1u);
}

TEST_F(WaypointTree, PastedRouteSharesWaypointsButNotItsList) {
  ASSERT_TRUE(model.Copy(RouteRef(task)));
  // The copy is inserted right after the selected route.
  ASSERT_TRUE(model.Paste(RouteRef(task)));
  ASSERT_EQ(RouteNames(doc), (std::vector<std::string>{"Task", "Task", "Alps"}));
  const InstRoutePtr copy = doc.Routes[1];
  EXPECT_NE(copy, task);
  EXPECT_EQ(copy->Points, task->Points);  // the same objects
  model.Build();
  // Removing one point from one of the two routes shows their lists are separate: 3 + 2 = 5.
  ASSERT_TRUE(model.Remove(model.Find(2, basel.get())).Done);
  EXPECT_NE(copy->Points.size(), task->Points.size());
  EXPECT_EQ(copy->Points.size() + task->Points.size(), 5u);

  // On the routes root the copy goes to the head.
  model.Build();
  ASSERT_TRUE(model.Copy(RouteRef(alps)));
  ASSERT_TRUE(model.Paste({1, -1, -1}));
  EXPECT_EQ(RouteNames(doc).front(), "Alps");
}

TEST_F(WaypointTree, PastedWaypointGoesIntoTheRouteAndTheList) {
  const InstWaypointPtr outsider = Wp("Davos");
  // Davos is point 3 of Task but is not in the waypoint list.
  task->Points.push_back(outsider);  // a route point of its own, not in the list
  model.Build();
  ASSERT_TRUE(model.Copy(RouteRef(task, 3)));
  // Pasting onto a route point inserts after it, and a waypoint missing from the list is added to
  // it.
  ASSERT_TRUE(model.Paste(RouteRef(alps, 0)));
  EXPECT_EQ(PointNames(*alps), (std::vector<std::string>{"Zug", "Davos"}));
  EXPECT_EQ(WaypointNames(doc), (std::vector<std::string>{"Zug", "Aarau", "Basel", "Davos"}));
  model.Build();
  ASSERT_TRUE(model.Copy(WaypointRef(aarau)));
  // Pasting onto a route node puts the point at the head; Aarau is already in the list, so the
  // list stays at four.
  ASSERT_TRUE(model.Paste(RouteRef(alps)));
  EXPECT_EQ(PointNames(*alps), (std::vector<std::string>{"Aarau", "Zug", "Davos"}));
  EXPECT_EQ(doc.Waypoints.size(), 4u);
  // Not on the waypoints' side.
  model.Build();
  // Pasting onto a list waypoint is refused.
  EXPECT_FALSE(model.Paste(WaypointRef(zug)));
}

TEST_F(WaypointTree, DropMovesWithinARouteAndCopiesElsewhere) {
  struct Row {
    const char *name;
    int fromRoute, fromPoint;  // route 0 Task, 1 Alps; point -1 is the waypoint Basel of the list
    int toRoute, toPoint;
    bool copy, accepted;
    std::vector<std::string> task, alps;
    bool sharedObject;  // the dropped point is the dragged object itself
  };
  // Within a route a drop moves, also with copy onto the route head; into another route, or from
  // the list, it copies after the target point or to the head for -1; a drop onto itself is
  // refused.
  const Row rows[] = {
      {"MoveDown", 0, 0, 0, 2, false, true, {"Basel", "Zug", "Aarau"}, {"Zug"}, true},
      {"MoveUp", 0, 2, 0, 0, false, true, {"Zug", "Aarau", "Basel"}, {"Zug"}, true},
      {"ToOwnRouteHead", 0, 2, 0, -1, false, true, {"Zug", "Aarau", "Basel"}, {"Zug"}, true},
      {"CtrlToOwnRouteHeadMoves", 0, 2, 0, -1, true, true, {"Zug", "Aarau", "Basel"}, {"Zug"}, true},
      {"CtrlWithinRouteCopies", 0, 0, 0, 2, true, true, {"Aarau", "Basel", "Zug", "Aarau"}, {"Zug"}, false},
      {"OtherRouteCopiesAfter", 0, 1, 1, 0, false, true, {"Aarau", "Basel", "Zug"}, {"Zug", "Basel"}, false},
      {"OtherRouteHead", 0, 1, 1, -1, false, true, {"Aarau", "Basel", "Zug"}, {"Basel", "Zug"}, false},
      {"ListWaypointCopies", -1, -1, 0, 0, false, true, {"Aarau", "Basel", "Basel", "Zug"}, {"Zug"}, false},
      {"OntoItself", 0, 1, 0, 1, false, false, {"Aarau", "Basel", "Zug"}, {"Zug"}, true},
  };
  for (const auto &r : rows) {
    task->Points = Pts({aarau, basel, zug});
    alps->Points = Pts({zug});
    doc.SetModified(false);
    model.Build();
    const InstRoutePtr routes[] = {task, alps};
    // Route index -1 takes Basel from the waypoint list instead of from a route.
    const WpNodeRefT from = r.fromRoute < 0 ? WaypointRef(basel) : RouteRef(routes[r.fromRoute], r.fromPoint);
    const WpNodeRefT to = RouteRef(routes[r.toRoute], r.toPoint);
    // The dragged object is taken before the drop so the count below can tell a copy from the
    // original.
    const InstWaypointPtr dragged = std::static_pointer_cast<InstWaypointCT>(model.Node(from)->Data);
    EXPECT_EQ(model.Drop(from, to, r.copy), r.accepted) << r.name;
    EXPECT_EQ(doc.IsModified(), r.accepted) << r.name;
    EXPECT_EQ(PointNames(*task), r.task) << r.name;
    EXPECT_EQ(PointNames(*alps), r.alps) << r.name;
    const auto count = [&](const InstRoutePtr &route) {
      return std::count(route->Points.begin(), route->Points.end(), dragged);
    };
    // A copy is a new object: the dragged one is not in the target twice.
    if (!r.sharedObject) {
      EXPECT_EQ(count(task) + count(alps), 1) << r.name;
    }
    // No drop touches the waypoint list, not even a copy of a list waypoint.
    EXPECT_EQ(doc.Waypoints.size(), 3u) << r.name;
  }
}

TEST_F(WaypointTree, DropAcceptsOnlyWaypointsOntoRoutes) {
  const WpNodeRefT routesRoot{1, -1, -1}, wpRoot{0, -1, -1};
  // Only waypoints and route points can be dragged, and only onto a route or a route point.
  EXPECT_FALSE(model.CanDrop(RouteRef(task), RouteRef(alps)));       // a route is not dragged
  EXPECT_FALSE(model.CanDrop(RouteRef(task, 0), routesRoot));        // nor dropped on a root
  EXPECT_FALSE(model.CanDrop(RouteRef(task, 0), WaypointRef(zug)));  // nor on the list
  EXPECT_FALSE(model.CanDrop(wpRoot, RouteRef(task)));
  EXPECT_TRUE(model.CanDrop(WaypointRef(zug), RouteRef(task, 2)));
  EXPECT_TRUE(model.CanDrop(RouteRef(alps, 0), RouteRef(task)));
}

}  // namespace
