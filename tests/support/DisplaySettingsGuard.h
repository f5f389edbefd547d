// Keeps the process-wide display settings of a test apart: the user's units,
// the locale record, the date format and "today" are set to known values
// (metric units, "." as decimal point, 15 Mar 2026) while the guard lives and
// put back, with the language module released, when it goes.
#pragma once

#include "app/QBCnvLib.h"
#include "util/UCnvLib.h"
#include "platform/langmod/ULangLib.h"

#include <optional>

class DisplaySettingsGuard {
 public:
  DisplaySettingsGuard() : units_(Units()), locale_(GetCnvLocale()) {
    SetToday(qbDateT{2026, 3, 15});
    SetDateFormat(qbDateFormatT());
  }
  ~DisplaySettingsGuard() {
    Units() = units_;
    SetCnvLocale(locale_);
    SetToday(std::nullopt);
    SetDateFormat(qbDateFormatT());
    ReleaseLanguage();
  }
  DisplaySettingsGuard(const DisplaySettingsGuard &) = delete;
  DisplaySettingsGuard &operator=(const DisplaySettingsGuard &) = delete;

 private:
  qbUnitsT units_;
  CnvLocaleT locale_;
};
