#include "platform/config/RegistryStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "platform/langmod/RuntimeFiles.h"
#include "util/UFileReplace.h"
#include "util/UInputFile.h"
#include "util/UUtf8.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> SplitKey(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

bool ValidKeyName(const std::string &name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

// "/Vario" + "Waypoints\Col0" -> "/Vario/Waypoints/Col0"; empty when a name is invalid.
std::optional<std::string> GroupPath(const std::string &base, std::string_view section) {
  std::string path = base;
  for (const std::string &part : SplitKey(section)) {
    if (!ValidKeyName(part)) return std::nullopt;
    path += "/" + part;
  }
  return path.empty() ? std::string("/") : path;
}

std::optional<std::string> EntryPath(const std::string &base, std::string_view section, std::string_view name) {
  std::string n(name);
  if (!ValidKeyName(n) || n.find('/') != std::string::npos) return std::nullopt;
  // "!x=1" marks x unchangeable in the file, and a blank at the end of a
  // name is lost when the file is read back: neither name can be stored.
  if (n.front() == '!' || n.back() == ' ') return std::nullopt;
  auto group = GroupPath(base, section);
  if (!group) return std::nullopt;
  return (*group == "/" ? std::string() : *group) + "/" + n;
}

wxString W(const std::string &s) { return wxString::FromUTF8(s); }

int g_parseAsserts = 0;

void CountParseAssert(const wxString &, int, const wxString &, const wxString &, const wxString &) {
  ++g_parseAsserts;
}

// The settings text parsed by wx, which does not expand "$HOME" in a
// folder name: the value stays as written.
std::unique_ptr<wxFileConfig> NewConfig(const std::string &text) {
  wxMemoryInputStream stream(text.data(), text.size());
  auto cfg = std::make_unique<wxFileConfig>(stream, wxConvUTF8);
  cfg->SetExpandEnvVars(false);
  return cfg;
}

// The text of the settings as wx writes them.
std::string SettingsText(wxFileConfig &cfg) {
  wxMemoryOutputStream out;
  {
    wxLogNull quiet;
    if (!cfg.Save(out, wxConvUTF8)) return {};
  }
  std::string bytes(out.GetLength(), '\0');
  if (!bytes.empty()) out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

wxString Join(const wxString &group, const wxString &name) { return (group == "/" ? wxString() : group) + "/" + name; }

// Names of the values, or of the subgroups, of `group` ("/" the root);
// none when the group is missing. A name that wx lists twice (a value
// written twice in a broken file) comes once.
std::vector<wxString> Names(wxFileConfig &cfg, const wxString &group, bool groups) {
  std::vector<wxString> names;
  if (group != "/" && !cfg.HasGroup(group)) return names;
  cfg.SetPath(group);
  std::set<wxString> seen;  // as wx compares names: without regard to case
  wxString name;
  long cookie = 0;
  for (bool more = groups ? cfg.GetFirstGroup(name, cookie) : cfg.GetFirstEntry(name, cookie); more;
       more = groups ? cfg.GetNextGroup(name, cookie) : cfg.GetNextEntry(name, cookie))
    if (!name.empty() && seen.insert(name.Lower()).second) names.push_back(name);
  cfg.SetPath("/");
  return names;
}

// True when the file marks the value at `path` unchangeable ("!name=...").
// wx tells only by keeping such a value when another is written, so the
// value at `path` may be changed afterwards: ask only of a value that is
// dropped next.
bool MarkedForDropping(wxFileConfig &cfg, const wxString &path) {
  wxLogNull quiet;  // wx warns of the unchangeable value in a box of its own
  wxString before, after;
  if (!cfg.Read(path, &before)) return false;
  cfg.Write(path, before + "~");
  return cfg.Read(path, &after) && after == before;
}

// Deletes group `group` ("/" the root) with everything below it, except the
// values the file marks unchangeable: those stay, with the groups that
// hold them, and their paths go to `kept`. True when something changed.
bool DeleteUnmarked(wxFileConfig &cfg, const wxString &group, std::vector<wxString> &kept) {
  const std::size_t keptBefore = kept.size();
  bool changed = false;
  for (const wxString &name : Names(cfg, group, false)) {
    const wxString path = Join(group, name);
    if (MarkedForDropping(cfg, path)) {
      kept.push_back(path);
    } else {
      cfg.DeleteEntry(path, false);
      changed = true;
    }
  }
  for (const wxString &sub : Names(cfg, group, true)) changed = DeleteUnmarked(cfg, Join(group, sub), kept) || changed;
  if (kept.size() > keptBefore) return changed;
  // Nothing marked below: the group goes whole, its header line with it.
  if (group != "/") return cfg.DeleteGroup(group) || changed;
  cfg.DeleteAll();
  return true;
}

// One value of the settings as parsed, with its mark.
struct ParsedValueT {
  wxString path;  // "/Desktop/Window"
  wxString value;
  bool marked = false;
};

// Every value of `group` and below, the values of a group before its
// subgroups. `cfg` is dropped afterwards: the marks are found by writing.
void ParsedValues(wxFileConfig &cfg, const wxString &group, std::vector<ParsedValueT> &out) {
  const std::size_t first = out.size();
  for (const wxString &name : Names(cfg, group, false)) {
    ParsedValueT v{Join(group, name), {}, false};
    cfg.Read(v.path, &v.value);
    out.push_back(v);
  }
  for (std::size_t i = first; i < out.size(); ++i) out[i].marked = MarkedForDropping(cfg, out[i].path);
  for (const wxString &sub : Names(cfg, group, true)) ParsedValues(cfg, Join(group, sub), out);
}

// The values of `broken` (parsed from `text`) in a well-formed settings
// text, parsed again. wx writes no name that begins with "!", so each
// marked value is written under a stand-in name first: a prefix that the
// text holds nowhere, turned into the mark afterwards.
std::unique_ptr<wxFileConfig> WellFormedCopy(wxFileConfig &broken, const std::string &text) {
  std::vector<ParsedValueT> values;
  ParsedValues(broken, "/", values);
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  std::string prefix;
  for (int n = 0; prefix.empty() || lower.find(prefix) != std::string::npos; ++n)
    prefix = "qbmarked" + std::to_string(n) + "x";
  auto clean = NewConfig({});
  for (const ParsedValueT &v : values) {
    const wxString group = v.path.BeforeLast('/');
    const wxString name = v.path.AfterLast('/');
    clean->Write(group + "/" + (v.marked ? wxString::FromUTF8(prefix) + name : name), v.value);
  }
  // "qbmarked0xWindow=10,10,640,480" -> "!Window=10,10,640,480"; values
  // hold no line break (wx writes "\n"), so a line begins only with a name.
  std::string written = SettingsText(*clean), marked;
  marked.reserve(written.size());
  for (std::size_t at = 0; at < written.size();) {
    std::size_t end = written.find('\n', at);
    end = end == std::string::npos ? written.size() : end + 1;
    if (written.compare(at, prefix.size(), prefix) == 0) {
      marked += '!';
      at += prefix.size();
    }
    marked.append(written, at, end - at);
    at = end;
  }
  return NewConfig(marked);
}

// A name or section as the parser reads it: a backslash takes the next
// character as it stands ("a\ b" is "a b").
std::string Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && ++i == text.size()) break;
    out += text[i];
  }
  return out;
}

