// What the instrument units use of the application core's settings,
// gathered in one place: the settings store and the two settings values they
// read. Start-up connects these to the settings unit; tests set them to what
// they need. Until connected there is no settings store, the configuration
// folder is empty and the configured type is 0.
#pragma once

#include <functional>
#include <string>

class wxConfigBase;

struct InstCoreServicesT {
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
wxConfigBase *InstSettings();
std::string InstConfigDir();
int InstConfiguredType();

// The program key under which the settings store keeps its values.
constexpr const char *kInstProgramKey = "Software\\Velmar\\Quillbar";

// The settings-store path of a registry key below the program key
// ("Software\Velmar\Quillbar\Vario\Service" gives "/Vario/Service"; case of
// the program key ignored); empty for a key outside it.
std::string InstSettingsPath(const std::string &regKey);
