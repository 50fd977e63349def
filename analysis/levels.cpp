/*
 * Reduces a loaded recording to one integer level per 100 ms window. measure_levels steps through
 * the samples a window at a time and turns each window's mean square into a level with level_of.
 * It ends by taking the most frequent level as the silence level for the speech runs.
 */
#include "levels.h"

#include "audio_data.h"
#include "float_to_int.h"

#include <algorithm>
#include <cmath>

uint32_t window_size_for(uint32_t sample_rate)
{
    // Samples per 0.1 s as the single-precision 0.1 gives them: for rates of
    // 67,108,869 Hz and more one more than rate / 10.
    const double windows_per_second = 1.0 / static_cast<double>(0.1f);
    // At 44100 Hz this gives 4410; 10 Hz still gives 1 and 9 Hz gives 0.
    return static_cast<uint32_t>(static_cast<double>(sample_rate) / windows_per_second);
}

int level_of(float mean_square)
{
    // A mean square of 0.25 gives a root of 0.5 and level 50000.
    return saturating_cast<int32_t>(std::sqrt(static_cast<double>(mean_square)) * 100000.0);
}

bool count_less(const std::pair<const int, int>& a, const std::pair<const int, int>& b)
{
    return a.second < b.second;
}

int find_silence_level(const std::vector<int>& rms_levels)
{
    std::map<int, int> level_histogram;
    // The map runs from the smallest level up: levels 3, 5, 5, 7, 7 give counts 1, 2, 2 and
    // silence level 5.
    for (int level : rms_levels)
        ++level_histogram[level];
    if (level_histogram.empty())
        return 10;
    // max_element keeps the first of equal counts: the smallest level wins a tie.
    return std::max_element(level_histogram.begin(), level_histogram.end(), count_less)->first;
}

window_levels measure_levels(const audio_data& store, bool verbose, std::ostream& out)
{
    window_levels result;
    const uint32_t n = store.get_sample_count();
    const uint32_t rate = store.get_sample_rate();
    result.audio_duration = static_cast<float>(n) / static_cast<float>(rate);

    const uint32_t window_size = window_size_for(rate);
    if (window_size == 0 && n > 0)
        return result; // refused by the caller before it gets here

    // The last window may be partial; mean_square averages it over the samples it has.
    result.rms_levels.reserve(window_size == 0 ? 0 : n / window_size + 1);
    const float ms_per_sample = static_cast<float>(rate / 1000);
    for (uint32_t off = 0; off < n; off += window_size) {
        const int level = level_of(store.mean_square(off, off + window_size));
        result.rms_levels.push_back(level);
        if (verbose) {
            const int offset_ms = saturating_cast<int32_t>(static_cast<float>(off) / ms_per_sample);
            out << "Offset: " << offset_ms << ", RMS: " << level << std::endl;
        }
    }

    result.silence_level = find_silence_level(result.rms_levels);
    if (verbose && !result.rms_levels.empty())
        out << "Discovered silence level: " << result.silence_level << std::endl;
    return result;
}
