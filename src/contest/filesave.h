// Writing a file so that a failure never destroys what was there: the bytes
// go to a working file of a name of its own beside the file
// (".Hollowmap.conf.~qbsave-AbC123" beside "Hollowmap.conf": the file's
// name, a marker no file of the user's bears, six random letters or
// digits; for a name too long for that, a cut of it and a hash of the whole
// name stand in its place, so that every name the system takes can be
// written), which then replaces the file in one rename. A name that is a
// symbolic link is followed: the file it points to is replaced (its working
// file made beside it), and the link stays. Only a regular file is replaced
// (or a new one made): a folder, a named pipe, a device or a socket stays
// as it is, and so does a file made read-only (that this user may not
// write, or that nobody may). The new file keeps the permissions of the
// file it replaces and, where the system lets it, its owner and group.
//
// A working file stays locked (flock) while its writer has it open. A
// writer killed in the middle leaves an unlocked working file behind; the
// next replacement of the same file removes it, and nothing else: a file
// of the user's that only looks alike (".f.olc.backup") stays. The log book
// program names and locks the working files of the files it writes (the
// tool's settings file among them) alike, so neither removes one that the
// other still writes.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace hm {

// The file that a replacement of `path` writes: `path`, or the file a
// symbolic link of that name points to, through any further links (a
// relative link read from its own folder: "conf/t.conf" -> "../mid/m.conf"
// -> "real/t.conf" gives "conf/../mid/real/t.conf"). The file need not
// exist. Empty for links in a circle or deeper than the system follows.
std::filesystem::path FileBehindLinks(const std::filesystem::path &path);

// Writes `bytes` in place of the file `path` (see above). False, with the
// old file untouched and no working file left, when anything fails; `why`
// then says why in the tool's language ("Sie ist schreibgeschützt.", "Sie
// ist eine FIFO (benannte Pipe), keine gewöhnliche Datei."), a reason the
// tool has no sentence of in the system's own words of that language ("Auf
// dem Gerät ist kein Speicherplatz mehr verfügbar.").
bool ReplaceFileContents(const std::filesystem::path &path, std::string_view bytes, std::string *why = nullptr);

// Removes the file `path` names: the file behind its links, which stay.
// True when no file is left there (also when there was none); false, with
// nothing removed, for what is no regular file (a folder, a device), a file
// left as it is (read-only), and links in a circle.
bool RemoveFileBehindLinks(const std::filesystem::path &path);

}  // namespace hm
