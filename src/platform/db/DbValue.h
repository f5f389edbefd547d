// Values that travel between the log book file and the program: one column
// of one row, the key of a search, a bound parameter. Numbers never go
// through the process locale.
#pragma once

#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace db {

// Why a file did not open as a database, for a program that words the
// reason in its user's language (the error's message is the layer's own
// English sentence, which the converter shows). A statement that the engine
// refuses tells it too: in the open of a log book it is why the open failed.
// The engine's own words, where it has any, are the Detail; they are no
// text for the user.
enum class OpenFailure {
  None,          // the error tells no reason of its own
  Missing,       // the file does not exist
  Folder,        // the name is a folder's
  NotAFile,      // a device, a FIFO or a socket
  Unreadable,    // the system refused to read it (ErrorNumber)
  Empty,         // it holds no byte
  NotADatabase,  // its first bytes are no database header
  Cut,           // it ends inside its first page (Detail: its size in bytes)
  BadPageSize,   // its header gives no valid page size
  Damaged,       // the engine or its check found damage (Detail: what)
  InUse,         // another connection or program holds it
  ReadOnly,      // it cannot be written
  NotALogBook,   // a database without the log book's flight table
  DiskFull,      // a write found the disk full
  DiskError,     // the system failed to read or write it (ErrorNumber, 0 when unknown)
  CannotOpen,    // the engine could not open it or its journal (ErrorNumber, 0 when unknown)
  Engine,        // another refusal of the engine (EngineCode; Detail: its words)
};

// What a copy or a pack of the file could not do, for a program that words
// it in its user's language: the system's reason is the error's
// ErrorNumber (an errno value; 0 when the engine named none, its words are
// then the Detail).
enum class CopyFailure {
  None,         // no copy or pack failed
  WorkingFile,  // no working file could be made beside the file
  Write,        // the copy could not be written (a full disk: ENOSPC)
  Unreadable,   // the finished copy could not be read back
  Damaged,      // the finished copy failed its check
  Replace,      // the finished copy could not take its target's place
};

// The error class of the database layer: a file that cannot be opened, a
// statement the engine refuses, a value that does not fit its column, a
// damaged compressed value. The message is a complete sentence for the user.
// A failed open also tells its reason (Failure) with the detail it needs, a
// failed copy or pack what it could not do (WhatCopyFailed).
class EDatabaseError : public std::runtime_error {
 public:
  explicit EDatabaseError(const std::string &message) : std::runtime_error(message) {}
  EDatabaseError(const std::string &message, OpenFailure failure, std::string detail = {}, int errorNumber = 0,
                 int engineCode = 0)
      : std::runtime_error(message),
        failure_(failure),
        detail_(std::move(detail)),
        errorNumber_(errorNumber),
        engineCode_(engineCode) {}
  EDatabaseError(const std::string &message, CopyFailure failure, int errorNumber, std::string detail = {})
      : std::runtime_error(message), copyFailure_(failure), detail_(std::move(detail)), errorNumber_(errorNumber) {}
  OpenFailure Failure() const { return failure_; }
  CopyFailure WhatCopyFailed() const { return copyFailure_; }
  const std::string &Detail() const { return detail_; }
  int ErrorNumber() const { return errorNumber_; }
  // The engine's result code behind the error (its extended code where the
  // engine gave one); 0 when the engine refused nothing.
  int EngineCode() const { return engineCode_; }

 private:
  OpenFailure failure_ = OpenFailure::None;
  CopyFailure copyFailure_ = CopyFailure::None;
  std::string detail_;
  int errorNumber_ = 0;
  int engineCode_ = 0;
};

// The file is held by another connection or program (the engine's lock), as
// a log book is while Quillbar has it open.
class EDatabaseInUse : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

// One value: null, a 64-bit integer, a double, a UTF-8 text or raw bytes.
class Value {
 public:
  enum class Kind { Null, Integer, Float, Text, Bytes };

  Value() = default;
  Value(bool v) : kind_(Kind::Integer), int_(v ? 1 : 0) {}
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  Value(T v) : kind_(Kind::Integer), int_(static_cast<long long>(v)) {}
  Value(double v) : kind_(Kind::Float), float_(v) {}
  Value(const char *text) : kind_(Kind::Text), data_(text ? text : "") {}
  Value(std::string text) : kind_(Kind::Text), data_(std::move(text)) {}
  Value(std::string_view text) : kind_(Kind::Text), data_(text) {}

  // Raw bytes (a blob), kept apart from texts.
  static Value Blob(std::string bytes);

  Kind kind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }
  bool IsNumber() const { return kind_ == Kind::Integer || kind_ == Kind::Float; }

  // The value as an integer: floats rounded to the nearest (halves to even),
  // texts read as decimal numbers ("12", "-3.5"), null 0. Throws
  // EDatabaseError for a text that is no number, bytes, or a float beyond
  // the 64-bit range.
  long long AsInteger() const;
  // The value as a double: texts read as decimal numbers, null 0. Throws
  // EDatabaseError for a text that is no number and for bytes.
  double AsFloat() const;
  // The value as text: integers in decimal, floats in their shortest exact
  // form with "." ("1.5"), texts and bytes as they are, null "".
  std::string AsText() const;
  // Text or bytes without copying; empty for the other kinds.
  const std::string &Data() const { return data_; }

  // Same kind and same content (1 and 1.0 differ).
  bool operator==(const Value &other) const;

 private:
  Kind kind_ = Kind::Null;
  long long int_ = 0;
  double float_ = 0;
  std::string data_;
};

}  // namespace db
