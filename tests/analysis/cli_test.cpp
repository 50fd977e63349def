/*
 * Runs the veltrask program end to end on generated WAV files and checks its exact standard
 * output, standard error and exit status. The helpers at the top build 16-bit recordings window by
 * window, where a window is a tenth of the rate in samples. They also build the exact text the
 * tool should print: the usage, the one-line JSON result or error, and the per-window lines of
 * verbose mode. Each test writes a recording to a temp_file, passes its path through --input or
 * -i, and compares what run_veltrask returns. The parameterised suites cover options, read
 * failures, oversized headers and whole-recording results whose numbers are traced from the chosen
 * loud windows.
 */
#include "run_tool.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using window_range = std::pair<uint32_t, uint32_t>; // first and last window, inclusive

// Expected exactly, ahead of any verbose lines or result, whenever --help or -h is given; printing
// it does not stop the run.
const std::string usage = "Usage:\n"
                          "veltrask --input <source>\n"
                          "\n"
                          "Example of output: {\"offset_start\": 12.32, \"offset_end\": 20.03}\n"
                          "'start' is the time in seconds - beginning of speech signal, 'end' is end of speech "
                          "signal.\n";

// The only line printed when no speech remains, whether no window was loud or every interval found
// was removed later.
const std::string not_found = "{\"error\": \"speech not found\"}\n";

// Code 1 names a parse error and any other code a read error; the message and the JSON error
// object share one line.
std::string read_failure(int code)
{
    const char* text = code == 1 ? "file parse error" : "file read error";
    return "Error code: " + std::to_string(code) + ", " + text + ".{ \"error\": \"Failed to read input file.\"}\n";
}

// Takes the numbers as already formatted text because the tool prints e.g. 0.5 in the plain result
// but 0.50000 after --verbose.
std::string result(const std::string& start, const std::string& end, const std::string& duration)
{
    return "{\"offset_start\": " + start + ",  \"offset_end\": " + end + ",  \"duration\": " + duration +
           ",  \"version\": \"1.0.4\"}\n";
}

// Loud windows cycle through eight powers of two, so that no loud level
// outnumbers the silent windows (level 0), which stay the silence level.
int16_t loud_value(uint32_t window)
{
    // Window 5, for example, gets 128 << 5 = 4096, which is 0.125 of full scale and measures as
    // level 12500, the sixth entry of loud_level.
    return static_cast<int16_t>(128 << (window % 8));
}

int loud_level(uint32_t window)
{
    // Each entry is the loud_value amplitude over 32768 times 100000, truncated: 128 gives
    // 390.625, so 390, and 16384 gives 50000.
    static const int levels[8] = {390, 781, 1562, 3125, 6250, 12500, 25000, 50000};
    return levels[window % 8];
}

bool is_loud(uint32_t window, const std::vector<window_range>& loud)
{
    // Ranges are inclusive at both ends, so {5, 15} marks eleven windows; a window inside several
    // ranges is simply loud.
    for (const window_range& r : loud)
        if (window >= r.first && window <= r.second)
            return true;
    return false;
}

// 16-bit mono recording of `samples` samples in windows of rate / 10.
std::vector<uint8_t> recording(uint32_t rate, uint32_t samples, const std::vector<window_range>& loud)
{
    // Integer division, which equals the tool's window size for the rates used here (1102 at 11025
    // Hz); the last window is short when samples is not a multiple of it.
    const uint32_t window = rate / 10;
    std::vector<int16_t> data(samples, 0);
    // Every sample of a loud window gets the same value, so its mean square is exactly that value
    // squared and its level is loud_level of the window.
    for (uint32_t i = 0; i < samples; ++i)
        if (is_loud(i / window, loud))
            data[i] = loud_value(i / window);
    return wav_pcm16(data, rate);
}

std::vector<uint8_t> recording_windows(uint32_t rate, uint32_t windows, const std::vector<window_range>& loud)
{
    // Whole windows only: 30 windows at 1000 Hz are 3000 samples, or 3 s.
    return recording(rate, windows * (rate / 10), loud);
}

