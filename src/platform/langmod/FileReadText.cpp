#include "platform/langmod/FileReadText.h"

#include "platform/langmod/ULangLib.h"
#include "util/UFileReplace.h"
#include "util/USafeFormat.h"
#include "util/UUserDialogs.h"

#include <cerrno>

namespace fs = std::filesystem;

std::string FileReadReason(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return GetLangStr(1560);
    case EACCES:
    case EPERM: return GetLangStr(1561);
    case EISDIR: return GetLangStr(1562);
    case EINVAL: return GetLangStr(1563);
    case EFBIG: return GetLangStr(1564);
    case ELOOP: return GetLangStr(1567);
    case EIO: return GetLangStr(30443);
    default: return FormatLangStr(1565, {error});
  }
}

std::string FileReadError(const std::string &fileName, int error) {
  return FormatLangStr(1544, {fileName}) + "\n" + FileReadReason(error);
}

std::string ParseErrorText(const EParseError &e) {
  const std::string &reason = e.ShownReason().empty() ? e.Reason() : e.ShownReason();
  if (e.Line() == 0) return FormatLangStr(30400, {e.Source(), reason});
  return FormatLangStr(30401, {e.Source(), reason, static_cast<long long>(e.Line()), EParseError::Shown(e.RawLine())});
}

std::string FileWriteReason(int error, const std::string &words) {
  switch (error) {
    case 0: return words;
    case EACCES:
    case EPERM:
    case EROFS: return GetLangStr(1873);
    case ENOSPC:
    case EDQUOT: return GetLangStr(1874);
    case ENOTDIR: return TranslateStr("{30180:0}");
    case EFBIG: return TranslateStr("{30180:1}");
    // The replace routines' word for a name that holds no regular file.
    case EINVAL: return GetLangStr(30191);
    case EISDIR: return TranslateStr("{30410:0}");
    case ENOENT: return TranslateStr("{30410:1}");
    case ENAMETOOLONG: return TranslateStr("{30410:2}");
    case ELOOP: return TranslateStr("{30410:3}");
    case EIO: return TranslateStr("{30410:4}");
    default: return FormatLangStr(30411, {error});
  }
}

std::string FolderMakeReason(const fs::path &folder, int error) {
  if (error == EEXIST || error == ENOTDIR) {
    fs::path on;
    for (const fs::path &part : folder) {
      if (part.empty()) continue;
      on /= part;
      std::error_code e;
      if (!fs::exists(fs::symlink_status(on, e))) break;
      const fs::file_status target = fs::status(on, e);
      if (fs::is_directory(target)) continue;
      if (fs::exists(target)) return SafeFormat(TranslateStr("{30441:0}"), {on.string()});
      fs::path to = fs::read_symlink(on, e);
      if (to.is_relative()) to = (on.parent_path() / to).lexically_normal();
      return SafeFormat(TranslateStr("{30441:1}"), {on.string(), to.string()});
    }
  }
  return FileWriteReason(error);
}

std::string FileWriteError(const std::string &fileName, int error) {
  return FormatLangStr(30412, {fileName, FileWriteReason(error)});
}

std::string WriteErrorText(const std::exception &e) {
  if (const auto *write = dynamic_cast<const EFileWriteError *>(&e))
    return FileWriteError(write->Path(), write->code().value());
  return ErrorTextOf(e);
}
