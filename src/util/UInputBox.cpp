/*
 * Keeps one process-wide question function in a function-local static, which SetInputBox swaps and
 * InputBox calls only when it is set.
 */
#include "util/UInputBox.h"

#include <utility>

namespace {

InputBoxT &Installed() {
  static InputBoxT box;
  return box;
}

}  // namespace

InputBoxT SetInputBox(InputBoxT box) { return std::exchange(Installed(), std::move(box)); }

std::optional<std::string> InputBox(const std::string &caption, const std::string &prompt, const std::string &value) {
  return Installed() ? Installed()(caption, prompt, value) : std::nullopt;
}
