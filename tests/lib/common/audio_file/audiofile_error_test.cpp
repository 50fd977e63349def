/*
 * Checks that audiofile_error turns a numeric code into a fixed message, with an optional prefix,
 * and reports it through code(), message() and what(). A parameterised suite pairs each code with
 * its expected text. Separate tests cover the prefixed form, the independence of a copy taken from
 * message(), and where the type sits among the standard exceptions.
 */
#include "audiofile_error.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// One table row: the code given to the constructor, and the exact text that message() and what()
// must both return.
struct message_case {
    uint32_t code;
    const char* message;
};

class AudiofileErrorMessage : public ::testing::TestWithParam<message_case> {};

TEST_P(AudiofileErrorMessage, FormatsCodeAndText)
{
    const audiofile_error error(GetParam().code);
    EXPECT_EQ(error.code(), GetParam().code);
    EXPECT_EQ(error.message(), GetParam().message);
    EXPECT_STREQ(error.what(), GetParam().message);
}

// Codes 0 to 4 each have their own text, and 0 has an empty one. Both 5 and the largest uint32_t
// get "unexpected", which checks the fallback at both ends of the range.
INSTANTIATE_TEST_SUITE_P(Codes, AudiofileErrorMessage,
                         ::testing::Values(message_case{0, "Error code: 0, ."},
                                           message_case{1, "Error code: 1, file parse error."},
                                           message_case{2, "Error code: 2, file read error."},
                                           message_case{3, "Error code: 3, file write error."},
                                           message_case{4, "Error code: 4, file format error."},
                                           message_case{5, "Error code: 5, unexpected."},
                                           message_case{4294967295u, "Error code: 4294967295, unexpected."}));

TEST(AudiofileError, PrefixedMessage)
{
    // With a prefix, the message is the prefix, a space, then "Code:" rather than "Error code:".
    // An empty prefix still leaves the leading space.
    EXPECT_EQ(audiofile_error(2, "Opening a.wav:").message(), "Opening a.wav: Code: 2, file read error.");
    EXPECT_EQ(audiofile_error(7, "").message(), " Code: 7, unexpected.");
}

TEST(AudiofileError, MessageIsACopy)
{
    const audiofile_error error(1);
    // Writing to the copy must not change what(), so message() has to hand back a string of its
    // own.
    std::string copy = error.message();
    copy[0] = 'X';
    EXPECT_STREQ(error.what(), "Error code: 1, file parse error.");
}

TEST(AudiofileError, IsNotARuntimeError)
{
    // The inner handler catches only runtime_error. If audiofile_error derived from it, the flag
    // would be set and the outer handler would never run.
    bool caught_as_runtime_error = false;
    try {
        try {
            throw audiofile_error(2);
        } catch (const std::runtime_error&) {
            caught_as_runtime_error = true;
        }
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Error code: 2, file read error.");
    }
    EXPECT_FALSE(caught_as_runtime_error);
}

} // namespace
