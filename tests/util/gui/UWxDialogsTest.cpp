// The open dialog lists files whatever the case of their names: the
// patterns it gives the toolkit match letters of either case, checked on
// the filter of the toolkit's own file dialog while it is up.
#include "util/gui/UWxDialogs.h"

#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/TestSupport.h"

#include <dlfcn.h>

#include <functional>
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

// Lines wider than the box breaks at spaces; a word wider than a line is
// cut between two characters (here each character is 10 pixels wide).
TEST(WrapToWidth, LongLinesBreakAtSpacesAndLongWordsBetweenCharacters) {
  const auto tenEach = [](const std::string &s) {
    int chars = 0;
    for (unsigned char c : s) chars += (c & 0xC0) != 0x80;
    return 10 * chars;
  };
  const std::pair<std::string, std::string> rows[] = {
      {"short\nlines stay", "short\nlines stay"},
      {"one two three four five", "one two\nthree four\nfive"},
      {"/a/very/long/path/name.txt cannot", "/a/very/lo\nng/path/na\nme.txt\ncannot"},
      {"Zeile 3: \xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4",
       "Zeile 3:\n\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\n\xC3\xA4"},
      {"", ""},
  };
  for (const auto &[text, expected] : rows) EXPECT_EQ(WrapToWidth(text, 100, tenEach), expected) << text;
}

// The GTK 3 calls that find the toolkit's file dialog, apply its filter to
// a name and answer it, looked up in the toolkit the program runs on.
struct GtkFilterInfoT {
  int contains;  // GTK_FILE_FILTER_FILENAME 1, URI 2, DISPLAY_NAME 4, MIME_TYPE 8
  const char *filename, *uri, *displayName, *mimeType;
};
struct GListT {
  void *data;
  GListT *next, *prev;
};
struct GtkT {
  GListT *(*listToplevels)() = nullptr;
  void (*freeList)(GListT *) = nullptr;
  const char *(*typeName)(void *instance) = nullptr;
  int (*visible)(void *widget) = nullptr;
  void *(*getFilter)(void *chooser) = nullptr;
  int (*filter)(void *filter, const GtkFilterInfoT *info) = nullptr;
  void (*respond)(void *dialog, int response) = nullptr;
  bool Load() {
    auto sym = [](const char *name) { return dlsym(RTLD_DEFAULT, name); };
    listToplevels = reinterpret_cast<decltype(listToplevels)>(sym("gtk_window_list_toplevels"));
    freeList = reinterpret_cast<decltype(freeList)>(sym("g_list_free"));
    typeName = reinterpret_cast<decltype(typeName)>(sym("g_type_name_from_instance"));
    visible = reinterpret_cast<decltype(visible)>(sym("gtk_widget_get_visible"));
    getFilter = reinterpret_cast<decltype(getFilter)>(sym("gtk_file_chooser_get_filter"));
    filter = reinterpret_cast<decltype(filter)>(sym("gtk_file_filter_filter"));
    respond = reinterpret_cast<decltype(respond)>(sym("gtk_dialog_response"));
    return listToplevels && freeList && typeName && visible && getFilter && filter && respond;
  }
  // The file chooser dialog that is up, or null.
  void *FileDialog() const {
    void *found = nullptr;
    GListT *all = listToplevels();
    for (GListT *l = all; l && !found; l = l->next)
      if (std::string(typeName(l->data)) == "GtkFileChooserDialog" && visible(l->data)) found = l->data;
    freeList(all);
    return found;
  }
};
constexpr int kGtkResponseCancel = -6;

// Shows the file dialog of `request` through the program's dialogs, hands
// the GTK filter it shows to `look` and cancels it; false when the dialog
// had no filter.
bool LookAtShownFilter(GtkT &gtk, const FileDialogRequestT &request, const std::function<void(void *)> &look) {
  bool seen = false;
  qbtest::GuiScript script;
  script.Then([&] { return gtk.FileDialog() != nullptr; }).Then([&] {
    void *dialog = gtk.FileDialog();
    void *filter = gtk.getFilter(dialog);
    seen = filter != nullptr;
    if (filter) look(filter);
    gtk.respond(dialog, kGtkResponseCancel);
    return true;
  });
  script.Start();
  WxUserDialogsCT dialogs;
  EXPECT_FALSE(dialogs.FileDialog(request).ok());
  EXPECT_TRUE(qbtest::PumpUntil([&] { return script.Finished(); }));
  return seen;
}

using WxDialogs = GuiTest;

TEST_F(WxDialogs, OpenDialogListsIgcFilesOfEitherCase) {
  GtkT gtk;
  if (!gtk.Load()) GTEST_SKIP() << "the toolkit is not GTK 3";
  qbtest::TempDir dir;
  const char *const names[] = {"2024-02-09-XFH-000-01.IGC", "lower.igc", "Mixed.Igc", "notes.txt"};
  for (const char *name : names) qbtest::WriteFileBytes(dir / name, "A");

  FileDialogRequestT request;
  request.filter = "IGC files (*.igc)|*.igc";  // text 1416
  request.defaultExt = "igc";
  request.initialDir = dir.path().string();
  request.mustExist = true;
  std::map<std::string, bool> listed;
  ASSERT_TRUE(LookAtShownFilter(gtk, request, [&](void *filter) {
    for (const char *name : names) {
      const std::string path = (dir / name).string();
      const GtkFilterInfoT info{1 | 4, path.c_str(), nullptr, name, nullptr};
      listed[name] = gtk.filter(filter, &info);
    }
  })) << "the dialog had no filter";
  EXPECT_TRUE(listed["2024-02-09-XFH-000-01.IGC"]);
  EXPECT_TRUE(listed["lower.igc"]);
  EXPECT_TRUE(listed["Mixed.Igc"]);
  EXPECT_FALSE(listed["notes.txt"]);
}

// The import dialog of the log book's other lists offers two filters; the
// index remembered from the flights' dialog (four filters) is none of them:
// the dialog shows its first filter (the toolkit asserts on the index).
TEST_F(WxDialogs, AFilterIndexTheDialogDoesNotHaveShowsItsFirstFilter) {
  GtkT gtk;
  if (!gtk.Load()) GTEST_SKIP() << "the toolkit is not GTK 3";
  qbtest::TempDir dir;
  qbtest::WriteFileBytes(dir / "places.txt", "A");
  FileDialogRequestT request;
  request.filter = "Tab-separated text (*.txt)|*.txt|All files (*.*)|*";  // text 1413
  request.filterIndex = 3;
  request.initialDir = dir.path().string();
  request.mustExist = true;
  bool txtShown = false;
  ASSERT_TRUE(LookAtShownFilter(gtk, request, [&](void *filter) {
    const std::string path = (dir / "places.txt").string(), other = (dir / "places.dat").string();
    const GtkFilterInfoT txt{1 | 4, path.c_str(), nullptr, "places.txt", nullptr};
    const GtkFilterInfoT dat{1 | 4, other.c_str(), nullptr, "places.dat", nullptr};
    // The first filter: text files only.
    txtShown = gtk.filter(filter, &txt) && !gtk.filter(filter, &dat);
  })) << "the dialog had no filter";
  EXPECT_TRUE(txtShown);
}

}  // namespace
