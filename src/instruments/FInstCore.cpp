#include "instruments/FInstCore.h"

#include <cctype>
#include <string_view>

InstCoreServicesT &InstCore() {
  static InstCoreServicesT services;
  return services;
}

wxConfigBase *InstSettings() { return InstCore().settings ? InstCore().settings() : nullptr; }

std::string InstConfigDir() { return InstCore().configDir ? InstCore().configDir() : std::string(); }

int InstConfiguredType() { return InstCore().instType ? InstCore().instType() : 0; }

std::string InstSettingsPath(const std::string &regKey) {
  const std::string_view prefix = kInstProgramKey;
  if (regKey.size() < prefix.size()) return {};
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(regKey[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return {};
  std::string rest = regKey.substr(prefix.size());
  if (!rest.empty() && rest.front() != '\\' && rest.front() != '/') return {};
  std::string path = "/";
  for (char c : rest) {
    char d = c == '\\' ? '/' : c;
    if (d == '/' && path.back() == '/') continue;
    path += d;
  }
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}
