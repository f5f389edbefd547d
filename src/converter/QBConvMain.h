// The state of the converter's window: the source folder and destination
// file, the command line switches, the busy flag, which commands are
// allowed, and the settings it shares with Quillbar (the data folder it
// reads, the log book it names after an unattended run that made it).
#pragma once

#include <string>
#include <vector>

// The switches of the command line.
struct ConvCommandLineT {
  bool autoRun = false;  // "/auto": convert at once
  bool silent = false;   // "/silent": with /auto, no window; the program ends after the run
};

// Reads the parameters (without the program's own name): a parameter that
// begins with "-" is read with "/" in its place; "/auto" and "/silent" are
// matched without regard to case; any other parameter is ignored.
ConvCommandLineT ParseConvCommandLine(const std::vector<std::string> &params);

// The file name of a new log book.
inline constexpr const char kConvDatabaseName[] = "Quillbar.qbdb";

// The log book proposed for a source folder: source + "/Quillbar.qbdb"
// ("/Quillbar.qbdb" for an empty source).
std::string ConvDefaultDestination(const std::string &source);

// The log line of an unattended run without a source folder.
inline constexpr const char kConvNoSourceLine[] =
    "*** no source folder: Quillbar's data folder is not set, nothing was converted ***";

class ConvMainModelT {
 public:
  // `keyPath`: the settings key shared with Quillbar ("Software\Velmar\Quillbar").
  explicit ConvMainModelT(std::string keyPath);

  // The start of the window: the source becomes the stored data folder
  // (Desktop\DataDir, "\" read as "/", without its trailing separator;
  // empty when missing) and the destination the log book proposed in it;
  // then the command line is read. Nothing is written (see RunEnded).
  void FormCreate(const std::vector<std::string> &params);

  const std::string &Source() const { return source_; }
  const std::string &Destination() const { return destination_; }
  // A chosen source folder; the destination becomes the log book proposed in it.
  void SetSource(const std::string &folder);
  void SetDestination(const std::string &file) { destination_ = file; }

  bool AutoRun() const { return autoRun_; }
  bool Silent() const { return silent_; }
  // After the unattended run of an interactive window: the window stays.
  void EndAutoRun() { autoRun_ = false; }
  // False in auto mode without a source folder.
  bool AutoRunPossible() const { return !source_.empty(); }

  bool Busy() const { return busy_; }
  void SetBusy(bool busy) { busy_ = busy; }

  // Which commands are allowed now.
  bool CanConvertFrom() const { return !busy_ && !autoRun_; }
  bool CanConvertTo() const { return !busy_ && !autoRun_ && !source_.empty(); }
  bool CanConvert() const { return !busy_ && !source_.empty() && !destination_.empty(); }
  bool CanExit() const { return !busy_; }

  // The outcome of the last run, for the program's exit code: 0 when every
  // table was copied (or nothing ran), 1 when a run failed or did not start.
  int ExitCode() const { return exitCode_; }
  void SetRunResult(bool ok) { exitCode_ = ok ? 0 : 1; }
  // The end of a run: its result as SetRunResult; and in auto mode, when the
  // run put a log book of every table in the destination's place
  // (`wholeInPlace`, DbConverterCT::WholeInPlace), the destination is
  // written to Desktop\Database (the settings file is read again first, so
  // the values a running Quillbar wrote stay). A run that failed changes no
  // setting, whether it was refused, left the log book there as it was, or
  // made one of the tables that could be read where none stood: Quillbar
  // goes on opening the log book it had. Returns the reason when the
  // setting could not be written, else "".
  std::string RunEnded(bool ok, bool wholeInPlace);

 private:
  std::string keyPath_;
  std::string source_;
  std::string destination_;
  bool autoRun_ = false;
  bool silent_ = false;
  bool busy_ = false;
  int exitCode_ = 0;
};
