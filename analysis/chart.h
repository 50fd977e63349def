#pragma once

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
