#include "platform/config/RegistryText.h"

#include <algorithm>
#include <set>

#include "util/UUtf8.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool StartsWithMark(std::string_view bytes) { return bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark; }

// The blanks that the reader skips around names and values.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

char FoldedChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(std::string_view name) {
  std::string out(name);
  std::transform(out.begin(), out.end(), out.begin(), FoldedChar);
  return out;
}

// "/desktop/recent" of {"Desktop", "Recent"}; "" for the root.
std::string FoldedPath(const RegTextCT::SectionT &section) {
  std::string path;
  for (const std::string &part : section) path += "/" + Folded(part);
  return path;
}

// True when the section of folded path `path` is `top` or lies below it.
bool Within(const std::string &path, const std::string &top) {
  return top.empty() || path == top || (path.size() > top.size() && path.compare(0, top.size(), top) == 0 &&
                                        path[top.size()] == '/');
}

// Where the end of a name or section lies: the first `stop` from `from` on
// that no backslash takes; npos when there is none.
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
  std::string text(raw);
  text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  return text;
}

// The text of a line: UTF-8 as it stands, any other line as Latin-1. A NUL
// byte, which no settings file holds, is left out.
std::string Decoded(std::string_view raw) {
  std::string text = WithoutNul(raw);
  if (FindInvalidUtf8(text) != std::string_view::npos) text = Latin1ToUtf8(text);
  return text;
}

// Where in the bytes `raw` of a line the byte lies that its text `text`
// (Decoded) holds at `textAt`: NUL bytes, which the text leaves out, and
// the two bytes of UTF-8 that a Latin-1 byte becomes counted.
std::size_t RawOffset(std::string_view raw, const std::string &text, std::size_t textAt) {
  const bool latin1 = text != WithoutNul(raw);
  std::size_t i = 0;
  for (std::size_t made = 0; i < raw.size() && made < textAt; ++i)
    if (raw[i] != '\0') made += latin1 && static_cast<unsigned char>(raw[i]) >= 0x80 ? 2 : 1;
  return i;
}

}  // namespace

bool RegTextCT::ValidName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

bool RegTextCT::ValidValueName(std::string_view name) {
  // "!x=1" marks x unchangeable, and a blank at the end of a name is not
  // read back: neither name can be held by the file.
  return ValidName(name) && name.find('/') == std::string_view::npos && name.front() != '!' && !Blank(name.back());
}

RegTextCT::LineT RegTextCT::ReadLine(std::string raw, std::string end, const std::string &section) {
  LineT line;
  line.text = Decoded(raw);
  line.raw = std::move(raw);
  line.end = std::move(end);
  line.section = section;
  const std::string_view text = line.text;
  std::size_t at = 0;
  while (at < text.size() && Blank(text[at])) ++at;
  if (at == text.size() || text[at] == ';' || text[at] == '#') return line;
  if (text[at] == '[') {
    const std::size_t close = EndOf(text, at + 1, ']');
    if (close == std::string_view::npos) return line;
    // "[Database/dgFlight]", "[/Database//dgFlight]": one path. What
    // follows the "]" holds nothing.
    const std::string path = Unescaped(text.substr(at + 1, close - at - 1));
    for (std::size_t from = 0; from <= path.size();) {
      std::size_t slash = path.find('/', from);
      if (slash == std::string::npos) slash = path.size();
      if (slash > from) line.path.push_back(path.substr(from, slash - from));
      from = slash + 1;
    }
    line.kind = LineT::KindET::kSectionEC;
    line.section = FoldedPath(line.path);
    return line;
  }
  const std::size_t eq = EndOf(text, at, '=');
  if (eq == std::string_view::npos) return line;
  std::string_view name = text.substr(at, eq - at);
  while (!name.empty() && Blank(name.back())) name.remove_suffix(1);
  std::string key = Unescaped(name);
  const bool marked = !key.empty() && key.front() == '!';
  if (marked) key.erase(0, 1);
  if (!ValidValueName(key)) return line;
  line.kind = LineT::KindET::kValueEC;
  line.marked = marked;
  line.folded = Folded(key);
  line.name = std::move(key);
  line.valueAt = eq + 1;
  while (line.valueAt < text.size() && Blank(text[line.valueAt])) ++line.valueAt;
  return line;
}

RegTextCT::LineT RegTextCT::Rewritten(const LineT &line, std::string_view value) {
  // The bytes before the value stay as the file holds them: of
  // "<00 EF BB BF>k=1", the first line of a file, the text drops the NUL,
  // and a line that began with the mark would give the file a mark of its
  // own and the name "k". Where the new value cannot follow those bytes
  // (a line read as Latin-1, which a value in UTF-8 would spoil), the line
  // is written in UTF-8.
  const std::string escaped = EscapedValue(value);
  LineT kept = ReadLine(line.raw.substr(0, RawOffset(line.raw, line.text, line.valueAt)) + escaped, line.end,
                        line.section);
  if (kept.kind == LineT::KindET::kValueEC && kept.name == line.name && kept.marked == line.marked &&
      ValueOf(std::string_view(kept.text).substr(kept.valueAt)) == value)
    return kept;
  return ReadLine(line.text.substr(0, line.valueAt) + escaped, line.end, line.section);
}

