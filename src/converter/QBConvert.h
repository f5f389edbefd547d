// The conversion of an old dBase log book (a folder of the eight tables
// QBFLIGHT, QBPOINT, ...) into a new log book file: the tables and indexes
// are made in a new file, every table is copied record by record and field by field,
// a field that cannot be copied is left empty, counted and logged with its
// record, and the log is saved as the report "<destination>.txt".
//
// The conversion runs on the caller's thread and reports on an operation:
// the table being copied as its text, the record of that table as its
// progress after every record (so a window can repaint its log and handle
// waiting events there), and the first failure as its error. A cancel ends
// the conversion after the record being copied, in any table, as a failure.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "util/UOperation.h"

namespace db {
class Database;
}  // namespace db

// The report file could not be written; the text names the file.
class EConvReportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The tables in the order they are created and in the order they are copied
// (glider types before gliders, places before points, ...).
const std::vector<std::string> &ConvCreateOrder();
const std::vector<std::string> &ConvCopyOrder();

// The report file of a destination: the destination's name + ".txt".
std::filesystem::path ConvReportFile(const std::string &destination);

class DbConverterCT {
 public:
  // Every log line as it is added (a text with line breaks arrives as
  // several lines).
  std::function<void(const std::string &line)> onLine;
  // The clock of the begin and end lines.
  std::function<std::chrono::system_clock::time_point()> clock = [] { return std::chrono::system_clock::now(); };

  const std::vector<std::string> &LogLines() const { return log_; }
  void ClearLog() { log_.clear(); }
  // Adds `text` to the log, one line per line of the text ("\r", "\n" and
  // "\r\n" end a line); "" adds an empty line.
  void Log(std::string_view text);

  // Records copied and field errors repaired since the last ConvertDatabase
  // started.
  long TotalRecords() const { return records_; }
  long TotalErrors() const { return errors_; }
  // Whether the last ConvertDatabase put a log book of every table in the
  // destination's place (also when its report then failed): the run that
  // may name it as Quillbar's log book. False for a run that was refused,
  // failed (also one that made a log book of the tables that could be read
  // where none stood), was cancelled or left the log book there.
  bool WholeInPlace() const { return wholeInPlace_; }

  // Converts the old log book in `sourceFolder` into the file `destination`:
  // the header lines, the destination's folder made when missing (one
  // level), a new log book made with all tables and every table copied
  // into it, the summary lines. A folder that does not hold the flight
  // table (QBFLIGHT.DBF), or whose flight table cannot be opened (a folder,
  // a FIFO, a link to nothing, unreadable, garbage, cut short), is refused,
  // naming it and why, before anything is written.
  // The new log book is made in a working file beside the destination and
  // takes its place (see util/UFileReplace.h) only when every table that
  // the folder holds was copied and nothing was cancelled: a log book that
  // stood there is replaced as a whole, and stays as it was, untouched,
  // when a table of the folder or its memo file cannot be read (the error
  // names the tables that failed), or the run fails, is cancelled or is
  // killed; the next run removes what a killed one left. With no log book there, one is made
  // with the tables that could be read, and its summary line says how many
  // tables failed and which (never "successfully"). Any failure ends the
  // run with the lines "*** database copy FAILED! ***" and "ERROR: <reason>"
  // (a full disk and the file size limit in the words of a full disk), and,
  // once the new log book was begun, a line saying that the old one was
  // left as it was (or that none was made). A file there that is no log
  // book, a file nobody may write (also for root), a folder, a device, and a
  // log book that another program (Quillbar) holds open are refused before
  // anything is written; the log book that stands there is held until it is
  // replaced, so that Quillbar cannot write into it meanwhile. The end lines
  // follow in every case and the log is written to
  // ConvReportFile(destination), in place of the file there (see
  // util/UFileReplace.h): a report that cannot be written leaves the old one
  // as it was, and a named pipe, device or socket under the name is refused,
  // never written to.
  // The source folder's files are only read; nothing in it is deleted.
  // True when every table was copied (repaired field errors allowed); a
  // table the folder does not hold counts as failed.
  // Throws EConvReportError naming the report and why when it cannot be
  // written (the log is complete all the same).
  bool ConvertDatabase(const std::string &sourceFolder, const std::string &destination, OperationIntf &op);
  bool ConvertDatabase(const std::string &sourceFolder, const std::string &destination);

  // Copies the table `name` of the old log book in `sourceFolder` into the
  // table of the same name in `destination` (connected): every record that
  // is not deleted becomes a row; each field goes into the column of its
  // name; a field that cannot be read or stored stays empty, is counted, and
  // the record is logged with its text. A memo file that cannot be read as
  // a whole (missing, no regular file, cut short, garbled or damaged
  // inside) fails the table once its rows are copied with what could be
  // read, naming the memo file, why, and how many memo values could not be
  // read. The rows go in one transaction; a failure (table missing
  // or broken, a row refused) ends the table with the lines "*** table copy
  // FAILED! ***" and "ERROR: <reason>", keeps the rows copied before it,
  // and gives false. A write that finds no room (a
  // full disk, the file size limit) is logged so and then throws
  // std::runtime_error: no further table fits either; so does a cancel
  // (the text "The conversion was cancelled."). The operation of the
  // running ConvertDatabase gets text, progress and the failure (none
  // outside it).
  bool CopyTable(const std::filesystem::path &sourceFolder, db::Database &destination, const std::string &name);

 private:
  std::string DateTimeText() const;

  NullOperationCT noOperation_;
  OperationIntf *op_ = &noOperation_;
  std::vector<std::string> log_;
  long records_ = 0;
  long errors_ = 0;
  bool wholeInPlace_ = false;
};
