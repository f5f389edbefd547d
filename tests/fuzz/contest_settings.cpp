// The contest tool's settings file on arbitrary files: the text of the
// lines gives back the file byte for byte, the tool reads its values, and
// a value it writes reads back while every line of the file before it
// stays.
#include <cstdlib>

#include "FuzzSupport.h"
#include "settingstext.h"
#include "toolconfig.h"


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const bool env = [] {
    ::setenv("XDG_CONFIG_HOME", qbfuzz::Folder().c_str(), 1);
    std::filesystem::create_directories(qbfuzz::Folder() / "Pennwick");
    hm::ToolConfig::SetMachineFile(qbfuzz::Folder() / "none.conf");
    return true;
  }();
  (void)env;
  const std::string_view bytes = qbfuzz::AsText(data, size);
  if (hm::SettingsText(bytes).Bytes() != bytes) std::abort();

  const std::filesystem::path file = qbfuzz::WriteFile("Pennwick/Hollowmap.conf", bytes);
  hm::ToolConfig config;
  for (const char *key : {hm::keys::kPosition, hm::keys::kCompetition, hm::keys::kUtc, hm::keys::kClaimServer})
    (void)config.Read(key);
  const bool hadPosition = config.Read(hm::keys::kPosition).has_value();
  if (!config.Write(hm::keys::kPosition, " 1 2\t3 \"4\"")) return 0;
  const std::string after = qbfuzz::ReadFile(file);
  if (hm::ToolConfig().Read(hm::keys::kPosition) != std::optional<std::string>(" 1 2\t3 \"4\"")) std::abort();
  // A new value leaves every line as it was.
  if (!hadPosition && !qbfuzz::LinesAdded(bytes, after, 1)) std::abort();
  return 0;
}