RegTextCT::RegTextCT(std::string_view bytes) {
  if (StartsWithMark(bytes)) {
    bom_ = kByteOrderMark;
    bytes.remove_prefix(kByteOrderMark.size());
  }
  std::string section;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t stop = bytes.find_first_of("\r\n", at);
    std::size_t next = stop == std::string_view::npos ? bytes.size() : stop + 1;
    if (stop != std::string_view::npos && bytes[stop] == '\r' && next < bytes.size() && bytes[next] == '\n') ++next;
    if (stop == std::string_view::npos) stop = bytes.size();
    lines_.push_back(ReadLine(std::string(bytes.substr(at, stop - at)), std::string(bytes.substr(stop, next - stop)),
                              section));
    section = lines_.back().section;
    at = next;
  }
}

std::string RegTextCT::Bytes() const {
  std::string out = bom_;
  for (const LineT &line : lines_) out += line.raw + line.end;
  return out;
}

const std::map<std::string, std::vector<std::size_t>> &RegTextCT::Index() const {
  if (!indexed_) {
    index_.clear();
    for (std::size_t i = 0; i < lines_.size(); ++i)
      if (lines_[i].kind == LineT::KindET::kValueEC) index_[lines_[i].section + "\n" + lines_[i].folded].push_back(i);
    indexed_ = true;
  }
  return index_;
}

std::vector<std::size_t> RegTextCT::LinesOf(const std::string &section, const std::string &folded) const {
  const auto &index = Index();
  const auto found = index.find(section + "\n" + folded);
  return found == index.end() ? std::vector<std::size_t>{} : found->second;
}

std::size_t RegTextCT::Counting(const std::vector<std::size_t> &lines) const {
  for (std::size_t i : lines)
    if (lines_[i].marked) return i;
  return lines.empty() ? std::string::npos : lines.back();
}

std::optional<std::string> RegTextCT::Read(const SectionT &section, std::string_view name) const {
  const std::size_t line = Counting(LinesOf(FoldedPath(section), Folded(name)));
  if (line == std::string::npos) return std::nullopt;
  return ValueOf(std::string_view(lines_[line].text).substr(lines_[line].valueAt));
}

bool RegTextCT::SectionExists(const SectionT &section) const {
  const std::string path = FoldedPath(section);
  return path.empty() || std::any_of(lines_.begin(), lines_.end(), [&](const LineT &line) {
           return line.kind == LineT::KindET::kSectionEC && Within(line.section, path);
         });
}

std::vector<std::string> RegTextCT::ValueNames(const SectionT &section) const {
  const std::string path = FoldedPath(section);
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const LineT &line : lines_)
    if (line.kind == LineT::KindET::kValueEC && line.section == path && seen.insert(line.folded).second)
      names.push_back(line.name);
  return names;
}

std::vector<std::string> RegTextCT::SubKeys(const SectionT &section) const {
  const std::string path = FoldedPath(section);
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const LineT &line : lines_) {
    if (line.kind != LineT::KindET::kSectionEC || line.path.size() <= section.size() || line.section == path ||
        !Within(line.section, path))
      continue;
    const std::string &name = line.path[section.size()];
    if (ValidName(name) && seen.insert(Folded(name)).second) names.push_back(name);
  }
  return names;
}

std::string RegTextCT::NewLineEnd() const {
  for (const LineT &line : lines_)
    if (!line.end.empty()) return line.end;
  return "\n";
}

void RegTextCT::Insert(std::size_t at, const std::string &text, const std::string &section) {
  const std::string end = NewLineEnd();
  // Only the last line may lack its end.
  if (at > 0 && lines_[at - 1].end.empty()) lines_[at - 1].end = end;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), ReadLine(text, end, section));
  MendLineEnds();
  indexed_ = false;
}

void RegTextCT::MendLineEnds() {
  // A line that CR ends before an empty line that LF ends would make one
  // CR LF of the two ends, and the empty line would go: which only a change
  // can bring about (the file's own such pair is one line end).
  for (std::size_t i = 1; i < lines_.size(); ++i)
    if (lines_[i - 1].end == "\r" && lines_[i].raw.empty() && lines_[i].end.front() == '\n') lines_[i - 1].end = "\r\n";
}

