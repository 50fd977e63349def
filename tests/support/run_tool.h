#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What one run of the built veltrask executable left behind.
struct tool_result {
    int status = -1; // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs veltrask with these arguments (argv[1] on), standard input from
// /dev/null and both output streams captured.
tool_result run_veltrask(const std::vector<std::string>& args);
// The same with standard output sent to stdout_path instead (out stays empty).
tool_result run_veltrask(const std::vector<std::string>& args, const std::string& stdout_path);
// The same with the run's address space limited to `bytes` (0: no limit), so
// that a large allocation fails without using the memory.
tool_result run_veltrask_limited(const std::vector<std::string>& args, uint64_t bytes);
