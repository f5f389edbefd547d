// Hollowmap, the online-contest tool: reads one IGC file, optimises the flight
// as free distance, flat triangle and FAI triangle, shows the result and writes
// the claim file that the log book program reads back.
//
//   hollowmap [<file.igc>] [-f <file.igc>] [-o <output folder>] [-OLC | -XC] [-C]
//
// File arguments are taken as the bytes the system gives: a name need not be
// UTF-8. The texts are German, or English when the program was started under
// the English language module's name (QBWOlcEN, as the log book program does).
//
// Exit code 0 when the user closes the window with the claim of the shown
// result written (or without an IGC file given); 8 when no claim stands: the
// IGC file cannot be read or holds too few usable points, the flight has no
// result of the chosen kind, or the claim cannot be written (each after the
// message saying so), or the user stopped the computation.
//
// Unattended mode, for tests and scripts: with the environment variable
// HOLLOWMAP_AUTOCLOSE set to anything but "" or "0", every message box is
// written to the standard error stream ("Hollowmap box: <caption>: <text>")
// and answered with OK, every modal dialog is cancelled at once ("Hollowmap
// dialog: <title>: cancelled"), and the window closes by itself once the
// start-up has ended, that is after the claim file was written.
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/stdpaths.h>
#include <wx/filename.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "contestapp.h"
#include "gui/contestframe.h"
#include "gui/toolseams.h"
#include "gui/translate.h"
#include "startup.h"

namespace {

// The command line as main received it. The toolkit's own copy is converted
// to text, which loses a name that is not valid in the locale's encoding.
struct RawCommandLine {
  std::string program;
  std::vector<std::string> args;
};

RawCommandLine &CommandLineBytes() {
  static RawCommandLine line;
  return line;
}

bool UnattendedMode() {
  const char *value = std::getenv("HOLLOWMAP_AUTOCLOSE");
  return value && *value && std::strcmp(value, "0") != 0;
}

// The catalogue "hollowmap" of `language` ("en"), looked up in the "locale"
// folder beside the program; for an empty language, or without the
// catalogue, the German texts stand. The user's locale plays no part.
void SetUpTranslations(const std::string &language) {
  wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
  hm::UseCatalogue(exe.GetPath() + "/locale", language);
}

class HollowmapApp : public wxApp {
 public:
  bool OnInit() override {
    // No wxApp::OnInit: its option parser would refuse the tool's own options.
    SetAppName("Hollowmap");
    SetVendorName("Pennwick");
    wxInitAllImageHandlers();
    SetUpTranslations(hm::TextLanguageOfProgram(CommandLineBytes().program));
    const bool unattended = UnattendedMode();
    if (unattended) {
      hm::InstallBoxes(logged_);
      hm::InstallModalAnswer([](wxDialog &dialog) {
        std::fprintf(stderr, "Hollowmap dialog: %s: cancelled\n", dialog.GetTitle().utf8_string().c_str());
        return static_cast<int>(wxID_CANCEL);
      });
    }

    auto *frame = new hm::ContestFrame(state_);
    exitCode_ = frame->StartUp(CommandLineBytes().args);
    if (exitCode_ != 0) {
      frame->Abandon();
      frame->Destroy();
      return true;
    }
    frame->Show();
    SetTopWindow(frame);
    if (unattended) frame->CallAfter([frame] { frame->Close(); });
    return true;
  }

  int OnRun() override {
    // A failed start-up ends the process at once with its code.
    if (exitCode_ != 0) return exitCode_;
    const int code = wxApp::OnRun();
    // The log book reads the claim file after a 0: there must be one of this run.
    if (code == 0 && state_.fileGiven && !state_.claimWritten) return 8;
    return code;
  }

 private:
  hm::ContestApp state_;
  hm::LoggedToolMessages logged_;
  int exitCode_ = 0;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(HollowmapApp);

int main(int argc, char **argv) {
  // A write past the file size limit (ulimit -f) fails with EFBIG, which the
  // tool tells as a full disk ("Die Datei ist zu groß."), instead of ending
  // the tool by its signal, with a working file left and no word.
  std::signal(SIGXFSZ, SIG_IGN);
  RawCommandLine &line = CommandLineBytes();
  line.program = argc > 0 && argv[0] ? argv[0] : "hollowmap";
  for (int i = 1; i < argc; ++i) line.args.emplace_back(argv[i]);
  // The toolkit sees the program's name only: the arguments are the tool's
  // own, and none of them is meant for the toolkit or the window system.
  char *toolkitArgv[] = {line.program.data(), nullptr};
  int toolkitArgc = 1;
  return wxEntry(toolkitArgc, toolkitArgv);
}
