#include "translate.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stockitem.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/translation.h>

namespace hm {

void UseCatalogue(const wxString &localeFolder, const std::string &language) {
  wxFileTranslationsLoader::AddCatalogLookupPathPrefix(localeFolder);
  auto *translations = new wxTranslations;
  wxTranslations::Set(translations);
  if (language.empty())
    translations->SetLanguage(wxLANGUAGE_GERMAN);
  else
    translations->SetLanguage(wxString::FromUTF8(language));
  translations->AddCatalog("hollowmap", wxLANGUAGE_GERMAN);
}

wxString TrWx(const char *german) { return wxGetTranslation(wxString::FromUTF8(german)); }

namespace {
// A button of a standard id whose label is the toolkit's own for that id
// goes to GTK as a stock button, which GTK labels from its catalogue in the
// desktop's language. Under a plain id the label goes on as it stands; the
// id is put back at once, so the button's events and answers stay.
void SetButtonLabel(wxButton &button, const wxString &label) {
  const wxWindowID id = button.GetId();
  if (!wxIsStockID(id) || !wxIsStockLabel(id, label)) {
    button.SetLabel(label);
    return;
  }
  button.SetId(wxID_ANY);
  button.SetLabel(label);
  button.SetId(id);
}

void TranslateChildren(wxWindow &parent) {
  for (wxWindow *child : parent.GetChildren()) {
    // Empty labels are value fields that the window fills itself.
    // dynamic_cast, not wxDynamicCast: that macro first casts the pointer
    // down unchecked, which is undefined for a child of another class.
    if (auto *button = dynamic_cast<wxButton *>(child)) {
      if (!button->GetLabel().empty()) SetButtonLabel(*button, wxGetTranslation(button->GetLabel()));
    } else if (dynamic_cast<wxStaticText *>(child) || dynamic_cast<wxStaticBox *>(child)) {
      if (!child->GetLabel().empty()) child->SetLabel(wxGetTranslation(child->GetLabel()));
    }
    if (auto *text = dynamic_cast<wxStaticText *>(child)) {
      // The form's label widths fit the texts in the form's own font; a
      // larger font or a longer translation widens the label instead of
      // cutting it off.
      const int needed = text->GetTextExtent(text->GetLabelText()).GetWidth() + 4;
      if (text->GetMinSize().GetWidth() < needed) text->SetMinSize(wxSize(needed, text->GetMinSize().GetHeight()));
    }
    TranslateChildren(*child);
  }
}
}  // namespace

void TranslateLabels(wxWindow &window) {
  if (auto *top = dynamic_cast<wxTopLevelWindow *>(&window)) top->SetTitle(wxGetTranslation(top->GetTitle()));
  TranslateChildren(window);
}

void TranslateItems(wxChoice &choice) {
  for (unsigned int i = 0; i < choice.GetCount(); ++i) choice.SetString(i, wxGetTranslation(choice.GetString(i)));
}

}  // namespace hm
