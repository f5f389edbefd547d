// The contest tool's settings file on arbitrary files: the text of the
// lines gives back the file byte for byte, the tool reads its values, and
// a value it writes reads back while every line of the file before it
// stays. Whatever lines a write removes, the bytes it leaves read back as
// the text it made.
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "settingstext.h"
#include "toolconfig.h"

namespace {

// The names that the lines of `bytes` may give their values: the text
// before each "=", its blanks and a mark taken away (a name spelled with a
// backslash is missed, and reads as missing in any text).
std::vector<std::string> NamesOfLines(std::string_view bytes) {
  std::vector<std::string> names = {hm::keys::kPosition, hm::keys::kUtc};
  for (const std::string &line : qbfuzz::Lines(bytes)) {
    std::string_view name(line);
    name = name.substr(0, name.find('='));
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t' || name.front() == '!')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\r' || name.back() == '\n'))
      name.remove_suffix(1);
    if (!name.empty() && names.size() < 32) names.emplace_back(name);
  }
  return names;
}

// Each name written anew on the text of `bytes`: the bytes of every result
// read back as that result.
void WritesReadBack(std::string_view bytes) {
  const std::vector<std::string> names = NamesOfLines(bytes);
  for (const std::string &name : names) {
    hm::SettingsText written(bytes);
    written.Write(name, "x");
    const hm::SettingsText again(written.Bytes());
    for (const std::string &other : names)
      if (again.Read(other) != written.Read(other)) std::abort();
  }
}

}  // namespace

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
  WritesReadBack(bytes);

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
