#include "instruments/FInstBase.h"

#include "instruments/FInstTypes.h"
#include "platform/config/RegistryStore.h"
#include "util/UFileReplace.h"
#include "platform/langmod/FileReadText.h"
#include "platform/langmod/ULangLib.h"
#include "util/UInputFile.h"
#include "util/UNumText.h"
#include "util/USafeFormat.h"
#include "util/UUserDialogs.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

// The folder part of a path, with its trailing "/"; empty when none.
std::string FolderOf(const std::string &path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// ---------------------------------------------------------------------------

InstBaseCT::InstBaseCT() = default;

void InstBaseCT::SaveToFile(const std::string &fileName) { fileName_ = fileName; }

bool InstBaseCT::LoadFromFile(const std::string &fileName) {
  fileName_ = fileName;
  return false;
}

bool InstBaseCT::SendToInstrument(const std::string &) { return false; }

bool InstBaseCT::ReceiveFromInstrument(const std::string &) { return false; }

void InstBaseCT::LoadDialogSettings(const std::string &regKey) {
  // The key is opened for reading, never created; any failure ends the
  // reading silently.
  try {
    RegStoreCT key(regKey);
    if (!key.SectionExists("")) return;
    auto readDir = [&](const char *name, InstFileDialogT &dialog) {
      if (auto value = key.Read("", name)) dialog.initialDir = *value;
    };
    // A filter index that is missing or no number ends the reading: the
    // values after it keep what they were.
    auto readFilter = [&](const char *name, InstFileDialogT &dialog) {
      auto value = key.Read("", name);
      auto n = value ? ParseIntDot(*value) : std::nullopt;
      if (!n || *n < 0 || *n > 1000) return false;
      dialog.filterIndex = static_cast<int>(*n);
      return true;
    };
    readDir("OpenDir", openDialog_);
    if (!readFilter("OpenFilter", openDialog_)) return;
    readDir("SaveDir", saveDialog_);
    readFilter("SaveFilter", saveDialog_);
  } catch (const std::exception &) {
  }
}

void InstBaseCT::SaveDialogSettings(const std::string &regKey) {
  try {
    RegStoreCT key(regKey);
    RegStoreCT::UpdateScope update(key);
    key.Write("", "OpenDir", openDialog_.initialDir);
    key.Write("", "OpenFilter", IntToStrDot(openDialog_.filterIndex));
    key.Write("", "SaveDir", saveDialog_.initialDir);
    key.Write("", "SaveFilter", IntToStrDot(saveDialog_.filterIndex));
    update.Commit();
  } catch (const std::exception &) {
    // The folders are a convenience; a settings file that cannot be
    // written loses them and nothing else.
  }
}

std::string InstBaseCT::RunDialog(InstFileDialogT &dialog, bool save) {
  if (dialog.onTypeChange) dialog.onTypeChange(dialog);
  FileDialogRequestT request;
  request.save = save;
  request.title = dialog.title;
  request.filter = dialog.filter;
  request.filterIndex = std::max(0, dialog.filterIndex - 1);
  request.defaultExt = dialog.defaultExt;
  request.initialDir = dialog.initialDir;
  request.fileName = dialog.fileName;
  request.overwritePrompt = save;
  request.mustExist = !save;
  FileDialogResultT result = UserDialogs().FileDialog(request);
  if (!result.ok()) return {};
  const std::string &chosen = result.paths.front();
  dialog.fileName = chosen;
  dialog.filterIndex = result.filterIndex + 1;
  if (std::string folder = FolderOf(chosen); !folder.empty()) dialog.initialDir = folder;
  return chosen;
}

bool InstBaseCT::SaveAs(bool ask) {
  if (ask) {
    if (!IsModified()) return true;
    MsgResultET answer = UserDialogs().MessageBox(GetLangStr(1215), GetLangStr(1214), MsgIconET::miQuestionEC,
                                                  MsgButtonsET::mbYesNoCancelEC);
    if (answer == MsgResultET::mrCancelEC) return false;
    if (answer == MsgResultET::mrNoEC) return true;
  }
  saveDialog_.fileName = fileName_;
  std::string chosen = RunDialog(saveDialog_, true);
  if (chosen.empty()) return false;
  try {
    SaveToFile(chosen);
  } catch (const EInstNotSaved &) {
    // The user was told; a close or a load that asked for this save must
    // not go on as if the changes were kept.
    return false;
  }
  fileName_ = chosen;
  return true;
}

bool InstBaseCT::Open(bool askSave) {
  if (askSave && !SaveAs(true)) return false;
  openDialog_.fileName = fileName_;
  if (std::string folder = FolderOf(fileName_); !folder.empty()) openDialog_.initialDir = folder;
  std::string chosen = RunDialog(openDialog_, false);
  if (chosen.empty()) return false;
  bool result = LoadFromFile(chosen);
  fileName_ = chosen;
  modified_ = false;
  return result;
}

// ---------------------------------------------------------------------------

std::string TitledFileName(const std::string &fileName) {
  std::error_code ec;
  return !fileName.empty() && std::filesystem::is_regular_file(fileName, ec) ? fileName : std::string();
}

// ---------------------------------------------------------------------------

InstBaseDataCT::InstBaseDataCT(uint32_t firstAddr, uint32_t lastAddr) : firstAddr_(firstAddr), lastAddr_(lastAddr) {
  if (lastAddr < firstAddr || lastAddr - firstAddr >= (64u << 20))
    throw std::invalid_argument("instrument image: bad address range");
  image_.assign(size_t(lastAddr - firstAddr) + 1, 0);
  orig_ = image_;
}

bool InstBaseDataCT::IsModified() const { return image_ != orig_; }

bool InstBaseDataCT::IsValidSize(int64_t size) const { return size == static_cast<int64_t>(image_.size()); }

void InstBaseDataCT::SetModified(bool value) {
  modified_ = value;
  if (!value) orig_ = image_;
  if (!updateLock_ && OnChange) OnChange();
}

void InstBaseDataCT::SetUpdateLock(bool value) {
  updateLock_ = value;
  if (!value && OnChange) OnChange();
}

bool InstBaseDataCT::LoadFromFile(const std::string &fileName) {
  // No name: no settings file was ever taken for the instrument (a first
  // start without a default file), which is said as such.
  if (fileName.empty()) throw EInstError(GetLangStr(1566));
  // Everything is read into a copy first: a failure leaves the document as
  // it was.
  std::vector<uint8_t> image = image_;
  std::string cause;
  try {
    // Only a regular file is opened, and only one of a size an image can
    // have is read: a FIFO, device or folder is refused before it is opened.
    InputFileCT in(fileName);
    std::optional<std::string> bytes;
    if (!in.IsOpen())
      cause = FileReadReason(in.Error());
    else if (!IsValidSize(static_cast<int64_t>(in.Size())))
      cause = GetLangStr(1542);
    else if (!(bytes = in.ReadAll(in.Size())))
      cause = in.Error() == EFBIG ? GetLangStr(1542) : FileReadReason(in.Error());
    else if (bytes->size() != in.Size() || bytes->size() > image.size())
      cause = GetLangStr(1542);
    else
      std::copy(bytes->begin(), bytes->end(), image.begin());  // a shorter image of its kind fills the front
  } catch (const std::exception &e) {
    cause = e.what();
  }
  if (!cause.empty()) throw EInstError(SafeFormat(GetLangStr(1544), {fileName}) + "\n" + cause);
  image_.swap(image);
  fileName_ = fileName;
  SetModified(false);
  return true;
}

void InstBaseDataCT::SaveToFile(const std::string &fileName) {
  try {
    WriteFileReplacing(fileName, std::string_view(reinterpret_cast<const char *>(image_.data()), image_.size()));
  } catch (const std::system_error &e) {
    throw EInstError(FileWriteError(fileName, e.code().value()));
  }
  fileName_ = fileName;
  SetModified(false);
}

void InstBaseDataCT::SetImage(std::span<const uint8_t> source) {
  if (source.size() != image_.size()) throw std::invalid_argument("instrument image: wrong image size");
  std::copy(source.begin(), source.end(), image_.begin());
}

void InstBaseDataCT::ReadBlock(uint32_t offset, uint32_t count, void *dest) const {
  if (offset > image_.size() || count > image_.size() - offset)
    throw std::out_of_range("instrument image: block outside the image");
  std::copy_n(image_.begin() + offset, count, static_cast<uint8_t *>(dest));
}

void InstBaseDataCT::WriteBlock(uint32_t offset, uint32_t count, const void *source) {
  if (offset > image_.size() || count > image_.size() - offset)
    throw std::out_of_range("instrument image: block outside the image");
  std::copy_n(static_cast<const uint8_t *>(source), count, image_.begin() + offset);
}

uint32_t InstBaseDataCT::Index(uint32_t addr, uint32_t width) const {
  if (addr < firstAddr_ || addr - firstAddr_ > image_.size() || width > image_.size() - (addr - firstAddr_))
    throw std::out_of_range("instrument image: address " + std::to_string(addr) + " outside " +
                            std::to_string(firstAddr_) + ".." + std::to_string(lastAddr_));
  return addr - firstAddr_;
}

uint8_t InstBaseDataCT::GetByte(uint32_t addr) const { return image_[Index(addr, 1)]; }

uint8_t InstBaseDataCT::GetOrigByte(uint32_t addr) const { return orig_[Index(addr, 1)]; }

int8_t InstBaseDataCT::GetShortInt(uint32_t addr) const { return static_cast<int8_t>(image_[Index(addr, 1)]); }

int16_t InstBaseDataCT::GetWord(uint32_t addr) const {
  uint32_t i = Index(addr, 2);
  return static_cast<int16_t>(image_[i] | (image_[i + 1] << 8));
}

uint32_t InstBaseDataCT::GetInt24(uint32_t addr) const {
  uint32_t i = Index(addr, 3);
  return image_[i] | (image_[i + 1] << 8) | (uint32_t(image_[i + 2]) << 16);
}

uint32_t InstBaseDataCT::GetOrigInt24(uint32_t addr) const {
  uint32_t i = Index(addr, 3);
  return orig_[i] | (orig_[i + 1] << 8) | (uint32_t(orig_[i + 2]) << 16);
}

void InstBaseDataCT::StoreBytes(uint32_t addr, uint32_t value, uint32_t width) {
  uint32_t i = Index(addr, width);
  bool changed = false;
  for (uint32_t k = 0; k < width; ++k) {
    auto b = static_cast<uint8_t>(value >> (8 * k));
    changed |= image_[i + k] != b;
    image_[i + k] = b;
  }
  if (changed) SetModified(true);
}

void InstBaseDataCT::SetByte(uint32_t addr, uint8_t value) { StoreBytes(addr, value, 1); }

void InstBaseDataCT::SetShortInt(uint32_t addr, int8_t value) { StoreBytes(addr, static_cast<uint8_t>(value), 1); }

void InstBaseDataCT::SetWord(uint32_t addr, int32_t value) { StoreBytes(addr, static_cast<uint32_t>(value), 2); }

void InstBaseDataCT::SetInt24(uint32_t addr, uint32_t value) { StoreBytes(addr, value, 3); }

bool InstBaseDataCT::IsRangeModified(uint32_t addr, uint32_t count) const {
  uint32_t i = Index(addr, count);
  return !std::equal(image_.begin() + i, image_.begin() + i + count, orig_.begin() + i);
}

bool InstBaseDataCT::IsBitModified(uint32_t addr, uint8_t mask) const {
  uint32_t i = Index(addr, 1);
  return ((image_[i] ^ orig_[i]) & mask) != 0;
}

// ---------------------------------------------------------------------------

std::string XmlParseFailureText(const EDOMParseError &e, bool fromFile) {
  return SafeFormat(TranslateStr(fromFile ? "{1859:0}" : "{1859:1}"), {e.Line(), e.Column(), e.Reason()});
}

InstServiceDataCT::InstServiceDataCT() {
  for (InstFileDialogT *d : {&OpenDialog(), &SaveDialog()}) {
    d->defaultExt = "fsx";
    d->filter = "Instrument Factory Settings (*.fsx)|*.fsx";
    d->filterIndex = 1;
  }
}

bool InstServiceDataCT::LoadFromFile(const std::string &fileName) {
  std::string cause;
  try {
    doc_.LoadFromFile(fileName);
  } catch (const EDOMParseError &e) {
    cause = XmlParseFailureText(e, true);
  } catch (const std::exception &e) {
    cause = e.what();  // a file that cannot be read, in the loaded language
  }
  if (!cause.empty()) throw EInstError(SafeFormat(GetLangStr(1544), {fileName}) + "\n" + cause);
  fileName_ = fileName;
  modified_ = false;
  return true;
}

void InstServiceDataCT::SaveToFile(const std::string &fileName) {
  try {
    doc_.SaveToFile(fileName);
  } catch (const EDOMWriteError &e) {
    throw EInstError(e.what());
  }
  fileName_ = fileName;
}

std::string InstServiceDataCT::GetXmlText() const { return doc_.SaveToXML(); }

void InstServiceDataCT::SetXmlText(const std::string &text) {
  try {
    doc_.LoadFromXML(text);
  } catch (const EDOMParseError &e) {
    throw EInstError(XmlParseFailureText(e, false));
  }
  modified_ = true;
}
