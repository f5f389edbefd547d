// The text of the tool's settings file, kept as its lines: every line
// keeps the bytes the file holds, its own line end included, so that a
// write gives back byte for byte what it does not change (comments, lines
// that hold nothing the reader understands, a byte order mark, a line in
// another encoding).
//
// The file is read line by line ("\n", "\r\n" or "\r" ends a line): a line
// that is valid UTF-8 is UTF-8, any other line is Latin-1, so one stray
// byte spoils no other line. A UTF-8 byte order mark before the first line
// is skipped; one at the start of a later line is part of that line
// ("<EF BB BF>[Desktop]" holds nothing), and stays so whatever lines a
// write removes before it. The tool's values stand at the file's root,
// before the first section header ("[Section]", whose values are not the
// tool's; after "[]" the root goes on):
//   position=10 10 600 450   a value
//   !position=10 10 600 450  a value the user marks unchangeable
//   ; or # first             a comment
// Blanks before a name, around "=" and before a value belong to neither; a
// backslash takes the next character into a name as it stands; a value
// that begins with a quote ends before the last one, and in a value \n,
// \r, \t, \\ and \" stand for their characters. Names compare without
// regard to the case of A-Z. Any other line ("=x", "competition") holds
// nothing and stays as it is. Of a name that stands more than once the
// last line counts, but a marked line counts against all others (the first
// one, when several are marked). The log book program reads and writes
// the file by the same rules.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

class SettingsText {
 public:
  // The text of `bytes` (empty: a file without settings).
  explicit SettingsText(std::string_view bytes = {});

  // The bytes of the file: the lines as read, with the changes made since.
  std::string Bytes() const;

  // The value `name`; empty when it is missing.
  std::optional<std::string> Read(std::string_view name) const;

  enum class Change {
    None,     // the file holds the value so already
    Changed,  // the text changed
    Marked,   // the file marks the value unchangeable: the text stays as it is
  };
  // Gives `name` the value: the line that counts is written anew, its
  // bytes before the value kept as they stand (the name's spelling, blanks,
  // a NUL byte; a line read as Latin-1 is written in UTF-8 where the new
  // value would not read back after them), and the name's other lines go; a
  // new name follows the last value. A name the file cannot hold (empty,
  // beginning with "!", ending in a blank, with a control character) is
  // Marked: nothing can store it.
  Change Write(std::string_view name, std::string_view value);

 private:
  struct Line {
    std::string raw;   // the bytes of the line, its end left out
    std::string end;   // "\n", "\r\n", "\r", or "" for the last line
    std::string text;  // the line as UTF-8
    bool value = false;   // a value at the root
    bool header = false;  // a section header
    bool root = false;    // header: one that names no section ("[]")
    bool marked = false;
    std::string folded;       // value: the name folded
    std::size_t valueAt = 0;  // value: where the value begins in `text`
  };

  static Line ReadLine(std::string raw, std::string end, bool root);
  // The value line `line` with `value` in place of its value.
  static Line Rewritten(const Line &line, std::string_view value);
  // The root's lines of `name`, and the one that counts (npos: none).
  std::vector<std::size_t> LinesOf(std::string_view name) const;
  std::size_t Counting(const std::vector<std::size_t> &lines) const;
  // Gives a CR line end that a change put before an empty line ended by LF
  // its LF, so that the empty line stays a line of its own.
  void MendLineEnds();

  std::string bom_;
  std::vector<Line> lines_;
};

}  // namespace hm
