// The settings file reader on arbitrary files: every section and value is
// listed and read, then one value is written and must read back.
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/config/RegistryStore.h"

namespace {

void Walk(RegStoreCT &store, const std::string &section, int depth) {
  for (const std::string &name : store.ValueNames(section)) (void)store.Read(section, name);
  if (depth > 8) return;
  for (const std::string &sub : store.SubKeys(section)) Walk(store, section.empty() ? sub : section + "\\" + sub, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const bool env = [] {
    ::setenv("XDG_CONFIG_HOME", qbfuzz::Folder().c_str(), 1);
    std::filesystem::create_directories(qbfuzz::Folder() / "FuzzCo");
    return true;
  }();
  (void)env;
  qbfuzz::WriteFile("FuzzCo/Fuzz.conf", qbfuzz::AsText(data, size));
  RegStoreCT store("Software\\FuzzCo\\Fuzz");
  Walk(store, "", 0);
  try {
    store.Write("Desktop", "DataDir", "/tmp/a b/");
  } catch (const ERegStoreError &) {
    return 0;
  }
  if (store.Read("Desktop", "DataDir") != std::optional<std::string>("/tmp/a b/")) std::abort();
  return 0;
}
