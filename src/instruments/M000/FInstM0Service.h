// The factory-settings document of the M000 instruments: an ".fsx" XML
// document naming a model and firmware and the memory cells to set,
//   <Instrument type="N060 GPS" version="3.23"><Value addr="73" value="12"/>...
// Sent only to the very model and firmware it names.
#pragma once

#include <string>

#include "instruments/FInstBase.h"

class InstM0ServiceDataCT : public InstServiceDataCT {
 public:
  // Writes every Value (its low byte) in document order, then "PTLCONF,".
  // False when the instrument was not identified, is another model or
  // firmware (nothing written), a write went unanswered (the send stops
  // there, no "PTLCONF,") or on cancel. Raises EInstError saying why in
  // the loaded language, before anything is sent, for a document without
  // data, without <Instrument>, without <Value>, or with an address that is
  // no number.
  bool SendToInstrument(const std::string &portName) override;
};
