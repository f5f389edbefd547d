#include "util/UStrLib.h"

#include "util/UNumText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

bool IsDelim(char c, std::string_view Delims) { return Delims.find(c) != std::string_view::npos; }

// Start and length of word N of S, or nothing when S has fewer words.
bool FindWord(std::string_view Delims, std::string_view S, int N, std::size_t &Start, std::size_t &Len) {
  if (N < 0) return false;
  std::size_t pos = 0;
  for (int k = 0; k < N; ++k) {
    while (pos < S.size() && !IsDelim(S[pos], Delims)) ++pos;
    if (pos >= S.size()) return false;  // fewer than N delimiters
    ++pos;                              // behind the k-th delimiter
  }
  std::size_t end = pos;
  while (end < S.size() && !IsDelim(S[end], Delims)) ++end;
  Start = pos;
  Len = end - pos;
  return true;
}

// Copies at most DestSize - 1 bytes of Src into Dest and terminates it.
void CopyBounded(std::string_view Src, char *Dest, std::size_t DestSize) {
  std::size_t n = std::min(Src.size(), DestSize - 1);
  std::memcpy(Dest, Src.data(), n);
  Dest[n] = '\0';
}

// Number of head characters kept by ShortenStr; the tail gets the rest.
std::size_t ShortenHead(std::size_t MaxLen) {
  std::size_t head = MaxLen / 5;
  if (head < 3) head = MaxLen < 4 ? MaxLen : 3;
  return head;
}

// Accented letters of code page 1252 and their plain forms (there is no
// entry for the capital C with cedilla).
constexpr char kAccented[] =
    "\xC4\xC1\xC0\xC2\xC3\xCB\xC9\xC8\xCA\xCF\xCD\xCC\xCE\xD6\xD3\xD2\xD4\xD5\xDC\xDA\xD9\xDB\xD1"
    "\xE4\xE1\xE0\xE2\xE3\xE7\xEB\xE9\xE8\xEA\xEF\xED\xEC\xEE\xF6\xF3\xF2\xF4\xF5\xFC\xFA\xF9\xFB\xF1";
constexpr char kPlain[] = "AAAAAEEEEIIIIOOOOOUUUUNaaaaaceeeeiiiiooooouuuun";
static_assert(sizeof kAccented == sizeof kPlain);

constexpr std::array<char, 256> MakeFoldTable() {
  std::array<char, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<char>(i);
  for (std::size_t i = 0; i + 1 < sizeof kAccented; ++i)
    t[static_cast<unsigned char>(kAccented[i])] = kPlain[i];
  return t;
}
constexpr std::array<char, 256> kFoldTable = MakeFoldTable();

}  // namespace

int WordCount(std::string_view Delims, std::string_view S) {
  int n = 1;
  for (char c : S)
    if (IsDelim(c, Delims)) ++n;
  return n;
}

std::string ExtractWord(std::string_view Delims, std::string_view S, int N) {
  std::size_t start = 0, len = 0;
  if (!FindWord(Delims, S, N, start, len)) return {};
  return std::string(S.substr(start, len));
}

std::string ExtractToken(std::string_view S, std::string_view Delims, int N) {
  return ExtractWord(Delims, S, N);
}

char *StrExtractToken(const char *P, const char *Delims, char *Dest, std::size_t DestSize, int N) {
  if (!Dest || DestSize == 0) return nullptr;
  Dest[0] = '\0';
  if (!P) return Dest;
  std::string_view s(P);
  std::string_view d = Delims ? std::string_view(Delims) : std::string_view();
  std::size_t start = 0, len = 0;
  if (FindWord(d, s, N, start, len)) CopyBounded(s.substr(start, len), Dest, DestSize);
  return Dest;
}

const char *StrScanAny(const char *P, const char *Chars) {
  if (!P || !Chars) return nullptr;
  return std::strpbrk(P, Chars);
}

const char *StrNextToken(const char *P, char Ch, char *Dest, std::size_t DestSize) {
  if (Dest && DestSize > 0) Dest[0] = '\0';
  if (!P) return nullptr;
  // strchr would also find the terminating zero when Ch is 0; that case is
  // "Ch does not occur".
  const char *hit = Ch != '\0' ? std::strchr(P, Ch) : nullptr;
  std::size_t len = hit ? static_cast<std::size_t>(hit - P) : std::strlen(P);
  if (Dest && DestSize > 0) CopyBounded(std::string_view(P, len), Dest, DestSize);
  return hit ? hit + 1 : P + len;
}