// Where the parser finds the end of a name or section: the first `stop`
// from `from` on that no backslash takes; npos when there is none.
std::size_t EndOf(std::string_view line, std::size_t from, char stop) {
  for (std::size_t i = from; i < line.size(); ++i) {
    if (line[i] == stop) return i;
    if (line[i] == '\\') ++i;
  }
  return std::string_view::npos;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Names compare as the parser compares them: without regard to case.
std::string Folded(const std::string &name) { return wxString::FromUTF8(name).Lower().utf8_string(); }

// One line of the settings text as the parser reads it.
struct SettingsLineT {
  enum class Kind { Other, Section, Value } kind = Kind::Other;
  std::string key;  // the section's path, or the value's name (case folded)
  bool marked = false;
};

SettingsLineT ReadSettingsLine(std::string_view line) {
  SettingsLineT out;
  std::size_t at = 0;
  while (at < line.size() && Blank(line[at])) ++at;
  if (at == line.size() || line[at] == ';' || line[at] == '#') return out;
  if (line[at] == '[') {
    const std::size_t end = EndOf(line, at + 1, ']');
    if (end == std::string_view::npos) return out;  // skipped by the parser
    // "[Database/dgFlight]", "[/Database//dgFlight]": one path.
    for (const std::string &part : SplitKey(Unescaped(line.substr(at + 1, end - at - 1)))) out.key += "/" + part;
    out.key = Folded(out.key);
    out.kind = SettingsLineT::Kind::Section;
    return out;
  }
  const std::size_t eq = EndOf(line, at, '=');
  if (eq == std::string_view::npos) return out;
  std::string_view name = line.substr(at, eq - at);
  while (!name.empty() && Blank(name.back())) name.remove_suffix(1);
  std::string key = Unescaped(name);
  out.marked = !key.empty() && key.front() == '!';
  if (out.marked) key.erase(0, 1);
  if (key.empty()) return out;
  out.key = Folded(key);
  out.kind = SettingsLineT::Kind::Value;
  return out;
}

// The settings text without the lines that a mark overrides. The parser
// takes the last line of a name that stands twice in a section, and keeps
// a marked line against the lines after it; but of two marked lines, or of
// a marked line after an unmarked one, it keeps either, as it happens. The
// first marked line of a name counts, as the user marked it: the name's
// other lines in its section go.
std::string WithoutLinesAMarkOverrides(const std::string &text) {
  // "[Desktop]\r\n!Window=..." : the lines with their ends.
  std::vector<std::pair<std::size_t, std::size_t>> lines;
  bool anyMark = false;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find_first_of("\r\n", at);
    std::size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end != std::string::npos && text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    if (end == std::string::npos) end = text.size();
    std::size_t first = text.find_first_not_of(" \t\v\f", at);
    anyMark = anyMark || (first < end && text[first] == '!');
    lines.emplace_back(at, end);
    at = next;
  }
  if (!anyMark) return text;

  std::vector<std::string> keys(lines.size());  // "/desktop\nwindow" for a value line
  std::map<std::string, std::size_t> firstMarked, count;
  std::string section;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const SettingsLineT line =
        ReadSettingsLine(std::string_view(text).substr(lines[i].first, lines[i].second - lines[i].first));
    if (line.kind == SettingsLineT::Kind::Section) section = line.key;
    if (line.kind != SettingsLineT::Kind::Value) continue;
    keys[i] = section + "\n" + line.key;
    ++count[keys[i]];
    if (line.marked) firstMarked.emplace(keys[i], i);
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto marked = keys[i].empty() ? firstMarked.end() : firstMarked.find(keys[i]);
    if (marked != firstMarked.end() && count[keys[i]] > 1 && marked->second != i) continue;
    const std::size_t end = i + 1 < lines.size() ? lines[i + 1].first : text.size();
    out.append(text, lines[i].first, end - lines[i].first);
  }
  return out;
}

