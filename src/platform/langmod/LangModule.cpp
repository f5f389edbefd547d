#include "platform/langmod/LangModule.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "util/UUtf8.h"

namespace {

bool Fail(LangLoadErrorT *error, int code, std::string text) {
  if (error) {
    error->code = code;
    error->text = std::move(text);
  }
  return false;
}

}  // namespace

std::unique_ptr<LangModuleCT> LangModuleCT::LoadFile(const std::filesystem::path &path,
                                                     LangLoadErrorT *error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    Fail(error, EISDIR, std::strerror(EISDIR));
    return nullptr;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    int code = errno ? errno : ENOENT;
    Fail(error, code, std::strerror(code));
    return nullptr;
  }
  std::string bytes;
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    bytes.append(buf, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kMaxFileSize) {
      Fail(error, EFBIG, std::strerror(EFBIG));
      return nullptr;
    }
  }
  if (in.bad()) {
    Fail(error, EIO, std::strerror(EIO));
    return nullptr;
  }
  auto module = Parse(bytes, path.filename().string(), error);
  if (module) module->path_ = path;
  return module;
}

std::unique_ptr<LangModuleCT> LangModuleCT::Parse(std::string_view bytes, const std::string &sourceName,
                                                  LangLoadErrorT *error) {
  std::unique_ptr<LangModuleCT> module(new LangModuleCT);
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (std::size_t bad = FindInvalidUtf8(bytes); bad != std::string_view::npos) {
    Fail(error, EILSEQ, sourceName + ": not UTF-8 text at byte " + std::to_string(bad));
    return nullptr;
  }
  bool haveName = false, haveId = false;
  std::size_t lineNo = 0;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto lineError = [&](const std::string &what) {
      Fail(error, EINVAL,
           sourceName + ", line " + std::to_string(lineNo) + ": " + what + ": " + std::string(line.substr(0, 80)));
      return nullptr;
    };
    if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#') continue;

    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return lineError("no '='");
    std::string_view key = line.substr(0, eq);
    std::string_view raw = line.substr(eq + 1);

    // "=text" has an empty key: it is no header and fails as a text number.
    if (!key.empty() && key.front() == '@') {
      if (key == "@LanguageName") {
        if (haveName) return lineError("second language name");
        module->languageName_ = std::string(raw);
        haveName = true;
      } else if (key == "@LanguageId") {
        if (haveId) return lineError("second language id");
        int id = 0;
        if (raw.empty() || raw.size() > 5) return lineError("language id is not a number");
        for (char c : raw) {
          if (c < '0' || c > '9') return lineError("language id is not a number");
          id = id * 10 + (c - '0');
        }
        module->languageId_ = id;
        haveId = true;
      } else {
        return lineError("unknown header");
      }
      continue;
    }

    // "<number>=": at most five digits, 0..65535.
    if (key.empty() || key.size() > 5) return lineError("text number expected");
    unsigned id = 0;
    for (char c : key) {
      if (c < '0' || c > '9') return lineError("text number expected");
      id = id * 10 + static_cast<unsigned>(c - '0');
    }
    if (id > 0xFFFF) return lineError("text number above 65535");

    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
      char c = raw[i];
      if (c != '\\') {
        text += c;
        continue;
      }
      if (i + 1 >= raw.size()) return lineError("'\\' at the end of the text");
      char e = raw[++i];
      if (e == 'n')
        text += '\n';
      else if (e == 't')
        text += '\t';
      else if (e == '\\')
        text += '\\';
      else
        return lineError(std::string("unknown escape '\\") + e + "'");
    }
    if (!module->texts_.emplace(id, std::move(text)).second) return lineError("text number defined twice");
  }
  if (!haveName) {
    Fail(error, EINVAL, sourceName + ": no @LanguageName line");
    return nullptr;
  }
  if (!haveId) {
    Fail(error, EINVAL, sourceName + ": no @LanguageId line");
    return nullptr;
  }
  return module;
}

const std::string *LangModuleCT::Find(unsigned id) const {
  auto it = texts_.find(id);
  return it == texts_.end() ? nullptr : &it->second;
}

std::vector<unsigned> LangModuleCT::Ids() const {
  std::vector<unsigned> ids;
  ids.reserve(texts_.size());
  for (const auto &entry : texts_) ids.push_back(entry.first);
  return ids;
}
