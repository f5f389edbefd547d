// Base of the GUI tests: skips when the test program found no display.
#pragma once
#include <gtest/gtest.h>

bool QbGuiAvailable();

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QbGuiAvailable()) GTEST_SKIP() << "no display";
  }
};
