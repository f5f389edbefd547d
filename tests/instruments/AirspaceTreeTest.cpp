// The airspace tree without display: sorted roots and the busy report of
// large documents, the child lines, choosing for transfer, in-place edits,
// adding, deleting, dragging boundary items and the popup's states.
#include "instruments/FInstAirspaceTree.h"

#include <gtest/gtest.h>

namespace {

// Airspaces "Zeta" (a point and a 5 km circle), "alpha" (three points), "Beta".
class AirspaceTree : public ::testing::Test {
 protected:
  // Zeta gets warning distance 300 with a point and a 5 km circle, alpha three points along
  // latitude 46.5, and beta no boundary at all. The modified flag is cleared last, so every test
  // that checks IsModified starts from false, whatever filling the document did.
  void SetUp() override {
    zeta = Add("Zeta", "C 1500m", 300);
    zeta->Bounds.push_back(std::make_unique<InstBoundPointCT>(8.0, 47.0));
    zeta->Bounds.push_back(std::make_unique<InstBoundCircleCT>(8.5, 47.2, 5.0));
    alpha = Add("alpha", "D", 200);
    for (double lon : {7.0, 7.1, 7.2}) alpha->Bounds.push_back(std::make_unique<InstBoundPointCT>(lon, 46.5));
    beta = Add("Beta", "", 100);
    doc.SetModified(false);
  }
  // The document owns each airspace through a unique_ptr. The raw pointer returned here stays
  // valid while that element is not erased, because moving the vector's unique_ptrs does not move
  // the airspaces.
  InstAirspaceCT *Add(const std::string &name, const std::string &desc, int warn) {
    doc.Airspaces.push_back(std::make_unique<InstAirspaceCT>(name, desc, warn));
    return doc.Airspaces.back().get();
  }
  // A negative child builds the airspace's own line by hand: its kind, the airspace, no item,
  // index -1 and empty text. Any other child is taken from Children, where 0 is the description, 1
  // the warning distance and 2 onward the boundary items. So Line(zeta, 3) is the line of zeta's
  // circle, Bounds[1].
  AsLineT Line(InstAirspaceCT *a, int child) {
    return child < 0 ? AsLineT{asLineET::alAirspaceEC, a, nullptr, -1, ""} : AirspaceTreeModelCT::Children(*a)[child];
  }

  // doc is declared before model, so it is already built when model{doc} is initialised from it.
  InstAirspacesCT doc;
  AirspaceTreeModelCT model{doc};
  InstAirspaceCT *zeta = nullptr, *alpha = nullptr, *beta = nullptr;
};

// Case is ignored in the sort, so "alpha" comes first. In plain byte order, "Beta" and "Zeta"
// would sort ahead of it, because upper-case letters sort before lower-case ones.
TEST_F(AirspaceTree, RootsSortedByNameIgnoringCase) {
  NullOperationCT op;
  const auto roots = model.Roots(op);
  ASSERT_EQ(roots.size(), 3u);
  EXPECT_EQ(roots[0].Airspace, alpha);
  EXPECT_EQ(roots[1].Airspace, beta);
  EXPECT_EQ(roots[2].Airspace, zeta);
  EXPECT_EQ(roots[2].Text, "Zeta");
  EXPECT_EQ(op.Text(), "");  // small documents report nothing
}

// The two rows sit either side of the limit. 200 airspaces leave the operation untouched. 201
// report the document's file name and finish at progress 100 of 100.
TEST(AirspaceTreeBusy, MoreThan200ReportProgress) {
  const struct {
    int count;
    bool reported;
  } rows[] = {{200, false}, {201, true}};
  for (const auto &r : rows) {
    InstAirspacesCT doc;
    doc.SetFileName("big.va5");
    for (int i = 0; i < r.count; ++i) doc.Airspaces.push_back(std::make_unique<InstAirspaceCT>());
    AirspaceTreeModelCT model(doc);
    NullOperationCT op;
    EXPECT_EQ(model.Roots(op).size(), static_cast<size_t>(r.count));
    EXPECT_EQ(op.Text(), r.reported ? "loading big.va5...100%" : "") << r.count;
    EXPECT_EQ(op.Progress(), r.reported ? 100 : 0) << r.count;
    EXPECT_EQ(op.ProgressMax(), r.reported ? 100 : 0) << r.count;
  }
}

// After the description and warning lines there is one line per boundary item, in order, carrying
// the item pointer and its index. Beta has no items, so it has only its two text lines.
TEST_F(AirspaceTree, ChildLinesAreDescriptionWarningAndItems) {
  const auto lines = AirspaceTreeModelCT::Children(*zeta);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].Kind, asLineET::alDescriptionEC);
  EXPECT_EQ(lines[1].Kind, asLineET::alWarnDistEC);
  EXPECT_EQ(lines[2].Kind, asLineET::alBoundEC);
  EXPECT_EQ(lines[2].Item, zeta->Bounds[0].get());
  EXPECT_EQ(lines[3].Item, zeta->Bounds[1].get());
  EXPECT_EQ(lines[3].Index, 1);
  EXPECT_EQ(lines[3].Text.substr(0, 3), "c2:");
  EXPECT_EQ(AirspaceTreeModelCT::Children(*beta).size(), 2u);
}

