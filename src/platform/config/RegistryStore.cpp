#include "platform/config/RegistryStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/config/RegistryText.h"
#include "platform/langmod/RuntimeFiles.h"
#include "util/UFileReplace.h"
#include "util/UInputFile.h"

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

// The section of `section` below the key's group ({"Vario", "Waypoints"}
// and "Col0" give {"Vario", "Waypoints", "Col0"}); empty when a name is
// invalid.
std::optional<RegTextCT::SectionT> SectionPath(const RegTextCT::SectionT &group, std::string_view section) {
  RegTextCT::SectionT path = group;
  for (std::string &part : SplitKey(section)) {
    if (!RegTextCT::ValidName(part)) return std::nullopt;
    path.push_back(std::move(part));
  }
  return path;
}

// A value's section and name; empty when the file cannot hold such a name.
struct ValuePathT {
  RegTextCT::SectionT section;
  std::string name;
};
std::optional<ValuePathT> ValuePath(const RegTextCT::SectionT &group, std::string_view section, std::string_view name) {
  if (!RegTextCT::ValidValueName(name)) return std::nullopt;
  auto path = SectionPath(group, section);
  if (!path) return std::nullopt;
  return ValuePathT{std::move(*path), std::string(name)};
}

RegStoreCT::LockWaitT &LockWait() {
  static RegStoreCT::LockWaitT wait;
  return wait;
}

bool DefaultLockWait(int tries) {
  constexpr std::chrono::milliseconds kStep{10};
  if (tries * kStep >= RegStoreCT::kLockWaitLimit) return false;
  std::this_thread::sleep_for(kStep);
  return true;
}

bool SameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A descriptor that is closed when it goes, and its lock with it.
class HeldFdT {
 public:
  HeldFdT() = default;
  explicit HeldFdT(int fd) : fd_(fd) {}
  ~HeldFdT() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldFdT(HeldFdT &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  HeldFdT(const HeldFdT &) = delete;
  HeldFdT &operator=(HeldFdT &&other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int Get() const { return fd_; }

 private:
  int fd_ = -1;
};

// True when `locked`, the file `path` names or, for a file still to be
// made, its folder, is still what the names stand for: a writer that had
// the lock before renamed a new file into its place, or made the file.
bool StillNamed(int locked, const fs::path &path, bool file) {
  struct stat held {}, named {};
  if (::fstat(locked, &held) != 0) return false;
  if (file) return ::stat(path.c_str(), &named) == 0 && SameFile(held, named);
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  return ::stat(path.c_str(), &named) != 0 && errno == ENOENT && ::stat(folder.c_str(), &named) == 0 &&
         SameFile(held, named);
}

// "Desktop\DataDir", as the user reads a setting's name.
std::string SettingName(const ValuePathT &value) {
  std::string name;
  for (const std::string &part : value.section) name += part + "\\";
  return name + value.name;
}

}  // namespace

struct RegStoreCT::FileStateT {
  fs::path path;
  bool readOnly = false;
  RegTextCT text;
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
    // Only a regular file of a settings file's size is read; a FIFO would
    // hold the start-up for ever.
    InputFileCT in(path.string());
    LoadFrom(in);
  }