// The settings text parsed. Broken lines ("=x", a group header written twice,
// "[A]" after "[a]") make the parser complain through wx asserts, which
// would end a test or pop up in the program; they are counted instead, and
// the parsed settings, with their marks, are then copied into a clean
// object, so that writing them back yields a well-formed file.
std::unique_ptr<wxFileConfig> ParseSettings(const std::string &bytes) {
  wxLogNull quiet;
  g_parseAsserts = 0;
  wxAssertHandler_t old = wxSetAssertHandler(CountParseAssert);
  const std::string text = WithoutLinesAMarkOverrides(bytes);
  auto cfg = NewConfig(text);
  if (g_parseAsserts > 0) cfg = WellFormedCopy(*cfg, text);
  wxSetAssertHandler(old);
  return cfg;
}

// "/Desktop/DataDir" -> "Desktop\DataDir", as the user reads a setting's name.
std::string SettingName(const wxString &path) {
  std::string name = path.utf8_string().substr(1);
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

}  // namespace

struct RegStoreCT::FileStateT {
  fs::path path;
  bool readOnly = false;
  std::unique_ptr<wxFileConfig> cfg;
  bool loaded = false;
  bool exists = false;
  bool unreadable = false;  // present but not read: never overwritten
  std::optional<RegFileProblemT> problem;  // why, when unreadable
  bool memoryOnly = false;  // unreadable, and the user was told: writes stay in memory
  fs::file_time_type mtime{};
  std::uintmax_t size = 0;
  int batch = 0;
  bool dirty = false;

  // Reads the file again when it changed on disk since the last read.
  void Refresh() {
    if (batch > 0 || memoryOnly) return;
    std::error_code ec;
    bool nowExists = fs::exists(path, ec);
    if (loaded && nowExists == exists) {
      if (!nowExists) return;
      auto t = fs::last_write_time(path, ec);
      auto sz = fs::file_size(path, ec);
      if (!ec && t == mtime && sz == size) return;
    }
    Load();
  }