// The "Offset: " lines of a recording made by `recording`.
std::string offset_lines(uint32_t windows, const std::vector<window_range>& loud,
                         std::string (*offset)(uint32_t window))
{
    std::string lines;
    // Silent windows are expected at level 0 and loud ones at the level their window number
    // selects, one line per window in order.
    for (uint32_t k = 0; k < windows; ++k)
        lines += "Offset: " + offset(k) + ", RMS: " + std::to_string(is_loud(k, loud) ? loud_level(k) : 0) + "\n";
    return lines;
}

std::string offset_at_1000_hz(uint32_t window)
{
    // At 1000 Hz a window is 100 samples and the rate is one whole kilohertz, so window k is
    // printed at offset 100 * k.
    return std::to_string(window * 100);
}

// Below 1000 Hz the offset divides by zero: 0/0 for the first window, then x/0.
std::string offset_below_1000_hz(uint32_t window)
{
    return window == 0 ? "0" : "2147483647";
}

// 3 s at 1000 Hz with one run from 0.5 s to 1.5 s.
const std::vector<window_range> short_run = {{5, 15}};
std::vector<uint8_t> short_recording()
{
    return recording_windows(1000, 30, short_run);
}
// offset_end counts back from the end of the recording: the last loud window starts at 1.5 s, 3 -
// 1.5 = 1.5, and the duration is 1.5 - 0.5 = 1.
const std::string short_result = result("0.5", "1.5", "1");

