// The flight window's two imports of a file the pilot picks (an IGC track,
// the waypoints of a claim file) given a name that holds no file: a FIFO,
// a device or a folder is refused at once, without being opened, with a box
// naming it and the reason, and the flight stays as it was. An IGC file
// without a usable fix, for the track import and the main window's Google
// Earth command: told in the program's language.
#include <filesystem>
#include <memory>
#include <string>

#include <wx/generic/msgdlgg.h>

#include "flight/IgcFixture.h"
#include "flight/gui/QBIgcExchange.h"
#include "support/GuiDriver.h"
#include "support/WxBoxes.h"
#include "FlightWindowFixture.h"

namespace fs = std::filesystem;

namespace {

class FlightImportFiles : public FlightWindowTest {
 protected:
  // A minute's flight in a flight window, in the language of
  // `languageModule`.
  TMDIFlight *OpenMinuteFlight(const char *languageModule = "QBWResEN.dll") {
    std::string igc = "AXYZ001\r\nHFDTE010914\r\nHFTZNTIMEZONE:0\r\n";
    for (int i = 0; i < 60; ++i)
      igc += igctest::Fix(43200 + i, 47.0, 8.0 + i * 0.001, 'A', 1000 + i, 1100 + i) + "\r\n";
    const fs::path log = root_.path() / "flight.igc";
    qbtest::WriteFileBytes(log, igc);
    return OpenLog(log, languageModule);
  }
};

TEST_F(FlightImportFiles, ANameThatIsNoFileIsRefusedWithItsName) {
  if (IsSkipped()) return;
  TMDIFlight *w = OpenMinuteFlight();
  ASSERT_NE(w, nullptr);
  const int samples = w->Flight().ValCnt();
  const int waypoints = w->Flight().WPCnt();

  qbtest::GuardedFifo fifo(root_.path() / "fifo.igc");
  fs::create_symlink("/dev/null", root_.path() / "device.igc");
  fs::create_directory(root_.path() / "folder.igc");
  const std::pair<fs::path, const char *> names[] = {
      {fifo.path(), "FIFO"}, {root_.path() / "device.igc", "device"}, {root_.path() / "folder.igc", "folder"}};
  const std::pair<const char *, std::function<void()>> commands[] = {
      {"import IGC track", [w] { w->ImportData(); }},
      {"import waypoints", [w] { FlightWaypointImport(*w); }},
  };
  for (const auto &[command, run] : commands) {
    for (const auto &[name, why] : names) {
      SCOPED_TRACE(std::string(command) + ": " + name.string());
      dialogs_->boxes.clear();
      dialogs_->fileAnswers.push_back(FileDialogResultT{{name.string()}, 1});
      run();
      Pump();
      ASSERT_FALSE(dialogs_->boxes.empty());
      const std::string &text = dialogs_->boxes.back().text;
      EXPECT_NE(text.find(name.string()), std::string::npos) << text;
      EXPECT_NE(text.find(why), std::string::npos) << text;
      EXPECT_EQ(w->Flight().ValCnt(), samples);
      EXPECT_EQ(w->Flight().WPCnt(), waypoints);
    }
  }
  EXPECT_EQ(fifo.Opens(), 0);
}

// The words of a box as one line: its wrapping undone.
std::string OneLine(const std::string &text) {
  std::string line;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line += blank ? ' ' : c;
  }
  if (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// An IGC file without a usable fix, picked for the main window's Google
// Earth command and for the flight window's track import in a German run:
// the toolkit's box says in German which file and line, and why, and shows
// the line as text; no word of the reader's English. The line of a binary
// file is read as Latin-1, as IGC text is, its control bytes replaced.
TEST_F(FlightImportFiles, AnIgcFileWithoutAUsableFixIsToldInTheProgramsLanguage) {
  if (IsSkipped()) return;
  TMDIFlight *w = OpenMinuteFlight("QBWResGE.dll");
  ASSERT_NE(w, nullptr);
  const int samples = w->Flight().ValCnt();
  const fs::path nofix = root_.path() / "nofix.igc", binary = root_.path() / "binary.igc";
  qbtest::WriteFileBytes(nofix, "AXYZ001\r\nHFDTE010914\r\nB1200\r\n");
  qbtest::WriteFileBytes(binary, std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\r\nB`\xE4\xB3\x8B\x85\0\xFF" "1\r\n", 29));
  const std::pair<fs::path, std::string> files[] = {
      {nofix, "Die Datei '" + nofix.string() +
                  "' kann nicht gelesen werden. Kein B-Datensatz enthält einen brauchbaren Fix: der erste endet nach "
                  "5 der 35 Zeichen eines Fixes. Zeile 3: B1200"},
      {binary, "Die Datei '" + binary.string() +
                   "' kann nicht gelesen werden. Kein B-Datensatz enthält einen brauchbaren Fix: der erste endet "
                   "nach 9 der 35 Zeichen eines Fixes. Zeile 5: B`\u00E4\u00B3\uFFFD\uFFFD\u2400\u00FF" "1"},
  };

  auto dialogs = std::make_shared<qbtest::WxBoxesQueuedFilesT>();
  SetUserDialogs(dialogs);  // the fixture puts its own back
  MainForm->SetActionHandler(ActionET::acGoogleEarth, [](TMainForm &) { IgcFileGoogleEarth(); });
  const struct {
    const char *command;
    ActionET action;
    bool asksFirst;  // whether to replace the flight's track
  } commands[] = {{"Google Earth", ActionET::acGoogleEarth, false}, {"import IGC track", ActionET::acImport, true}};
  for (const auto &[file, want] : files) {
    for (const auto &c : commands) {
      SCOPED_TRACE(std::string(c.command) + ": " + file.filename().string());
      dialogs->fileAnswers.push_back(FileDialogResultT{{file.string()}, 1});
      std::string question, shown;
      qbtest::GuiScript script;
      auto modalBox = [] {
        auto *box = qbtest::FindShown<wxGenericMessageDialog>();
        return box && box->IsModal() ? box : nullptr;
      };
      if (c.asksFirst)
        script.Then([&] {
          auto *box = modalBox();
          if (!box) return false;
          question = qbtest::BoxText(*box);
          box->EndModal(wxID_YES);
          return true;
        });
      script.Then([&] {
        auto *box = modalBox();
        if (!box || qbtest::BoxText(*box) == question) return false;
        shown = qbtest::BoxText(*box);
        box->EndModal(wxID_OK);
        return true;
      });
      script.Start();
      w->UpdateMenuState();  // the commands as the active flight window sets them
      MainForm->ExecuteAction(c.action);
      ASSERT_TRUE(qbtest::PumpUntil([&] { return script.Finished(); }, 30));
      script.Stop();
      EXPECT_EQ(OneLine(shown), want);
      EXPECT_EQ(w->Flight().ValCnt(), samples);
    }
  }
}

}  // namespace