  void Load() {
    unreadable = false;
    problem.reset();
    std::string bytes;
    // Only a regular file of a settings file's size is read; a FIFO would
    // hold the start-up for ever.
    InputFileCT in(path.string());
    exists = in.IsOpen() || (in.Error() != ENOENT && in.Error() != ENOTDIR);
    if (exists) {
      std::error_code ec;
      mtime = fs::last_write_time(path, ec);
      size = fs::file_size(path, ec);
      if (auto all = in.ReadAll(kMaxFileBytes)) {
        bytes = std::move(*all);
      } else {
        unreadable = true;
        problem = RegFileProblemT{path, in.Error(), in.Reason(), in.Size()};
      }
    }
    // A NUL byte would end the text for the parser; a settings file holds none.
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
    // A file that is not UTF-8 (edited by hand in another encoding) is read
    // as Latin-1 rather than dropped.
    if (FindInvalidUtf8(bytes) != std::string_view::npos) bytes = Latin1ToUtf8(bytes);
    cfg = ParseSettings(bytes);
    loaded = true;
    dirty = false;
  }

  // The most the file may hold when written: the bound of its readers.
  std::uint64_t maxBytes = kMaxFileBytes;

  // A failure of `kind` on this file; `fill` adds what it needs.
  template <class Fill = void (*)(RegStoreFailureT &)>
  ERegStoreError Failure(RegStoreErrorET kind, const std::string &what, Fill fill = [](RegStoreFailureT &) {}) const {
    RegStoreFailureT failure;
    failure.kind = kind;
    failure.file = path;
    fill(failure);
    return ERegStoreError(std::move(failure), what);
  }

  void Save() {
    if (readOnly)
      throw Failure(RegStoreErrorET::seReadOnlyEC, "settings file '" + path.string() + "' is read only");
    if (unreadable)
      throw Failure(RegStoreErrorET::seNotReadEC,
                    "settings file '" + path.string() + "' was not read (" + problem->reason + "); it is left as it is",
                    [this](RegStoreFailureT &f) { f.problem = problem; });
    const std::string bytes = SettingsText(*cfg);
    // The next start would refuse a larger file and go on without the
    // user's settings: the file stays as it is, whole and readable.
    if (bytes.size() > maxBytes)
      throw Failure(RegStoreErrorET::seFileTooLargeEC,
                    "settings file '" + path.string() + "' was not written: it would hold " +
                        std::to_string(bytes.size()) + " bytes, more than the " + std::to_string(maxBytes) +
                        " bytes it may hold; it is left as it is",
                    [&](RegStoreFailureT &f) {
                      f.size = bytes.size();
                      f.bound = maxBytes;
                    });

    auto fail = [this](const std::string &what, int err) {
      throw Failure(RegStoreErrorET::seWriteFailedEC,
                    "cannot write settings file '" + path.string() + "': " + what + ": " + std::strerror(err),
                    [err](RegStoreFailureT &f) {
                      f.error = err;
                      f.reason = std::strerror(err);
                    });
    };
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) fail("cannot create its folder", ec.value());
    try {
      WriteFileReplacing(path.string(), bytes);
    } catch (const std::system_error &e) {
      fail("write failed", e.code().value());
    }
    exists = true;
    mtime = fs::last_write_time(path, ec);
    size = fs::file_size(path, ec);
    dirty = false;
  }

  // One change of the settings, kept as data so that it can be made again
  // on a fresh read of the file.
  struct ChangeT {
    enum class Kind { Write, DeleteValue, DeleteGroup, DeleteAll } kind;
    wxString path;
    wxString value;
  };
  // The changes of the open update scope, in order.
  std::vector<ChangeT> pending;

  // Makes the change, except on the values that the file marks
  // unchangeable ("!name=..."): wx keeps such a value on a write, and still
  // answers true, but would delete it. Their paths go to `kept`; true when
  // something changed.
  static bool Apply(const ChangeT &c, wxFileConfig &cfg, std::vector<wxString> &kept) {
    wxLogNull quiet;  // wx warns of the unchangeable value in a box of its own
    switch (c.kind) {
      case ChangeT::Kind::Write: {
        wxString now;
        if (cfg.Write(c.path, c.value) && cfg.Read(c.path, &now) && now == c.value) return true;
        kept.push_back(c.path);
        return false;
      }
      case ChangeT::Kind::DeleteValue:
        if (MarkedForDropping(cfg, c.path)) {
          kept.push_back(c.path);
          return false;
        }
        return cfg.DeleteEntry(c.path, false);
      case ChangeT::Kind::DeleteGroup: return DeleteUnmarked(cfg, c.path, kept);
      case ChangeT::Kind::DeleteAll: return DeleteUnmarked(cfg, "/", kept);
    }
    return false;
  }

  // The error of changes that the file did not take.
  ERegStoreError Unchangeable(const std::vector<wxString> &paths) const {
    std::vector<std::string> settings;
    std::string names;
    for (const wxString &p : paths) {
      settings.push_back(SettingName(p));
      names += (names.empty() ? "" : ", ") + settings.back();
    }
    const bool one = paths.size() == 1;
    return Failure(RegStoreErrorET::seUnchangeableEC,
                   std::string(one ? "the setting " : "the settings ") + names + (one ? " was" : " were") +
                       " not changed: settings file '" + path.string() + "' marks " + (one ? "it" : "them") +
                       " unchangeable (\"!\" before the name)",
                   [&](RegStoreFailureT &f) { f.settings = std::move(settings); });
  }

  // Runs a change. Outside an update scope the file is read first and
  // written at once. Inside one, the change is made in memory (reads see
  // it) and kept for the end of the scope.
  void Change(ChangeT change) {
    std::vector<wxString> kept;
    if (memoryOnly) {
      Apply(change, *cfg, kept);
      return;
    }
    if (batch == 0) {
      Load();
      if (Apply(change, *cfg, kept)) {
        dirty = true;
        Save();
      }
      if (!kept.empty()) throw Unchangeable(kept);
      return;
    }
    Apply(change, *cfg, kept);
    pending.push_back(std::move(change));
    dirty = true;
  }

  // The end of the outermost update scope: the file is read again (another
  // process may have written values meanwhile), the scope's changes are
  // made on what it holds, and the whole is written once. Values that the
  // file holds unchangeable are reported after the others were written.
  void Flush() {
    std::vector<ChangeT> changes = std::move(pending);
    pending.clear();
    if (!dirty || memoryOnly) return;
    Load();
    std::vector<wxString> kept;
    bool changed = false;
    for (const ChangeT &c : changes) changed = Apply(c, *cfg, kept) || changed;
    if (changed) {
      dirty = true;
      Save();
    }
    if (!kept.empty()) throw Unchangeable(kept);
  }

  // The state of `path`; a bound below the one it has lowers it.
  static std::shared_ptr<FileStateT> Get(const fs::path &path, bool readOnly, std::uint64_t maxBytes) {
    static std::mutex mutex;
    static std::map<std::pair<fs::path, bool>, std::weak_ptr<FileStateT>> states;
    std::lock_guard<std::mutex> lock(mutex);
    auto key = std::make_pair(path.lexically_normal(), readOnly);
    if (auto existing = states[key].lock()) {
      existing->maxBytes = std::min(existing->maxBytes, maxBytes);
      return existing;
    }
    auto state = std::make_shared<FileStateT>();
    state->path = path;
    state->readOnly = readOnly;
    state->maxBytes = maxBytes;
    states[key] = state;
    return state;
  }
};

