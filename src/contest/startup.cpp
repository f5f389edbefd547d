#include "startup.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "contestapp.h"
#include "numtext.h"

namespace hm {

namespace {
bool StartsWith(const std::string &text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

constexpr const char *kDefaultDialogPlace = "50 100";
}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string> &args) {
  CommandLine line;
  if (args.empty()) {
    line.noArguments = true;
    return line;
  }
  std::size_t i = 0;
  if (!StartsWith(args[0], "-")) {
    line.fileName = args[0];
    i = 1;
  }
  for (; i < args.size(); ++i) {
    const std::string &arg = args[i];
    const bool hasNext = i + 1 < args.size();
    if (StartsWith(arg, "-f")) {
      if (hasNext) line.fileName = args[++i];
    } else if (StartsWith(arg, "-o")) {
      if (hasNext) line.outputFolder = WithFolderSeparator(args[++i]);
    } else if (StartsWith(arg, "-OLC")) {
      line.factorSet = 1;
    } else if (StartsWith(arg, "-XC")) {
      line.factorSet = 0;
    }
  }
  return line;
}

std::string TextLanguageOfProgram(std::string_view programPath) {
  std::string name(programPath.substr(programPath.find_last_of('/') + 1));
  for (char &c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The texts are German; English is the one catalogue that ships.
  return name == "QBWOLCEN" ? "en" : "";
}

bool PilotNamesDiffer(const std::string &filePilot, const std::string &profileName) {
  return !Contains(filePilot, profileName) && !Contains(profileName, filePilot);
}

std::array<int, 2> StoredDialogPlace(const std::optional<std::string> &value) {
  std::string text = value && !value->empty() ? *value : kDefaultDialogPlace;
  auto numbers = ParseIntList(text, 2);
  if (!numbers) numbers = ParseIntList(kDefaultDialogPlace, 2);
  int x = (*numbers)[0], y = (*numbers)[1];
  if (x < 0 || x > 1400) x = 100;
  if (y < 0 || y > 1000) y = 100;
  return {x, y};
}

std::optional<std::array<int, 4>> StoredWindowRect(const std::optional<std::string> &value) {
  if (!value) return std::nullopt;
  auto numbers = ParseIntList(*value, 4);
  if (!numbers) return std::nullopt;
  return std::array<int, 4>{(*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]};
}

std::array<int, 4> RectInside(const std::array<int, 4> &rect, const std::array<int, 4> &area) {
  const auto [ax, ay, aw, ah] = area;
  const int w = std::clamp(rect[2], 1, std::max(1, aw));
  const int h = std::clamp(rect[3], 1, std::max(1, ah));
  // The far edges as wide numbers: a place far off the screen may be near
  // the end of int.
  const auto along = [](int at, int size, int areaAt, int areaSize) {
    const long long last = static_cast<long long>(areaAt) + areaSize - size;
    return static_cast<int>(std::clamp<long long>(at, areaAt, std::max<long long>(areaAt, last)));
  };
  return {along(rect[0], w, ax, aw), along(rect[1], h, ay, ah), w, h};
}

std::string PlaceText(int x, int y) { return IntText(x) + " " + IntText(y); }

std::string RectText(int x, int y, int width, int height) {
  return PlaceText(x, y) + " " + PlaceText(width, height);
}

}  // namespace hm
