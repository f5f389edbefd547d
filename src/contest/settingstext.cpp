#include "settingstext.h"

#include <algorithm>

#include "charset.h"

namespace hm {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool StartsWithMark(std::string_view bytes) { return bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark; }

// The blanks that the reader skips around names and values.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

std::string Folded(std::string_view name) {
  std::string out(name);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Where a name or section ends: the first `stop` from `from` on that no
// backslash takes; npos when there is none.
std::size_t EndOf(std::string_view line, std::size_t from, char stop) {
  for (std::size_t i = from; i < line.size(); ++i) {
    if (line[i] == stop) return i;
    if (line[i] == '\\') ++i;
  }
  return std::string_view::npos;
}

// The bytes of the UTF-8 character that begins with `lead`.
std::size_t CharBytes(char lead) {
  const auto c = static_cast<unsigned char>(lead);
  return c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
}

// A name as written, its backslashes taken away ("a\ b" is "a b"); a
// backslash takes the whole character after it.
std::string Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\\' && ++i == text.size()) break;
    const std::size_t n = std::min(CharBytes(text[i]), text.size() - i);
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

// True when the file can hold a value of this name.
bool Holdable(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.front() == '!' || Blank(name.back())) return false;
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return c == '/' || static_cast<unsigned char>(c) < 0x20; });
}

// A name as the file holds it: a backslash before each character of ASCII
// that is neither a letter, a digit nor one of "@_/-!.*%()", and before a
// byte order mark that begins it, which the reader would take for the
// file's when the line comes first.
std::string EscapedName(std::string_view name) {
  static constexpr std::string_view kPlain = "@_/-!.*%()";
  std::string out = StartsWithMark(name) ? "\\" : "";
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    const bool plain = u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       kPlain.find(c) != std::string_view::npos;
    if (!plain) out += '\\';
    out += c;
  }
  return out;
}

// The value that the text after "=" and its blanks holds: "\"  x \"" is "  x ".
std::string ValueOf(std::string_view text) {
  std::string out;
  const bool quoted = !text.empty() && text.front() == '"';
  for (std::size_t i = quoted ? 1 : 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      if (++i == text.size()) break;
      switch (text[i]) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        default:
          // An unknown escape stands for nothing, the whole character after
          // the backslash with it.
          i += std::min(CharBytes(text[i]), text.size() - i) - 1;
          break;
      }
    } else if (c != '"' || !quoted) {
      out += c;
    }
    // A quote inside a quoted value stands for nothing, the last one ends it.
  }
  return out;
}

// The value as the file holds it: quoted when it begins with a blank or a
// quote (a reader would skip the blank), line breaks, tabs and backslashes
// escaped.
std::string EscapedValue(std::string_view value) {
  const bool quoted = !value.empty() && (Blank(value.front()) || value.front() == '"');
  std::string out = quoted ? "\"" : "";
  for (char c : value) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += quoted ? "\\\"" : "\""; break;
      default: out += c; break;
    }
  }
  if (quoted) out += '"';
  return out;
}

std::string WithoutNul(std::string_view raw) {
  std::string bytes(raw);
  bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
  return bytes;
}

// Where in the bytes `raw` of a line the byte lies that its text `text`
// holds at `textAt`: NUL bytes, which the text leaves out, and the two
// bytes of UTF-8 that a Latin-1 byte becomes counted.
std::size_t RawOffset(std::string_view raw, const std::string &text, std::size_t textAt) {
  const bool latin1 = text != WithoutNul(raw);
  std::size_t i = 0;
  for (std::size_t made = 0; i < raw.size() && made < textAt; ++i)
    if (raw[i] != '\0') made += latin1 && static_cast<unsigned char>(raw[i]) >= 0x80 ? 2 : 1;
  return i;
}

}  // namespace

SettingsText::Line SettingsText::ReadLine(std::string raw, std::string end, bool root) {
  Line line;
  // A NUL byte, which no settings file holds, is left out.
  line.text = SingleByteToUtf8(WithoutNul(raw));
  line.raw = std::move(raw);
  line.end = std::move(end);
  const std::string_view text = line.text;
  std::size_t at = 0;
  while (at < text.size() && Blank(text[at])) ++at;
  if (at == text.size() || text[at] == ';' || text[at] == '#') return line;
  if (text[at] == '[') {
    const std::size_t close = EndOf(text, at + 1, ']');
    line.header = close != std::string_view::npos;
    // "[]" and "[/]" name no section: the root goes on after them.
    if (line.header) {
      const std::string path = Unescaped(text.substr(at + 1, close - at - 1));
      line.root = path.find_first_not_of('/') == std::string::npos;
    }
    return line;
  }
  const std::size_t eq = EndOf(text, at, '=');
  if (!root || eq == std::string_view::npos) return line;
  std::string_view name = text.substr(at, eq - at);
  while (!name.empty() && Blank(name.back())) name.remove_suffix(1);
  std::string key = Unescaped(name);
  line.marked = !key.empty() && key.front() == '!';
  if (line.marked) key.erase(0, 1);
  if (!Holdable(key)) {
    line.marked = false;
    return line;
  }
  line.value = true;
  line.folded = Folded(key);
  line.valueAt = eq + 1;
  while (line.valueAt < text.size() && Blank(text[line.valueAt])) ++line.valueAt;
  return line;
}

