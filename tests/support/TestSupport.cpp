/*
 * Holds the file and process helpers of the tests: where the shared samples and the built run-time
 * tree are, copies of that tree, whole-file bytes and hex text. It also has scoped objects whose
 * destructors undo what their constructors made. StandInFile builds on GuardedFifo and
 * WriteFileBytes. TempHome joins a TempDir with a ScopedEnv, and because dir_ is declared first,
 * the variables are restored before the folder is removed.
 */
#include "support/TestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace qbtest {

fs::path SharedDataDir() {
  // A set, non-empty variable decides alone. If it names no folder the result is empty, with no
  // fallback to the source-relative path.
  if (const char *env = std::getenv("QB_SHARED_DATA"); env && *env) {
    fs::path p(env);
    return fs::is_directory(p) ? p : fs::path();
  }
  fs::path p = fs::path(QB_SOURCE_DIR) / ".." / "shared" / "data";
  // canonical resolves the "..", so callers get a path without it.
  return fs::is_directory(p) ? fs::canonical(p) : fs::path();
}

fs::path SharedData(const std::string &sub) {
  fs::path root = SharedDataDir();
  if (root.empty()) return {};
  fs::path p = root / sub;
  // Files pass too, not just folders.
  return fs::exists(p) ? p : fs::path();
}

std::vector<fs::path> SharedDataFiles(const std::string &sub, const std::vector<std::string> &exts) {
  std::vector<fs::path> files;
  fs::path dir = SharedData(sub);
  if (dir.empty()) return files;
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
  };
  for (const auto &entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    // extension() keeps the dot, so "a.IGC" gives ".igc" and matches ".igc" or ".IGC" in exts. A
    // name without an extension gives "" and matches only an empty entry.
    std::string ext = lower(entry.path().extension().string());
    for (const auto &e : exts)
      if (ext == lower(e)) {
        files.push_back(entry.path());
        break;
      }
  }
  // directory_iterator yields no set order. All entries lie in one folder, so sorting whole paths
  // sorts by name.
  std::sort(files.begin(), files.end());
  return files;
}

fs::path SourceDir() { return fs::path(QB_SOURCE_DIR); }
fs::path ProgramDir() { return fs::path(QB_PROGRAM_DIR); }
fs::path RuntimeDataDir() { return fs::path(QB_DATA_DIR); }

fs::path CopyOfRuntimeTree(const fs::path &root) {
  const fs::path program = root / "program";
  fs::create_directories(program);
  for (const auto &entry : fs::recursive_directory_iterator(ProgramDir())) {
    const fs::path target = program / entry.path().lexically_relative(ProgramDir());
    if (entry.is_symlink()) {
      // The link itself is copied, not what it points to.
      fs::copy_symlink(entry.path(), target);
    } else if (entry.is_directory()) {
      fs::create_directories(target);
    } else {
      std::error_code ec;
      // A hard link saves copying but fails across file systems. The copy is then made, and a
      // failing copy throws.
      fs::create_hard_link(entry.path(), target, ec);
      if (ec) fs::copy_file(entry.path(), target);
    }
  }
  fs::copy(RuntimeDataDir(), root / "Data", fs::copy_options::recursive);
  return program;
}

void MakeProgramFolderWithLanguages(const fs::path &folder) {
  fs::create_directories(folder);
  // overwrite_existing lets a second call over the same folder refresh the modules instead of
  // throwing.
  for (const char *module : {"QBWResEN.lng", "QBWResGE.lng"})
    fs::copy_file(SourceDir() / "data" / module, folder / module, fs::copy_options::overwrite_existing);
}