fs::path ConfigHome() {
  if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) return xdg;
  const char *home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/") / ".config";
}

RegKeyFilesT RegKeyFiles(std::string_view keyPath) {
  std::vector<std::string> parts = SplitKey(keyPath);
  if (parts.size() < 3 || parts[0] != "Software")
    throw std::invalid_argument("not a program key: " + std::string(keyPath));
  for (const auto &part : parts)
    if (!ValidKeyName(part)) throw std::invalid_argument("invalid key name in " + std::string(keyPath));
  RegKeyFilesT files;
  files.userFile = ConfigHome() / parts[1] / (parts[2] + ".conf");
  files.machineFile = ProgramDir() / (parts[2] + ".conf");
  for (std::size_t i = 3; i < parts.size(); ++i) files.group += "/" + parts[i];
  return files;
}

RegStoreCT::RegStoreCT(std::string_view keyPath, std::uint64_t maxFileBytes)
    : files_(RegKeyFiles(keyPath)),
      user_(FileStateT::Get(files_.userFile, false, maxFileBytes)),
      machine_(FileStateT::Get(files_.machineFile, true, kMaxFileBytes)) {}

RegStoreCT::~RegStoreCT() = default;

std::optional<std::string> RegStoreCT::Read(std::string_view section, std::string_view name) const {
  auto entry = EntryPath(files_.group, section, name);
  if (!entry) return std::nullopt;
  user_->Refresh();
  wxString value;
  if (!user_->cfg->Read(W(*entry), &value)) return std::nullopt;
  return value.utf8_string();
}

