// The language module reader on arbitrary bytes.
#include "FuzzSupport.h"
#include "platform/langmod/LangModule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  LangLoadErrorT error;
  auto module = LangModuleCT::Parse(qbfuzz::AsText(data, size), "fuzz.lng", &error);
  if (module)
    for (unsigned id : module->Ids()) (void)module->Find(id);
  return 0;
}
