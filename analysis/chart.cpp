/*
 * Draws the window levels as a text chart. chart_columns splits them into width columns, gathers
 * each column's windows through walk_column, and scales each column's mean between the smallest
 * and the largest level. print_chart then turns those values into ten rows of dots.
 */
#include "chart.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

std::vector<std::optional<float>> chart_columns(const std::vector<int>& rms_levels, int width)
{
    std::vector<std::optional<float>> bars;
    if (width <= 0)
        return bars;
    const uint64_t n = rms_levels.size();
    int min_level = 0;
    float level_range = 0.0f;
    if (n > 0) {
        const auto extremes = std::minmax_element(rms_levels.begin(), rms_levels.end());
        min_level = *extremes.first;
        level_range = static_cast<float>(*extremes.second - *extremes.first);
    }
    // 10 levels over 4 columns give 2.5, so column 1 visits positions 2.5, 3.5 and 4.5, which are
    // windows 3, 4 and 5.
    const float column_step = static_cast<float>(n) / static_cast<float>(width);

    bars.reserve(static_cast<size_t>(width));
    for (int c = 0; c < width; ++c) {
        const float start = column_step * static_cast<float>(c);
        float sum = 0.0f;
        uint64_t count = 0;
        walk_column(start, column_step, [&](uint64_t index) {
            if (index < n) {
                sum = sum + static_cast<float>(rms_levels[index]);
                ++count;
            }
        });

        // With levels from 10 to 60, a column mean of 35 gives (35 - 10) / 50 x 100 = 50. With 2
        // levels over 4 columns, column 3 gets only window 2, which is past the end, so the column
        // stays empty.
        if (count == 0 || n == 0 || level_range == 0.0f)
            bars.emplace_back();
        else
            bars.emplace_back((sum / static_cast<float>(count) - static_cast<float>(min_level)) / level_range *
                              100.0f);
    }
    return bars;
}

void print_chart(const std::vector<int>& rms_levels, int width, std::ostream& out)
{
    const std::vector<std::optional<float>> bars = chart_columns(rms_levels, width);
    for (int row = 0; row < 10; ++row) {
        const float threshold = static_cast<float>((10 - row) * 10);
        std::string line;
        line.reserve(bars.size());
        for (const std::optional<float>& bar : bars)
            line += (bar && *bar >= threshold) ? '.' : ' ';
        out << line << std::endl;
    }
}

int terminal_width()
{
    struct winsize size {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0)
        return size.ws_col;
    return 80;
}
