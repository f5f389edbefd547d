// Counts what happens to the files of one folder, as the kernel reports it
// (inotify): how often a file was opened and how often another file was
// renamed onto it (a whole-file replacement). The kernel queues each event
// when the call happens, so the counts need no waiting.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace qbtest {

class FileEvents {
 public:
  // Watches `folder`, which must exist; throws std::runtime_error otherwise.
  explicit FileEvents(const std::filesystem::path &folder);
  ~FileEvents();
  FileEvents(const FileEvents &) = delete;
  FileEvents &operator=(const FileEvents &) = delete;

  // Opens of file `name` in the folder since the watch began or the last Reset.
  int Opens(const std::string &name);
  // Renames of another file onto `name` in the same time.
  int Replacements(const std::string &name);
  // Forgets what was counted so far.
  void Reset();

 private:
  void Drain();
  int fd_ = -1;
  std::map<std::string, int> opens_;
  std::map<std::string, int> replacements_;
};

}  // namespace qbtest
