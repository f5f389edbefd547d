// The open dialog lists files whatever the case of their names: the
// patterns it gives the toolkit match letters of either case, checked on
// the filter of the toolkit's own file dialog while it is up.
#include "util/gui/UWxDialogs.h"

#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/TestSupport.h"

#include <dlfcn.h>

#include <wx/filedlg.h>

#include <map>
#include <string>

namespace {

TEST(CaseBlindFilter, PatternsMatchEitherCaseDescriptionsStay) {
  const std::pair<const char *, const char *> rows[] = {
      {"IGC files (*.igc)|*.igc", "IGC files (*.igc)|*.[iI][gG][cC]"},
      {"Contest claim files (*.olc)|*.olc|All files (*.*)|*.*",
       "Contest claim files (*.olc)|*.[oO][lL][cC]|All files (*.*)|*.*"},
      {"Waypoints|*.cup;*.WPT", "Waypoints|*.[cC][uU][pP];*.[wW][pP][tT]"},
      {"Flights (2024)|fl_?2.qbm", "Flights (2024)|[fF][lL]_?2.[qQ][bB][mM]"},
      {"Ready|[ab]*.c", "Ready|[ab]*.c"},
      {"", ""},
  };
  for (const auto &[filter, expected] : rows) EXPECT_EQ(CaseBlindFilter(filter), expected) << filter;
}

// GtkFileFilterInfo of GTK 3 and the two calls that apply a dialog's
// filter to a name, looked up in the toolkit the program runs on.
struct GtkFilterInfoT {
  int contains;  // GTK_FILE_FILTER_FILENAME 1, URI 2, DISPLAY_NAME 4, MIME_TYPE 8
  const char *filename, *uri, *displayName, *mimeType;
};
using GetFilterT = void *(*)(void *chooser);
using FilterT = int (*)(void *filter, const GtkFilterInfoT *info);

using WxDialogs = GuiTest;

TEST_F(WxDialogs, OpenDialogListsIgcFilesOfEitherCase) {
  const auto getFilter = reinterpret_cast<GetFilterT>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_filter"));
  const auto applyFilter = reinterpret_cast<FilterT>(dlsym(RTLD_DEFAULT, "gtk_file_filter_filter"));
  if (!getFilter || !applyFilter) GTEST_SKIP() << "the toolkit is not GTK 3";
  qbtest::TempDir dir;
  const char *const names[] = {"2024-02-09-XFH-000-01.IGC", "lower.igc", "Mixed.Igc", "notes.txt"};
  for (const char *name : names) qbtest::WriteFileBytes(dir / name, "A");

  FileDialogRequestT request;
  request.filter = "IGC files (*.igc)|*.igc";  // text 1416
  request.defaultExt = "igc";
  request.initialDir = dir.path().string();
  request.mustExist = true;
  std::map<std::string, bool> listed;
  bool seen = false;
  qbtest::GuiScript script;
  script.Then([] { return qbtest::FindShown<wxFileDialog>() != nullptr; }).Then([&] {
    wxFileDialog *dlg = qbtest::FindShown<wxFileDialog>();
    void *filter = getFilter(dlg->GetHandle());
    seen = filter != nullptr;
    for (const char *name : names) {
      const std::string path = (dir / name).string();
      const GtkFilterInfoT info{1 | 4, path.c_str(), nullptr, name, nullptr};
      listed[name] = filter && applyFilter(filter, &info);
    }
    dlg->EndModal(wxID_CANCEL);
    return true;
  });
  script.Start();
  WxUserDialogsCT dialogs;
  EXPECT_FALSE(dialogs.FileDialog(request).ok());
  ASSERT_TRUE(qbtest::PumpUntil([&] { return script.Finished(); }));
  ASSERT_TRUE(seen) << "the dialog had no filter";
  EXPECT_TRUE(listed["2024-02-09-XFH-000-01.IGC"]);
  EXPECT_TRUE(listed["lower.igc"]);
  EXPECT_TRUE(listed["Mixed.Igc"]);
  EXPECT_FALSE(listed["notes.txt"]);
}

}  // namespace
