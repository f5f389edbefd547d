// What the instrument units use of the application core, gathered in one
// place: the numbered texts, the settings store and the settings values
// they read. Start-up connects these to the core's own units; tests set
// them to what they need. Until connected, texts read "{<id>,not found!}",
// no settings store is present and the values are empty.
#pragma once

#include <functional>
#include <string>

class wxConfigBase;

struct InstCoreServicesT {
  // Text `id` of the language module.
  std::function<std::string(int id)> langStr;
  // The settings store of the program key "Software\Velmar\Quillbar";
  // null when there is none.
  std::function<wxConfigBase *()> settings;
  // The folder of instrument settings files (settings "Desktop\ConfigDir"),
  // ending in "/".
  std::function<std::string()> configDir;
  // The configured instrument type (settings "Vario\Type").
  std::function<int()> instType;
};

// The services in use (process-wide, GUI thread).
InstCoreServicesT &InstCore();

// Short forms that fall back to the defaults above.
std::string InstLangStr(int id);
wxConfigBase *InstSettings();
std::string InstConfigDir();
int InstConfiguredType();
