#include "toolui.h"

#include <wx/translation.h>

namespace hm {

std::string Tr(const char *german) {
  wxString key = wxString::FromUTF8(german);
  return wxGetTranslation(key).utf8_string();
}

}  // namespace hm
