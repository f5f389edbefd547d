// Instrument documents: everything the program exchanges with an instrument
// besides flights (settings images, waypoint, route and airspace lists,
// factory settings). A document knows its file, loads and saves it through
// the usual open and save dialogs (whose folders and filters it remembers in
// the settings), tracks whether it was changed, and can be sent to or
// received from the instrument.
//
//   InstBaseCT         the base of all of them
//   InstBaseDataCT     a copy of an address range of the instrument's memory,
//                      with a reference copy for change tracking
//   InstServiceDataCT  the XML factory-settings document (".fsx")
//   EInstError         failures of instrument files and communication
//
// Loads and saves never leave a document or a file half done: a failed load
// leaves the document as it was (file name and modified state included), and
// a save writes a temporary file that replaces the old one only when
// complete, raising EInstError when it cannot.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/xml/UXmlLib.h"

// Failure of an instrument file or of a transfer; the message says it all.
class EInstError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A save that wrote nothing, raised after the user was told why (a file
// format without writer). SaveAs takes it as "not saved"; to every other
// caller it is a failed save like any other.
class EInstNotSaved : public EInstError {
 public:
  using EInstError::EInstError;
};

// One of a document's two file dialogs: what it starts with the next time.
struct InstFileDialogT {
  std::string title;
  std::string filter;       // "Description (*.ext)|*.ext|..."
  int filterIndex = 1;      // from 1
  std::string defaultExt;   // without the dot
  std::string initialDir;
  std::string fileName;
  // Runs once before the dialog shows, so the owner can adjust extension,
  // file name or filter (the document's type-change event).
  std::function<void(InstFileDialogT &)> onTypeChange;
};

class InstBaseCT {
 public:
  InstBaseCT();
  virtual ~InstBaseCT() = default;
  InstBaseCT(const InstBaseCT &) = delete;
  InstBaseCT &operator=(const InstBaseCT &) = delete;

  const std::string &FileName() const { return fileName_; }
  void SetFileName(const std::string &name) { fileName_ = name; }

  // True when the document holds changes not yet saved.
  virtual bool IsModified() const { return modified_; }
  // Writes the document to the file; the base only takes the name.
  virtual void SaveToFile(const std::string &fileName);
  // Reads the document from the file; the base only takes the name and
  // returns false (nothing read).
  virtual bool LoadFromFile(const std::string &fileName);
  virtual void SetModified(bool value) { modified_ = value; }
  // Reads "OpenDir", "OpenFilter", "SaveDir" and "SaveFilter" from the
  // settings key ("Software\Velmar\Quillbar\Vario\Service"), in this
  // order; a missing or bad filter number ends the reading, a missing
  // folder keeps the dialog's. Nothing when the key is missing.
  virtual void LoadDialogSettings(const std::string &regKey);
  // Writes the same four values; failures are ignored.
  virtual void SaveDialogSettings(const std::string &regKey);
  // Transfers with the instrument; the base does nothing and returns false.
  virtual bool SendToInstrument(const std::string &portName);
  virtual bool ReceiveFromInstrument(const std::string &portName);

  // Saves through the save dialog. With ask, an unchanged document gives
  // true at once, and a changed one asks first whether to save (Cancel:
  // false; No: true, nothing saved). False when the dialog is cancelled
  // or the save wrote nothing (EInstNotSaved: the document keeps its
  // changes); other failures of the save propagate. Either way the file
  // name stays as it was.
  bool SaveAs(bool ask);
  // Loads through the open dialog, after offering to save the changes when
  // askSave. False when cancelled (or the save question was); otherwise
  // LoadFromFile's result, and the document takes the chosen name and is
  // unchanged. Failures of the load propagate and change nothing.
  bool Open(bool askSave);

  InstFileDialogT &OpenDialog() { return openDialog_; }
  InstFileDialogT &SaveDialog() { return saveDialog_; }

 protected:
  std::string fileName_;
  bool modified_ = false;

 private:
  // Runs a dialog through the program's dialog interface; the chosen path,
  // or empty when cancelled. Remembers the chosen folder and filter.
  std::string RunDialog(InstFileDialogT &dialog, bool save);

  InstFileDialogT openDialog_;
  InstFileDialogT saveDialog_;
};

// The file name a window shows in its title for a document's file: the name
// when such a file exists, else empty (a default name not saved yet, a
// remembered file since removed), so that no window is titled with a file
// that is not there.
std::string TitledFileName(const std::string &fileName);

// A settings image: the instrument's memory from FirstAddr to LastAddr.
// Addresses are instrument addresses (image index = address - FirstAddr);
// every accessor needs its whole width inside the range and raises
// std::out_of_range otherwise. Multi-byte values are stored low byte first.
class InstBaseDataCT : public InstBaseCT {
 public:
  // Throws std::invalid_argument when lastAddr < firstAddr.
  InstBaseDataCT(uint32_t firstAddr, uint32_t lastAddr);

  uint32_t FirstAddr() const { return firstAddr_; }
  uint32_t LastAddr() const { return lastAddr_; }
  uint32_t ImageSize() const { return static_cast<uint32_t>(image_.size()); }

  // Modified exactly when the current image differs from the reference
  // image (the image of the last load, save or accepted transfer).
  bool IsModified() const override;
  // Writes the current image; on success the document is unchanged.
  // Raises EInstError when the file cannot be written.
  void SaveToFile(const std::string &fileName) override;
  // Reads a file that passes IsValidSize into the image; on success the
  // image becomes the reference and OnChange fires. Raises EInstError with
  // text 1544 (file name) and the cause in the program's language (text
  // 1542 for a wrong size, checked before reading; a missing file, no
  // permission, a folder: platform/langmod/FileReadText.h), or with text
  // 1566 alone for an empty name (no settings file known yet). A folder,
  // FIFO or device is refused before it is opened.
  bool LoadFromFile(const std::string &fileName) override;
  // False makes the current image the reference; then OnChange fires unless
  // the update lock is set.
  void SetModified(bool value) override;
  // Whether a file of `size` bytes can be an image; base: the image size.
  virtual bool IsValidSize(int64_t size) const;

  // Copies a whole image (exactly ImageSize() bytes, else
  // std::invalid_argument) into the current image; fires nothing.
  void SetImage(std::span<const uint8_t> source);
  // Copy bytes at an image offset (not an address); fire nothing.
  void ReadBlock(uint32_t offset, uint32_t count, void *dest) const;
  void WriteBlock(uint32_t offset, uint32_t count, const void *source);
  std::span<const uint8_t> GetImage() const { return image_; }
  std::span<const uint8_t> GetOrigImage() const { return orig_; }

  uint8_t GetByte(uint32_t addr) const;
  uint8_t GetOrigByte(uint32_t addr) const;
  int8_t GetShortInt(uint32_t addr) const;
  int16_t GetWord(uint32_t addr) const;
  // 0 to 16777215, from the current or the reference image.
  uint32_t GetInt24(uint32_t addr) const;
  uint32_t GetOrigInt24(uint32_t addr) const;

  // Store a value when it differs from the current one, then
  // SetModified(true); an equal value changes and fires nothing. SetWord
  // stores the low 16 bits, SetInt24 the low 24 bits of the value.
  void SetByte(uint32_t addr, uint8_t value);
  void SetShortInt(uint32_t addr, int8_t value);
  void SetWord(uint32_t addr, int32_t value);
  void SetInt24(uint32_t addr, uint32_t value);

  // Any of `count` bytes from addr differs from the reference image.
  bool IsRangeModified(uint32_t addr, uint32_t count) const;
  // (current xor reference) and mask is not 0 at addr.
  bool IsBitModified(uint32_t addr, uint8_t mask) const;

  // While set, changes fire no OnChange; releasing fires it once.
  void SetUpdateLock(bool value);
  bool UpdateLock() const { return updateLock_; }

  std::function<void()> OnChange;

 private:
  // Image index of `width` bytes at addr; throws std::out_of_range.
  uint32_t Index(uint32_t addr, uint32_t width) const;
  void StoreBytes(uint32_t addr, uint32_t value, uint32_t width);

  uint32_t firstAddr_, lastAddr_;
  std::vector<uint8_t> image_;
  std::vector<uint8_t> orig_;
  bool updateLock_ = false;
};

// Why a file (`fromFile`) or a typed text is no well-formed XML, in the
// loaded language: the line, the column and the parser's words.
std::string XmlParseFailureText(const EDOMParseError &e, bool fromFile);

// The factory-settings document: an XML document in a file with the
// extension "fsx". Its modified state is the base flag.
class InstServiceDataCT : public InstBaseCT {
 public:
  InstServiceDataCT();

  // Writes the document (replacing the file only when complete); the
  // modified state does not change. Raises EInstError naming the file and
  // why in the loaded language (FileWriteError).
  void SaveToFile(const std::string &fileName) override;
  // Loads the document; on success it is unchanged and the result true.
  // Raises EInstError naming the file, with why on the next line (a file
  // that cannot be read, or where the XML breaks), and the document stays
  // as it was.
  bool LoadFromFile(const std::string &fileName) override;

  // The document as XML text (UTF-8).
  std::string GetXmlText() const;
  // Replaces the document by the parsed text (its encoding read from the
  // text) and marks it changed. Raises EInstError saying where the XML
  // breaks; the document then stays.
  void SetXmlText(const std::string &text);

  XMLDocumentCT &Document() { return doc_; }
  const XMLDocumentCT &Document() const { return doc_; }

 private:
  XMLDocumentCT doc_{true};
};
