// A shipped language module of the source tree ("QBWResGE.lng") as the
// program's language for the lifetime of the object: the texts a user of
// that language reads. Throws when the module does not load.
#pragma once

#include "platform/langmod/LangModule.h"
#include "platform/langmod/ULangLib.h"
#include "support/TestSupport.h"

#include <stdexcept>
#include <string>

namespace qbtest {

class ScopedShippedLanguage {
 public:
  explicit ScopedShippedLanguage(const std::string &module) {
    LangLoadErrorT err;
    auto loaded = LangModuleCT::LoadFile(SourceDir() / "data" / module, &err);
    if (!loaded) throw std::runtime_error(module + ": " + err.text);
    SetPrimaryLangModule(std::move(loaded));
  }
  ~ScopedShippedLanguage() { SetPrimaryLangModule(nullptr); }
  ScopedShippedLanguage(const ScopedShippedLanguage &) = delete;
  ScopedShippedLanguage &operator=(const ScopedShippedLanguage &) = delete;
};

}  // namespace qbtest
