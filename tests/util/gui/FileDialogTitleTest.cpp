// The title of the toolkit's file dialog behind the dialogs interface: a
// dialog that names no title is titled by its kind in the user's language.
#include "util/gui/UWxDialogs.h"

#include "platform/langmod/LangModule.h"
#include "platform/langmod/ULangLib.h"
#include "util/UUserDialogs.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileDialogTitle, ARequestWithoutATitleIsTitledByItsKind) {
  struct caseT {
    const char *module;
    bool save;
    const char *title, *shown;
  };
  const caseT cases[] = {
      {"QBWResEN.lng", false, "", "Open"},    {"QBWResEN.lng", true, "", "Save as"},
      {"QBWResGE.lng", false, "", "Öffnen"},  {"QBWResGE.lng", true, "", "Speichern unter"},
      {"QBWResEN.lng", false, "Import", "Import"},
  };
  for (const caseT &c : cases) {
    SCOPED_TRACE(std::string(c.module) + " " + c.shown);
    LangLoadErrorT err;
    SetPrimaryLangModule(LangModuleCT::LoadFile(qbtest::SourceDir() / "data" / c.module, &err));
    FileDialogRequestT request;
    request.save = c.save;
    request.title = c.title;
    EXPECT_EQ(FileDialogTitle(request), c.shown);
  }
  SetPrimaryLangModule(nullptr);
}

}  // namespace
