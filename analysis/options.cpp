#include "options.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>

const std::string program_version = "1.0.4";
std::string input_file;
bool verbose_output = false;
bool show_help = false;
bool show_histogram = false;
float silence_prefix = 15.0f;

namespace {

const struct option long_options[] = {
    {"help", no_argument, nullptr, 'h'},
    {"verbose", no_argument, nullptr, 'v'},
    {"input", required_argument, nullptr, 'i'},
    {"histogram", no_argument, nullptr, 'g'},
    {"silence-prefix", required_argument, nullptr, 's'},
    {nullptr, 0, nullptr, 0},
};

// strtof rules: leading blanks, sign, decimal or hexadecimal number, inf or
// nan; anything after the number is ignored. A text without a number, or one
// beyond the float range, has no value.
bool convert_seconds(const std::string& text, float& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const float converted = std::strtof(begin, &end);
    if (end == begin)
        return false;
    if (errno == ERANGE && std::isinf(converted))
        return false;
    value = converted;
    return true;
}

} // namespace

int parse_options(int argc, char* argv[])
{
    // The command line alone configures the tool: POSIXLY_CORRECT would make
    // getopt_long stop at the first argument that is not an option.
    ::unsetenv("POSIXLY_CORRECT");
    optind = 0; // a full restart of getopt, so the parser can run more than once
    int index = 0;
    for (;;) {
        const int c = getopt_long(argc, argv, "i:vh", long_options, &index);
        switch (c) {
        case -1:
            return 0;
        case 'h':
            show_help = true;
            break;
        case 'v':
            verbose_output = true;
            break;
        case 'i':
            input_file = optarg;
            break;
        case 'g':
            show_histogram = true;
            break;
        case 's': {
            const std::string text = optarg;
            if (!convert_seconds(text, silence_prefix)) {
                std::cerr << argv[0] << ": --silence-prefix takes a number of seconds, not '" << text << "'"
                          << std::endl;
                return usage_error_status;
            }
            break;
        }
        default: // getopt_long has already complained on standard error
            break;
        }
    }
}

void print_usage()
{
    std::cout << "Usage:" << std::endl;
    std::cout << "veltrask --input <source>" << std::endl;
    std::cout << std::endl;
    std::cout << "Example of output: {\"offset_start\": 12.32, \"offset_end\": 20.03}" << std::endl;
    std::cout << "'start' is the time in seconds - beginning of speech signal, 'end' is end of speech signal."
              << std::endl;
}
