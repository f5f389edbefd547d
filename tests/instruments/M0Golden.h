// Golden transcripts of the M000 transfers: every byte the simulator
// received, compared byte for byte with the file in golden/m000/. With
// QB_UPDATE_GOLDEN=1 in the environment the files are written instead.
#pragma once

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline void M0ExpectGolden(const std::string &name, const std::string &bytes) {
  const std::filesystem::path path = qbtest::SourceDir() / "tests/instruments/golden/m000" / (name + ".txt");
  const char *update = std::getenv("QB_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::filesystem::create_directories(path.parent_path());
    qbtest::WriteFileBytes(path, bytes);
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << "no golden transcript " << path;
  const std::string expected = qbtest::ReadFileBytes(path);
  if (expected == bytes) return;
  size_t at = 0;
  while (at < expected.size() && at < bytes.size() && expected[at] == bytes[at]) ++at;
  ADD_FAILURE() << "transcript " << name << " differs at byte " << at << ": expected \""
                << expected.substr(at, 40) << "\", got \"" << bytes.substr(at, 40) << "\"";
}
