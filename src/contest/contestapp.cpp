#include "contestapp.h"

#include <cstdlib>

#include "numtext.h"
#include "regions.h"
#include "toolconfig.h"
#include "toolui.h"

namespace hm {

namespace {
std::string HomeFolder() {
  const char *home = std::getenv("HOME");
  return home && *home ? std::string(home) : std::string("/");
}

// Stored folders may come from a Windows-minded writer: "\" separates folders.
std::string FolderFromSetting(std::string folder) {
  for (char &c : folder)
    if (c == '\\') c = '/';
  return folder;
}
}  // namespace

std::string WithFolderSeparator(std::string folder) {
  if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
  return folder;
}

std::string FileNamePart(const std::string &path) {
  std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

void ContestApp::LoadProfile(ResultRecord &record) {
  ToolConfig config;
  if (auto folder = config.Read(profileName + keys::kOutputDir)) {
    outputFolder = WithFolderSeparator(FolderFromSetting(*folder));
  } else if (outputFolder.empty()) {
    outputFolder = WithFolderSeparator(HomeFolder());
  }
  record.firstName = config.Read(profileName + keys::kFirstName, "");
  record.name = config.Read(profileName + keys::kName, "");
  record.birthday = config.Read(profileName + keys::kBirthday, "");
  record.callsign = config.Read(profileName + keys::kCallsign, "");
  record.glider = config.Read(profileName + keys::kGlider, "");
  // "0 2": contest variant 0, glider class index 2 (class number 3). A value
  // that does not hold two numbers counts as absent.
  auto numbers = ParseIntList(config.Read(profileName + keys::kProfileCompetition, "0 2"), 2);
  int classIndex = numbers ? (*numbers)[1] : 2;
  record.classText = IntText(static_cast<long long>(classIndex) + 1);
}

void ContestApp::TakeStartPlaceAnswer(ResultRecord &record, const std::string &place,
                                      const std::string &utc, int regionIndex) {
  startPlaceText = place;
  record.startPlace = place;
  utcText = utc;
  ToolConfig config;
  config.Write(keys::kUtc, utcText);
  if (regionIndex >= 0 && regionIndex < RegionCount()) {
    region = regionIndex;
    config.Write(keys::kRegion, IntText(region));
  }
}

bool NeedsStartPlace(const std::string &startPlace) {
  return startPlace.empty() || startPlace == "unbestimmt" || startPlace == "non-défini" ||
         startPlace == "undetermined" || startPlace == Tr("None");
}

}  // namespace hm
