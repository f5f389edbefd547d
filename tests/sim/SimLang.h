// A language module for instrument tests: installs the given texts as the
// primary module for the lifetime of the object and drops it afterwards.
#pragma once

#include "platform/langmod/LangModule.h"
#include "platform/langmod/ULangLib.h"

#include <stdexcept>
#include <string>

namespace qbsim {

class ScopedLangTexts {
 public:
  // `lines` holds "<number>=<text>" lines as a module file does.
  explicit ScopedLangTexts(const std::string &lines) {
    auto module = LangModuleCT::Parse("@LanguageName=Test\n@LanguageId=1033\n" + lines, "test.lng");
    if (!module) throw std::invalid_argument("bad test texts");
    SetPrimaryLangModule(std::move(module));
  }
  ~ScopedLangTexts() { SetPrimaryLangModule(nullptr); }
  ScopedLangTexts(const ScopedLangTexts &) = delete;
  ScopedLangTexts &operator=(const ScopedLangTexts &) = delete;
};

}  // namespace qbsim
