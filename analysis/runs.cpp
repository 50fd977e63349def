/*
 * Finds the speech in a row of window levels and writes the result line. collect_runs marks runs
 * of loud windows, and filter_runs strips single windows, a short first run, a tone and a peep.
 * print_result then turns the first and last remaining runs into offsets from both ends.
 */
#include "runs.h"

#include <algorithm>
#include <iomanip>

namespace {

constexpr float loudness_factor = 8.0f;

} // namespace

float window_time(uint32_t index)
{
    // Times stay in single precision: 10 x 0.1f rounds to exactly 1.0f, and 9 x 0.1f to about 0.9.
    return static_cast<float>(index) * 0.1f;
}

float speech_interval::duration() const
{
    return window_time(end - start + 1);
}

float speech_interval::gap_to(const speech_interval& next) const
{
    // End 12 and next start 20 give 8 windows, about 0.8 s.
    return window_time(next.start - end);
}

bool is_single_window(const speech_interval& run)
{
    return run.start == run.end;
}

std::vector<speech_interval> collect_runs(const std::vector<int>& rms_levels, int silence_level)
{
    std::vector<speech_interval> runs;
    // Silence level 10 gives a threshold of 80, so levels 50, 90, 100, 70, 85 give runs 1..2 and
    // 4..4.
    const float threshold = static_cast<float>(silence_level) * loudness_factor;
    int detector_state = 0;
    speech_interval open;
    const uint32_t count = static_cast<uint32_t>(rms_levels.size());
    for (uint32_t i = 0; i < count; ++i) {
        const float level = static_cast<float>(rms_levels[i]);
        if (detector_state == 0 && level > threshold) {
            detector_state = 1;
            open.start = i;
        } else if (detector_state == 1 && level <= threshold) {
            detector_state = 0;
            // i - 1 cannot wrap, because the run opened at an earlier index.
            open.end = i - 1;
            runs.push_back(open);
            open = speech_interval();
        }
    }
    if (detector_state == 1) {
        open.end = count - 1;
        runs.push_back(open);
    }
    return runs;
}

void print_intervals(const char* header, const std::vector<speech_interval>& runs, std::ostream& out)
{
    out << header << std::endl;
    for (const speech_interval& run : runs) {
        out << std::setprecision(5) << std::fixed << window_time(run.start) << " - " << std::setprecision(5)
            << std::fixed << window_time(run.end) << std::endl;
    }
}

void filter_runs(std::vector<speech_interval>& runs, const speech_search& search, std::ostream& out)
{
    runs.erase(std::remove_if(runs.begin(), runs.end(), is_single_window), runs.end());
    if (runs.size() <= 1)
        return; // a lone run is reported whatever its length and position

    // So a ten-window first run stays and a nine-window one goes.
    if (runs.front().duration() < 1.0f)
        runs.erase(runs.begin());

    // Leading tone: the last of the first four gaps that lies strictly between
    // 0.6 and 2 times the expected pause ends the tone.
    const size_t count = runs.size();
    size_t tone_end = 0;
    bool tone_found = false;
    for (size_t i = 0; i < 4 && i + 1 < count; ++i) {
        const float gap = runs[i].gap_to(runs[i + 1]);
        // With the default of 15 s, a gap must lie between 9 and 30 s. Gaps of 2, 20 and 12 s end
        // the tone at run 2, dropping runs 0 to 2. A NaN prefix matches no gap.
        if (gap < search.silence_prefix + search.silence_prefix && gap > search.silence_prefix * 0.6f) {
            tone_end = i;
            tone_found = true;
        }
    }
    // i stops at count - 2, so at least one run survives for back() below.
    if (tone_found)
        runs.erase(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(tone_end + 1));

    if (search.verbose)
        print_intervals("Speech intervals after tone removal:", runs, out);

    // Closing peep: a last run whose last window starts within 4 s of the end.
    if (static_cast<double>(window_time(runs.back().end)) + 4.0 > static_cast<double>(search.audio_duration)) {
        if (search.verbose)
            out << "Remove 'peep' in the end." << std::endl;
        // This may drop the only remaining run, which print_result then reports as speech not
        // found.
        runs.pop_back();
    }
}

void print_result(const std::vector<speech_interval>& runs, float audio_duration, const std::string& version,
                  std::ostream& out)
{
    if (runs.empty()) {
        out << "{\"error\": \"speech not found\"}" << std::endl;
        return;
    }
    // A 60 s duration with first start window 123 and last end window 200 gives s = 12.3, e = 40
    // and d = 7.7; e counts from the start of the last window.
    const float s = window_time(runs.front().start);
    const float e = audio_duration - window_time(runs.back().end);
    const float d = (audio_duration - e) - s;
    out << "{\"offset_start\": " << static_cast<double>(s) << ", "
        << " \"offset_end\": " << static_cast<double>(e) << ", "
        << " \"duration\": " << static_cast<double>(d) << ", "
        << " \"version\": " << '"' << version << "\"}" << std::endl;
}

void report_speech(const std::vector<int>& rms_levels, int silence_level, const speech_search& search,
                   const std::string& version, std::ostream& out)
{
    std::vector<speech_interval> runs = collect_runs(rms_levels, silence_level);
    if (search.verbose)
        print_intervals("Found speech intervals:", runs, out);
    filter_runs(runs, search, out);
    print_result(runs, search.audio_duration, version, out);
}
