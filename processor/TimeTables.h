#pragma once

#include "ParameterTable.h"

#include <algorithm>
#include <array>

// The followers' time constants by Attack and Release index, from the parameters' minimum up. The
// dynamics run on them and the editor reads them out to screen readers.
namespace timeTables
{
using Table = std::array<double, 9>;
inline constexpr Table attackMs{0.1, 0.3, 1.0, 3.0, 10.0, 20.0, 40.0, 60.0, 80.0};
inline constexpr Table releaseMs{0.1, 1.0, 10.0, 20.0, 40.0, 60.0, 100.0, 200.0, 400.0};

inline constexpr int minIndex = (int) parameterTable::attack.minimum;
inline constexpr int maxIndex = (int) parameterTable::attack.maximum;
static_assert (parameterTable::release.minimum == minIndex && parameterTable::release.maximum == maxIndex);
static_assert (maxIndex - minIndex + 1 == std::tuple_size_v<Table>);

// An index's time; indices outside the tables play as their nearest end.
constexpr double timeMs (const Table& table, int index) noexcept
{
    return table[(size_t) (std::clamp (index, minIndex, maxIndex) - minIndex)];
}
} // namespace timeTables
