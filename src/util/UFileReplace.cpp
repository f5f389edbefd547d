#include "util/UFileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// The six characters that mkstemp puts in place of "XXXXXX".
constexpr std::size_t kUniqueChars = 6;

// Links followed before giving up, as the system does (its MAXSYMLINKS).
constexpr int kMaxLinks = 40;

// Room left after a working file's name for the longest name of a companion
// that a writer makes of it: the database engine's "<working file>-journal".
constexpr std::size_t kCompanionRoom = 8;

// The longest name, in bytes, that the file system of `folder` (with its
// slash; empty: the current folder) takes; 255, most systems' limit, when
// the folder does not tell.
std::size_t NameMaxOf(const std::string &folder) {
  const long most = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return most > 0 ? static_cast<std::size_t>(most) : NAME_MAX;
}

// The first `bytes` bytes of `name` or fewer, ending where a character of
// UTF-8 ends: "Fl\xC3\xBC" cut to 3 bytes gives "Fl".
std::string_view CutAtCharacter(std::string_view name, std::size_t bytes) {
  if (bytes >= name.size()) return name;
  while (bytes > 0 && (static_cast<unsigned char>(name[bytes]) & 0xC0) == 0x80) --bytes;
  return name.substr(0, bytes);
}

// Eight hexadecimal digits of the 32-bit FNV-1a hash of `name`, as the
// contest tool computes them for its own working files.
std::string NameHash(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, hash >>= 4) text[static_cast<std::size_t>(i)] = kDigits[hash & 0xF];
  return text;
}

// `path` the name the writer was given; `said` what the message adds to it.
[[noreturn]] void Throw(int code, const std::string &path, const std::string &said = {}) {
  throw EFileWriteError(code, path, "cannot write " + path + said);
}

