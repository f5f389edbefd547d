# Wraps the header that wxrc wrote: the wx headers it needs, and a load of
# the form's resource before the base class builds its controls.
file(READ ${RAW} body)
string(REPLACE "InitWidgetsFromXRC((wxWindow *)parent);"
               "qbforms::Load_${NAME}();\n  InitWidgetsFromXRC((wxWindow *)parent);" body "${body}")
file(WRITE ${OUT}.tmp
"// Generated from the form ${NAME}.xrc; do not edit.
#pragma once
#include <wx/wx.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/xrc/xmlres.h>
void InitXmlResource_${NAME}();
namespace qbforms {
// The captions stay placeholders: the language library translates them.
inline void Load_${NAME}() {
  static const bool loaded = [] {
    wxXmlResource::Get()->SetFlags(wxXRC_NO_SUBCLASSING);
    wxXmlResource::Get()->InitAllHandlers();
    InitXmlResource_${NAME}();
    return true;
  }();
  (void)loaded;
}
}  // namespace qbforms
${body}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