std::string ReadFileBytes(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFileBytes(const fs::path &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string HexToBytes(const std::string &hex) {
  std::string out;
  int high = -1;
  bool comment = false;
  // high holds a pending first digit, or -1 when none is pending. Blanks may split a pair: "0 A #
  // note\nff" gives the bytes 0x0A and 0xFF.
  for (char c : hex) {
    if (comment) {
      if (c == '\n') comment = false;
      continue;
    }
    if (c == '#') {
      comment = true;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else throw std::invalid_argument(std::string("not a hex digit: ") + c);
    if (high < 0) high = v;
    else {
      out.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  if (high >= 0) throw std::invalid_argument("odd number of hex digits");
  return out;
}

// Gives lowercase pairs with single blanks, for example bytes 0x0A 0xFF become "0a ff". Empty
// input gives "", and HexToBytes reads the result back.
std::string BytesToHex(const std::string &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out.push_back(' ');
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

TempDir::TempDir() {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path p = fs::temp_directory_path() / ("qbtest-" + std::to_string(rd()));
    // create_directory returns false when the name already exists, so a random clash leads to
    // another try. Other errors throw.
    if (fs::create_directory(p)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error code keeps a failing removal from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

GuardedFifo::GuardedFifo(fs::path path) : path_(std::move(path)) {
  if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("cannot make the FIFO " + path_.string());
  // An open for writing blocks until some reader opens the FIFO. Each return therefore marks one
  // reader, who then meets end of input when the guard closes at once.
  guard_ = std::thread([this] {
    for (;;) {
      // Waits until someone opens the FIFO for reading.
      const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0 && errno == EINTR) continue;
      if (fd < 0) return;
      // The destructor's own reader wakes the guard here. That open is not counted.
      if (stop_) {
        ::close(fd);
        return;
      }
      ++opens_;
      ::close(fd);
    }
  });
}

GuardedFifo::~GuardedFifo() {
  // stop_ is set before the waking open, so the guard sees it as soon as its open returns.
  stop_ = true;
  // Our own reader wakes the guard; it stays open until the guard has gone,
  // so that the guard's next open cannot wait for another.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  guard_.join();
  if (fd >= 0) ::close(fd);
  std::error_code ec;
  fs::remove(path_, ec);
}

StandInFile::StandInFile(fs::path path, KindET kind, const std::string &text, std::uint64_t bound)
    : path_(std::move(path)), kind_(kind), text_(text), bound_(bound) {
  switch (kind_) {
    case KindET::kFifo: fifo_.emplace(path_); break;
    case KindET::kFolder: fs::create_directory(path_); break;
    case KindET::kDevice: fs::create_symlink("/dev/null", path_); break;
    case KindET::kOversized:
      WriteFileBytes(path_, text_);
      // With bound 1024 and text "abc" the file is 1025 bytes: "abc" then zeros that take no room.
      fs::resize_file(path_, bound_ + 1);
      break;
  }
}

StandInFile::~StandInFile() {
  // The guard thread ends and the FIFO goes first. remove_all then removes only the link for
  // kDevice, never /dev/null.
  fifo_.reset();
  std::error_code ec;
  fs::remove_all(path_, ec);
}

::testing::AssertionResult StandInFile::Unchanged() const {
  std::error_code ec;
  // symlink_status does not follow the link, so kDevice sees the link itself.
  const fs::file_status status = fs::symlink_status(path_, ec);
  switch (kind_) {
    case KindET::kFifo:
      if (status.type() != fs::file_type::fifo) return ::testing::AssertionFailure() << path_ << " is no FIFO any more";
      if (fifo_->Opens() > 0) return ::testing::AssertionFailure() << path_ << ": the FIFO was opened";
      break;
    case KindET::kFolder:
      if (status.type() != fs::file_type::directory)
        return ::testing::AssertionFailure() << path_ << " is no folder any more";
      break;
    case KindET::kDevice:
      if (status.type() != fs::file_type::symlink || fs::read_symlink(path_, ec) != "/dev/null")
        return ::testing::AssertionFailure() << path_ << " no longer names the device";
      break;
    case KindET::kOversized:
      if (status.type() != fs::file_type::regular || fs::file_size(path_, ec) != bound_ + 1 ||
          ReadFileBytes(path_).compare(0, text_.size(), text_) != 0)
        return ::testing::AssertionFailure() << path_ << " changed";
      break;
  }
  return ::testing::AssertionSuccess();
}

ScopedEnv::~ScopedEnv() {
  for (const auto &[name, old] : saved_) {
    if (old) setenv(name.c_str(), old->c_str(), 1);
    else unsetenv(name.c_str());
  }
}

void ScopedEnv::Set(const std::string &name, const std::string &value) {
  // Only the first Set of a name saves the old value. Setting A to "1" then "2" restores A's value
  // from before "1", or unsets A if it had none.
  if (!saved_.count(name)) {
    const char *old = std::getenv(name.c_str());
    saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
  }
  setenv(name.c_str(), value.c_str(), 1);
}

TempHome::TempHome() {
  fs::create_directories(dir_.path() / ".config");
  env_.Set("HOME", dir_.path().string());
  env_.Set("XDG_CONFIG_HOME", (dir_.path() / ".config").string());
  env_.Set("XDG_DATA_HOME", (dir_.path() / ".local" / "share").string());
}

void UsePrivateHome() {
  // Lives until the program ends; its folder is removed then.
  static TempHome home;
  (void)home;
}

bool HaveLocale(const char *name) {
  // Copied into a string because a later setlocale call may overwrite the text the returned
  // pointer shows.
  const std::string saved = std::setlocale(LC_MESSAGES, nullptr);
  const bool have = std::setlocale(LC_MESSAGES, name) != nullptr;
  std::setlocale(LC_MESSAGES, saved.c_str());
  return have;
}

}  // namespace qbtest
