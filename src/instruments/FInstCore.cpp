#include "instruments/FInstCore.h"

InstCoreServicesT &InstCore() {
  static InstCoreServicesT services;
  return services;
}

std::string InstLangStr(int id) {
  if (InstCore().langStr) return InstCore().langStr(id);
  return "{" + std::to_string(id) + ",not found!}";
}

wxConfigBase *InstSettings() { return InstCore().settings ? InstCore().settings() : nullptr; }

std::string InstConfigDir() { return InstCore().configDir ? InstCore().configDir() : std::string(); }

int InstConfiguredType() { return InstCore().instType ? InstCore().instType() : 0; }
