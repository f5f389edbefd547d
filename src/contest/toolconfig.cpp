#include "toolconfig.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

#include "filesave.h"
#include "inputfile.h"
#include "numtext.h"
#include "settingstext.h"
#include "toolui.h"

namespace hm {

namespace fs = std::filesystem;

namespace {
fs::path &MachineFileOverride() {
  static fs::path path;
  return path;
}

fs::path ProgramFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

// Why a value was not stored: the value's name, then the file's.
constexpr const char *kValueLocked = TrLater(
    "Die Einstellung %s wurde nicht gespeichert: die Einstellungsdatei %s sperrt sie mit einem \"!\" vor ihrem Namen.");
constexpr const char *kFileNotWritten =
    TrLater("Die Einstellung %s wurde nicht gespeichert: die Einstellungsdatei %s kann nicht geschrieben werden.");
constexpr const char *kFileHeld =
    TrLater("Die Einstellung %s wurde nicht gespeichert: die Einstellungsdatei %s wird von einem anderen Programm "
            "geschrieben, das sie binnen Sekunden nicht freigegeben hat.");

std::function<bool(int)> &LockWait() {
  static std::function<bool(int)> wait;
  return wait;
}

bool DefaultLockWait(int tries) {
  constexpr std::chrono::milliseconds kStep{10};
  if (tries * kStep >= ToolConfig::kLockWaitLimit) return false;
  std::this_thread::sleep_for(kStep);
  return true;
}

// A descriptor that is closed when it goes, and its lock with it.
class HeldFd {
 public:
  HeldFd() = default;
  explicit HeldFd(int fd) : fd_(fd) {}
  ~HeldFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldFd(HeldFd &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  HeldFd(const HeldFd &) = delete;
  HeldFd &operator=(HeldFd &&other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int Get() const { return fd_; }

 private:
  int fd_ = -1;
};

bool SameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Holds the settings file `path` for a write, from its read to the rename
// of the new file (see the header): the lock of the regular file it names,
// or, while there is none, of the folder it goes into; a writer that had
// the lock before may have renamed a new file into its place, or made the
// file, and the lock is then taken again on what the name holds now. False
// when the wait for another writer gives up. A name that holds no regular
// file (a FIFO, a folder) is not held: its read refuses it, and nothing is
// written over it; nor is a file on a file system without locks.
bool HoldFile(const fs::path &path, HeldFd &hold) {
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  for (int tries = 1;; ++tries) {
    struct stat named {}, held {};
    HeldFd fd;
    bool file = ::stat(path.c_str(), &named) == 0;
    if (file) {
      if (!S_ISREG(named.st_mode)) return true;
      // O_NONBLOCK: a name that became a FIFO since the look is no wait.
      fd = HeldFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    } else if (errno == ENOENT) {
      std::error_code ec;
      fs::create_directories(folder, ec);
      fd = HeldFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    // Unreadable, or no folder to make it in: the read or the write tells why.
    if (fd.Get() < 0 || ::fstat(fd.Get(), &held) != 0 || (file && !S_ISREG(held.st_mode))) return true;
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) {
      const bool still = file ? ::stat(path.c_str(), &named) == 0 && SameFile(held, named)
                              : ::stat(path.c_str(), &named) != 0 && errno == ENOENT &&
                                    ::stat(folder.c_str(), &named) == 0 && SameFile(held, named);
      if (!still) continue;
      hold = std::move(fd);
      return true;
    }
    // A file system without locks: written as before there were any.
    if (errno != EWOULDBLOCK && errno != EINTR) return true;
    if (!(LockWait() ? LockWait() : DefaultLockWait)(tries)) return false;
  }
}

std::function<void(const std::string &)> &WriteFailureReport() {
  static std::function<void(const std::string &)> report;
  return report;
}

// The settings of a file: empty when the file is missing or was not read,
// and then `problem` says why (nothing for a missing file).
std::unique_ptr<SettingsText> LoadFile(const fs::path &path, std::string &problem) {
  problem.clear();
  std::error_code ec;
  const bool there = !path.empty() && fs::exists(path, ec);
  if (!there && (!ec || ec == std::errc::no_such_file_or_directory)) return std::make_unique<SettingsText>();
  InputFile in(path.string(), ToolConfig::kMaxFileBytes);
  const std::optional<std::string> all = in.ReadAll();
  if (!all) problem = in.Reason();
  return std::make_unique<SettingsText>(all ? *all : std::string());
}
}  // namespace

fs::path ToolConfig::UserFile() {
  fs::path base;
  // XDG: a relative XDG_CONFIG_HOME is to be ignored.
  if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char *home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".config";
  } else {
    base = ".config";
  }
  return base / "Pennwick" / "Hollowmap.conf";
}

fs::path ToolConfig::MachineFile() {
  if (!MachineFileOverride().empty()) return MachineFileOverride();
  fs::path folder = ProgramFolder();
  return folder.empty() ? fs::path() : folder / "Hollowmap.conf";
}

void ToolConfig::SetMachineFile(const fs::path &path) { MachineFileOverride() = path; }

ToolConfig::ToolConfig() {
  user_ = LoadFile(UserFile(), userProblem_);
  fs::path machine = MachineFile();
  std::error_code ec;
  if (!machine.empty() && fs::exists(machine, ec)) machine_ = LoadFile(machine, machineProblem_);
}

void ToolConfig::SetWriteFailureReport(std::function<void(const std::string &)> report) {
  WriteFailureReport() = std::move(report);
}

ToolConfig::~ToolConfig() = default;

std::optional<std::string> ToolConfig::Read(const std::string &key) const {
  if (auto value = user_->Read(key)) return value;
  return machine_ ? machine_->Read(key) : std::nullopt;
}

std::string ToolConfig::Read(const std::string &key, const std::string &fallback) const {
  return Read(key).value_or(fallback);
}

void ToolConfig::SetLockWait(std::function<bool(int tries)> wait) { LockWait() = std::move(wait); }

bool ToolConfig::Write(const std::string &key, const std::string &value) {
  const fs::path file = UserFile();
  const auto fail = [&](const char *why, const std::string &detail = {}) {
    if (WriteFailureReport())
      WriteFailureReport()(FillPlaceholder(FillPlaceholder(Tr(why), key), file.string()) +
                           (detail.empty() ? std::string() : " " + detail));
    return false;
  };
  HeldFd hold;
  if (!HoldFile(file, hold)) return fail(kFileHeld);
  user_ = LoadFile(file, userProblem_);
  // The user was told at the start that the file is not read, and that
  // nothing of this run is stored in it.
  if (!userProblem_.empty()) return false;
  switch (user_->Write(key, value)) {
    case SettingsText::Change::None: return true;
    case SettingsText::Change::Marked: return fail(kValueLocked);
    case SettingsText::Change::Changed: break;
  }
  const std::string bytes = user_->Bytes();
  // A larger file would not be read at the next start: it stays as it is.
  if (bytes.size() > kMaxFileBytes) return fail(kFileNotWritten);

  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  std::string why;
  if (!ReplaceFileContents(file, bytes, &why)) return fail(kFileNotWritten, why);
  return true;
}

}  // namespace hm
