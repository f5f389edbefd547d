// Replays a fuzz harness's corpus as a normal test program: every file of
// the folders given on the command line goes once through the harness, in
// name order, and so do the shared sample files of a kind when the shared
// data folder is there. A harness reports a fault by crashing or aborting;
// the file it was reading is the last one named on stderr.
//
//   fuzz_replay_<harness> <folder>... [--shared <sub> <.ext>...]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "support/TestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace fs = std::filesystem;

int main(int argc, char **argv) {
  std::vector<fs::path> inputs;
  std::size_t shared = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--shared" && i + 1 < argc) {
      const std::string sub = argv[++i];
      std::vector<std::string> exts;
      while (i + 1 < argc && argv[i + 1][0] == '.') exts.emplace_back(argv[++i]);
      for (const fs::path &p : qbtest::SharedDataFiles(sub, exts)) {
        inputs.push_back(p);
        ++shared;
      }
      continue;
    }
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(arg, ec))
      if (entry.is_regular_file()) files.push_back(entry.path());
    if (ec || files.empty()) {
      std::fprintf(stderr, "corpus folder %s is missing or empty\n", arg.c_str());
      return 1;
    }
    std::sort(files.begin(), files.end());
    inputs.insert(inputs.end(), files.begin(), files.end());
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "usage: %s <corpus folder>... [--shared <sub> <.ext>...]\n", argv[0]);
    return 1;
  }
  for (const fs::path &p : inputs) {
    std::fprintf(stderr, "%s\n", p.string().c_str());
    std::fflush(stderr);
    const std::string bytes = qbtest::ReadFileBytes(p);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
  }
  std::printf("%zu inputs replayed, %zu of them from the shared data\n", inputs.size(), shared);
  std::error_code ec;
  fs::remove_all(qbfuzz::Folder(), ec);
  return 0;
}
