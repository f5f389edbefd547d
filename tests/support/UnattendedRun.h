// What an unattended run of a program of the suite tells its tests: how it
// ended, and the boxes it listed on its error output.
//
// Header only.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qbtest {

// The outcome of one run (a status of std::system or waitpid): the exit
// code, or a text for a run that did not exit by itself (killed by a
// signal, or stopped by the cap).
inline std::string Outcome(int status) {
  if (status == -1) return "not started";
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  if (!WIFEXITED(status)) return "status " + std::to_string(status);
  // The cap's own exit codes for a program that never ended or died by a signal.
  if (WEXITSTATUS(status) == 124) return "still running at the cap";
  if (WEXITSTATUS(status) > 128) return "signal " + std::to_string(WEXITSTATUS(status) - 128);
  return "exit " + std::to_string(WEXITSTATUS(status));
}

// A box of an unattended run as its error output lists it: its caption
// and text ("Quillbar box\t<caption>\t<text>", the text's line breaks
// written "\n").
struct ShownBoxT {
  std::string caption, text;
};

inline std::vector<ShownBoxT> BoxesIn(const std::string &errors) {
  std::vector<ShownBoxT> boxes;
  std::size_t at = 0;
  const std::string mark = "Quillbar box\t";
  while ((at = errors.find(mark, at)) != std::string::npos) {
    const std::size_t tab = errors.find('\t', at + mark.size());
    const std::size_t end = std::min(errors.find('\n', at), errors.size());
    if (tab == std::string::npos || tab > end) break;
    ShownBoxT box{errors.substr(at + mark.size(), tab - at - mark.size()), {}};
    for (std::size_t i = tab + 1; i < end; ++i) {
      if (errors[i] == '\\' && i + 1 < end) {
        box.text += errors[i + 1] == 'n' ? '\n' : errors[i + 1];
        ++i;
      } else {
        box.text += errors[i];
      }
    }
    boxes.push_back(box);
    at = end;
  }
  return boxes;
}

}  // namespace qbtest
