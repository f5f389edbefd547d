// Running outside programs from tests (validators, converters, the built
// tools): argument vector, no shell.
#pragma once

#include <string>
#include <vector>

namespace qbtest {

// Runs a program; its exit code (-1 when it cannot run or did not exit
// normally) and its standard output, with its error output when
// mergeErrors.
int RunCapture(const std::vector<std::string> &args, std::string &out, bool mergeErrors = false);

// True when the program starts with the given argument.
bool HaveProgram(const std::string &name, const std::string &versionFlag);

}  // namespace qbtest