// The choice is kept in each airspace's Selected flag. Toggling zeta and beta from all three
// chosen leaves one chosen. Toggling zeta back gives two.
TEST_F(AirspaceTree, ChoosingAndTheCounter) {
  EXPECT_EQ(model.CounterText(), "3 / 3");
  model.ToggleChosen({zeta, beta});
  EXPECT_EQ(model.CounterText(), "1 / 3");
  EXPECT_FALSE(zeta->Selected);
  model.ToggleChosen({zeta});
  EXPECT_EQ(model.CounterText(), "2 / 3");
  model.SetAllChosen(false);
  EXPECT_EQ(model.CounterText(), "0 / 3");
  model.SetChosen({alpha}, true);
  EXPECT_EQ(model.CounterText(), "1 / 3");
  model.SetAllChosen(true);
  EXPECT_EQ(model.CounterText(), "3 / 3");
  EXPECT_FALSE(doc.IsModified());  // the choice is no edit of the airspaces
}

// The rows run in order on the same zeta, so the checks after the loop see the combined effect of
// every row that changed something. An empty typed text means the line's own text is typed back
// unchanged. The description row shows that only the text after "x: " becomes the description.
TEST_F(AirspaceTree, EditsGoThroughTheDisplayTexts) {
  const struct {
    const char *name;
    int child;  // -1 the airspace's own line
    std::string typed;
    bool modified;
  } rows[] = {
      {"SameName", -1, "Zeta", false},
      {"NewName", -1, "Zeta Nord", true},
      {"EmptyNameKeepsOld", -1, "  ", false},
      {"SameDescriptionLine", 0, "", false},  // typed: the line as shown
      {"NewDescription", 0, "x: C 2000m", true},
      {"NewWarnDist", 1, InstAirspaceCT("", "", 500).GetDisplayText(2), true},
      {"PointUnchanged", 2, "", false},
      {"PointMoved", 2, InstBoundPointCT(7.5, 46.5).GetDisplayText(0), true},
  };
  // The flag is cleared for each row, so a row's modified result reflects that row's edit alone.
  for (const auto &r : rows) {
    doc.SetModified(false);
    const AsLineT line = Line(zeta, r.child);
    // Line gives empty text for an airspace's own line, so the name as shown comes from the
    // airspace itself.
    const std::string before = r.child < 0 ? zeta->GetDisplayText(0) : line.Text;
    const std::string typed = r.typed.empty() ? before : r.typed;
    const std::string shown = model.EditLine(line, typed);
    EXPECT_EQ(doc.IsModified(), r.modified) << r.name;
    // The shown text must change exactly when the document was modified. A blank name, for
    // example, leaves both the name and its shown text as they were.
    EXPECT_EQ(shown != before, r.modified) << r.name;
  }
  EXPECT_EQ(zeta->Name, "Zeta Nord");
  EXPECT_EQ(zeta->Description, "C 2000m");
  EXPECT_EQ(zeta->WarnDist, 500);
  EXPECT_NEAR(zeta->Bounds[0]->Lat, 46.5, 1e-4);
  EXPECT_NEAR(zeta->Bounds[0]->Lon, 7.5, 1e-4);
}

// The new airspace copies the selected one's name and warning distance, but not its description or
// boundary items, and it starts chosen. Without a selection it gets the placeholder name and the
// default distance. Both are appended, so the three airspaces become five.
TEST_F(AirspaceTree, NewAirspaceBesideASelectedOneTakesNameAndWarning) {
  InstAirspaceCT *fresh = model.AddAirspace(zeta);
  EXPECT_EQ(fresh->Name, "Zeta");
  EXPECT_EQ(fresh->Description, "");
  EXPECT_EQ(fresh->WarnDist, 300);
  EXPECT_TRUE(fresh->Selected);
  EXPECT_TRUE(fresh->Bounds.empty());
  EXPECT_TRUE(doc.IsModified());
  InstAirspaceCT *plain = model.AddAirspace(nullptr);
  EXPECT_EQ(plain->Name, "<name>");
  EXPECT_EQ(plain->WarnDist, kDefaultWarnDist);
  EXPECT_EQ(doc.Airspaces.size(), 5u);
  EXPECT_EQ(doc.Airspaces.back().get(), plain);
}