  // Reads the file for a change and holds it in `hold` until the new file
  // has taken its place (see the header): the lock of the file read, or of
  // its folder while there is no file. A file that is not to be written (a
  // FIFO, one that cannot be read) is read as Load does, and not held:
  // Save writes nothing over it. Throws ERegStoreError (seLockedEC) when the
  // wait for another writer's lock gives up.
  void LoadHeld(HeldFdT &hold) {
    for (int tries = 1;; ++tries) {
      InputFileCT in(path.string());
      HeldFdT folder;
      if (!in.IsOpen()) {
        if (in.Error() != ENOENT) return LoadFrom(in);
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
        folder = HeldFdT(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // Save cannot make the file either, and tells why.
        if (folder.Get() < 0) return LoadFrom(in);
      }
      const int locked = in.IsOpen() ? in.Fd() : folder.Get();
      if (::flock(locked, LOCK_EX | LOCK_NB) == 0) {
        if (!StillNamed(locked, path, in.IsOpen())) continue;
        LoadFrom(in);
        hold = in.IsOpen() ? HeldFdT(in.Release()) : std::move(folder);
        return;
      }
      // A file system without locks: written as before there were any.
      if (errno != EWOULDBLOCK && errno != EINTR) return LoadFrom(in);
      if (!(LockWait() ? LockWait() : DefaultLockWait)(tries))
        throw Failure(RegStoreErrorET::seLockedEC,
                      "settings file '" + path.string() +
                          "' was not written: another program that writes it did not let go of it in time; it "
                          "is left as that program writes it");
    }
  }

  void LoadFrom(InputFileCT &in) {
    unreadable = false;
    problem.reset();
    std::string bytes;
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
    text = RegTextCT(bytes);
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
    const std::string bytes = text.Bytes();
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

    auto fail = [this](const std::string &what, int err, const fs::path &folder = {}) {
      throw Failure(RegStoreErrorET::seWriteFailedEC,
                    "cannot write settings file '" + path.string() + "': " + what + ": " + std::strerror(err),
                    [err, &folder](RegStoreFailureT &f) {
                      f.error = err;
                      f.reason = std::strerror(err);
                      f.folder = folder;
                    });
    };
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) fail("cannot create its folder", ec.value(), path.parent_path());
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
    enum class Kind { Write, WriteIfHeld, DeleteValue, DeleteSection } kind;
    ValuePathT at;  // DeleteSection: the section alone
    std::string value;
    std::optional<std::string> held;  // WriteIfHeld: what the file must hold (nothing: no such value)
  };
  // The changes of the open update scope, in order.
  std::vector<ChangeT> pending;

  // Makes the change, except on the values that the file marks
  // unchangeable ("!name=..."), whose names go to `kept`; true when
  // something changed.
  static bool Apply(const ChangeT &c, RegTextCT &text, std::vector<std::string> &kept) {
    RegTextCT::ChangeET done = RegTextCT::ChangeET::kNoneEC;
    switch (c.kind) {
      case ChangeT::Kind::Write: done = text.Write(c.at.section, c.at.name, c.value); break;
      case ChangeT::Kind::WriteIfHeld:
        if (text.Read(c.at.section, c.at.name) != c.held) return false;
        done = text.Write(c.at.section, c.at.name, c.value);
        break;
      case ChangeT::Kind::DeleteValue: done = text.DeleteValue(c.at.section, c.at.name); break;
      case ChangeT::Kind::DeleteSection: return text.DeleteSection(c.at.section, kept);
    }
    if (done == RegTextCT::ChangeET::kMarkedEC) kept.push_back(SettingName(c.at));
    return done == RegTextCT::ChangeET::kChangedEC;
  }

