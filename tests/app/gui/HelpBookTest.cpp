// The help books that ship beside the program open, list their topics and
// find the settings dialog's topic by its help context.
#include "support/GuiTest.h"
#include "support/TestSupport.h"

#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/html/helpdata.h>

namespace {

class HelpBook : public GuiTest {};

TEST_F(HelpBook, EveryLanguageBookOpensAndMapsTheSettingsTopic) {
  if (!wxFileSystem::HasHandlerForPath("file.zip#zip:x")) wxFileSystem::AddHandler(new wxZipFSHandler);
  for (const char *name : {"QBWResEN.htb", "QBWResGE.htb"}) {
    SCOPED_TRACE(name);
    const auto path = qbtest::ProgramDir() / name;
    ASSERT_TRUE(std::filesystem::exists(path));
    wxHtmlHelpData data;
    ASSERT_TRUE(data.AddBook(wxString::FromUTF8(path.string())));
    EXPECT_GE(data.GetContentsArray().size(), 3u);
    EXPECT_TRUE(data.FindPageById(1000).EndsWith("settings.htm"));
  }
}

}  // namespace
