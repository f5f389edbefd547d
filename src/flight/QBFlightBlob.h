// The flight's recorded data as the flight table stores it (column FLDATA):
// a 12-byte head (u32 size, record mode, flFlags, i16 interval, u16 sample
// count, u16 mark count), the samples (2 bytes in mode 1, else 3), the
// marks (u16 index, flag byte) and, when the flight has a track, one 20-byte
// track record per sample. All integers little-endian, no padding. The size
// counts 4 bytes more than the content holds; the writer stores them as
// zeros, the reader does not need them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "flight/QBGlobal.h"

// Most samples and marks the 16-bit counts of the blob hold.
constexpr std::int32_t kMaxBlobCount = 65535;

// Bytes of one sample in record mode `mode`: 2 for rmAltiEC, else 3.
int BlobSampleBytes(std::uint8_t mode);

// True when the head of a blob (at least its first 12 bytes) says that
// track records follow the marks: the size at offset 0 is greater than
// 16 + samples x sample bytes + 3 x marks. False for a shorter head.
bool BlobHasTrackData(std::string_view head);

// The blob of `flight`'s samples, marks and (with dtTrackEC) track. Speeds
// are stored as 0..255 km/h and temperatures as -128..127 degrees, clamped.
// Raises EFlDataError, naming the count, for a flight of more than
// kMaxBlobCount samples or marks, and for record mode rmNoneEC (such a
// flight has no blob).
std::string FlightDataToBlob(const flDataT &flight);

// Reads a blob into `flight`: record mode (and DataTypes from it, plus
// dtTrackEC with a track), flFlags, RecInt, samples, marks and track. The
// first sample's speed reads as 0. Raises EFlDataError, leaving `flight` as
// it was, when the blob is shorter than its head or than its size says,
// names no known record mode, has a size that neither the counts alone nor
// the counts with a track give, or has samples with an interval below 1 s.
void FlightDataFromBlob(std::string_view blob, flDataT &flight);
