// The process's number texts as a German user's locale writes them (a
// decimal comma), for the life of the object; the locale before comes back
// when it goes.
#pragma once

#include "util/UCnvLib.h"

class DecimalCommaT {
 public:
  explicit DecimalCommaT(bool on = true) : before_(GetCnvLocale()) {
    CnvLocaleT comma = before_;
    comma.DecimalSeparator = ',';
    if (on) SetCnvLocale(comma);
  }
  ~DecimalCommaT() { SetCnvLocale(before_); }
  DecimalCommaT(const DecimalCommaT &) = delete;
  DecimalCommaT &operator=(const DecimalCommaT &) = delete;

 private:
  CnvLocaleT before_;
};
