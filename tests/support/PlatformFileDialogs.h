// The program's dialogs with the toolkit's own file dialog in them, for the
// tests that answer it as a user does (support/GtkFileChooser.h); message
// boxes are recorded as RecordingDialogs records them.
//
//   auto dialogs = std::make_shared<qbtest::PlatformFileDialogs>();
//   SetUserDialogs(dialogs);
//   ASSERT_TRUE(qbtest::SaveThroughPlatformDialog([&] { ... }, {file, 0}));
//   EXPECT_EQ(dialogs->boxes.size(), 1u);
//
// Header only, for Quillbar's GUI test programs.
#pragma once

#include "support/RecordingDialogs.h"
#include "util/gui/UWxDialogs.h"

namespace qbtest {

class PlatformFileDialogs : public RecordingDialogs {
 public:
  FileDialogResultT FileDialog(const FileDialogRequestT &request) override { return WxUserDialogsCT().FileDialog(request); }
};

}  // namespace qbtest
