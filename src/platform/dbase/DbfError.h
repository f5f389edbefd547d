// Errors of the dBase reader. Every message names the file it is about, so a
// conversion log can tell the user which table or memo file is broken.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

namespace qbdbase {

// A dBase table or memo file that cannot be opened or read: what() is
// "<file>: <reason>", e.g. "/data/QBFLIGHT.DBF: the file ends at 3000 bytes,
// but its 12 records of 250 bytes need 3065".
class EDbfError : public std::runtime_error {
 public:
  EDbfError(const std::filesystem::path &file, const std::string &reason)
      : std::runtime_error(file.string() + ": " + reason), file_(file), reason_(reason) {}

  const std::filesystem::path &File() const { return file_; }
  // The reason without the file name.
  const std::string &Reason() const { return reason_; }

 private:
  std::filesystem::path file_;
  std::string reason_;
};

// One field of one record whose contents cannot be read (a number field
// holding "1#3", a date "20070231", a memo pointer past the memo file's end).
// The rest of the record and the table stay readable.
// what() is "<file>: record <n>, field <NAME>: <reason>".
class EDbfFieldError : public EDbfError {
 public:
  EDbfFieldError(const std::filesystem::path &file, std::uint32_t record, const std::string &field,
                 const std::string &reason)
      : EDbfError(file, "record " + std::to_string(record) + ", field " + field + ": " + reason),
        record_(record),
        field_(field) {}

  // 1-based record number in the table file (deleted records counted).
  std::uint32_t Record() const { return record_; }
  const std::string &Field() const { return field_; }

 private:
  std::uint32_t record_;
  std::string field_;
};

// A value of a memo file that cannot be read because of the file itself
// rather than its pointer: the file ends before a value its header counts
// (cut short), its header is garbled, or the system's read failed. what()
// is "<file>: <reason>" of the value, as EDbfError; FileReason() tells
// what is wrong with the file as a whole, e.g. "the memo file ends at 512
// bytes, but its header counts 31 blocks of 512 bytes: it was cut short or
// is garbled".
class EDbfMemoFileError : public EDbfError {
 public:
  EDbfMemoFileError(const std::filesystem::path &file, const std::string &reason, std::string fileReason)
      : EDbfError(file, reason), fileReason_(std::move(fileReason)) {}

  const std::string &FileReason() const { return fileReason_; }

 private:
  std::string fileReason_;
};

}  // namespace qbdbase
