/*
 * Holds the model behind the airspace tree: Roots and Children build the lines the tree shows, and
 * the edit, add, delete and drop calls change doc_ through those lines. Each line holds raw
 * pointers into the airspaces and items that doc_ owns, so a line is usable only until that
 * airspace or item is erased. Changes to texts and structure mark the document modified; choosing
 * airspaces for transfer does not.
 */
#include "instruments/FInstAirspaceTree.h"

#include <algorithm>

#include "util/UStrLib.h"

namespace {

// Where a new circle's radius (km) and a new arc's ends (degrees from the
// centre) come from.
constexpr double kNewCircleRadiusKm = 10;
// In degrees of longitude and latitude.
constexpr double kNewArcOffset = 0.14;

// Matches by identity, not by content; end() when the airspace is not in the list.
InstAirspaceListCT::iterator FindAirspace(InstAirspaceListCT &list, const InstAirspaceCT *airspace) {
  return std::find_if(list.begin(), list.end(), [&](const auto &a) { return a.get() == airspace; });
}

// Returns -1 when the item is not among this airspace's bounds.
int FindItem(const InstAirspaceCT &airspace, const InstBoundItemCT *item) {
  for (std::size_t i = 0; i < airspace.Bounds.size(); ++i)
    if (airspace.Bounds[i].get() == item) return static_cast<int>(i);
  return -1;
}

}  // namespace

std::vector<AsLineT> AirspaceTreeModelCT::Roots(OperationIntf &op) const {
  const std::size_t count = doc_.Airspaces.size();
  // Progress is reported only for more than kAirspaceBusyCount airspaces.
  const bool busy = count > kAirspaceBusyCount;
  const std::string loading = "loading " + doc_.FileName() + "...";
  if (busy) {
    op.SetText(loading);
    op.SetProgressMax(100);
  }
  std::vector<AsLineT> roots;
  roots.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    InstAirspaceCT *airspace = doc_.Airspaces[i].get();
    if (busy) {
      // A rounded percentage: with 300 airspaces, i=0 gives (100+150)/300 = 0 and the last gives
      // 100; the loop runs only when count is above 0.
      const int percent = static_cast<int>(((i + 1) * 100 + count / 2) / count);
      op.SetText(loading + std::to_string(percent) + "%");
      op.SetProgress(percent);
    }
    // Null entries are skipped, so there may be fewer roots than airspaces.
    if (airspace) roots.push_back({asLineET::alAirspaceEC, airspace, nullptr, -1, airspace->GetDisplayText(0)});
  }
  // Case-insensitive order by ASCII lower case, with ties broken by the exact bytes, so "b", "A",
  // "a" sort as "A", "a", "b"; equal texts keep document order.
  std::stable_sort(roots.begin(), roots.end(), [](const AsLineT &a, const AsLineT &b) {
    const std::string la = LowerAscii(a.Text), lb = LowerAscii(b.Text);
    return la != lb ? la < lb : a.Text < b.Text;
  });
  return roots;
}

std::vector<AsLineT> AirspaceTreeModelCT::Children(InstAirspaceCT &airspace) {
  std::vector<AsLineT> lines;
  // The two fixed lines use display fields 1 and 2 with Index -1; bound lines carry their
  // position, which DeleteLine and Drop find again with FindItem.
  lines.push_back({asLineET::alDescriptionEC, &airspace, nullptr, -1, airspace.GetDisplayText(1)});
  lines.push_back({asLineET::alWarnDistEC, &airspace, nullptr, -1, airspace.GetDisplayText(2)});
  for (std::size_t i = 0; i < airspace.Bounds.size(); ++i) {
    InstBoundItemCT *item = airspace.Bounds[i].get();
    lines.push_back({asLineET::alBoundEC, &airspace, item, static_cast<int>(i), item->GetDisplayText(i)});
  }
  return lines;
}

std::string AirspaceTreeModelCT::CounterText() const {
  // Selected is the flag for transfer; it is counted over all airspaces, and null entries are
  // skipped.
  const auto chosen = std::count_if(doc_.Airspaces.begin(), doc_.Airspaces.end(),
                                    [](const auto &a) { return a && a->Selected; });
  return std::to_string(chosen) + " / " + std::to_string(doc_.Airspaces.size());
}

void AirspaceTreeModelCT::SetChosen(const std::vector<InstAirspaceCT *> &airspaces, bool chosen) {
  // Null pointers are skipped; choosing leaves the document unmodified.
  for (InstAirspaceCT *a : airspaces)
    if (a) a->Selected = chosen;
}

void AirspaceTreeModelCT::ToggleChosen(const std::vector<InstAirspaceCT *> &airspaces) {
  for (InstAirspaceCT *a : airspaces)
    if (a) a->Selected = !a->Selected;
}

void AirspaceTreeModelCT::SetAllChosen(bool chosen) {
  for (auto &a : doc_.Airspaces)
    if (a) a->Selected = chosen;
}

std::string AirspaceTreeModelCT::EditLine(const AsLineT &line, const std::string &text) {
  // Without an airspace nothing is edited and the text comes back as given.
  if (!line.Airspace) return text;
  const auto display = [&]() -> std::string {
    switch (line.Kind) {
      case asLineET::alAirspaceEC:
        return line.Airspace->GetDisplayText(0);
      case asLineET::alDescriptionEC:
        return line.Airspace->GetDisplayText(1);
      case asLineET::alWarnDistEC:
        return line.Airspace->GetDisplayText(2);
      case asLineET::alBoundEC:
        return line.Item ? line.Item->GetDisplayText(line.Index) : std::string();
    }
    return {};
  };
  const std::string before = display();
  // The line as shown is not read back: positions would move by what
  // their text rounds away.
  if (text == before) return before;
  // The setter may reject or reshape the text, so the result is read back through display rather
  // than taken from the input.
  switch (line.Kind) {
    case asLineET::alAirspaceEC:
      line.Airspace->SetDisplayText(0, text);
      break;
    case asLineET::alDescriptionEC:
      line.Airspace->SetDisplayText(1, text);
      break;
    case asLineET::alWarnDistEC:
      line.Airspace->SetDisplayText(2, text);
      break;
    case asLineET::alBoundEC:
      if (line.Item) line.Item->SetDisplayText(line.Index, text);
      break;
  }
  const std::string after = display();
  // The flag is set only when the shown text really changed.
  if (after != before) doc_.SetModified(true);
  return after;
}