std::size_t RegTextCT::PlaceFor(const SectionT &section, const std::string &path) {
  std::size_t lastValue = std::string::npos, lastHeader = std::string::npos, firstHeader = lines_.size();
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const LineT &line = lines_[i];
    if (line.kind == LineT::KindET::kSectionEC) firstHeader = std::min(firstHeader, i);
    if (line.section != path) continue;
    if (line.kind == LineT::KindET::kValueEC) lastValue = i;
    if (line.kind == LineT::KindET::kSectionEC) lastHeader = i;
  }
  if (lastValue != std::string::npos) return lastValue + 1;
  if (lastHeader != std::string::npos) return lastHeader + 1;
  // The root's first value goes before the first section.
  if (path.empty()) return firstHeader;
  // A new section follows the sections of its closest parent that has one,
  // else it ends the file.
  std::size_t at = lines_.size();
  for (std::size_t depth = section.size() - 1; depth > 0 && at == lines_.size(); --depth) {
    const std::string parent = FoldedPath(SectionT(section.begin(), section.begin() + static_cast<std::ptrdiff_t>(depth)));
    for (std::size_t i = 0; i < lines_.size(); ++i)
      if (lines_[i].kind != LineT::KindET::kOtherEC && Within(lines_[i].section, parent)) at = i + 1;
  }
  std::string header = "[";
  for (std::size_t i = 0; i < section.size(); ++i) header += (i ? "/" : "") + EscapedName(section[i]);
  Insert(at, header + "]", path);
  return at + 1;
}

void RegTextCT::Erase(const std::vector<bool> &gone) {
  std::vector<LineT> kept;
  kept.reserve(lines_.size());
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (!gone[i]) kept.push_back(std::move(lines_[i]));
  // A byte order mark is the file's only where the file begins with it: of
  // "a=1\n<EF BB BF>[Desktop]\nx=1\n" without its first line, the next
  // read would take the mark for the file's and "[Desktop]" for a section,
  // and x would move into it. An empty line keeps the mark inside its line.
  if (!gone.empty() && gone[0] && bom_.empty() && !kept.empty() && StartsWithMark(kept.front().raw))
    kept.insert(kept.begin(), ReadLine(std::string(), lines_[0].end, std::string()));
  lines_ = std::move(kept);
  MendLineEnds();
  indexed_ = false;
}

RegTextCT::ChangeET RegTextCT::Write(const SectionT &section, std::string_view name, std::string_view value) {
  const std::string path = FoldedPath(section);
  const std::vector<std::size_t> lines = LinesOf(path, Folded(name));
  const std::size_t counting = Counting(lines);
  if (counting != std::string::npos) {
    if (Read(section, name) == value) return ChangeET::kNoneEC;
    if (lines_[counting].marked) return ChangeET::kMarkedEC;
    LineT &line = lines_[counting];
    line = Rewritten(line, value);
    std::vector<bool> gone(lines_.size(), false);
    for (std::size_t i : lines) gone[i] = i != counting;
    Erase(gone);
    return ChangeET::kChangedEC;
  }
  const std::size_t at = PlaceFor(section, path);
  Insert(at, EscapedName(name) + "=" + EscapedValue(value), path);
  return ChangeET::kChangedEC;
}

RegTextCT::ChangeET RegTextCT::DeleteValue(const SectionT &section, std::string_view name) {
  const std::vector<std::size_t> lines = LinesOf(FoldedPath(section), Folded(name));
  if (lines.empty()) return ChangeET::kNoneEC;
  if (std::any_of(lines.begin(), lines.end(), [this](std::size_t i) { return lines_[i].marked; }))
    return ChangeET::kMarkedEC;
  std::vector<bool> gone(lines_.size(), false);
  for (std::size_t i : lines) gone[i] = true;
  Erase(gone);
  return ChangeET::kChangedEC;
}

bool RegTextCT::DeleteSection(const SectionT &section, std::vector<std::string> &kept) {
  const std::string top = FoldedPath(section);
  std::vector<bool> gone(lines_.size(), false);
  std::set<std::string> named;
  bool changed = false;
  // Header by header: the lines from a header to the next one (the root's
  // before the first).
  for (std::size_t first = 0; first < lines_.size();) {
    std::size_t next = first + 1;
    while (next < lines_.size() && lines_[next].kind != LineT::KindET::kSectionEC) ++next;
    const LineT &head = lines_[first];
    const bool root = first == 0 && head.kind != LineT::KindET::kSectionEC;
    const std::string path = root ? std::string() : head.section;
    if (Within(path, top)) {
      bool anyMarked = false;
      for (std::size_t i = first; i < next; ++i) {
        const LineT &line = lines_[i];
        if (line.kind != LineT::KindET::kValueEC || !line.marked) continue;
        anyMarked = true;
        if (!named.insert(line.section + "\n" + line.folded).second) continue;
        std::string setting;
        for (const std::string &part : head.path) setting += part + "\\";
        kept.push_back(setting + line.name);
      }
      for (std::size_t i = first; i < next; ++i) {
        gone[i] = !anyMarked || (lines_[i].kind == LineT::KindET::kValueEC && !lines_[i].marked);
        changed = changed || gone[i];
      }
    }
    first = next;
  }
  if (changed) Erase(gone);
  return changed;
}
