// Entry point of the GUI test programs: one wxApp for the whole run, wx
// asserts reported as test failures, wx logs on stderr, a home of its own,
// and every test skipped when no display can be opened.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/image.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>

#include "support/TestSupport.h"

namespace {

void ReportAssert(const wxString &file, int line, const wxString &func, const wxString &cond,
                  const wxString &msg) {
  ADD_FAILURE_AT(file.utf8_str(), line) << "wx assert in " << func.utf8_str() << ": "
                                        << cond.utf8_str() << " " << msg.utf8_str();
}

bool g_haveDisplay = false;

}  // namespace

// Tests call this first; it skips the test when there is no display.
bool QbGuiAvailable() { return g_haveDisplay; }

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  qbtest::UsePrivateHome();

  const char *display = std::getenv("DISPLAY");
  if (display && *display) {
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    char *wxArgv[] = {argv[0], nullptr};
    g_haveDisplay = wxEntryStart(wxArgc, wxArgv);
    if (g_haveDisplay) {
      wxTheApp->CallOnInit();
      wxInitAllImageHandlers();  // as the programs do: PNG for clipboard pictures and icons
      wxSetAssertHandler(ReportAssert);
      delete wxLog::SetActiveTarget(new wxLogStderr);
    }
  }
  if (!g_haveDisplay) std::fprintf(stderr, "no display: GUI tests are skipped\n");
  int rc = RUN_ALL_TESTS();
  if (g_haveDisplay) wxEntryCleanup();
  return rc;
}
