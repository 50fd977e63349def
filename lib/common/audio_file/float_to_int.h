#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// The one float-to-integer conversion of the system: truncation toward zero,
// saturating at the limits of the target type, 0 for NaN. A plain cast of NaN,
// an infinity or an out-of-range value is undefined behaviour in C++.
template <typename Int>
Int saturating_cast(double value)
{
    static_assert(std::numeric_limits<Int>::is_integer && sizeof(Int) <= 4,
                  "the limits of the target must be exact doubles");
    if (std::isnan(value))
        return 0;
    // Both limits of 8-, 16- and 32-bit types are exact doubles.
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
    if (value <= lo)
        return std::numeric_limits<Int>::min();
    if (value >= hi)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}