InstAirspaceCT *AirspaceTreeModelCT::AddAirspace(const InstAirspaceCT *beside) {
  // A new airspace beside another copies its name and warning distance, with an empty description;
  // it is always appended and chosen for transfer.
  auto airspace = beside ? std::make_unique<InstAirspaceCT>(beside->Name, std::string(), beside->WarnDist)
                         : std::make_unique<InstAirspaceCT>();
  airspace->Selected = true;
  InstAirspaceCT *result = airspace.get();
  doc_.Airspaces.push_back(std::move(airspace));
  doc_.SetModified(true);
  return result;
}

int AirspaceTreeModelCT::AddBoundItem(InstAirspaceCT &airspace, const InstBoundItemCT *selected, asNewItemET kind) {
  // Without a selected item, the new item is placed at kNewBoundLon and kNewBoundLat.
  const double lon = selected ? selected->Lon : kNewBoundLon;
  const double lat = selected ? selected->Lat : kNewBoundLat;
  std::unique_ptr<InstBoundItemCT> item;
  switch (kind) {
    case asNewItemET::niPointEC:
      item = std::make_unique<InstBoundPointCT>(lon, lat);
      break;
    case asNewItemET::niCircleEC:
      item = std::make_unique<InstBoundCircleCT>(lon, lat, kNewCircleRadiusKm);
      break;
    case asNewItemET::niArcEC: {
      // Start east and end north of the centre, or west and south where
      // that would leave the globe, which the own airspace file keeps.
      const double east = lon + kNewArcOffset <= 180 ? kNewArcOffset : -kNewArcOffset;
      // Example: at latitude 89.9, 89.9 + 0.14 exceeds 90, so the end goes 0.14° south.
      const double north = lat + kNewArcOffset <= 90 ? kNewArcOffset : -kNewArcOffset;
      item = std::make_unique<InstBoundArcCT>(1, lon, lat, lon + east, lat, lon, lat + north);
      break;
    }
  }
  // An item that is not in this airspace gives -1, so the new item goes to the head, as it does
  // with no selection.
  const int selectedAt = selected ? FindItem(airspace, selected) : -1;
  const int at = selectedAt + 1;  // the head when nothing is selected
  airspace.Bounds.insert(airspace.Bounds.begin() + at, std::move(item));
  doc_.SetModified(true);
  return at;
}

bool AirspaceTreeModelCT::DeleteLine(const AsLineT &line) {
  if (!line.Airspace) return false;
  // Description and warning-distance lines cannot be deleted and return false.
  if (line.Kind == asLineET::alBoundEC) {
    const int at = FindItem(*line.Airspace, line.Item);
    if (at < 0) return false;
    line.Airspace->Bounds.erase(line.Airspace->Bounds.begin() + at);
  } else if (line.Kind == asLineET::alAirspaceEC) {
    const auto it = FindAirspace(doc_.Airspaces, line.Airspace);
    if (it == doc_.Airspaces.end()) return false;
    // Erasing destroys the owned airspace, so lines that point to it must not be used afterwards.
    doc_.Airspaces.erase(it);
  } else {
    return false;
  }
  doc_.SetModified(true);
  return true;
}

bool AirspaceTreeModelCT::CanDrop(const AsLineT &source, const AsLineT &target) {
  // Only a bound item dropped onto a different bound item qualifies, in the same airspace or
  // another.
  return source.Kind == asLineET::alBoundEC && target.Kind == asLineET::alBoundEC && source.Item && target.Item &&
         source.Airspace && target.Airspace && source.Item != target.Item;
}

int AirspaceTreeModelCT::Drop(const AsLineT &source, const AsLineT &target, bool copy) {
  if (!CanDrop(source, target)) return -1;
  const int from = FindItem(*source.Airspace, source.Item);
  const int to = FindItem(*target.Airspace, target.Item);
  if (from < 0 || to < 0) return -1;
  // A move within one airspace swaps the two items; a copy, or a move into another airspace,
  // inserts a clone at the target's place, pushing the target down, while the source stays where
  // it is.
  if (!copy && source.Airspace == target.Airspace) {
    std::swap(target.Airspace->Bounds[from], target.Airspace->Bounds[to]);
  } else {
    auto &bounds = target.Airspace->Bounds;
    bounds.insert(bounds.begin() + to, source.Item->Clone());
  }
  doc_.SetModified(true);
  return to;
}

AsMenuStatesT AirspaceTreeModelCT::MenuStates(bool treeHasNodes, const std::vector<AsLineT> &selected) {
  AsMenuStatesT s;
  // Select-all and select-none depend only on the tree having nodes.
  s.All = s.None = treeHasNodes;
  s.Toggle = !selected.empty();
  const bool single = selected.size() == 1 && selected.front().Airspace;
  s.Edit = s.NewPoint = s.NewCircle = s.NewArc = single;
  s.Delete = single && (selected.front().Kind == asLineET::alBoundEC || selected.front().Kind == asLineET::alAirspaceEC);
  // A new airspace can also be added to an empty tree, so the first one can be created.
  s.NewAirspace = single || !treeHasNodes;
  return s;
}
