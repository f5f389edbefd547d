// The contest tool's windows show German texts through the translation
// catalogue: the German text is the key and stands when no catalogue (or no
// entry) is there.
#pragma once
#include <wx/string.h>

#include <string>

class wxChoice;
class wxWindow;

namespace hm {

// Makes the catalogue "hollowmap" of `language` ("en"), looked up in
// `localeFolder`, the one the texts come from; for an empty language, or
// without the catalogue, the German texts stand. The user's locale plays
// no part.
void UseCatalogue(const wxString &localeFolder, const std::string &language);

// The translation of a German text given in UTF-8.
wxString TrWx(const char *german);

// Translates the title of `window` and the labels of its static texts, group
// boxes and buttons, at any depth, and widens a static text whose label would
// not fit its set width. List entries are left alone.
void TranslateLabels(wxWindow &window);

// Translates every entry of a choice list, keeping the selection.
void TranslateItems(wxChoice &choice);

}  // namespace hm
