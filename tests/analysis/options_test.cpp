/*
 * Tests parse_options, which reads the command line into the globals input_file, verbose_output,
 * show_help, show_histogram and silence_prefix. The ParseOptions fixture builds an argv from
 * strings, resets every global before and after each test and captures what getopt_long writes to
 * standard error. A table of command lines checks the resulting values and whether a complaint
 * appears. Further tests cover parsing twice, the POSIXLY_CORRECT variable and the refusal of
 * --silence-prefix texts that are no float.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Runs parse_options on a fresh copy of the arguments (getopt_long permutes
// its vector) with every option value back at its start-up value.
class ParseOptions : public ::testing::Test {
protected:
    // The globals outlive a test, so they are reset on both sides to keep one case from leaking
    // into the next.
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset()
    {
        input_file.clear();
        verbose_output = false;
        show_help = false;
        show_histogram = false;
        silence_prefix = 15.0f;
    }

    int parse(const std::vector<std::string>& args)
    {
        // argv[0] is the program name, which option parsing skips.
        storage.assign(1, "veltrask");
        storage.insert(storage.end(), args.begin(), args.end());
        // storage is complete before any pointer is taken, so no later reallocation moves the
        // strings that argv points into.
        argv.clear();
        for (std::string& arg : storage)
            argv.push_back(arg.data());
        // getopt_long expects argv[argc] to be a null pointer.
        argv.push_back(nullptr);
        ::testing::internal::CaptureStderr();
        const int status = parse_options(static_cast<int>(storage.size()), argv.data());
        // Anything captured here is what the tables call a complaint.
        complaints = ::testing::internal::GetCapturedStderr();
        return status;
    }

    std::vector<std::string> storage;
    std::vector<char*> argv;
    std::string complaints;
};

// Compares bit patterns, so 0 and -0 differ and any two NaNs count as equal, which == would not
// do.
bool same_float(float a, float b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct option_case {
    std::vector<std::string> args;
    std::string input;
    bool verbose;
    bool help;
    bool histogram;
    float prefix;
    bool complains; // getopt_long writes to standard error
};

const float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();

// A prefix is accepted when its text starts with a float, even after blanks or with trailing text
// as in 7.5s, and inf, nan and underflow count as floats. -i with no value and unknown or
// ambiguous options only complain, and parsing still returns 0.
const option_case option_cases[] = {
    {{}, "", false, false, false, 15.0f, false},
    {{"--input", "a.wav"}, "a.wav", false, false, false, 15.0f, false},
    {{"--input=a.wav"}, "a.wav", false, false, false, 15.0f, false},
    {{"-i", "a.wav"}, "a.wav", false, false, false, 15.0f, false},
    {{"-ia.wav"}, "a.wav", false, false, false, 15.0f, false},
    {{"--in", "a.wav"}, "a.wav", false, false, false, 15.0f, false},
    {{"--input", "a.wav", "--input", "b.wav"}, "b.wav", false, false, false, 15.0f, false},
    {{"--input="}, "", false, false, false, 15.0f, false},
    {{"a.wav"}, "", false, false, false, 15.0f, false},
    {{"--", "--input", "a.wav", "-v"}, "", false, false, false, 15.0f, false},
    {{"-i"}, "", false, false, false, 15.0f, true},
    {{"-vh"}, "", true, true, false, 15.0f, false},
    {{"--verb", "--help"}, "", true, true, false, 15.0f, false},
    {{"--hist"}, "", false, false, true, 15.0f, false},
    {{"--histogram", "-v"}, "", true, false, true, 15.0f, false},
    // g and s are only what the long-only options return, not short options.
    {{"-g"}, "", false, false, false, 15.0f, true},
    {{"-s", "3"}, "", false, false, false, 15.0f, true},
    // --h could be --help or --histogram.
    {{"--h"}, "", false, false, false, 15.0f, true},
    {{"--unknown", "--input", "a.wav"}, "a.wav", false, false, false, 15.0f, true},
    {{"--silence-prefix", "7.5s"}, "", false, false, false, 7.5f, false},
    {{"--silence-prefix=-2"}, "", false, false, false, -2.0f, false},
    {{"--s", "3"}, "", false, false, false, 3.0f, false},
    {{"--silence-prefix", " \t0x1p-2"}, "", false, false, false, 0.25f, false},
    {{"--silence-prefix", "1", "--silence-prefix", "4"}, "", false, false, false, 4.0f, false},
    {{"--silence-prefix", "inf"}, "", false, false, false, inf, false},
    {{"--silence-prefix", "-Infinity"}, "", false, false, false, -inf, false},
    {{"--silence-prefix", "nan"}, "", false, false, false, nan, false},
    {{"--silence-prefix", "0"}, "", false, false, false, 0.0f, false},
    // Values that underflow to a denormal or to zero are still numbers.
    {{"--silence-prefix", "1e-40"}, "", false, false, false, 1e-40f, false},
    {{"--silence-prefix", "1e-50"}, "", false, false, false, 0.0f, false},
    {{"--input", "a.wav", "--silence-prefix"}, "a.wav", false, false, false, 15.0f, true},
};

class OptionLines : public ParseOptions, public ::testing::WithParamInterface<option_case> {};

TEST_P(OptionLines, SetTheOptionValues)
{
    const option_case& c = GetParam();
    // Every case in the table returns 0, including those that complain.
    EXPECT_EQ(parse(c.args), 0);
    EXPECT_EQ(input_file, c.input);
    EXPECT_EQ(verbose_output, c.verbose);
    EXPECT_EQ(show_help, c.help);
    EXPECT_EQ(show_histogram, c.histogram);
    EXPECT_TRUE(same_float(silence_prefix, c.prefix)) << silence_prefix << " instead of " << c.prefix;
    EXPECT_EQ(!complaints.empty(), c.complains) << complaints;
}

INSTANTIATE_TEST_SUITE_P(Table, OptionLines, ::testing::ValuesIn(option_cases));

TEST_F(ParseOptions, ParsesAgainFromTheStart)
{
    // A second parse in the same process must not resume where the first stopped.
    ASSERT_EQ(parse({"--input", "a.wav", "-v"}), 0);
    // Only the globals are reset here, not getopt's scanning position, so a correct second result
    // shows that parse_options restarts it.
    reset();
    ASSERT_EQ(parse({"-h", "--input", "b.wav"}), 0);
    EXPECT_EQ(input_file, "b.wav");
    EXPECT_TRUE(show_help);
    EXPECT_FALSE(verbose_output);
}

TEST_F(ParseOptions, EnvironmentDoesNotChangeTheCommandLine)
{
    // With POSIXLY_CORRECT getopt_long would stop at the first non-option.
    ::setenv("POSIXLY_CORRECT", "1", 1);
    // 'stray' comes before the options, so they are found only if parsing looks past non-options
    // despite the variable.
    const int status = parse({"stray", "--input", "a.wav", "-v"});
    ::unsetenv("POSIXLY_CORRECT");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(input_file, "a.wav");
    EXPECT_TRUE(verbose_output);
}

// A --silence-prefix that cannot become a float refuses the whole command line.
class UnconvertiblePrefix : public ParseOptions, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnconvertiblePrefix, EndsTheRunWithUsageStatus)
{
    // --help comes before the bad value, and the whole line is still refused with
    // usage_error_status.
    EXPECT_EQ(parse({"--help", "--silence-prefix", GetParam(), "--input", "a.wav"}), usage_error_status);
    EXPECT_NE(complaints, "");
    EXPECT_NE(usage_error_status, 0);
}

// "--verbose": an option right after --silence-prefix is taken as its value.
INSTANTIATE_TEST_SUITE_P(Texts, UnconvertiblePrefix,
                         ::testing::Values("abc", "", " ", "s7", "-", "1e39", "-1e39", "--verbose"));

} // namespace
