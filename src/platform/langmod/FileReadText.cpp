#include "platform/langmod/FileReadText.h"

#include "platform/langmod/ULangLib.h"

#include <cerrno>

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