// With no selected item, the new item goes to the head at the fixed new-boundary position.
// Otherwise it goes right after the selected item, at that item's position. A new circle has
// radius 10. A new arc has direction 1, starts 0.14 degrees east and ends 0.14 degrees north. For
// example, after the point at (7.0, 46.5) the arc starts at lon 7.14 and ends at lat 46.64.
TEST_F(AirspaceTree, NewBoundaryItemsByKindAndPlace) {
  const struct {
    const char *name;
    int selected;  // index of the selected item, -1 none
    asNewItemET kind;
    int at;
    double lon, lat;
  } rows[] = {
      {"PointAtHead", -1, asNewItemET::niPointEC, 0, kNewBoundLon, kNewBoundLat},
      {"PointAfterSelected", 1, asNewItemET::niPointEC, 2, 7.1, 46.5},
      {"CircleAfterLast", 2, asNewItemET::niCircleEC, 3, 7.2, 46.5},
      {"ArcAfterFirst", 0, asNewItemET::niArcEC, 1, 7.0, 46.5},
  };
  // Alpha is rebuilt for each row, so every row inserts into the same three points.
  for (const auto &r : rows) {
    alpha->Bounds.clear();
    for (double lon : {7.0, 7.1, 7.2}) alpha->Bounds.push_back(std::make_unique<InstBoundPointCT>(lon, 46.5));
    const InstBoundItemCT *sel = r.selected < 0 ? nullptr : alpha->Bounds[r.selected].get();
    EXPECT_EQ(model.AddBoundItem(*alpha, sel, r.kind), r.at) << r.name;
    ASSERT_EQ(alpha->Bounds.size(), 4u) << r.name;
    const InstBoundItemCT &item = *alpha->Bounds[r.at];
    EXPECT_DOUBLE_EQ(item.Lon, r.lon) << r.name;
    EXPECT_DOUBLE_EQ(item.Lat, r.lat) << r.name;
    if (r.kind == asNewItemET::niCircleEC) {
      const auto *circle = dynamic_cast<const InstBoundCircleCT *>(&item);
      ASSERT_NE(circle, nullptr) << r.name;
      EXPECT_DOUBLE_EQ(circle->RadiusKm, 10);
    }
    if (r.kind == asNewItemET::niArcEC) {
      const auto *arc = dynamic_cast<const InstBoundArcCT *>(&item);
      ASSERT_NE(arc, nullptr) << r.name;
      EXPECT_EQ(arc->Direction, 1);
      EXPECT_DOUBLE_EQ(arc->StartPoint.Lon, r.lon + 0.14);
      EXPECT_DOUBLE_EQ(arc->StartPoint.Lat, r.lat);
      EXPECT_DOUBLE_EQ(arc->EndPoint.Lon, r.lon);
      EXPECT_DOUBLE_EQ(arc->EndPoint.Lat, r.lat + 0.14);
    }
    if (r.kind == asNewItemET::niPointEC) {
      EXPECT_EQ(item.Kind, boundKindET::bkPointEC) << r.name;
    }
  }
  // Beside a point at the corner of the globe the new arc stays on it,
  // where the own airspace file keeps positions.
  alpha->Bounds.clear();
  alpha->Bounds.push_back(std::make_unique<InstBoundPointCT>(179.95, 89.95));
  // Adding 0.14 here would give lon 180.09 and lat 90.09. The checks expect the arc's start and
  // end to be put 0.14 degrees west and south instead, at 179.81 and 89.81.
  ASSERT_EQ(model.AddBoundItem(*alpha, alpha->Bounds[0].get(), asNewItemET::niArcEC), 1);
  const auto &arc = dynamic_cast<const InstBoundArcCT &>(*alpha->Bounds[1]);
  EXPECT_DOUBLE_EQ(arc.StartPoint.Lon, 179.95 - 0.14);
  EXPECT_DOUBLE_EQ(arc.EndPoint.Lat, 89.95 - 0.14);
}

// The description and warning lines cannot be deleted: DeleteLine returns false and the document
// stays unmodified. Deleting child 2, zeta's point, leaves the circle as its only item. Deleting
// alpha's own line removes the whole airspace, leaving zeta and beta.
TEST_F(AirspaceTree, DeleteItemsAndAirspacesButNotTheirTexts) {
  EXPECT_FALSE(model.DeleteLine(Line(zeta, 0)));  // description
  EXPECT_FALSE(model.DeleteLine(Line(zeta, 1)));  // warning distance
  EXPECT_FALSE(doc.IsModified());
  const InstBoundItemCT *circle = zeta->Bounds[1].get();
  EXPECT_TRUE(model.DeleteLine(Line(zeta, 2)));
  ASSERT_EQ(zeta->Bounds.size(), 1u);
  EXPECT_EQ(zeta->Bounds[0].get(), circle);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_TRUE(model.DeleteLine(Line(alpha, -1)));
  ASSERT_EQ(doc.Airspaces.size(), 2u);
  EXPECT_EQ(doc.Airspaces[1].get(), beta);
}

