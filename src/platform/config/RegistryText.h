// The text of a settings file, kept as its lines: what the registry
// stand-in reads from the file and writes back to it. Every line keeps the
// bytes the file holds, its own line end included, so that a save writes
// back byte for byte what it does not change: comments, lines that hold
// nothing the reader understands, a byte order mark, a line in another
// encoding.
//
// The file is read line by line ("\n", "\r\n" or "\r" ends a line): a line
// that is valid UTF-8 is UTF-8, any other line is Latin-1, so that a file
// edited by hand in another encoding spoils none of the lines beside it. A
// UTF-8 byte order mark before the first line is skipped; one at the start
// of a later line is part of that line ("<EF BB BF>[Desktop]" holds
// nothing), and stays so whatever lines a change removes before it. A line
// holds
//   [Database/dgFlight]   a section, "/" between the names of its path
//   Window=10,10,640,480  a value of the section above it (of the file's
//                         root before the first section)
//   !DataDir=/data/       a value the user marks unchangeable
//   ; or # first          a comment
// Blanks before a name, around "=" and before a value belong to neither; a
// backslash takes the next character into a name or section as it stands
// ("a\=b=1" names "a=b"); a value that begins with a quote ends before the
// last one, and in a value \n, \r, \t, \\ and \" stand for their
// characters. Names compare without regard to the case of A-Z. Any other
// line ("=x", "[Units", "IconSize", a name no setting can have) holds
// nothing and stays in the file as it is.
//
// A section may stand more than once: its values are those under each of
// its headers. Of a name that stands more than once in a section the last
// line counts, but a marked line counts against all others (the first one,
// when several are marked).
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class RegTextCT {
 public:
  // A section's path: the names from the root down ({} the root itself),
  // as the caller spells them.
  using SectionT = std::vector<std::string>;

  // The text of `bytes` (empty: a file without settings).
  explicit RegTextCT(std::string_view bytes = {});

  // The bytes of the file: the lines as read, with the changes made since.
  std::string Bytes() const;

  // True when a section or value may bear `name`: not empty, neither "."
  // nor "..", no control character.
  static bool ValidName(std::string_view name);
  // True when the file can hold a value named `name`: a valid name without
  // "/" that neither begins with "!" (the mark) nor ends in a blank (which
  // the reader takes away).
  static bool ValidValueName(std::string_view name);

  // The value `name` of `section`; empty when it is missing.
  std::optional<std::string> Read(const SectionT &section, std::string_view name) const;
  // True when `section` or a section below it has a header (the root: always).
  bool SectionExists(const SectionT &section) const;
  // Names of the values, or of the sections right below, of `section`, in
  // the order of the file, each once, spelled as it first stands.
  std::vector<std::string> ValueNames(const SectionT &section) const;
  std::vector<std::string> SubKeys(const SectionT &section) const;

  enum class ChangeET {
    kNoneEC,     // nothing to change: the file holds it so, or holds no such value
    kChangedEC,  // the text changed
    kMarkedEC,   // the file marks the value unchangeable: the text stays as it is
  };
  // Gives `name` of `section` the value: the line that counts is written
  // anew, its bytes before the value kept as they stand (the name's
  // spelling, blanks, a NUL byte; a line read as Latin-1 is written in
  // UTF-8 where the new value would not read back after them), the name's
  // other lines in the section go; a new name follows the last value of its section, a new
  // section the sections of its closest parent.
  ChangeET Write(const SectionT &section, std::string_view name, std::string_view value);
  // Removes every line of `name` in `section`.
  ChangeET DeleteValue(const SectionT &section, std::string_view name);
  // Removes `section` with the sections below it ({}: everything), header
  // by header: one that holds no marked value goes whole with its comments;
  // of one that does, only the unmarked values go. The marked values go to
  // `kept` ("Desktop\DataDir", once each, in the order of the file). True
  // when the text changed.
  bool DeleteSection(const SectionT &section, std::vector<std::string> &kept);

 private:
  struct LineT {
    enum class KindET { kOtherEC, kSectionEC, kValueEC } kind = KindET::kOtherEC;
    std::string raw;       // the bytes of the line, its end left out
    std::string end;       // "\n", "\r\n", "\r", or "" for the last line
    std::string text;      // the line as UTF-8
    std::string section;   // the folded path of the section it opens or is in: "/desktop/recent"
    SectionT path;         // kSectionEC: the names of its path, as spelled
    std::string name;      // kValueEC: the name as spelled, without its mark
    std::string folded;    // kValueEC: the name folded
    std::size_t valueAt = 0;  // kValueEC: where the value begins in `text`
    bool marked = false;
  };

  static LineT ReadLine(std::string raw, std::string end, const std::string &section);
  // The value line `line` with `value` in place of its value.
  static LineT Rewritten(const LineT &line, std::string_view value);
  // The lines of `name` in the section of folded path `section`.
  std::vector<std::size_t> LinesOf(const std::string &section, const std::string &folded) const;
  // The line among `lines` that counts; npos for none.
  std::size_t Counting(const std::vector<std::size_t> &lines) const;
  // Where the lines of a new value of `section` go, after adding a header
  // when the section has none.
  std::size_t PlaceFor(const SectionT &section, const std::string &path);
  // Inserts a line of `text` before line `at`, in the section of folded path `section`.
  void Insert(std::size_t at, const std::string &text, const std::string &section);
  // Removes the lines that `gone` marks; should a byte order mark then
  // begin a file that did not begin with one, an empty line stays first.
  void Erase(const std::vector<bool> &gone);
  // Gives a CR line end that a change put before an empty line ended by LF
  // its LF, so that the empty line stays a line of its own.
  void MendLineEnds();
  std::string NewLineEnd() const;
  // The value lines of each name ("/desktop\nwindow"), made again after a change.
  const std::map<std::string, std::vector<std::size_t>> &Index() const;

  std::string bom_;
  std::vector<LineT> lines_;
  mutable std::map<std::string, std::vector<std::size_t>> index_;
  mutable bool indexed_ = false;
};