TEST(Cli, NoArgumentsPrintNothing)
{
    // With no arguments at all the tool prints nothing, not even the usage, and succeeds.
    const tool_result r = run_veltrask({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

TEST(Cli, CommandLinesWithoutAnInputEndQuietly)
{
    const temp_file wav(short_recording());
    // None of these sets an input: a bare path is no option, --input= gives an empty path, -- ends
    // option parsing, and the last line has options but no --input.
    const std::vector<std::vector<std::string>> lines = {
        {wav.path()},
        {"--input="},
        {"--", "--input", wav.path()},
        {"-v", "--histogram", "--silence-prefix", "3"},
    };
    for (const auto& args : lines) {
        const tool_result r = run_veltrask(args);
        // args[0] labels the failing command line in the message.
        EXPECT_EQ(r.status, 0) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        EXPECT_EQ(r.err, "") << args[0];
    }
}

TEST(Cli, HelpAlonePrintsTheUsage)
{
    const tool_result r = run_veltrask({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, usage);
    EXPECT_EQ(r.err, "");
}

TEST(Cli, HelpDoesNotEndTheRun)
{
    const temp_file wav(short_recording());
    // --help after the input still puts the usage first, and the analysis then runs to its result.
    const tool_result r = run_veltrask({"--input", wav.path(), "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, usage + short_result);
}

TEST(Cli, HelpComesBeforeAReadFailure)
{
    // The usage is written before the input is opened, so it stays in the output of a run that
    // then fails to read with status 2.
    const tool_result r = run_veltrask({"-h", "-i", "/nonexistent/veltrask/input.wav"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, usage + read_failure(2));
}

// A result that cannot be written is a failure, not a success with no output.
TEST(Cli, UnwritableOutputFailsTheRun)
{
    const temp_file wav(short_recording());
    // /dev/full refuses every write with no space left, so the result cannot be delivered and the
    // run must end with its own status and a message on standard error.
    const tool_result ok = run_veltrask({"--input", wav.path()}, "/dev/full");
    EXPECT_EQ(ok.status, 74);
    EXPECT_NE(ok.err, "");
    // A read failure keeps its own status.
    const tool_result failed = run_veltrask({"--input", "/nonexistent/a.wav"}, "/dev/full");
    EXPECT_EQ(failed.status, 2);
}

TEST(Cli, TheLastInputIsAnalysed)
{
    const temp_file wav(short_recording());
    // Only the last --input is opened, so the earlier missing path causes no read failure.
    const tool_result r = run_veltrask({"--input", "/nonexistent/a.wav", "--input", wav.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, short_result);
}

TEST(Cli, CombinedShortOptions)
{
    const temp_file wav(short_recording());
    // -vh sets verbose and help in one word and -i takes its value attached; verbose puts the
    // per-window lines, the silence level and the intervals between usage and result, and prints
    // the result numbers with five decimals.
    const tool_result r = run_veltrask({"-vh", "-i" + wav.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, usage + offset_lines(30, short_run, offset_at_1000_hz) +
                         "Discovered silence level: 0\n"
                         "Found speech intervals:\n0.50000 - 1.50000\n" +
                         result("0.50000", "1.50000", "1.00000"));
}

TEST(Cli, DashGIsUnknown)
{
    const temp_file wav(short_recording());
    // -g is no short option, so getopt complains on standard error while the run goes on, with
    // status 0 and no chart.
    const tool_result r = run_veltrask({"-g", "--input", wav.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err, "");
    EXPECT_EQ(r.out, short_result) << "no chart";
}

TEST(Cli, AbbreviatedHistogramDrawsTheChart)
{
    const temp_file wav(short_recording());
    // --hist is an unambiguous abbreviation of --histogram.
    const tool_result r = run_veltrask({"--hist", "--input", wav.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    ASSERT_GT(r.out.size(), short_result.size());
    // Everything before the result line is taken as the chart; only its ten lines are checked, not
    // their contents.
    const std::string chart = r.out.substr(0, r.out.size() - short_result.size());
    EXPECT_EQ(r.out.substr(chart.size()), short_result);
    EXPECT_EQ(std::count(chart.begin(), chart.end(), '\n'), 10) << chart;
}

// 10.5 s at 100 Hz: a 1 s run, 4.6 s between the starts of its last window and
// of the next run, which ends 4.1 s before the end. Only a prefix below 7.67 s
// takes the first run for a tone.
const std::vector<window_range> tone_and_speech = {{0, 9}, {55, 64}};

// One command-line variant: the options appended after --input, the whole expected standard
// output, and whether anything appears on standard error.
struct prefix_case {
    std::vector<std::string> args;
    std::string out;
    bool complains;
};

class SilencePrefix : public ::testing::TestWithParam<prefix_case> {};

TEST_P(SilencePrefix, DecidesTheLeadingTone)
{
    const temp_file wav(recording_windows(100, 105, tone_and_speech));
    std::vector<std::string> args = {"--input", wav.path()};
    // The case's options follow --input, so a --silence-prefix with no value is the last word and
    // getopt reports the missing argument.
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const tool_result r = run_veltrask(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, GetParam().out);
    EXPECT_EQ(!r.err.empty(), GetParam().complains) << r.err;
}

// With the tone kept the start is 0 and the end is 10.5 - 6.4 = 4.1, where the last loud window
// starts; removing it moves the start to 5.5, leaving a duration of 6.4 - 5.5 = 0.9 and the same
// end.
const std::string tone_kept = result("0", "4.1", "6.4");
const std::string tone_removed = result("5.5", "4.1", "0.9");

// 7.5 s removes the tone, while the default, a negative value and the denormal 1e-45 keep it; a
// missing value only complains, and the run keeps the default.
INSTANTIATE_TEST_SUITE_P(Values, SilencePrefix,
                         ::testing::Values(prefix_case{{}, tone_kept, false},
                                           prefix_case{{"--silence-prefix", "7.5s"}, tone_removed, false},
                                           prefix_case{{"--silence-prefix=-2"}, tone_kept, false},
                                           prefix_case{{"--silence-prefix", "1e-45"}, tone_kept, false},
                                           prefix_case{{"--silence-prefix"}, tone_kept, true}));

class UnusablePrefix : public ::testing::TestWithParam<const char*> {};

// Refused before anything reaches standard output, usage text included.
TEST_P(UnusablePrefix, RefusesTheCommandLine)
{
    const temp_file wav(short_recording());
    // --help comes first, yet the refusal wins: nothing at all is printed, so the value is checked
    // before the usage is written and before the input is read.
    const tool_result r = run_veltrask({"--help", "--silence-prefix", GetParam(), "--input", wav.path()});
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
}

// Letters, an empty text and values beyond float range are refused, unlike --silence-prefix with
// no value at all, which only complains.
INSTANTIATE_TEST_SUITE_P(Texts, UnusablePrefix, ::testing::Values("abc", "", "1e39", "-1e39"));

// what only labels the case; bytes become the input file, and code is both the expected exit
// status and the number in the message.
struct failure_case {
    const char* what;
    std::vector<uint8_t> bytes;
    int code;
};

class ReadFailure : public ::testing::TestWithParam<failure_case> {};

TEST_P(ReadFailure, MessageAndErrorObjectOnOneLine)
{
    const temp_file file(GetParam().bytes);
    // --verbose is given to show that a failing read prints nothing else: no per-window lines and
    // nothing on standard error.
    const tool_result r = run_veltrask({"--verbose", "--input", file.path()});
    EXPECT_EQ(r.status, GetParam().code);
    EXPECT_EQ(r.out, read_failure(GetParam().code));
    EXPECT_EQ(r.err, "");
}

std::vector<uint8_t> text_bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// An empty file is a read failure (2), while files with bytes that do not form a usable recording
// are parse failures (1).
INSTANTIATE_TEST_SUITE_P(
    Files, ReadFailure,
    ::testing::Values(failure_case{"empty file", {}, 2},
                      failure_case{"not RIFF", text_bytes("RIFX$\x01\x02\x03WAVEfmt "), 1},
                      failure_case{"plain text", text_bytes("this is not a recording at all\n"), 1},
                      // A window of rate / 10 samples holds none below 10 Hz.
                      failure_case{"9 Hz", wav_pcm16(std::vector<int16_t>(20, 100), 9), 1},
                      failure_case{"0 Hz", wav_pcm16(std::vector<int16_t>(20, 100), 0), 1}));

TEST(Cli, MissingFile)
{
    // A path that cannot be opened gives status 2 and the read-error text.
    const tool_result r = run_veltrask({"--input", "/nonexistent/veltrask/input.wav"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, read_failure(2));
}

TEST(Cli, NamedPipeIsRefusedWithoutWaitingForAWriter)
{
    // Only the directory of this temp_file is used, as a place for the FIFO.
    const temp_file dir({});
    const std::string fifo = dir.dir() + "/pipe.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading blocks until a writer opens it, so the test would hang if the
    // tool opened it that way; it must refuse it as a read failure.
    const tool_result r = run_veltrask({"--input", fifo});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, read_failure(2));
}

TEST(Cli, LowRateWithoutSamplesFindsNoSpeech)
{
    // 5 Hz with no samples is accepted, as there is no window to fill, unlike the 9 Hz and 0 Hz
    // files with samples, which fail to parse.
    const temp_file wav(wav_pcm16({}, 5));
    EXPECT_EQ(run_veltrask({"--input", wav.path()}).out, not_found);
    const tool_result r = run_veltrask({"--input", wav.path(), "--verbose"});
    EXPECT_EQ(r.status, 0);
    // With no windows, verbose mode prints neither offset lines nor a silence level, only the
    // empty interval list.
    EXPECT_EQ(r.out, "Found speech intervals:\n" + not_found);
}

// A header-only WAV whose data chunk claims data_bytes; reason is the expected end of the single
// error line.
struct oversized_case {
    const char* name;
    uint16_t bits;
    uint32_t data_bytes; // announced by the header, held as a hole
    const char* reason;
    bool allocates; // the count fits, so the store tries to allocate it
};

class OversizedRecording : public ::testing::TestWithParam<oversized_case> {};

TEST_P(OversizedRecording, NamesTheReason)
{
    const oversized_case& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer ends the process on a failed allocation instead of
    // raising it, and cannot start in a limited address space.
    const bool sanitized = true;
#else
    const bool sanitized = false;
#endif
    // Only cases that reach an allocation are skipped; OneSampleTooMany is refused by its sample
    // count first.
    if (sanitized && c.allocates)
        GTEST_SKIP() << "no allocation failure to raise under AddressSanitizer";
    wav_layout layout;
    layout.format.bits = c.bits;
    layout.data_size_extra = c.data_bytes;
    const std::vector<uint8_t> header = build_wav(layout);
    const temp_file wav(header);
    // The file is lengthened to the size the header announces, so the data chunk has the claimed
    // length without its bytes being written.
    wav.extend_to(header.size() + uint64_t(c.data_bytes));

    // A 32-bit process cannot allocate an array of 2 GiB (some 537 million floats)
    // or more at all; a 64-bit one is held to 1 GiB, so no allocation here
    // can succeed.
    const uint64_t limit = sizeof(void*) < 8 || sanitized ? 0 : uint64_t(1) << 30;
    const tool_result r = run_veltrask_limited({"--input", wav.path()}, limit);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, read_failure(2));
    const std::string line = std::string(": ") + c.reason + "\n";
    // Standard error must hold exactly one line, ending in ': ' and the reason, whatever text
    // comes before it.
    EXPECT_TRUE(r.err.size() >= line.size() && r.err.compare(r.err.size() - line.size(), line.size(), line) == 0 &&
                std::count(r.err.begin(), r.err.end(), '\n') == 1)
        << r.err;
}

// 1200000000 bytes are 600 million 16-bit samples, over 1 GiB as floats; 0xFFFFFFFE bytes are
// 2147483647 samples, the largest count allowed; 0x80000000 bytes of 8-bit data are 2147483648
// samples, one too many.
INSTANTIATE_TEST_SUITE_P(
    Headers, OversizedRecording,
    ::testing::Values(
        oversized_case{"SixHundredMillion16BitSamples", 16, 1200000000u, "the recording does not fit in memory",
                       true},
        oversized_case{"LargestCountOf16BitSamples", 16, 0xFFFFFFFEu, "the recording does not fit in memory", true},
        oversized_case{"OneSampleTooMany", 8, 0x80000000u, "the recording has more than 2147483647 samples", false}),
    [](const ::testing::TestParamInfo<oversized_case>& info) { return std::string(info.param.name); });

// what names the case only; rate, samples and loud drive recording(), and out is the whole
// expected standard output.
struct whole_case {
    const char* what;
    uint32_t rate;
    uint32_t samples;
    std::vector<window_range> loud;
    std::string out;
};

class WholeRecording : public ::testing::TestWithParam<whole_case> {};

TEST_P(WholeRecording, ResultLine)
{
    const whole_case& c = GetParam();
    const temp_file wav(recording(c.rate, c.samples, c.loud));
    const tool_result r = run_veltrask({"--input", wav.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
}

// Worked example: windows 12 to 523 at 100 Hz start at 1.2 s and the last starts at 52.3 s, so the
// end is 60 - 52.3 = 7.7 and the duration 52.3 - 1.2 = 51.1. The later pairs pin thresholds: a
// first run of 9 windows is dropped and one of 10 kept. A last run whose last window starts 3.9 s
// before the end is dropped, while one 4 s before the end is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, WholeRecording,
    ::testing::Values(
        whole_case{"silence", 1000, 3000, {}, not_found},
        whole_case{"single windows only", 1000, 3000, {{3, 3}, {10, 10}}, not_found},
        whole_case{"60 s, windows 12 to 523", 100, 6000, {{12, 523}}, result("1.2", "7.7", "51.1")},
        whole_case{"60 s, windows 30 to 520", 100, 6000, {{30, 520}}, result("3", "8", "49")},
        // 22041 samples: the 21st window holds one sample and starts at 2.0 s,
        // after the recording's end at 1.99918 s.
        whole_case{"11025 Hz, a run to the end", 11025, 22041, {{10, 20}}, result("1", "-0.000816345", "1")},
        whole_case{"first run of 9 windows", 100, 1000, {{0, 8}, {20, 40}}, result("2", "6", "2")},
        whole_case{"first run of 10 windows", 100, 1000, {{0, 9}, {20, 40}}, result("0", "6", "4")},
        whole_case{"last window 3.9 s before the end", 100, 1000, {{10, 20}, {50, 61}}, result("1", "8", "1")},
        whole_case{"last window 4 s before the end", 100, 1000, {{10, 20}, {50, 60}}, result("1", "4", "5")}));

TEST(Cli, VerboseWorkedExample)
{
    const std::vector<window_range> loud = {{12, 523}};
    // 600 windows at 100 Hz: the rate is below 1000 Hz, so the offsets take the division-by-zero
    // form.
    const temp_file wav(recording_windows(100, 600, loud));
    const tool_result r = run_veltrask({"--verbose", "--input", wav.path()});
    EXPECT_EQ(r.status, 0);
    // The verbose interval runs to 52.3 s, while the result gives the end counted back from 60 s,
    // 7.7.
    EXPECT_EQ(r.out, offset_lines(600, loud, offset_below_1000_hz) +
                         "Discovered silence level: 0\n"
                         "Found speech intervals:\n1.20000 - 52.30000\n" +
                         result("1.20000", "7.70000", "51.10000"));
}

TEST(Cli, VerbosePeepEmptiesTheList)
{
    const std::vector<window_range> loud = {{0, 4}, {50, 70}};
    // 10 s at 1000 Hz: a 0.4 s run at the start and a run whose last window starts at 7.0 s, 3 s
    // before the end.
    const temp_file wav(recording_windows(1000, 100, loud));
    const tool_result r = run_veltrask({"--verbose", "--input", wav.path()});
    EXPECT_EQ(r.status, 0);
    // The first run is removed as the tone and the second as the final peep, so no interval
    // remains and the result is not_found.
    EXPECT_EQ(r.out, offset_lines(100, loud, offset_at_1000_hz) +
                         "Discovered silence level: 0\n"
                         "Found speech intervals:\n0.00000 - 0.40000\n5.00000 - 7.00000\n"
                         "Speech intervals after tone removal:\n5.00000 - 7.00000\n"
                         "Remove 'peep' in the end.\n" +
                         not_found);
}

TEST(Cli, NotANumberAndInfiniteSamples)
{
    // Five windows of 100 samples at 1000 Hz, stored as 32-bit floats.
    std::vector<float> samples(500, 0.0f);
    samples[250] = std::numeric_limits<float>::quiet_NaN();
    for (int i = 200; i < 300; ++i)
        if (i != 250)
            samples[i] = 0.5f;
    samples[333] = std::numeric_limits<float>::infinity();
    const temp_file wav(wav_float(samples, 1000));
    const tool_result r = run_veltrask({"--verbose", "--input", wav.path()});
    EXPECT_EQ(r.status, 0);
    // The NaN in window 2 makes that whole window's mean square NaN, which measures 0 despite its
    // 0.5 samples, and the infinity saturates window 3. That single loud window becomes a
    // one-window interval, and no result is reported.
    EXPECT_EQ(r.out, "Offset: 0, RMS: 0\n"
                     "Offset: 100, RMS: 0\n"
                     "Offset: 200, RMS: 0\n"
                     "Offset: 300, RMS: 2147483647\n"
                     "Offset: 400, RMS: 0\n"
                     "Discovered silence level: 0\n"
                     "Found speech intervals:\n0.30000 - 0.30000\n" +
                         not_found);
}

} // namespace
