// The flight list and decoder of the GPS instruments whose memory holds IGC
// text: the instrument side of the IGC reader (flight/QBIgcLib.h), which
// reads the text.
#pragma once

#include <string>

#include "flight/QBGlobal.h"
#include "flight/QBIgcLib.h"
#include "instruments/FInstTypes.h"

// The flight list of a memory image that holds IGC text (the types whose
// row names the IGC reader as their directory: 8, 9, 12, 13, 14, 18 to 22,
// 25): zero-fills dir, reads the text, replaces the image by the normalised
// text (CR LF line ends, the asked UTC offset line added, what stands before
// the first record dropped as IgcTextOfImage drops it; Used() its length,
// Size() one more) and puts the header into the first entry. Returns 1, or 0
// for other types or an image without data (Used() 0).
// Raises the reader's EIgcError (IgcDataCT::RequireFix), changing nothing,
// when the text holds no usable fix.
int ReadIgcFlightDir(instMemRecT &memRec, flDirListT &dir);
// Open file's look at an IGC text before its list opens: raises the
// reader's EIgcError, naming fileName and the first B record refused, when
// the image holds IGC records and no fix the reader counts
// (MemImageIgcText itRecordsEC); nothing for any other image.
void RefuseIgcTextWithoutFix(const instMemRecT &memRec, const std::string &fileName);
// Converts the IGC text of a memory image (the types that deliver IGC text:
// 8, 9, 12, 13, 14, 18 to 30) into flight; fileName is the IGC file the
// text came from or was stored in (its claim file is looked up beside it).
// Other types and an image without data leave flight as it was; a text
// without a usable fix raises EIgcError.
void DecodeIgcFlight(const instMemRecT &memRec, flDataT &flight, const std::string &fileName);

// Registers the two routines above as the IGC reader's directory reader and
// decoder in the type table (family ifIgcFileEC). The program does it at
// start.
void RegisterIgcInstRoutines();
