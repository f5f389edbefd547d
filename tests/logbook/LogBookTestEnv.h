// The display settings the log book list tests run under: the English
// language module, metric units, "dd.mm.yy" dates, "." as decimal point and
// a fixed today; everything is put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include "app/QBCnvLib.h"
#include "platform/langmod/LangModule.h"
#include "support/DisplaySettingsGuard.h"
#include "support/LogBookFixture.h"
#include "support/TestSupport.h"
#include "util/UCnvLib.h"
#include "platform/langmod/ULangLib.h"

class LogBookDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Units() = qbUnitsT{};
    Units().CoordFormat = 1;  // decimal degrees
    SetCnvLocale(CnvLocaleT{});
    LangLoadErrorT err;
    SetPrimaryLangModule(LangModuleCT::LoadFile(qbtest::SourceDir() / "data" / "QBWResEN.lng", &err));
    ASSERT_NE(PrimaryLangModule(), nullptr) << err.text;
  }
 private:
  DisplaySettingsGuard settings_;
};

// An empty log book as the converter makes it, open with its tables, under
// the display settings above.
class EmptyLogBookTest : public LogBookDisplayTest {
 protected:
  void SetUp() override {
    LogBookDisplayTest::SetUp();
    file_ = (dir_.path() / "log.qbdb").string();
    qbtest::MakeEmptyLogBook(file_);
    lb_.OpenDatabase(file_);
    lb_.OpenTables();
  }
  qbtest::TempDir dir_;
  std::string file_;
  LogBookDbT lb_;
};
