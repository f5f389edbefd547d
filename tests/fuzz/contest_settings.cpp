// The contest tool's settings file on arbitrary files: the text of the
// lines gives back the file byte for byte, the tool reads its values, and
// a value it writes reads back while every line of the file before it
// stays.
#include <cstdlib>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "settingstext.h"
#include "toolconfig.h"

namespace {

// The lines of a text with their ends ("\n", "\r\n" or "\r").
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find_first_of("\r\n", at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    if (end < text.size() && text[end - 1] == '\r' && text[end] == '\n') ++end;
    lines.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

// True when `after` holds the lines of `before` in their order and one
// more; the last of them may have gained a line end.
bool OneLineAdded(std::string_view before, std::string_view after) {
  const std::vector<std::string> old = Lines(before), now = Lines(after);
  if (now.size() != old.size() + 1) return false;
  std::size_t skipped = 0;
  for (std::size_t i = 0; i < old.size(); ++i) {
    const std::string &line = now[i + skipped];
    const bool same = line == old[i] || (i + 1 == old.size() && line.compare(0, old[i].size(), old[i]) == 0);
    if (same) continue;
    if (skipped++ > 0) return false;
    --i;
  }
  return true;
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

  const std::filesystem::path file = qbfuzz::WriteFile("Pennwick/Hollowmap.conf", bytes);
  hm::ToolConfig config;
  for (const char *key : {hm::keys::kPosition, hm::keys::kCompetition, hm::keys::kUtc, hm::keys::kClaimServer})
    (void)config.Read(key);
  const bool hadPosition = config.Read(hm::keys::kPosition).has_value();
  if (!config.Write(hm::keys::kPosition, " 1 2\t3 \"4\"")) return 0;
  const std::string after = qbfuzz::ReadFile(file);
  if (hm::ToolConfig().Read(hm::keys::kPosition) != std::optional<std::string>(" 1 2\t3 \"4\"")) std::abort();
  // A new value leaves every line as it was.
  if (!hadPosition && !OneLineAdded(bytes, after)) std::abort();
  return 0;
}
