#include "filesave.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/translation.h>

#include <locale.h>
#include <string.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "inputfile.h"
#include "toolui.h"

namespace hm {

namespace {

namespace fs = std::filesystem;

// The six characters that mkstemp puts in place of "XXXXXX".
constexpr std::size_t kUniqueChars = 6;

// What follows the file's name in the name of its working file, before the
// six characters; the log book program's working files bear it too.
constexpr const char *kWorkingFileMarker = ".~qbsave-";

// As many links as the system follows (its MAXSYMLINKS).
constexpr int kMaxLinks = 40;

// Room left after a working file's name for the longest name of a file that
// the log book program makes of one of its own ("<working file>-journal"):
// both programs shorten long names alike.
constexpr std::size_t kCompanionRoom = 8;

// The longest name, in bytes, that the file system of `folder` takes; 255,
// most systems' limit, when the folder does not tell.
std::size_t NameMaxOf(const fs::path &folder) {
  const long most = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return most > 0 ? static_cast<std::size_t>(most) : NAME_MAX;
}

// Eight hexadecimal digits of the 32-bit FNV-1a hash of `name`.
std::string NameHash(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, hash >>= 4) text[static_cast<std::size_t>(i)] = kDigits[hash & 0xF];
  return text;
}

// The beginning of the names of the working files of `target`: "." + its
// name + the marker. Where a working file of that name, with room for a
// companion after it, would be longer than the folder's file system takes a
// name, the name is cut where a character of UTF-8 ends and followed by "~"
// and the hash of the whole name: "." + 222 bytes of a 250-byte name + "~" +
// the hash + ".~qbsave-". Every name the system takes can be written so.
std::string WorkingFilePrefix(const fs::path &target) {
  const std::string name = target.filename().string();
  const std::size_t most = NameMaxOf(target.parent_path());
  const std::size_t marker = std::strlen(kWorkingFileMarker);
  const std::size_t room = most > kUniqueChars + kCompanionRoom ? most - kUniqueChars - kCompanionRoom : 0;
  if (1 + name.size() + marker <= room) return "." + name + kWorkingFileMarker;
  // ".", the cut name, "~", the hash, the marker.
  const std::size_t fixed = 1 + 1 + 8 + marker;
  std::size_t cut = std::min(name.size(), room > fixed ? room - fixed : 0);
  while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return "." + name.substr(0, cut) + "~" + NameHash(name) + kWorkingFileMarker;
}

bool IsUniqueChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool SameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when the file of `st` at `path` is one to leave as it is: this user
// may not write it, or nobody may (made read-only, which root would
// otherwise not notice).
bool ReadOnly(const fs::path &path, const struct stat &st) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 || (st.st_mode & 0222) == 0;
}

// The language of the tool's texts as a locale names it: that of the
// loaded catalogue ("en"), else German, the language they are written in.
std::string TextLanguage() {
  wxTranslations *translations = wxTranslations::Get();
  if (!translations || !translations->IsLoaded("hollowmap")) return "de";
  const std::string language = translations->GetBestTranslation("hollowmap", wxLANGUAGE_GERMAN).utf8_string();
  return language.substr(0, language.find_first_of("_.@"));
}

// The system's own words for `error` in the language of the tool's texts
// ("Auf dem Gerät ist kein Speicherplatz mehr verfügbar" in German): from a
// locale of that language, the user's own where it speaks it; in English
// where the system has none. The process's locale stays as it is.
std::string SystemWords(int error) {
  const std::string language = TextLanguage();
  std::vector<std::string> candidates;
  if (language != "en") {
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char *value = std::getenv(variable);
      if (!value || !*value) continue;
      // "de_CH.ISO-8859-1" speaks German: its place in UTF-8.
      const std::string user(value);
      if (user.compare(0, language.size() + 1, language + "_") == 0)
        candidates.push_back(user.substr(0, user.find_first_of(".@")) + ".UTF-8");
      break;
    }
    std::string country = language;
    for (char &c : country) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    candidates.push_back(language + "_" + country + ".UTF-8");
    if (language == "de") candidates.insert(candidates.end(), {"de_CH.UTF-8", "de_AT.UTF-8"});
  }
  candidates.push_back("C");
  for (const std::string &name : candidates) {
    // The character set with the words: the translation is given in it.
    const locale_t locale = ::newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) continue;
    std::string words = ::strerror_l(error, locale);
    ::freelocale(locale);
    return words;
  }
  return std::strerror(error);
}

