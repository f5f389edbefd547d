// A full disk for a command that must run in the test process itself (a
// window's command): a small file system (tmpfs) of the test's own mounted
// on a folder, which the test fills after putting its files there. A write
// then fails with ENOSPC, as on a user's full disk. Only root may mount;
// elsewhere Mounted() is false and the case is skipped. The mount goes with
// the object (detached, should something still hold a file on it).
//
//   qbtest::SmallDiskT disk(dir / "disk", 64 * 1024);
//   if (!disk.MountedOrSaySkipped()) return;
//   qbtest::WriteFileBytes(disk.Path() / "Polare.txt", "old");
//   disk.Fill();
//   ... the command writes onto the disk ...
//
// Header only.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace qbtest {

class SmallDiskT {
 public:
  // Makes the folder `path` and mounts a file system of `bytes` on it.
  SmallDiskT(std::filesystem::path path, std::size_t bytes) : path_(std::move(path)) {
    std::error_code ec;
    std::filesystem::create_directories(path_, ec);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    mounted_ = !ec && ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  }
  ~SmallDiskT() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDiskT(const SmallDiskT &) = delete;
  SmallDiskT &operator=(const SmallDiskT &) = delete;

  const std::filesystem::path &Path() const { return path_; }
  bool Mounted() const { return mounted_; }
  // The same, with a line saying that the case is skipped when false.
  bool MountedOrSaySkipped() const {
    if (!mounted_) std::printf("full disk: skipped, the system does not let this test mount a file system\n");
    return mounted_;
  }

  // Gives it room: `bytes` in all, what it holds kept.
  bool Grow(std::size_t bytes) const {
    const std::string options = "size=" + std::to_string(bytes);
    return mounted_ &&
           ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  }

  // Takes the room that is left with the file "filler".
  void Fill() const {
    const int fd = ::open((path_ / kFiller).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // The last bytes that no whole block took.
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
  }
  // The name of the file that Fill makes, which the test leaves out of what
  // it finds on the disk.
  static constexpr const char *kFiller = "filler";

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
};

}  // namespace qbtest
