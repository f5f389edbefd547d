#include "logbook/QBDbBackup.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "util/USafeFormat.h"
#include "util/UZipWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kCopyChunk = 1 << 20;

// A file removed when the scope ends, whatever happened.
class TempFile {
 public:
  explicit TempFile(fs::path p) : path_(std::move(p)) {}
  ~TempFile() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove(path_, ec);
    fs::path part = path_;
    part += ".part";
    fs::remove(part, ec);
  }
  TempFile(const TempFile &) = delete;
  TempFile &operator=(const TempFile &) = delete;
  const fs::path &Path() const { return path_; }
  void Release() { path_.clear(); }

 private:
  fs::path path_;
};

fs::path UniqueName(const fs::path &folder, const std::string &stem) {
  std::string pattern = (folder / (stem + "-XXXXXX")).string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  const int fd = mkstemp(buf.data());
  if (fd < 0) throw std::runtime_error("no working file can be made in '" + folder.string() + "': " + std::strerror(errno));
  ::close(fd);
  return fs::path(buf.data());
}

std::string LogOf(const db::RepairReport &r) {
  std::string log;
  for (const std::string &p : r.problems) log += p + "\n";
  if (!r.intact) {
    if (r.remaining.empty()) log += "The damage was repaired.\n";
    for (const std::string &p : r.remaining) log += "Remaining: " + p + "\n";
  }
  return log;
}

bool SamePath(const fs::path &a, const fs::path &b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

}  // namespace

std::string ProposedBackupName(const std::string &databaseFile, const std::tm &now) {
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, "_%04d_%02d_%02d_%02d_%02d.zip", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday,
                now.tm_hour, now.tm_min);
  fs::path p(databaseFile);
  p.replace_extension();
  return p.string() + stamp;
}

std::string BackupEntryName(const fs::path &archive) {
  fs::path name = archive.filename();
  name.replace_extension(".qbdb");
  return name.string();
}

dbMaintResultT PackLogBook(db::Database &database, OperationIntf &op) {
  dbMaintResultT result;
  op.SetProgressMax(100);
  op.SetProgress(0);
  bool stopped = false;
  const db::RepairReport report = database.Compact(
      [&op](int percent) {
        op.SetProgress(percent);
        return !op.IsCancelled();
      },
      stopped);
  result.aborted = stopped;
  result.log = LogOf(report);
  return result;
}

dbMaintResultT BackupLogBook(db::Database &database, const fs::path &archive, const std::tm &now, OperationIntf &op) {
  dbMaintResultT result;
  try {
    if (SamePath(archive, database.FileName()))
      throw std::runtime_error("the archive '" + archive.string() + "' would replace the log book itself");
    const fs::path folder = archive.parent_path().empty() ? fs::path(".") : archive.parent_path();
    op.SetProgressMax(100);
    op.SetProgress(0);
    // The copy: the first 80 of the bar; the archive the rest.
    TempFile copy(UniqueName(folder, ".qbbackup"));
    const bool copied = database.CopyTo(copy.Path(), [&op](int percent) {
      op.SetProgress(percent * 8 / 10);
      return !op.IsCancelled();
    });
    database.Disconnect();
    if (!copied) {
      result.aborted = true;
      return result;
    }
    TempFile temp(UniqueName(folder, "." + archive.filename().string()));
    {
      std::ifstream in(copy.Path(), std::ios::binary);
      if (!in) throw std::runtime_error("the copy '" + copy.Path().string() + "' cannot be read");
      std::error_code ec;
      const std::uintmax_t size = fs::file_size(copy.Path(), ec);
      zipWriterCT zip(temp.Path());
      zip.BeginEntry(BackupEntryName(archive), DosDateTime(now), ZipNeedsZip64(size));
      std::vector<char> buf(kCopyChunk);
      std::uintmax_t done = 0;
      while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        const auto got = static_cast<size_t>(in.gcount());
        if (got == 0) break;
        zip.Write(std::string_view(buf.data(), got));
        done += got;
        op.SetProgress(80 + static_cast<int>(size ? 20 * done / size : 20));
        if (op.IsCancelled()) {
          result.aborted = true;
          return result;
        }
      }
      if (in.bad()) throw std::runtime_error("the copy '" + copy.Path().string() + "' cannot be read");
      zip.Finish();
    }
    std::error_code ec;
    fs::rename(temp.Path(), archive, ec);
    if (ec) throw std::runtime_error("the archive '" + archive.string() + "' cannot be written: " + ec.message());
    temp.Release();
  } catch (const std::exception &e) {
    database.Disconnect();
    throw std::runtime_error(SafeFormat("%s.BackupDatabase error: %s", {std::string("TMDIDbase"), std::string(e.what())}));
  }
  return result;
}
