// The one-line question of the program (a caption, a prompt and an edit
// with a first value), apart from the message boxes so that headless code
// can ask and tests can answer. The program installs the wx dialog at
// start-up (util/gui/UWxDialogs.h); without one every question counts as
// cancelled.
#pragma once

#include <functional>
#include <optional>
#include <string>

// The text given with OK; nothing when cancelled.
using InputBoxT =
    std::function<std::optional<std::string>(const std::string &caption, const std::string &prompt,
                                             const std::string &value)>;

// Installs the question (empty: none); returns the one installed before.
InputBoxT SetInputBox(InputBoxT box);

// Asks through the installed question; nothing without one.
std::optional<std::string> InputBox(const std::string &caption, const std::string &prompt, const std::string &value);
