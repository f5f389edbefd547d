// The previous generation's three flight file kinds as formats of the
// registry: the object-stream flight file (".flt"), the flight text and the
// text flight list (both ".txt"). Each reads one file into a legacyFileT
// (formats/QBLegacyImport.h) for the log book writer; none writes.
#pragma once

#include "formats/QBFileFormat.h"
#include "formats/QBLegacyImport.h"

class LegacyObjectFormatCT : public ModelFormatIntf<legacyFileT> {
 public:
  FormatDataET Data() const override { return FormatDataET::fdLogBookEC; }
  unsigned Caps() const override { return fcReadEC; }
  // Yes when the file begins with the header object and "VTK060" and a NUL.
  SniffET Sniff(std::string_view head) const override;
  // ImportLegacyObjectFile; a file it does not take raises EParseError.
  void Read(std::string_view bytes, const std::string &source, legacyFileT &file, OperationIntf &op) const override;
  static std::unique_ptr<FileFormatIntf> Create() { return std::make_unique<LegacyObjectFormatCT>(); }
};

class LegacyFlightTextFormatCT : public ModelFormatIntf<legacyFileT> {
 public:
  FormatDataET Data() const override { return FormatDataET::fdLogBookEC; }
  unsigned Caps() const override { return fcReadEC; }
  // Yes when line 1 begins with "VEL" and a blank.
  SniffET Sniff(std::string_view head) const override;
  void Read(std::string_view bytes, const std::string &source, legacyFileT &file, OperationIntf &op) const override;
  static std::unique_ptr<FileFormatIntf> Create() { return std::make_unique<LegacyFlightTextFormatCT>(); }
};

class LegacyFlightListFormatCT : public ModelFormatIntf<legacyFileT> {
 public:
  FormatDataET Data() const override { return FormatDataET::fdLogBookEC; }
  unsigned Caps() const override { return fcReadEC; }
  // Maybe when the beginning holds a marker line "-1111" (the sample lines
  // before it are plain numbers), No otherwise.
  SniffET Sniff(std::string_view head) const override;
  void Read(std::string_view bytes, const std::string &source, legacyFileT &file, OperationIntf &op) const override;
  static std::unique_ptr<FileFormatIntf> Create() { return std::make_unique<LegacyFlightListFormatCT>(); }
};
