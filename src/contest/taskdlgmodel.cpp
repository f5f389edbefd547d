#include "taskdlgmodel.h"

#include <charconv>
#include <cmath>

#include "numtext.h"
#include "toolui.h"

namespace hm {

std::string FixedText(double value, int decimals, int width) {
  // A NaN or infinity has no fixed form worth showing.
  if (!std::isfinite(value)) value = 0;
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  std::string text = res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("0");
  // "-0.000" from a tiny negative value reads as a fault; show it as zero.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

namespace {

// Where a leg stands in the list; the first test that fits wins.
enum class LegPlace { First, SecondToLast, Last, Other };

LegPlace PlaceOf(std::size_t i, std::size_t count) {
  if (i == 0) return LegPlace::First;
  if (i + 2 == count) return LegPlace::SecondToLast;
  if (i + 1 == count) return LegPlace::Last;
  return LegPlace::Other;
}

std::string LegLabel(LegPlace place, std::size_t i, bool triangle) {
  switch (place) {
    case LegPlace::First: return triangle ? Tr("WP1 - WP2 (A)") : Tr("Abflugpunkt - WP1");
    case LegPlace::SecondToLast: return triangle ? Tr("WP3 - WP1 (C)") : Tr("WP2 - WP3");
    case LegPlace::Last: return triangle ? Tr("Offen (D)") : Tr("WP3 - Endpunkt");
    case LegPlace::Other: break;
  }
  const long long first = triangle ? static_cast<long long>(i) + 1 : static_cast<long long>(i);
  std::string label = triangle ? Tr("WP%d - WP%d (B)") : Tr("WP%d - WP%d");
  label = FillPlaceholder(label, IntText(first));
  return FillPlaceholder(label, IntText(first + 1));
}

}  // namespace

TaskDlgTexts TaskDlgTextsOf(const ResultRecord &record) {
  TaskDlgTexts texts;
  texts.pilot = record.firstName + " " + record.name;
  texts.date = record.dateText;
  texts.time = record.timeText;
  texts.startPlace = record.startPlace;
  texts.resultText = record.resultText;
  texts.distance = FixedText(record.scoredDistance, 3);
  texts.factor = FixedText(record.factor, 2, 4);
  texts.points = FixedText(record.scoredDistance * record.factor, 2, 4);

  const bool triangle = record.resultType == kFaiTriangle || record.resultType == kFlatTriangle;
  const std::size_t count = record.legs.size();
  double total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const LegRecord &leg = record.legs[i];
    const LegPlace place = PlaceOf(i, count);
    // The closing gap of a triangle is not flown: it comes off the total.
    total += triangle && place == LegPlace::Last ? -leg.distance : leg.distance;
    texts.rows.push_back({IntText(static_cast<long long>(i) + 1), LegLabel(place, i, triangle),
                          FixedText(leg.distance, 3), FixedText(total, 3), FixedText(leg.share, 1),
                          leg.pointNumbers});
  }
  return texts;
}

}  // namespace hm