SettingsText::Line SettingsText::Rewritten(const Line &line, std::string_view value) {
  // The bytes before the value stay as the file holds them: of
  // "<00 EF BB BF>k=1", the first line of a file, the text drops the NUL,
  // and a line that began with the mark would give the file a mark of its
  // own and the name "k". Where the new value cannot follow those bytes
  // (a line read as Latin-1, which a value in UTF-8 would spoil), the line
  // is written in UTF-8.
  const std::string escaped = EscapedValue(value);
  Line kept = ReadLine(line.raw.substr(0, RawOffset(line.raw, line.text, line.valueAt)) + escaped, line.end, true);
  if (kept.value && kept.folded == line.folded && kept.marked == line.marked &&
      ValueOf(std::string_view(kept.text).substr(kept.valueAt)) == value)
    return kept;
  return ReadLine(line.text.substr(0, line.valueAt) + escaped, line.end, true);
}

SettingsText::SettingsText(std::string_view bytes) {
  if (StartsWithMark(bytes)) {
    bom_ = kByteOrderMark;
    bytes.remove_prefix(kByteOrderMark.size());
  }
  bool root = true;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t stop = bytes.find_first_of("\r\n", at);
    std::size_t next = stop == std::string_view::npos ? bytes.size() : stop + 1;
    if (stop != std::string_view::npos && bytes[stop] == '\r' && next < bytes.size() && bytes[next] == '\n') ++next;
    if (stop == std::string_view::npos) stop = bytes.size();
    lines_.push_back(ReadLine(std::string(bytes.substr(at, stop - at)), std::string(bytes.substr(stop, next - stop)), root));
    if (lines_.back().header) root = lines_.back().root;
    at = next;
  }
}

std::string SettingsText::Bytes() const {
  std::string out = bom_;
  for (const Line &line : lines_) out += line.raw + line.end;
  return out;
}

std::vector<std::size_t> SettingsText::LinesOf(std::string_view name) const {
  const std::string folded = Folded(name);
  std::vector<std::size_t> lines;
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].value && lines_[i].folded == folded) lines.push_back(i);
  return lines;
}

std::size_t SettingsText::Counting(const std::vector<std::size_t> &lines) const {
  for (std::size_t i : lines)
    if (lines_[i].marked) return i;
  return lines.empty() ? std::string::npos : lines.back();
}

std::optional<std::string> SettingsText::Read(std::string_view name) const {
  const std::size_t line = Counting(LinesOf(name));
  if (line == std::string::npos) return std::nullopt;
  return ValueOf(std::string_view(lines_[line].text).substr(lines_[line].valueAt));
}

SettingsText::Change SettingsText::Write(std::string_view name, std::string_view value) {
  if (!Holdable(name)) return Change::Marked;
  const std::vector<std::size_t> lines = LinesOf(name);
  const std::size_t counting = Counting(lines);
  if (counting != std::string::npos) {
    if (Read(name) == value) return Change::None;
    if (lines_[counting].marked) return Change::Marked;
    Line &line = lines_[counting];
    line = Rewritten(line, value);
    std::vector<Line> kept;
    for (std::size_t i = 0; i < lines_.size(); ++i)
      if (i == counting || std::find(lines.begin(), lines.end(), i) == lines.end()) kept.push_back(std::move(lines_[i]));
    // A byte order mark is the file's only where the file begins with it:
    // of "position=1\n<EF BB BF>[Desktop]\nutc=1\nposition=2\n" without
    // its first line, the next read would take the mark for the file's and
    // "[Desktop]" for a section, and utc and position would leave the root.
    // An empty line keeps the mark inside its line.
    if (lines.front() == 0 && counting != 0 && bom_.empty() && StartsWithMark(kept.front().raw))
      kept.insert(kept.begin(), ReadLine(std::string(), lines_[0].end, true));
    lines_ = std::move(kept);
    MendLineEnds();
    return Change::Changed;
  }
  // After the last value; the first one before the first section header.
  std::size_t at = lines_.size(), firstHeader = lines_.size();
  bool anyValue = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].header) firstHeader = std::min(firstHeader, i);
    if (lines_[i].value) {
      at = i + 1;
      anyValue = true;
    }
  }
  if (!anyValue) at = firstHeader;
  std::string end = "\n";
  for (const Line &line : lines_)
    if (!line.end.empty()) {
      end = line.end;
      break;
    }
  // Only the last line may lack its end.
  if (at > 0 && lines_[at - 1].end.empty()) lines_[at - 1].end = end;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                ReadLine(EscapedName(name) + "=" + EscapedValue(value), end, true));
  MendLineEnds();
  return Change::Changed;
}

void SettingsText::MendLineEnds() {
  // A line that CR ends before an empty line that LF ends would make one
  // CR LF of the two ends, and the empty line would go: which only a change
  // can bring about (the file's own such pair is one line end).
  for (std::size_t i = 1; i < lines_.size(); ++i)
    if (lines_[i - 1].end == "\r" && lines_[i].raw.empty() && lines_[i].end.front() == '\n') lines_[i - 1].end = "\r\n";
}

}  // namespace hm
