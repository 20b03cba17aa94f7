#pragma once
#include <QString>
#include <cstdint>
#include <optional>

// Record IDs are text; the DLL writer turns them into numbers by the runtime's
// integer rules: leading spaces, an optional sign, then decimal digits or
// hexadecimal digits after "$", "x", "X", "0x" or "0X", and nothing after the
// digits. Decimal values must fit a signed 32-bit integer; hexadecimal values
// may use all 32 bits, 80000000 to FFFFFFFF reading as negative numbers.
std::optional<std::int32_t> parseRuntimeInteger(const QString &text);
