// Entry point of the headless test programs: every run gets a home of its
// own before the first test.
#include <gtest/gtest.h>

#include "support/TestSupport.h"

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!::testing::GTEST_FLAG(list_tests)) qbtest::UsePrivateHome();
  return RUN_ALL_TESTS();
}
