#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// One run of loud windows; both indices inclusive.
struct speech_interval {
    uint32_t start = 0;
    uint32_t end = 0;

    // Length in seconds, counting both end windows.
    float duration() const;
    // Time from the start of this run's last window to the start of next.
    float gap_to(const speech_interval& next) const;
};

bool is_single_window(const speech_interval& run);

// Start time in seconds of window i (i x 0.1f).
float window_time(uint32_t index);

// Runs of windows louder than eight times the silence level, in window order.
std::vector<speech_interval> collect_runs(const std::vector<int>& rms_levels, int silence_level);

// Settings of one speech search.
struct speech_search {
    float silence_prefix = 15.0f;
    float audio_duration = 0.0f;
    bool verbose = false;
};

// Drops single windows, a short first run, a leading tone and a closing peep;
// with verbose it writes the lists after tone removal and the peep notice.
void filter_runs(std::vector<speech_interval>& runs, const speech_search& search, std::ostream& out);

// Writes a header and one "start - end" line per run, leaving out in fixed
// notation with five decimals.
void print_intervals(const char* header, const std::vector<speech_interval>& runs, std::ostream& out);

// The result object or {"error": "speech not found"}, in out's current format.
void print_result(const std::vector<speech_interval>& runs, float audio_duration, const std::string& version,
                  std::ostream& out);

// The whole stage: runs, filters and the result line.
void report_speech(const std::vector<int>& rms_levels, int silence_level, const speech_search& search,
                   const std::string& version, std::ostream& out);
