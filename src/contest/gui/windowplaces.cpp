#include "windowplaces.h"

#include <wx/window.h>

#include "startup.h"
#include "toolconfig.h"

namespace hm {

void MoveToStoredPlace(wxWindow &window, const char *key) {
  auto place = StoredDialogPlace(ToolConfig().Read(key));
  window.Move(place[0], place[1]);
}

void StorePlace(const wxWindow &window, const char *key) {
  wxPoint at = window.GetPosition();
  ToolConfig().Write(key, PlaceText(at.x, at.y));
}

}  // namespace hm
