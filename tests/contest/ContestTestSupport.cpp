#include "ContestTestSupport.h"

namespace hmtest {

std::vector<hm::GeoPointRef> Course(const std::vector<std::pair<double, double>> &corners, int perLeg, int seconds) {
  std::vector<hm::GeoPointRef> pts;
  std::uint32_t t = hm::SecondsSince1990(2024, 6, 1, 10, 0, 0);
  for (std::size_t c = 0; c + 1 < corners.size(); ++c) {
    for (int s = 0; s < perLeg; ++s) {
      double f = static_cast<double>(s) / perLeg;
      double lat = corners[c].first + f * (corners[c + 1].first - corners[c].first);
      double lon = corners[c].second + f * (corners[c + 1].second - corners[c].second);
      pts.push_back(Fix(lat, lon, t, static_cast<int>(pts.size())));
      t += static_cast<std::uint32_t>(seconds);
    }
  }
  pts.push_back(Fix(corners.back().first, corners.back().second, t, static_cast<int>(pts.size())));
  return pts;
}

std::string WriteText(const qbtest::TempDir &dir, const std::string &name, const std::string &text) {
  std::filesystem::path p = dir / name;
  qbtest::WriteFileBytes(p, text);
  return p.string();
}

std::filesystem::path TestData(const std::string &name) {
  return qbtest::SourceDir() / "tests" / "contest" / "data" / name;
}

}  // namespace hmtest
