// What the start-up tests put under the name of the user's settings file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/config/RegistryStore.h"
#include "support/TestSupport.h"

namespace qbtest {

// A flight filter of 100,000 conditions (1.8 MB), as a hand-edited file may hold.
inline std::string HundredThousandConditionFilter() {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += (i ? " .AND. " : "") + std::string("(FLNUM > 1)");
  return text;
}

// The stand-in `kind` at `file` (an oversized one begins with `text`), or
// without one a settings file holding `text`, for which null is returned.
inline std::unique_ptr<StandInFile> PutSettingsFile(const std::filesystem::path &file,
                                                    std::optional<StandInFile::KindET> kind, const std::string &text) {
  if (!kind) {
    WriteFileBytes(file, text);
    return nullptr;
  }
  return std::make_unique<StandInFile>(file, *kind, text, RegStoreCT::kMaxFileBytes);
}

// A value that the user marked unchangeable in the settings file, as the
// file holds it and as it reads.
inline constexpr const char *kMarkedWindowLine = "!Window=10,10,640,480";
inline constexpr const char *kMarkedWindow = "10,10,640,480";

// Lines that the settings reader complains of and skips.
struct ComplainedLineT {
  const char *name;
  const char *line;
};
inline const std::vector<ComplainedLineT> &ComplainedLines() {
  static const std::vector<ComplainedLineT> lines = {
      {"section twice", "[Desktop]"},      {"section twice in another case", "[desktop]"},
      {"marked value twice", "!Window=1,1,2,2"}, {"marked value again unmarked", "Window=1,1,2,2"},
      {"value twice", "SpeedBar=2"},
      {"no name", "=x"},                   {"no equals sign", "IconSize"},
      {"unclosed section", "[Units"},
  };
  return lines;
}

// Settings with the marked Window of the Desktop section, and `lines`
// ("[Desktop]\n=x\n") after it; `desktop` ("Language_DLL=...\n") opens
// the section.
inline std::string MarkedSettingsWith(const std::string &lines, const std::string &desktop = {}) {
  return "[Desktop]\n" + desktop + kMarkedWindowLine + "\nSpeedBar=2\n" + lines + "[Units]\nAlti=1\n";
}

// Every line of ComplainedLines, one after the other.
inline std::string AllComplainedLines() {
  std::string lines;
  for (const ComplainedLineT &c : ComplainedLines()) lines += c.line + std::string("\n");
  return lines;
}

// Settings of exactly `size` bytes that begin with `head` ("[Desktop]\n..."):
// a section of long notes fills them up, every line a value the reader
// takes.
inline std::string SettingsOfSize(const std::string &head, std::uint64_t size) {
  std::string text = head + "[Notes]\n";
  for (int n = 0; text.size() + 2200 < size; ++n) text += "Note" + std::to_string(n) + "=" + std::string(1000, 'x') + "\n";
  const std::string last = "Last=";
  text += last + std::string(size - text.size() - last.size() - 1, 'y') + "\n";
  return text;
}

}  // namespace qbtest
