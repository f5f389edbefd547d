// What the start-up tests put under the name of the user's settings file.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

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

}  // namespace qbtest