// Why a file cannot be written, in the tool's language.
std::string WriteReason(int error) {
  switch (error) {
    case EISDIR: return Tr("Sie ist ein Ordner, keine Datei.");
    case ELOOP: return Tr("Ihre Verweise führen im Kreis.");
    case ENOENT:
    case ENOTDIR: return Tr("Ihr Ordner existiert nicht.");
    case EROFS: return Tr("Sie ist schreibgeschützt.");
    case EACCES:
    case EPERM: return Tr("Die Berechtigung zum Schreiben in ihren Ordner fehlt.");
    // A full disk, a file larger than the file system takes, …
    default: return SystemWords(error) + ".";
  }
}

// Removes from `folder` the working files named `prefix` + six letters or
// digits whose writer has ended: those that are not locked.
void RemoveStaleWorkingFiles(const fs::path &folder, const std::string &prefix) {
  DIR *dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (const dirent *e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() != prefix.size() + kUniqueChars || name.compare(0, prefix.size(), prefix) != 0) continue;
    bool unique = true;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) unique = unique && IsUniqueChar(name[i]);
    if (unique) names.push_back(name);
  }
  ::closedir(dir);
  for (const std::string &name : names) {
    const fs::path path = folder / name;
    struct stat named {}, opened {};
    if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) continue;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    // A live writer holds the lock; the name must still be the file locked.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        SameFile(opened, named))
      ::unlink(path.c_str());
    ::close(fd);
  }
}

// A new working file beside `target`, open and locked; -1 with errno set
// when none can be made.
int MakeWorkingFile(const fs::path &target, std::string &working) {
  const std::string stem = WorkingFilePrefix(target);
  RemoveStaleWorkingFiles(target.parent_path(), stem);
  // Another writer's clean-up may take a working file between its making
  // and its lock; it then no longer bears its name, and a new one is made.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string templ = (target.parent_path() / (stem + std::string(kUniqueChars, 'X'))).string();
    const int fd = ::mkostemp(templ.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat opened {}, named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(templ.c_str(), &named) == 0 &&
        SameFile(opened, named)) {
      working = std::move(templ);
      return fd;
    }
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Gives the working file the permissions of the file it replaces (a new
// file: 0666 less the umask) and, as far as the system lets this user, its
// owner and group.
void TakeOver(int fd, const fs::path &target) {
  struct stat old {};
  mode_t mode = 0666;
  if (::stat(target.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
    // Before the mode, whose set-id bits a change of owner clears; the
    // owner only root may give, the group any member of it.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // Neither: the new file is this user's, with the old mode.
    }
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  (void)::fchmod(fd, mode);
}

}  // namespace

fs::path FileBehindLinks(const fs::path &path) {
  fs::path file = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(file, ec))) return file;
    const fs::path text = fs::read_symlink(file, ec);
    if (ec) return file;
    // A relative link is read from its own folder, which is where the link
    // before it pointed: "conf/../mid/" for "mid/m.conf" reached through
    // "conf/t.conf" -> "../mid/m.conf".
    file = text.is_absolute() ? text : file.parent_path() / text;
  }
  return {};
}

bool ReplaceFileContents(const fs::path &path, std::string_view bytes, std::string *why) {
  const fs::path target = FileBehindLinks(path);
  const auto told = [why](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  const auto fail = [&told](int error) { return told(WriteReason(error)); };
  if (target.empty()) return fail(ELOOP);
  if (!target.has_filename()) return fail(EISDIR);
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0) {
    // Only a regular file is replaced: the rename would put a plain file in
    // the place of a folder, a named pipe, a device or a socket (as root, of
    // /dev/null itself behind a link).
    if (!S_ISREG(old.st_mode)) return told(NotAFileReason(old.st_mode));
    // A file the user made read-only stays as it is, though the rename
    // over it would only need the folder.
    if (ReadOnly(target, old)) return fail(EROFS);
  }
  std::string working;
  const int fd = MakeWorkingFile(target, working);
  if (fd < 0) return fail(errno);
  TakeOver(fd, target);
  int error = 0;
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0 || ::rename(working.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(working.c_str());
  // Closed after the rename: no clean-up can take the finished file.
  ::close(fd);
  return error == 0 || fail(error);
}

bool RemoveFileBehindLinks(const fs::path &path) {
  const fs::path target = FileBehindLinks(path);
  if (target.empty()) return false;
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
  // Only a regular file is a file to remove: never a device a link points to.
  if (!S_ISREG(st.st_mode) || ReadOnly(target, st)) return false;
  return ::unlink(target.c_str()) == 0 || errno == ENOENT;
}

}  // namespace hm