std::string TrimStr(std::string_view S) {
  auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  std::size_t b = 0, e = S.size();
  while (b < e && isSpace(S[b])) ++b;
  while (e > b && isSpace(S[e - 1])) --e;
  return std::string(S.substr(b, e - b));
}

char *StrTrimBlanks(char *P) {
  if (!P) return P;
  std::size_t len = std::strlen(P);
  std::size_t b = 0;
  while (b < len && P[b] == ' ') ++b;
  while (len > b && P[len - 1] == ' ') --len;
  std::memmove(P, P + b, len - b);
  P[len - b] = '\0';
  return P;
}

std::string RemoveChars(std::string_view S, std::string_view Chars) {
  std::string r;
  r.reserve(S.size());
  for (char c : S)
    if (!IsDelim(c, Chars)) r += c;
  return r;
}

std::string UpperAscii(std::string_view S) {
  std::string r(S);
  for (char &c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string LowerAscii(std::string_view S) {
  std::string r(S);
  for (char &c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

char *StrRemoveChars(char *P, const char *Chars) {
  if (!P || !Chars) return P;
  std::string_view set(Chars);
  char *out = P;
  for (const char *in = P; *in; ++in)
    if (!IsDelim(*in, set)) *out++ = *in;
  *out = '\0';
  return P;
}

std::string ReplaceChars(std::string_view S, std::string_view Chars, char Ch) {
  std::string r(S);
  for (char &c : r)
    if (IsDelim(c, Chars)) c = Ch;
  return r;
}

std::string ShortenStr(std::string_view S, int MaxLen) {
  if (MaxLen < 0) MaxLen = 0;
  std::size_t max = static_cast<std::size_t>(MaxLen);
  if (S.size() <= max) return std::string(S);
  std::size_t head = ShortenHead(max);
  std::size_t tail = max > head + 3 ? max - head - 3 : 0;
  std::string r(S.substr(0, head));
  r += "...";
  r += S.substr(S.size() - tail);
  r.resize(std::min(r.size(), max));
  return r;
}

char *ShortenPStr(char *P, std::uint16_t MaxLen) {
  if (!P) return P;
  std::string s = ShortenStr(P, MaxLen);
  // The shortened text is never longer than P, so it fits in place.
  std::memcpy(P, s.c_str(), s.size() + 1);
  return P;
}

std::string FoldAccents(std::string_view S, int MaxLen) {
  if (MaxLen > 0 && S.size() > static_cast<std::size_t>(MaxLen)) S = S.substr(0, static_cast<std::size_t>(MaxLen));
  std::string r(S);
  for (char &c : r) c = kFoldTable[static_cast<unsigned char>(c)];
  return r;
}

std::string PCharToStr(const char *P) { return P ? std::string(P) : std::string(); }

const char *StrToTmpPChar(std::string_view S) {
  thread_local std::string buffer;
  buffer.assign(S);
  return buffer.c_str();
}

double RoundToDecimals(int N, double X) {
  if (!std::isfinite(X)) return X;
  // The fixed-point text always reads back; keep X should it not.
  return StrToFloatDotDef(FormatFixedDot(X, std::clamp(N, 0, 17)), X);
}

int IMin(int A, int B) { return A < B ? A : B; }
int IMax(int A, int B) { return A > B ? A : B; }
double DMin(double A, double B) { return A < B ? A : B; }
double DMax(double A, double B) { return B > A ? B : A; }

double DMinOf(std::span<const double> Values) {
  if (Values.empty()) throw std::invalid_argument("DMinOf: no values");
  double r = Values[0];
  for (double v : Values.subspan(1)) r = DMin(r, v);
  return r;
}

double DMaxOf(std::span<const double> Values) {
  if (Values.empty()) throw std::invalid_argument("DMaxOf: no values");
  double r = Values[0];
  for (double v : Values.subspan(1)) r = DMax(r, v);
  return r;
}

int IClamp(int Value, int Lo, int Hi) { return IMin(IMax(Value, Lo), Hi); }
double DClamp(double Value, double Lo, double Hi) { return DMin(DMax(Value, Lo), Hi); }

int CompareBytes(const void *A, const void *B, std::size_t Count) {
  if (Count == 0) return 0;
  int c = std::memcmp(A, B, Count);  // memcmp compares as unsigned char
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
