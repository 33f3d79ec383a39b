/*
 * Reads a number in two stages: a strict check of the spelling, then the library conversion
 * followed by the range check. The first stage is needed because the converters accept more than
 * plain decimal or stop quietly at the first stray character. Every rejection goes through refuse,
 * which throws, so parseNumber returns only values that passed all the checks.
 */
#include "engine/core/ParseNumber.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <type_traits>

namespace pl {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The digits of a plain decimal integer: "-"? ("0" | [1-9][0-9]*).
bool isPlainInteger(std::string_view t) {
  if (!t.empty() && t.front() == '-') t.remove_prefix(1);
  // "0" and "-0" pass, "007" and a lone "-" do not.
  if (t.empty() || (t.size() > 1 && t.front() == '0')) return false;
  for (char c : t)
    if (!isDigit(c)) return false;
  return true;
}

// "-"? digits ("." digits?)? or "-"? "." digits, then ([eE] [+-]? digits)?: what strtod reads
// without its extras (leading spaces, "+", "inf", "nan", hexadecimal, the locale's decimal point).
bool isPlainReal(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  // Counts digits on both sides of the point together, so "5." and ".5" pass while "." fails.
  std::size_t digits = 0;
  while (i < t.size() && isDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && isDigit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exponentDigits = 0;
    while (i < t.size() && isDigit(t[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  // Anything left over, such as the "x" of "1.5x", refuses the whole text.
  return i == t.size();
}

template <class T>
std::string show(T v) {
  if constexpr (std::is_floating_point_v<T>) {
    std::ostringstream s;
    // Keeps the decimal point and digit grouping in the message independent of the program's
    // global locale.
    s.imbue(std::locale::classic());
    s << v;
    return s.str();
  } else {
    return std::to_string(v);
  }
}

template <class T>
[[noreturn]] void refuse(std::string_view text, const std::string& name, T least, T most, bool leastIncluded) {
  const std::string kind = std::is_floating_point_v<T> ? "a number" : "a whole number";
  // With limits 0 and 1 this reads " from 0 to 1", or " above 0 and at most 1" when the lower
  // limit is excluded.
  const std::string range = leastIncluded ? " from " + show(least) + " to " + show(most)
                                          : " above " + show(least) + " and at most " + show(most);
  throw NumberError(name + ": \"" + std::string(text) + "\" is not " + kind + range);
}

}  // namespace

template <class T>
T parseNumber(std::string_view text, const std::string& name, T least, T most, bool leastIncluded) {
  T value{};
  if constexpr (std::is_floating_point_v<T>) {
    if (!isPlainReal(text)) refuse(text, name, least, most, leastIncluded);
    // strtod needs a terminated string; the text is short (a command-line word).
    const std::string copy(text);
    errno = 0;
    const double d = std::strtod(copy.c_str(), nullptr);
    // An overflow is refused below as infinite; an underflow is left to the conversion to T.
    value = static_cast<T>(d);
    // The second test matters for float: "1e39" is finite as a double but infinite once converted.
    if (!std::isfinite(d) || !std::isfinite(value)) refuse(text, name, least, most, leastIncluded);
  } else {
    if (!isPlainInteger(text)) refuse(text, name, least, most, leastIncluded);
    // A value too large for T comes back as an error, not wrapped. A minus sign passes the
    // spelling check but is an error here for the unsigned types, so even "-0" is refused for
    // them.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) refuse(text, name, least, most, leastIncluded);
  }
  // Compares the converted value, so "1e-46" as a float counts as 0 and is refused when least is 0
  // and excluded.
  const bool aboveLeast = leastIncluded ? !(value < least) : least < value;
  if (!aboveLeast || most < value) refuse(text, name, least, most, leastIncluded);
  return value;
}

// The template body is visible only in this source file, so these instantiations are what other
// files link to. A further type needs a line here and a matching extern declaration in the header.
template int parseNumber<int>(std::string_view, const std::string&, int, int, bool);
template long parseNumber<long>(std::string_view, const std::string&, long, long, bool);
template long long parseNumber<long long>(std::string_view, const std::string&, long long, long long, bool);
template unsigned long parseNumber<unsigned long>(std::string_view, const std::string&, unsigned long, unsigned long,
                                                  bool);
template unsigned long long parseNumber<unsigned long long>(std::string_view, const std::string&, unsigned long long,
                                                            unsigned long long, bool);
template float parseNumber<float>(std::string_view, const std::string&, float, float, bool);
template double parseNumber<double>(std::string_view, const std::string&, double, double, bool);

}  // namespace pl