// Drop returns the index at which the item ends up, or -1 when refused. Child lines are indices
// plus two, so Line(alpha, 2) is Bounds[0] and Line(alpha, 4) is Bounds[2].
TEST_F(AirspaceTree, DragSwapsWithinAnAirspaceAndCopiesByClass) {
  // Within Alpha: the first and third point change places.
  InstBoundItemCT *p0 = alpha->Bounds[0].get(), *p2 = alpha->Bounds[2].get();
  EXPECT_EQ(model.Drop(Line(alpha, 2), Line(alpha, 4), false), 2);
  EXPECT_EQ(alpha->Bounds[0].get(), p2);
  EXPECT_EQ(alpha->Bounds[2].get(), p0);
  EXPECT_TRUE(doc.IsModified());

  // Zeta's circle onto Alpha's second item: a circle of the same radius
  // before it; Zeta keeps its circle.
  EXPECT_EQ(model.Drop(Line(zeta, 3), Line(alpha, 3), false), 1);
  // The copy is inserted before the target, Bounds[1], so alpha grows from three items to four.
  ASSERT_EQ(alpha->Bounds.size(), 4u);
  const auto *copy = dynamic_cast<const InstBoundCircleCT *>(alpha->Bounds[1].get());
  ASSERT_NE(copy, nullptr);
  EXPECT_DOUBLE_EQ(copy->RadiusKm, 5.0);
  EXPECT_DOUBLE_EQ(copy->Lon, 8.5);
  EXPECT_EQ(zeta->Bounds.size(), 2u);

  // With copy inside one airspace: a new item before the target.
  alpha->Bounds.push_back(std::make_unique<InstBoundArcCT>(0, 7.0, 46.0, 7.1, 46.0, 7.0, 46.1));
  // The arc pushed onto four items sits at index 4, which is child 6. Copying it onto child 2
  // inserts it at index 0, making six items.
  EXPECT_EQ(model.Drop(Line(alpha, 6), Line(alpha, 2), true), 0);
  const auto *arc = dynamic_cast<const InstBoundArcCT *>(alpha->Bounds[0].get());
  ASSERT_NE(arc, nullptr);
  EXPECT_DOUBLE_EQ(arc->EndPoint.Lat, 46.1);
  EXPECT_EQ(alpha->Bounds.size(), 6u);

  // Only boundary lines take part.
  const struct {
    const char *name;
    AsLineT from, to;
  } refused[] = {
      {"FromDescription", Line(alpha, 0), Line(alpha, 2)},
      {"OntoWarning", Line(alpha, 2), Line(alpha, 1)},
      {"OntoAirspace", Line(alpha, 2), Line(zeta, -1)},
      {"OntoItself", Line(alpha, 2), Line(alpha, 2)},
  };
  // Each refused pair must fail both the CanDrop check and Drop itself, and alpha must keep its
  // six items.
  for (const auto &r : refused) {
    EXPECT_FALSE(AirspaceTreeModelCT::CanDrop(r.from, r.to)) << r.name;
    EXPECT_EQ(model.Drop(r.from, r.to, false), -1) << r.name;
  }
  EXPECT_EQ(alpha->Bounds.size(), 6u);
}

// The column order is given by the comment above the rows. An empty tree allows only a new
// airspace. One selected airspace or boundary item enables everything except area. A description
// line enables the same except delete. Two airspaces, or a line without an airspace, leave only
// toggle, all and none.
TEST_F(AirspaceTree, PopupStates) {
  using M = AsMenuStatesT;
  const AsLineT none{};
  const struct {
    const char *name;
    bool hasNodes;
    std::vector<AsLineT> selected;
    M expected;
  } rows[] = {
      // toggle all none area edit newAs point circle arc delete
      {"EmptyTree", false, {}, M{false, false, false, false, false, true, false, false, false, false}},
      {"NothingSelected", true, {}, M{false, true, true, false, false, false, false, false, false, false}},
      {"OneAirspace", true, {Line(zeta, -1)}, M{true, true, true, false, true, true, true, true, true, true}},
      {"Description", true, {Line(zeta, 0)}, M{true, true, true, false, true, true, true, true, true, false}},
      {"BoundItem", true, {Line(zeta, 2)}, M{true, true, true, false, true, true, true, true, true, true}},
      {"TwoAirspaces", true, {Line(zeta, -1), Line(beta, -1)},
       M{true, true, true, false, false, false, false, false, false, false}},
      {"LineWithoutAirspace", true, {none}, M{true, true, true, false, false, false, false, false, false, false}},
  };
  for (const auto &r : rows) EXPECT_EQ(AirspaceTreeModelCT::MenuStates(r.hasNodes, r.selected), r.expected) << r.name;
}

}  // namespace
