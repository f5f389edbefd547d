// The settings file reader on arbitrary files: every section and value is
// listed and read; the text of the lines gives back the file byte for byte;
// a new value leaves every line of the file as it was, and a value written
// must read back. Whatever a change removes or adds, the bytes it leaves
// read back as the text it made: every value in its section.
#include <cstdlib>
#include <map>

#include "FuzzSupport.h"
#include "platform/config/RegistryStore.h"
#include "platform/config/RegistryText.h"

namespace {

void Walk(RegStoreCT &store, const std::string &section, int depth) {
  for (const std::string &name : store.ValueNames(section)) (void)store.Read(section, name);
  if (depth > 8) return;
  for (const std::string &sub : store.SubKeys(section)) Walk(store, section.empty() ? sub : section + "\\" + sub, depth + 1);
}

std::string Folded(std::string name) {
  for (char &c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

// Every value of the text, section by section: "/desktop\nwindow" -> its
// value, and each section's path as spelled ("Desktop") in `sections`.
void Holds(const RegTextCT &text, const RegTextCT::SectionT &section, int depth,
           std::map<std::string, std::string> &values, std::vector<RegTextCT::SectionT> *sections) {
  std::string path;
  for (const std::string &part : section) path += "/" + Folded(part);
  if (sections) sections->push_back(section);
  for (const std::string &name : text.ValueNames(section)) values[path + "\n" + Folded(name)] = *text.Read(section, name);
  if (depth > 8) return;
  for (const std::string &sub : text.SubKeys(section)) {
    RegTextCT::SectionT below = section;
    below.push_back(sub);
    Holds(text, below, depth + 1, values, sections);
  }
}

std::map<std::string, std::string> Holds(const RegTextCT &text) {
  std::map<std::string, std::string> values;
  Holds(text, {}, 0, values, nullptr);
  return values;
}

// Each value written again and deleted, each section deleted, on the text
// of `bytes`: the bytes of every result read back as that result.
void ChangesReadBack(std::string_view bytes) {
  const RegTextCT text(bytes);
  std::map<std::string, std::string> values;
  std::vector<RegTextCT::SectionT> sections;
  Holds(text, {}, 0, values, &sections);
  const auto readsBack = [](const RegTextCT &changed) {
    if (Holds(RegTextCT(changed.Bytes())) != Holds(changed)) std::abort();
  };
  int budget = 64;
  for (const RegTextCT::SectionT &section : sections) {
    for (const std::string &name : text.ValueNames(section)) {
      if (--budget < 0) return;
      RegTextCT written = text, deleted = text;
      written.Write(section, name, "x");
      readsBack(written);
      deleted.DeleteValue(section, name);
      readsBack(deleted);
    }
    RegTextCT cut = text;
    std::vector<std::string> kept;
    cut.DeleteSection(section, kept);
    readsBack(cut);
  }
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
  ChangesReadBack(bytes);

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
