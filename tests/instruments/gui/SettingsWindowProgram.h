// The program folder and settings an instrument settings window needs in a
// test: both language modules (English chosen), the setup and 16-pixel
// icons, an empty Default and Config folder under `root`, and the N079 GPS
// as the chosen instrument; and the boxes the settings windows show.
#pragma once

#include <filesystem>

#include "app/QBIdentity.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "platform/langmod/RuntimeFiles.h"
#include "support/TestSupport.h"

namespace qbtest {

// The box of a send that did not reach the instrument, as each shipped
// language module words it.
struct sendFailedBoxT {
  const char *module, *caption, *text;
};
inline constexpr sendFailedBoxT kSendFailedBoxes[] = {
    {"QBWResEN.lng", "Upload failed", "Error while uploading!"},
    {"QBWResGE.lng", "Senden fehlgeschlagen", "Fehler beim Senden an das Gerät!"},
};

inline void MakeSettingsWindowProgram(const std::filesystem::path &root) {
  namespace fs = std::filesystem;
  const fs::path program = root / "program";
  MakeProgramFolderWithLanguages(program);
  fs::create_directories(program / "icons" / "setup");
  fs::copy_file(SourceDir() / "data/icons/setup/index.png", program / "icons/setup/index.png");
  fs::copy(SourceDir() / "data/icons/16", program / "icons/16");
  fs::create_directories(program / "Default");
  fs::create_directories(root / "Config");
  SetProgramDir(program);
  qbIniFileT(qbreg::kKeyQuillbar).WriteString(qbreg::kSecDesktop, qbreg::kValLanguageDll, "QBWResEN.dll");
  LoadGlobals(qbreg::kKeyQuillbar);
  Globals().VarioType = 23;
  qbPaths.ConfigDir = (root / "Config").string() + "/";
  qbPaths.DefaultDir = (program / "Default").string();
}

}  // namespace qbtest
