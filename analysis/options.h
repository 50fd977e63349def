#pragma once

#include <string>

// Process-wide option values; parse_options is their only writer.
extern const std::string program_version;
extern std::string input_file;
extern bool verbose_output;
extern bool show_help;
extern bool show_histogram;
extern float silence_prefix;

// Exit status of a command line that cannot be run (sysexits' EX_USAGE).
constexpr int usage_error_status = 64;

// Reads the command line into the option values. Returns 0 when the run may
// go on, otherwise the exit status to end it with.
int parse_options(int argc, char* argv[]);
void print_usage();
