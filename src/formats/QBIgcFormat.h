// The IGC flight file as a format of the registry: reads IGC text into a
// flight through the IGC reader (flight/QBIgcLib.h). Writing IGC is the
// IGC writer's work; this format only reads.
#pragma once

#include "flight/QBIgcLib.h"
#include "formats/QBFileFormat.h"

class IgcFormatCT : public ModelFormatIntf<flDataT> {
 public:
  FormatDataET Data() const override { return FormatDataET::fdFlightEC; }
  unsigned Caps() const override { return fcReadEC; }
  // Yes when the text begins with an A record (manufacturer and logger id)
  // followed by H or B records; Maybe when it has no A record but a date
  // header ("HFDTE...") or a fix; No otherwise.
  SniffET Sniff(std::string_view head) const override;
  // The header pass and the conversion of IgcDataCT: the UTC offset may be
  // asked (IgcHooksT), the claim file beside `source` is read when it is a
  // file name. Raises EIgcError naming source and the refused line when
  // the text holds no usable fix.
  void Read(std::string_view bytes, const std::string &source, flDataT &flight, OperationIntf &op) const override;

  static std::unique_ptr<FileFormatIntf> Create() { return std::make_unique<IgcFormatCT>(); }
};
