#include "platform/config/RegistryStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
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

// Copies group `path` of `from` and everything below it into `to`.
void CopyGroup(wxFileConfig &from, wxFileConfig &to, const wxString &path) {
  from.SetPath(path);
  std::vector<wxString> groups;
  wxString name;
  long cookie = 0;
  for (bool more = from.GetFirstEntry(name, cookie); more; more = from.GetNextEntry(name, cookie)) {
    wxString value;
    if (!name.empty() && from.Read(name, &value)) to.Write(path + "/" + name, value);
  }
  for (bool more = from.GetFirstGroup(name, cookie); more; more = from.GetNextGroup(name, cookie))
    if (!name.empty()) groups.push_back(name);
  for (const wxString &group : groups) CopyGroup(from, to, (path == "/" ? wxString() : path) + "/" + group);
  from.SetPath(path);
}

// The settings text parsed. Broken lines ("=x", a group header written twice,
// "[A]" after "[a]") make the parser complain through wx asserts, which
// would end a test or pop up in the program; they are counted instead, and
// the parsed settings are then copied into a clean object, so that writing
// them back yields a well-formed file.
std::unique_ptr<wxFileConfig> ParseSettings(const std::string &bytes) {
  wxLogNull quiet;
  g_parseAsserts = 0;
  wxAssertHandler_t old = wxSetAssertHandler(CountParseAssert);
  wxMemoryInputStream stream(bytes.data(), bytes.size());
  auto cfg = std::make_unique<wxFileConfig>(stream, wxConvUTF8);
  cfg->SetExpandEnvVars(false);  // "$HOME" in a folder name stays as written
  if (g_parseAsserts > 0) {
    wxMemoryInputStream empty(nullptr, 0);
    auto clean = std::make_unique<wxFileConfig>(empty, wxConvUTF8);
    clean->SetExpandEnvVars(false);
    CopyGroup(*cfg, *clean, "/");
    cfg = std::move(clean);
  }
  wxSetAssertHandler(old);
  return cfg;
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

  void Save() {
    if (readOnly) throw ERegStoreError("settings file '" + path.string() + "' is read only");
    if (unreadable)
      throw ERegStoreError("settings file '" + path.string() + "' was not read (" + problem->reason +
                           "); it is left as it is");
    wxMemoryOutputStream out;
    {
      wxLogNull quiet;
      if (!cfg->Save(out, wxConvUTF8)) throw ERegStoreError("cannot write settings file '" + path.string() + "'");
    }
    std::string bytes(out.GetLength(), '\0');
    if (!bytes.empty()) out.CopyTo(bytes.data(), bytes.size());

    auto fail = [this](const std::string &what, int err) {
      throw ERegStoreError("cannot write settings file '" + path.string() + "': " + what + ": " +
                           std::strerror(err));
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

  // Makes the change; false when the file holds the value unchangeable
  // ("!name=..."): wx then keeps the old value and still answers true.
  static bool Apply(const ChangeT &c, wxFileConfig &cfg) {
    wxLogNull quiet;  // wx warns of the unchangeable value in a box of its own
    switch (c.kind) {
      case ChangeT::Kind::Write: {
        wxString now;
        return cfg.Write(c.path, c.value) && cfg.Read(c.path, &now) && now == c.value;
      }
      case ChangeT::Kind::DeleteValue: cfg.DeleteEntry(c.path, false); break;
      case ChangeT::Kind::DeleteGroup: cfg.DeleteGroup(c.path); break;
      case ChangeT::Kind::DeleteAll: cfg.DeleteAll(); break;
    }
    return true;
  }

  // The error of writes that the file did not take.
  ERegStoreError Unchangeable(const std::vector<wxString> &paths) const {
    std::string names;
    for (const wxString &p : paths) {
      std::string name = p.utf8_string().substr(1);  // "/Desktop/DataDir" -> "Desktop\DataDir"
      std::replace(name.begin(), name.end(), '/', '\\');
      names += (names.empty() ? "" : ", ") + name;
    }
    const bool one = paths.size() == 1;
    return ERegStoreError(std::string(one ? "the setting " : "the settings ") + names +
                          (one ? " was" : " were") + " not written: settings file '" + path.string() + "' marks " +
                          (one ? "it" : "them") + " unchangeable (\"!\" before the name)");
  }

  // Runs a change. Outside an update scope the file is read first and
  // written at once. Inside one, the change is made in memory (reads see
  // it) and kept for the end of the scope.
  void Change(ChangeT change) {
    if (memoryOnly) {
      Apply(change, *cfg);
      return;
    }
    if (batch == 0) {
      Load();
      if (!Apply(change, *cfg)) throw Unchangeable({change.path});
      dirty = true;
      Save();
      return;
    }
    Apply(change, *cfg);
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
    std::vector<wxString> refused;
    for (const ChangeT &c : changes)
      if (!Apply(c, *cfg)) refused.push_back(c.path);
    dirty = true;
    Save();
    if (!refused.empty()) throw Unchangeable(refused);
  }

  static std::shared_ptr<FileStateT> Get(const fs::path &path, bool readOnly) {
    static std::mutex mutex;
    static std::map<std::pair<fs::path, bool>, std::weak_ptr<FileStateT>> states;
    std::lock_guard<std::mutex> lock(mutex);
    auto key = std::make_pair(path.lexically_normal(), readOnly);
    if (auto existing = states[key].lock()) return existing;
    auto state = std::make_shared<FileStateT>();
    state->path = path;
    state->readOnly = readOnly;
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

RegStoreCT::RegStoreCT(std::string_view keyPath)
    : files_(RegKeyFiles(keyPath)),
      user_(FileStateT::Get(files_.userFile, false)),
      machine_(FileStateT::Get(files_.machineFile, true)) {}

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
  if (value.size() > kMaxValueBytes)
    throw ERegStoreError("the setting " + std::string(section) + "\\" + std::string(name) + " of " +
                         std::to_string(value.size()) + " bytes is longer than the " + std::to_string(kMaxValueBytes) +
                         " bytes a setting may hold; it was not written to settings file '" +
                         user_->path.string() + "'");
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
