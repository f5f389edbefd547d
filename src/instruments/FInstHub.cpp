#include "instruments/FInstHub.h"

#include "app/QBIdentity.h"
#include "app/QBSetup.h"
#include "flight/QBRecordedFlight.h"
#include "instruments/FInstIgc.h"
#include "platform/langmod/FileReadText.h"
#include "platform/langmod/ULangLib.h"
#include "util/UUserDialogs.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace {

flightListUiT &Ui() {
  static flightListUiT ui;
  return ui;
}

FlightListCT *g_list = nullptr;

void Refuse(const std::string &text) {
  UserDialogs().MessageBox(text, GetLangStr(1524), MsgIconET::miErrorEC, MsgButtonsET::mbOkEC);
}

void OpenList(instMemRecT memRec, const std::string &fileName) {
  if (Ui().open) Ui().open(std::move(memRec), fileName);
}

void ReceiveFromFile(int type, const std::string &defaultName) {
  hubLastFileT &last = HubLastFile();
  FileDialogRequestT req;
  req.filter = GetLangStr(1414) + "|" + GetLangStr(1416);
  req.defaultExt = "qbm";
  req.fileName = defaultName;
  req.mustExist = true;
  if (!last.folder.empty()) {
    req.initialDir = last.folder;
    req.filterIndex = std::max(last.filterIndex, 1) - 1;
  } else {
    req.initialDir = qbPaths.FlightDir;
    const bool gps = InstStoresIgcFlights(type) || InstFamilyOf(type) == InstFamilyET::ifIgcFileEC;
    req.filterIndex = gps ? 1 : 0;
    if (gps) req.fileName.clear();
  }
  FileDialogResultT answer = UserDialogs().FileDialog(req);
  if (!answer.ok()) return;
  const std::string path = answer.paths.front();
  last.folder = std::filesystem::path(path).parent_path().string();
  last.filterIndex = answer.filterIndex + 1;
  instMemRecT mem;
  try {
    mem = ReadMemImageFile(path);
  } catch (const std::exception &e) {
    // Missing, unreadable or no file at all: said as such, not as a file
    // of an unknown kind.
    Refuse(e.what());
    return;
  }
  // The content decides, whichever filter the dialog showed.
  const int found = mem.Used() == mem.Size() ? RecognizeMemImage(mem.UsedBytes()) : 0;
  // A family the program does not have cannot list the file either.
  if (found == 0 || !InstSlots(found).readDir) {
    Refuse(FormatLangStr(30400, {path, GetLangStr(1525)}));
    return;
  }
  if (InstTypeRow(found).directory == InstFamilyET::ifIgcFileEC) {
    // IGC records without a fix the reader counts ("HFDTE..." alone, every
    // fix "V", one garbled B record): the reader's reason, naming the file
    // and the line, in place of an empty list.
    try {
      RefuseIgcTextWithoutFix(mem, path);
    } catch (const EParseError &e) {
      Refuse(ParseErrorText(e));
      return;
    } catch (const std::exception &e) {
      Refuse(e.what());
      return;
    }
  }
  mem.imType = static_cast<uint8_t>(found);
  OpenList(std::move(mem), path);
}

}  // namespace

void SetFlightListUi(flightListUiT ui) { Ui() = std::move(ui); }
void SetCurrentFlightList(FlightListCT *list) {
  g_list = list;
  if (list)
    SetRecordedFlightSource([list](flDataT &flight, bool headerOnly) { list->FillFlight(flight, headerOnly); });
  else
    SetRecordedFlightSource({});
}
FlightListCT *CurrentFlightList() { return g_list; }

hubLastFileT &HubLastFile() {
  static hubLastFileT last;
  return last;
}

std::string RawCopyName(int instType) {
  std::string name = GetInstRawFileName(instType);
  std::replace(name.begin(), name.end(), '/', '-');
  return name;
}

bool ReceiveAvailable() { return static_cast<bool>(InstSlots(Globals().VarioType).download); }

void ReceiveFlights(bool fromFile) {
  if (g_list) {
    if (Ui().raise) Ui().raise();
    return;
  }
  const int type = Globals().VarioType;
  const std::string defaultName = RawCopyName(type);
  if (fromFile || (Ui().ctrlDown && Ui().ctrlDown())) {
    ReceiveFromFile(type, defaultName);
    return;
  }
  const auto &download = InstSlots(type).download;
  if (!download) return;
  const hubLastFileT &last = HubLastFile();
  const std::string folder = last.folder.empty() ? qbPaths.FlightDir : last.folder + "/";
  if (folder.empty()) {
    // No flight folder: the first start could not make the data folder.
    // Refused before the instrument is read, in the start's own words;
    // the raw copy would land in whatever folder the program runs in.
    const std::string &why = NoDataFolderText();
    ShowMessage(why.empty() ? FileWriteError(defaultName, ENOENT) : why, MsgIconET::miErrorEC);
    return;
  }
  instMemRecT mem;
  if (download(mem) != 0) return;
  try {
    WriteMemImageFile(folder + defaultName, mem);
  } catch (const std::exception &e) {
    // The data is in memory: the list still opens, not stored, and can
    // save it elsewhere.
    ShowMessage(WriteErrorText(e), MsgIconET::miErrorEC);
  }
  OpenList(std::move(mem), "");
}
