#pragma once
// One way to read a number that a person typed (command-line options): the whole text, in plain
// decimal, exactly, and inside the range the caller accepts. Nothing is wrapped, rounded to zero,
// clamped or read up to the first stray character; anything else is refused with a message that
// names the option and the accepted range.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pl {

// What a refused number throws; what() reads `<name>: "<text>" is not <what was expected>`.
class NumberError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Integers: an optional '-' and decimal digits, nothing else (no '+', spaces, or leading zeros
// beyond a lone "0"), from `least` to `most`.
// Reals (float, double): decimal with an optional fraction and exponent ("0.05", "1e-3"); the
// value is taken after its conversion to T, so "1e-46" as a float is 0. It must be finite and
// from `least` (or above it, when leastIncluded is false) to `most`.
template <class T>
T parseNumber(std::string_view text, const std::string& name, T least, T most, bool leastIncluded = true);

extern template int parseNumber<int>(std::string_view, const std::string&, int, int, bool);
extern template long parseNumber<long>(std::string_view, const std::string&, long, long, bool);
extern template long long parseNumber<long long>(std::string_view, const std::string&, long long, long long, bool);
extern template unsigned long parseNumber<unsigned long>(std::string_view, const std::string&, unsigned long,
                                                         unsigned long, bool);
extern template unsigned long long parseNumber<unsigned long long>(std::string_view, const std::string&,
                                                                   unsigned long long, unsigned long long, bool);
extern template float parseNumber<float>(std::string_view, const std::string&, float, float, bool);
extern template double parseNumber<double>(std::string_view, const std::string&, double, double, bool);

}  // namespace pl
