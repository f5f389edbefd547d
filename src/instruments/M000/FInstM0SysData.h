// The settings image of the M000 GPS instruments: 453 bytes at addresses 0
// to 452, the instrument's own memory layout (numbers big-endian, texts
// blank-padded). It loads and saves as a settings file, tells the model and
// firmware it describes, and goes to and from the instrument through the
// sentence protocol; the send writes only the fields of the write map of
// the connected model's group.
//
// Model groups by type: A 13, 14; B 8, 9; C 18, 19; D 20, 21; E 22; F 25.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "instruments/FInstBase.h"

constexpr uint32_t kM0ImageSize = 453;

// The group letter of a type ('A' to 'F'); 0 for types outside the family.
char M0GroupOf(int instType);

// The width written at `address` when sending to a model of `group`; 0 when
// the address is not written. imageFirmware and instFirmware gate the
// fields that depend on the firmware ("3.23").
int M0WriteWidth(char group, uint32_t address, const std::string &imageFirmware,
                 const std::string &instFirmware);

class InstM0SysDataCT : public InstBaseDataCT {
 public:
  // configuredType: the configured instrument type (the settings' vario
  // type when empty); it picks the file dialogs' extension and the file
  // sizes IsValidSize accepts.
  explicit InstM0SysDataCT(std::function<int()> configuredType = {});

  // The model the image describes (model text at 129, brand byte at 186);
  // 0 when the text names no model.
  uint8_t ModelType() const;
  // The firmware at 159 as "%.2f" of a hundredth (a word on the types 18
  // to 22 and 25, a byte on the others).
  std::string FirmwareText() const;
  uint16_t SerialNumber() const;

  // Texts: the bytes up to the first NUL, trimmed, decoded from code page
  // 1252; SetText converts to code page 1252, cuts to the length and pads
  // with blanks.
  std::string GetText(uint32_t address, uint32_t length) const;
  void SetText(uint32_t address, uint32_t length, const std::string &text);
  std::string GetPilotName() const { return GetText(0, 17); }
  void SetPilotName(const std::string &v) { SetText(0, 17, v); }
  std::string GetGliderType() const { return GetText(192, 17); }
  void SetGliderType(const std::string &v) { SetText(192, 17, v); }
  std::string GetGliderId() const { return GetText(224, 17); }
  void SetGliderId(const std::string &v) { SetText(224, 17, v); }

  uint32_t BestLDAddr() const;
  uint32_t BestLDSpeedAddr() const;

  // Display fields layout flag of a page (0 to 2) of a set (0 normal, 1
  // final glide), and the active page of a set.
  uint32_t FieldsFlagAddr(int set, int page) const;
  int GetFieldsFlag(int set, int page) const;
  void SetFieldsFlag(int set, int page, int value);
  bool FieldsFlagChanged(int set, int page) const;
  uint32_t PageAddr(int set) const;
  int GetPage(int set) const;
  void SetPage(int set, int page);
  bool PageChanged(int set) const;

  // The base load; true only when the loaded image names a model.
  bool LoadFromFile(const std::string &fileName) override;
  // 453 always; 353 or 347 when the configured type is 8, 9, 13 or 14; 420
  // for 18 to 22 and 25.
  bool IsValidSize(int64_t size) const override;

  // Reads the 453 bytes into a buffer; only a whole image replaces the
  // document's (which then becomes unchanged). False otherwise, with the
  // failing address on the transfer's error line.
  bool ReceiveFromInstrument(const std::string &portName) override;
  // Writes the fields of the connected group's write map, then "PTLCONF,".
  // False for a model of another group (nothing written), a refused write
  // (the fields before it are written) or a cancel.
  bool SendToInstrument(const std::string &portName) override;

 private:
  int ConfiguredType() const;
  std::function<int()> configuredType_;
};
