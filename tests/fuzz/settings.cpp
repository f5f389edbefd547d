// The settings file reader on arbitrary files: every section and value is
// listed and read; the text of the lines gives back the file byte for byte;
// a new value leaves every line of the file as it was, and a value written
// must read back.
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/config/RegistryStore.h"
#include "platform/config/RegistryText.h"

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
  const std::string_view bytes = qbfuzz::AsText(data, size);
  if (RegTextCT(bytes).Bytes() != bytes) std::abort();

  const std::filesystem::path file = qbfuzz::WriteFile("FuzzCo/Fuzz.conf", bytes);
  RegStoreCT store("Software\\FuzzCo\\Fuzz");
  Walk(store, "", 0);
  // A new value: the file's lines stay, in their order, with one line more
  // (two with a header where the section has none of its own yet).
  if (!store.ValueExists("Desktop", "QbFuzzNew")) {
    try {
      store.Write("Desktop", "QbFuzzNew", "1");
      const std::string after = qbfuzz::ReadFile(file);
      if (!qbfuzz::LinesAdded(bytes, after, 1) && !qbfuzz::LinesAdded(bytes, after, 2)) std::abort();
      if (store.Read("Desktop", "QbFuzzNew") != std::optional<std::string>("1")) std::abort();
    } catch (const ERegStoreError &) {
      // A file larger than a settings file may be.
    }
  }
  try {
    store.Write("Desktop", "DataDir", "/tmp/a b/");
  } catch (const ERegStoreError &) {
    return 0;
  }
  if (store.Read("Desktop", "DataDir") != std::optional<std::string>("/tmp/a b/")) std::abort();
  return 0;
}
