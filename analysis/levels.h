#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <utility>
#include <vector>

class audio_data;

// What the level stage hands on to the chart and the speech runs.
struct window_levels {
    std::vector<int> rms_levels;
    int silence_level = 10;
    float audio_duration = 0.0f;
};

// Samples per 100 ms window; 0 for rates below 10 Hz.
uint32_t window_size_for(uint32_t sample_rate);

// Level of a window from its mean square: 100000 times the root, truncated.
int level_of(float mean_square);

// Orders histogram entries by their count, so the silence level is the largest.
bool count_less(const std::pair<const int, int>& a, const std::pair<const int, int>& b);

// The most frequent level, the smallest on ties; 10 without levels.
int find_silence_level(const std::vector<int>& rms_levels);

// Measures every window of the store, and with verbose writes one "Offset: "
// line per window and the "Discovered silence level: " line to out. The store
// must have a window size of at least one sample or no samples at all.
window_levels measure_levels(const audio_data& store, bool verbose, std::ostream& out);
