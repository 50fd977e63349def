#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

// Columns of the level chart: each column's mean level scaled to 0..100
// between the smallest and the largest window level; no value for a column
// without windows or a recording without range.
std::vector<std::optional<float>> chart_columns(const std::vector<int>& rms_levels, int width);

// Ten rows, top first: "." where a column reaches (10 - row) x 10.
void print_chart(const std::vector<int>& rms_levels, int width, std::ostream& out);

// Columns of the terminal on standard output, 80 when it is none.
int terminal_width();

// Positions from here on no longer advance by 1.0 in single precision.
constexpr float chart_float_walk_end = 16777216.0f; // 2^24

// Calls visit(index) for every window position of the column that starts at
// start and spans column_step windows: start, start + 1, ... while below
// start + column_step, each position rounded half up to a window index.
// Indices past the last window are visited too; the caller skips them.
// Positions advance in single precision; from 2^24 on, where that addition
// would stall, they go on in double so that the walk ends.
template <class Visit>
void walk_column(float start, float column_step, Visit visit)
{
    const float limit = start + column_step;
    auto index_at = [](double x) { return static_cast<uint64_t>(x + 0.5); };
    float x = start;
    for (; x < limit && x < chart_float_walk_end; x = x + 1.0f)
        visit(index_at(x));
    for (double wide = x; wide < limit; wide += 1.0)
        visit(index_at(wide));
}
