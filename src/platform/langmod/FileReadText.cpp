#include "platform/langmod/FileReadText.h"

#include "platform/langmod/ULangLib.h"

#include <cerrno>
#include <system_error>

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

std::string FileWriteReason(int error, const std::string &systemWords) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS: return GetLangStr(1873);
    case ENOSPC:
    case EDQUOT: return GetLangStr(1874);
    case ENOTDIR: return TranslateStr("{30180:0}");
    case EFBIG: return TranslateStr("{30180:1}");
    // The replace routines' word for a name that holds no regular file.
    case EINVAL: return GetLangStr(30191);
    default: return systemWords.empty() ? std::generic_category().message(error) : systemWords;
  }
}
