#include "engine/core/Log.h"

#include <cstdio>

namespace pl {

void DebugLog::write(const std::string& line) {
  lines_.push_back(line);
  if (echo_) echo_(line);
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of t and its code point; 0 when
// the first byte does not start one (a stray continuation byte, an overlong form, a surrogate,
// past U+10FFFF, or cut off).
std::size_t decodeUtf8(std::string_view t, char32_t& cp) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(t[i]); };
  const unsigned char lead = b(0);
  std::size_t n = 0;
  if (lead < 0x80) n = 1, cp = lead;
  else if (lead >= 0xc2 && lead <= 0xdf) n = 2, cp = lead & 0x1fu;
  else if (lead >= 0xe0 && lead <= 0xef) n = 3, cp = lead & 0x0fu;
  else if (lead >= 0xf0 && lead <= 0xf4) n = 4, cp = lead & 0x07u;
  else return 0;
  if (t.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xc0u) != 0x80u) return 0;
    cp = (cp << 6) | (b(i) & 0x3fu);
  }
  const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
  if (overlong || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) return 0;
  return n;
}

bool breaksTheLine(char32_t cp) { return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f) || cp == 0x2028 || cp == 0x2029; }

}  // namespace

std::string oneLineText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    char32_t cp = 0;
    const std::size_t n = decodeUtf8(text, cp);
    if (n == 0 || breaksTheLine(cp)) out += '?';
    else out.append(text.substr(0, n));
    text.remove_prefix(n == 0 ? 1 : n);
  }
  return out;
}

void warn(const std::string& message) { std::fprintf(stderr, "polyloop: %s\n", message.c_str()); }

}  // namespace pl
