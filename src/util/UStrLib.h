// Splitting, shortening and cleaning of single-byte texts, on std::string and
// on zero-terminated character buffers, plus a few small numeric helpers.
//
// Encoding: these routines work on bytes. A text is one byte per character
// (ASCII or the Windows Western European code page 1252); lengths and
// positions count bytes. FoldAccents maps code page 1252 letters, so a UTF-8
// text must be converted to that code page before it is folded (the
// instrument layer does so at its edge). Splitting and trimming only look at
// the ASCII delimiters and blanks, so they are safe on UTF-8 texts too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// ---- Word and token splitting ---------------------------------------------
// Words are counted from 0. Every character of Delims ends a word, so two
// delimiters in a row enclose an empty word and a leading delimiter makes
// word 0 empty ("a||b": "a", "", "b"; "|a": "", "a").

// 1 + the number of characters of S that belong to Delims (1 for "").
int WordCount(std::string_view Delims, std::string_view S);

// Word N of S; "" when S has fewer than N + 1 words or N is negative. A text
// without delimiters is its own word 0.
std::string ExtractWord(std::string_view Delims, std::string_view S, int N);

// ExtractWord with the arguments in the other order ("1.5,2.5" with ", "
// gives "1.5", "2.5", then ""). Each call returns its own text.
std::string ExtractToken(std::string_view S, std::string_view Delims, int N);

// Word N of the zero-terminated text P, copied into Dest, which holds
// DestSize bytes; a longer word is cut to DestSize - 1 bytes. A null P gives
// an empty Dest. Returns Dest (null only when Dest is null or DestSize is 0,
// in which case nothing is written).
char *StrExtractToken(const char *P, const char *Delims, char *Dest, std::size_t DestSize, int N);

// The first character of P that belongs to Chars; null when none does or
// when P or Chars is null.
const char *StrScanAny(const char *P, const char *Chars);

// Copies the part of P before the first Ch into Dest (all of P when Ch does
// not occur; cut to DestSize - 1 bytes). Returns the position behind that Ch,
// or the terminating zero of P when Ch does not occur, so a loop can go on
// until it gets an empty text. A null P gives an empty Dest and null.
// ("12:30" with ':' gives "12", then from the result "30" and the end.)
const char *StrNextToken(const char *P, char Ch, char *Dest, std::size_t DestSize);

// ---- Cleaning and shortening ----------------------------------------------

// S without leading and trailing blanks and control characters (bytes 0..32).
std::string TrimStr(std::string_view S);

// Removes leading and trailing blanks (byte 32 only) of P in place; returns P.
char *StrTrimBlanks(char *P);

// S without any character of Chars ("&Open" without "&" is "Open").
std::string RemoveChars(std::string_view S, std::string_view Chars);

// S with its ASCII letters in upper or lower case; other bytes (UTF-8
// sequences included) stay as they are.
std::string UpperAscii(std::string_view S);
std::string LowerAscii(std::string_view S);

// The same in place on a zero-terminated text; returns P.
char *StrRemoveChars(char *P, const char *Chars);

// S with every character that belongs to Chars replaced by Ch ("1.30" with
// ".,: " and ':' gives "1:30").
std::string ReplaceChars(std::string_view S, std::string_view Chars, char Ch);

// S itself when it has at most MaxLen characters; otherwise its head, "..."
// and its tail, MaxLen characters in all. The head is MaxLen / 5 characters,
// at least 3 (all of MaxLen when MaxLen < 4): 26 letters to 10 give
// "abc...wxyz", a 40-character path to 20 keeps 4 + "..." + 13.
std::string ShortenStr(std::string_view S, int MaxLen);

// The same in place on a zero-terminated text (the result is never longer
// than the text); returns P.
char *ShortenPStr(char *P, std::uint16_t MaxLen);

// S cut to MaxLen characters when MaxLen > 0, then every accented letter of
// code page 1252 (A, E, I, O, U, N with accents, and c with cedilla) replaced
// by its plain letter: "Z\xFCrich" gives "Zurich". Other bytes stay.
std::string FoldAccents(std::string_view S, int MaxLen);

// A string copy of a zero-terminated text; "" for null.
std::string PCharToStr(const char *P);

// S as a zero-terminated text in a buffer of this thread, valid until the
// next call on the same thread. For calls that need a C text.
const char *StrToTmpPChar(std::string_view S);

// ---- Numbers ---------------------------------------------------------------

// X rounded to N decimals (N clamped to 0..17) through its fixed-point text,
// so the result is the value the text shows: 2.346 with 2 gives 2.35.
// NaN and infinities come back unchanged.
double RoundToDecimals(int N, double X);

// Smaller and larger of two integers.
int IMin(int A, int B);
int IMax(int A, int B);

// Smaller (A when A < B, else B) and larger (B when B > A, else A).
double DMin(double A, double B);
double DMax(double A, double B);

// Smallest and largest element. Throws std::invalid_argument for an empty
// array.
double DMinOf(std::span<const double> Values);
double DMaxOf(std::span<const double> Values);

// Min(Max(Value, Lo), Hi): Hi wins when Lo > Hi.
int IClamp(int Value, int Lo, int Hi);
double DClamp(double Value, double Lo, double Hi);

// -1, 0 or 1 by the first of Count bytes that differ, compared unsigned;
// 0 when they all agree (or Count is 0).
int CompareBytes(const void *A, const void *B, std::size_t Count);
