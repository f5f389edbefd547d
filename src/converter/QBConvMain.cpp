/*
 * Builds the converter window's state from the shared settings and the command line. FormCreate
 * reads the stored data folder, trims its trailing slashes and sets it as the source with a
 * proposed destination, and only then reads the switches. RunEnded records the exit code. Only
 * after an auto run that put a whole log book in place does it write the destination back to the
 * settings.
 */
#include "converter/QBConvMain.h"
#include "util/UStrLib.h"

#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "platform/config/RegistryStore.h"
#include "platform/langmod/RuntimeFiles.h"

#include <algorithm>
#include <cctype>

ConvCommandLineT ParseConvCommandLine(const std::vector<std::string> &params) {
  ConvCommandLineT line;
  // Each parameter is copied, so the caller's list stays unchanged. For example, "-AUTO" becomes
  // "/AUTO" and then "/auto".
  for (std::string p : params) {
    if (!p.empty() && p[0] == '-') p[0] = '/';
    p = LowerAscii(p);
    if (p == "/auto") line.autoRun = true;
    if (p == "/silent") line.silent = true;
  }
  return line;
}

std::string ConvDefaultDestination(const std::string &source) {
  if (source.empty()) return std::string("/") + kConvDatabaseName;
  // A source of "/" gives "/Quillbar.qbdb", not "//Quillbar.qbdb".
  if (source.back() == '/') return source + kConvDatabaseName;  // the root folder
  return source + "/" + kConvDatabaseName;
}

ConvMainModelT::ConvMainModelT(std::string keyPath) : keyPath_(std::move(keyPath)) {}

void ConvMainModelT::SetSource(const std::string &folder) {
  source_ = folder;
  destination_ = ConvDefaultDestination(source_);
}

void ConvMainModelT::FormCreate(const std::vector<std::string> &params) {
  qbIniFileT ini(keyPath_);
  // Quillbar stores its data folder with a trailing separator
  // ("/home/pilot/Documents/Quillbar/"), older settings with "\".
  std::string dataDir = StoredPathToNative(ini.ReadString(qbreg::kSecDesktop, qbreg::kValDataDir, ""));
  while (dataDir.size() > 1 && dataDir.back() == '/') dataDir.pop_back();
  SetSource(dataDir);

  ConvCommandLineT line = ParseConvCommandLine(params);
  autoRun_ = line.autoRun;
  silent_ = line.silent;
}

std::string ConvMainModelT::RunEnded(bool ok, bool wholeInPlace) {
  SetRunResult(ok);
  if (!autoRun_ || !wholeInPlace) return {};
  try {
    // A fresh settings object reads the file again at the moment of writing.
    qbIniFileT(keyPath_).WriteString(qbreg::kSecDesktop, qbreg::kValDatabase, destination_);
  } catch (const std::exception &e) {
    // The exit code has already been set above, so a failed write only adds the reason.
    return e.what();
  }
  return {};
}
