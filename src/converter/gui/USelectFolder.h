// The converter's folder dialog.
#pragma once

#include <string>

class wxWindow;

// Asks for a folder in a dialog (owned by the program's main window, which
// `owner` always is in the converter), titled `caption`, with
// `prompt` as its text, starting at `folder` ("\" read as "/"; an empty,
// missing or unreadable folder gives no preselection). Only folders of the
// file system can be chosen. True when the user confirmed: `folder` is then
// the chosen path; false (Cancel) leaves `folder` as it was.
bool SelectFolder(wxWindow *owner, const std::string &caption, const std::string &prompt, std::string &folder);