  // The error of changes that the file did not take.
  ERegStoreError Unchangeable(std::vector<std::string> settings) const {
    std::string names;
    for (const std::string &s : settings) names += (names.empty() ? "" : ", ") + s;
    const bool one = settings.size() == 1;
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
    std::vector<std::string> kept;
    if (memoryOnly) {
      Apply(change, text, kept);
      return;
    }
    if (batch == 0) {
      HeldFdT hold;
      LoadHeld(hold);
      if (Apply(change, text, kept)) {
        dirty = true;
        Save();
      }
      if (!kept.empty()) throw Unchangeable(std::move(kept));
      return;
    }
    Apply(change, text, kept);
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
    HeldFdT hold;
    LoadHeld(hold);
    std::vector<std::string> kept;
    bool changed = false;
    for (const ChangeT &c : changes) changed = Apply(c, text, kept) || changed;
    if (changed) {
      dirty = true;
      Save();
    }
    // A value kept by a change and again by a later one is named once.
    std::vector<std::string> names;
    for (std::string &name : kept)
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    if (!names.empty()) throw Unchangeable(std::move(names));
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
    if (!RegTextCT::ValidName(part)) throw std::invalid_argument("invalid key name in " + std::string(keyPath));
  RegKeyFilesT files;
  files.userFile = ConfigHome() / parts[1] / (parts[2] + ".conf");
  files.machineFile = ProgramDir() / (parts[2] + ".conf");
  for (std::size_t i = 3; i < parts.size(); ++i) files.group += "/" + parts[i];
  return files;
}

RegStoreCT::RegStoreCT(std::string_view keyPath, std::uint64_t maxFileBytes)
    : files_(RegKeyFiles(keyPath)),
      group_(SplitKey(files_.group)),
      user_(FileStateT::Get(files_.userFile, false, maxFileBytes)),
      machine_(FileStateT::Get(files_.machineFile, true, kMaxFileBytes)) {}

RegStoreCT::~RegStoreCT() = default;

void RegStoreCT::SetLockWait(LockWaitT wait) { LockWait() = std::move(wait); }

std::optional<std::string> RegStoreCT::Read(std::string_view section, std::string_view name) const {
  auto at = ValuePath(group_, section, name);
  if (!at) return std::nullopt;
  user_->Refresh();
  return user_->text.Read(at->section, at->name);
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
  auto at = ValuePath(group_, section, name);
  if (!at) return std::nullopt;
  machine_->Refresh();
  return machine_->text.Read(at->section, at->name);
}

bool RegStoreCT::ValueExists(std::string_view section, std::string_view name) const {
  return Read(section, name).has_value();
}

bool RegStoreCT::SectionExists(std::string_view section) const {
  auto path = SectionPath(group_, section);
  if (!path) return false;
  user_->Refresh();
  if (path->empty()) return user_->exists;
  return user_->text.SectionExists(*path);
}

std::vector<std::string> RegStoreCT::ListNames(std::string_view section, bool subKeys) const {
  auto path = SectionPath(group_, section);
  if (!path) return {};
  user_->Refresh();
  return subKeys ? user_->text.SubKeys(*path) : user_->text.ValueNames(*path);
}

std::vector<std::string> RegStoreCT::ValueNames(std::string_view section) const { return ListNames(section, false); }

std::vector<std::string> RegStoreCT::SubKeys(std::string_view section) const { return ListNames(section, true); }

void RegStoreCT::Write(std::string_view section, std::string_view name, std::string_view value) {
  WriteValue(section, name, value, nullptr);
}

void RegStoreCT::WriteIfUnchanged(std::string_view section, std::string_view name,
                                  const std::optional<std::string> &held, std::string_view value) {
  WriteValue(section, name, value, &held);
}

void RegStoreCT::WriteValue(std::string_view section, std::string_view name, std::string_view value,
                            const std::optional<std::string> *held) {
  auto at = ValuePath(group_, section, name);
  if (!at) throw std::invalid_argument("invalid settings name " + std::string(section) + "\\" + std::string(name));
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
  using Kind = FileStateT::ChangeT::Kind;
  user_->Change({held ? Kind::WriteIfHeld : Kind::Write, std::move(*at), std::string(value),
                 held ? *held : std::nullopt});
}

void RegStoreCT::DeleteValue(std::string_view section, std::string_view name) {
  auto at = ValuePath(group_, section, name);
  if (!at) return;
  user_->Change({FileStateT::ChangeT::Kind::DeleteValue, std::move(*at), {}});
}

void RegStoreCT::DeleteSection(std::string_view section) {
  auto path = SectionPath(group_, section);
  if (!path) return;
  user_->Change({FileStateT::ChangeT::Kind::DeleteSection, {std::move(*path), {}}, {}});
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