// The text of the link `link`; empty when it cannot be read.
std::string LinkText(const std::string &link, std::size_t sizeHint) {
  std::string text(std::max<std::size_t>(sizeHint, 64) + 1, '\0');
  while (true) {
    const ssize_t n = ::readlink(link.c_str(), text.data(), text.size());
    if (n < 0) return {};
    // A result that fills the buffer may have been cut.
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

bool IsUniqueChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// What follows a working file's name in the name of a companion.
bool IsCompanionSeparator(char c) { return c == '.' || c == '-'; }

// "/data/Config/" and "x.qbv" of "/data/Config/x.qbv"; the folder keeps its
// slash and is empty for a bare name.
std::pair<std::string, std::string> SplitPath(const std::string &path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return {std::string(), path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

bool SameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// What stands under a name that is no regular file, for the message of a
// refused write.
std::string KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe (FIFO), no regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, no regular file";
  if (S_ISSOCK(mode)) return "a socket, no regular file";
  return "no regular file";
}

// Opens the regular file `path` and takes its lock, which only a file whose
// writer has ended gives; -1 when it is locked, gone or no regular file.
int LockUnlocked(const std::string &path) {
  struct stat named {}, opened {};
  if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return -1;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  // A live writer holds the lock: EWOULDBLOCK. The name must still be the
  // file that was locked.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
      SameFile(opened, named))
    return fd;
  ::close(fd);
  return -1;
}

// The names in `folder` (with its slash; empty: the current folder) that
// begin with `stem`.
std::vector<std::string> NamesBeginningWith(const std::string &folder, const std::string &stem) {
  std::vector<std::string> names;
  DIR *dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return names;
  while (const dirent *e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name.size() > stem.size() && name.compare(0, stem.size(), stem) == 0) names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

// Removes `path` unless another process holds its lock.
void RemoveUnlocked(const std::string &path) {
  const int held = LockUnlocked(path);
  if (held < 0) return;
  ::unlink(path.c_str());
  ::close(held);
}

// Removes a working file's companions ("<working file>.<anything>",
// "<working file>-<anything>") that are not locked, then the working file
// itself, in this order, so that no companion outlives it. A working file
// of another writer is removed only when it is not locked; `ours` is
// locked by the caller.
void RemoveWorkingFile(const std::string &folder, const std::string &name, bool ours) {
  const std::string path = folder + name;
  const int fd = ours ? -1 : LockUnlocked(path);
  if (!ours && fd < 0) return;
  for (const std::string &companion : NamesBeginningWith(folder, name))
    if (IsCompanionSeparator(companion[name.size()])) RemoveUnlocked(folder + companion);
  ::unlink(path.c_str());
  if (fd >= 0) ::close(fd);
}

// Writes all of `bytes` to `fd`, appended (at < 0) or from offset `at`;
// the system's error, 0 when everything was written.
int WriteAll(int fd, std::string_view bytes, off_t at) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = at < 0 ? ::write(fd, bytes.data() + done, bytes.size() - done)
                             : ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                        at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

std::string WorkingFilePrefix(const std::string &folder, std::string_view name, std::string_view marker) {
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  const std::size_t most = NameMaxOf(dir);
  const std::size_t room = most > kUniqueChars + kCompanionRoom ? most - kUniqueChars - kCompanionRoom : 0;
  if (1 + name.size() + marker.size() <= room) return "." + std::string(name) + std::string(marker);
  // ".", the cut name, "~", the hash, the marker.
  const std::size_t fixed = 1 + 1 + 8 + marker.size();
  const std::string_view cut = CutAtCharacter(name, room > fixed ? room - fixed : 0);
  return "." + std::string(cut) + "~" + NameHash(name) + std::string(marker);
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

std::string ReplacedFileOf(const std::string &path) {
  std::string file = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    // Missing, or reached through a folder this user cannot read: the name
    // is written as it stands, and the write tells what stops it.
    if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return file;
    if (links == kMaxLinks) Throw(ELOOP, path);
    const std::string text = LinkText(file, static_cast<std::size_t>(st.st_size));
    if (text.empty()) return file;
    file = text.front() == '/' ? text : SplitPath(file).first + text;
  }
}

void RemoveStaleWorkingFiles(const std::string &folder, const std::string &prefix, bool orphanCompanions) {
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  const std::size_t workingSize = prefix.size() + kUniqueChars;
  std::vector<std::string> orphans;
  for (const std::string &name : NamesBeginningWith(dir, prefix)) {
    if (name.size() < workingSize) continue;
    bool unique = true;
    for (std::size_t i = prefix.size(); i < workingSize; ++i) unique = unique && IsUniqueChar(name[i]);
    if (!unique) continue;
    if (name.size() == workingSize)
      RemoveWorkingFile(dir, name, false);
    else if (orphanCompanions && IsCompanionSeparator(name[workingSize]))
      orphans.push_back(name);
  }
  // After the working files: a companion whose working file is still there
  // belongs to a writer that runs.
  struct stat st {};
  for (const std::string &name : orphans)
    if (::lstat((dir + name.substr(0, workingSize)).c_str(), &st) != 0 && errno == ENOENT) RemoveUnlocked(dir + name);
}

FileReplacerCT::FileReplacerCT(const std::string &path, const std::string &prefix, bool orphanCompanions)
    : path_(path), target_(ReplacedFileOf(path)) {
  const auto [folder, name] = SplitPath(target_);
  if (name.empty()) Fail(EISDIR);
  // A file this user may not write stays as it is, though the rename over
  // it would only need the folder.
  struct stat old {};
  if (::stat(target_.c_str(), &old) == 0) {
    if (S_ISDIR(old.st_mode)) Fail(EISDIR);
    // The rename would put a plain file in the place of a named pipe, a
    // device or a socket (as root, of /dev/null itself behind a link).
    if (!S_ISREG(old.st_mode)) Fail(EINVAL, KindOf(old.st_mode));
    if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) Fail(errno);
    // Nor a file that nobody may write: made read-only, which root would
    // not notice.
    if ((old.st_mode & 0222) == 0) Fail(EACCES);
  }
  // A prefix of the caller's that begins with the file's own name ("." +
  // name + "-pack-") is shortened as the usual one is.
  const std::string own = "." + name;
  std::string stem = prefix;
  if (prefix.empty())
    stem = WorkingFilePrefix(folder, name, kWorkingFileMarker);
  else if (prefix.size() > own.size() && prefix.compare(0, own.size(), own) == 0)
    stem = WorkingFilePrefix(folder, name, std::string_view(prefix).substr(own.size()));
  RemoveStaleWorkingFiles(folder, stem, orphanCompanions);
  // Another replacement's clean-up may take a working file between its
  // making and its lock; it then no longer bears its name, and a new one is made.
  for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
    std::string templ = folder + stem + std::string(kUniqueChars, 'X');
    const int fd = ::mkostemp(templ.data(), O_CLOEXEC);
    if (fd < 0) Fail(errno);
    struct stat opened {}, named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(templ.c_str(), &named) == 0 &&
        SameFile(opened, named)) {
      fd_ = fd;
      working_ = std::move(templ);
    } else {
      ::close(fd);
    }
  }
  if (fd_ < 0) Fail(EEXIST);
}

void FileReplacerCT::Fail(int code, const std::string &what) const {
  Throw(code, path_, (target_ == path_ ? "" : " (a link to " + target_ + ")") + (what.empty() ? "" : ": " + what));
}

FileReplacerCT::~FileReplacerCT() {
  if (fd_ < 0) return;
  if (!working_.empty()) {
    const auto [folder, name] = SplitPath(working_);
    RemoveWorkingFile(folder, name, true);
  }
  ::close(fd_);
}

void FileReplacerCT::Write(std::string_view bytes) {
  if (const int error = WriteAll(fd_, bytes, -1)) Fail(error);
}

void FileReplacerCT::WriteAt(std::uint64_t offset, std::string_view bytes) {
  if (const int error = WriteAll(fd_, bytes, static_cast<off_t>(offset))) Fail(error);
}

void FileReplacerCT::Commit() {
  // Keep the permissions of the file being replaced; a new file gets the
  // usual ones (mkstemp would leave it private to the user).
  struct stat old {};
  mode_t mode = 0666;
  if (::stat(target_.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
    // The owner only root may give, the group any member of it. Before the
    // mode, whose set-id bits a change of owner clears.
    if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
      if (::fchown(fd_, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Neither: the new file is this user's, with the old mode.
      }
    }
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  (void)::fchmod(fd_, mode);
  if (::fsync(fd_) != 0) Fail(errno);
  // Renamed while still locked: no clean-up can take the finished file.
  if (::rename(working_.c_str(), target_.c_str()) != 0) Fail(errno);
  working_.clear();
}

void WriteFileReplacing(const std::string &path, std::string_view bytes) {
  FileReplacerCT file(path);
  file.Write(bytes);
  file.Commit();
}
