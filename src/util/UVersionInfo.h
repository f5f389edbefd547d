// The version values of the suite's own programs (what a version resource
// holds elsewhere), from the build's constants.
#pragma once

#include <string>

// "ProductName", "FileVersion" ("major.minor.patch.build"), "ProductVersion",
// "LegalCopyright", "CompanyName", "FileDescription"; empty for other keys.
std::string ProgramVersionValue(const std::string &key);