std::optional<RegFileProblemT> RegStoreCT::UserFileProblem() const {
  user_->Refresh();
  return user_->problem;
}

std::optional<RegFileProblemT> RegStoreCT::MachineFileProblem() const {
  machine_->Refresh();
  return machine_->problem;
}

void RegStoreCT::KeepUnreadUserFile() {
  user_->Refresh();
  if (user_->unreadable) user_->memoryOnly = true;
}

std::optional<std::string> RegStoreCT::ReadMachine(std::string_view section, std::string_view name) const {
  auto entry = EntryPath(files_.group, section, name);
  if (!entry) return std::nullopt;
  machine_->Refresh();
  wxString value;
  if (!machine_->cfg->Read(W(*entry), &value)) return std::nullopt;
  return value.utf8_string();
}

bool RegStoreCT::ValueExists(std::string_view section, std::string_view name) const {
  return Read(section, name).has_value();
}

bool RegStoreCT::SectionExists(std::string_view section) const {
  auto group = GroupPath(files_.group, section);
  if (!group) return false;
  user_->Refresh();
  if (*group == "/") return user_->exists;
  return user_->cfg->HasGroup(W(*group));
}

std::vector<std::string> RegStoreCT::ListNames(std::string_view section, bool subKeys) const {
  std::vector<std::string> names;
  auto group = GroupPath(files_.group, section);
  if (!group) return names;
  user_->Refresh();
  wxFileConfig &cfg = *user_->cfg;
  if (*group != "/" && !cfg.HasGroup(W(*group))) return names;
  wxString old = cfg.GetPath();
  cfg.SetPath(W(*group));
  wxString name;
  long cookie = 0;
  bool more = subKeys ? cfg.GetFirstGroup(name, cookie) : cfg.GetFirstEntry(name, cookie);
  for (; more; more = subKeys ? cfg.GetNextGroup(name, cookie) : cfg.GetNextEntry(name, cookie))
    names.push_back(name.utf8_string());
  cfg.SetPath(old);
  return names;
}

std::vector<std::string> RegStoreCT::ValueNames(std::string_view section) const { return ListNames(section, false); }

std::vector<std::string> RegStoreCT::SubKeys(std::string_view section) const { return ListNames(section, true); }

void RegStoreCT::Write(std::string_view section, std::string_view name, std::string_view value) {
  auto entry = EntryPath(files_.group, section, name);
  if (!entry) throw std::invalid_argument("invalid settings name " + std::string(section) + "\\" + std::string(name));
  if (value.size() > kMaxValueBytes) {
    const std::string setting = std::string(section) + "\\" + std::string(name);
    RegStoreFailureT failure;
    failure.kind = RegStoreErrorET::seValueTooLongEC;
    failure.file = user_->path;
    failure.settings = {setting};
    throw ERegStoreError(std::move(failure),
                         "the setting " + setting + " of " + std::to_string(value.size()) +
                             " bytes is longer than the " + std::to_string(kMaxValueBytes) +
                             " bytes a setting may hold; it was not written to settings file '" +
                             user_->path.string() + "'");
  }
  user_->Change({FileStateT::ChangeT::Kind::Write, W(*entry), W(std::string(value))});
}

void RegStoreCT::DeleteValue(std::string_view section, std::string_view name) {
  auto entry = EntryPath(files_.group, section, name);
  if (!entry) return;
  user_->Change({FileStateT::ChangeT::Kind::DeleteValue, W(*entry), {}});
}

void RegStoreCT::DeleteSection(std::string_view section) {
  auto group = GroupPath(files_.group, section);
  if (!group) return;
  if (*group == "/")
    user_->Change({FileStateT::ChangeT::Kind::DeleteAll, {}, {}});
  else
    user_->Change({FileStateT::ChangeT::Kind::DeleteGroup, W(*group), {}});
}

RegStoreCT::UpdateScope::UpdateScope(RegStoreCT &store) : store_(store) {
  FileStateT &st = *store_.user_;
  if (st.batch == 0) {
    st.Refresh();
    st.pending.clear();
  }
  ++st.batch;
}

void RegStoreCT::UpdateScope::Commit() {
  if (done_) return;
  done_ = true;
  FileStateT &st = *store_.user_;
  if (--st.batch == 0) st.Flush();
}

RegStoreCT::UpdateScope::~UpdateScope() {
  if (done_) return;
  try {
    Commit();
  } catch (const ERegStoreError &) {
    // Dropped here by design: callers that must know call Commit.
  }
}
