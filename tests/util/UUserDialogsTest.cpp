// The error box of an exception that escaped: its text and caption.
#include "util/UUserDialogs.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/RecordingDialogs.h"

namespace {

TEST(UUserDialogs, AnEscapedExceptionShowsItsTextUnderTheApplicationTitle) {
  qbtest::ScopedRecordingDialogs dialogs;
  try {
    throw std::runtime_error("The report '/x.txt' cannot be written.");
  } catch (...) {
    ShowEscapedException();
  }
  try {
    throw 42;
  } catch (...) {
    ShowEscapedException();
  }
  ASSERT_EQ(dialogs->boxes.size(), 2u);
  EXPECT_EQ(dialogs->boxes[0].text, "The report '/x.txt' cannot be written.");
  EXPECT_EQ(dialogs->boxes[0].caption, ApplicationTitle());
  EXPECT_EQ(dialogs->boxes[0].icon, MsgIconET::miErrorEC);
  EXPECT_EQ(dialogs->boxes[1].text, "Unknown error");
}

}  // namespace
