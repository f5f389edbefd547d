#include "util/UVersionInfo.h"

#include "util/UNumText.h"

#ifndef QB_VERSION_MAJOR
#error "the build defines QB_VERSION_MAJOR, QB_VERSION_MINOR and QB_VERSION_PATCH"
#endif
#ifndef QB_VERSION_BUILD
#define QB_VERSION_BUILD 0
#endif

std::string ProgramVersionValue(const std::string &key) {
  if (key == "ProductName") return "Quillbar\u00ae";
  if (key == "FileVersion" || key == "ProductVersion")
    return IntToStrDot(QB_VERSION_MAJOR) + '.' + IntToStrDot(QB_VERSION_MINOR) + '.' +
           IntToStrDot(QB_VERSION_PATCH) + '.' + IntToStrDot(QB_VERSION_BUILD);
  if (key == "LegalCopyright") return "Copyright \u00a9 Velmar AG";
  if (key == "CompanyName") return "Velmar AG";
  if (key == "FileDescription") return "Quillbar flight log book";
  return {};
}
