/*
 * Runs the built veltrask executable in a child process, behind any emulator words listed in
 * VELTRASK_EMULATOR, with standard input from /dev/null and its output streams sent to files in a
 * fresh temporary directory. The three public functions all call run, and differ only in where
 * standard output goes and whether an address-space limit is set. After the child ends, its status
 * is decoded, the captured files are read back, and the directory is removed.
 */
#include "run_tool.h"

#include "tool_paths.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::vector<std::string> split(const std::string& list)
{
    std::vector<std::string> parts;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, '|'))
        if (!item.empty())
            parts.push_back(item);
    return parts;
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// address_space 0: no limit.
tool_result run(const std::vector<std::string>& args, const std::string& stdout_path, uint64_t address_space)
{
    // Empty items are dropped, so an empty emulator list makes the executable argv[0], while "a|b"
    // puts two words before it.
    std::vector<std::string> command = split(VELTRASK_EMULATOR);
    command.push_back(VELTRASK_EXE);
    command.insert(command.end(), args.begin(), args.end());
    // The pointers refer into command's strings, which stay alive until execvp because both are
    // locals of run.
    std::vector<char*> argv;
    for (std::string& part : command)
        argv.push_back(part.data());
    argv.push_back(nullptr);

    std::string dir = (std::filesystem::temp_directory_path() / "veltrask-run-XXXXXX").string();
    if (!::mkdtemp(dir.data()))
        throw std::runtime_error("cannot create a temporary directory");
    const std::string out_path = stdout_path.empty() ? dir + "/out" : stdout_path;
    const std::string err_path = dir + "/err";

    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        // A caller's file is opened without O_TRUNC, so the tool overwrites it from the start
        // instead of clearing it first.
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | (stdout_path.empty() ? O_TRUNC : 0), 0600);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Setup failures exit with 127, the same status as a failed execvp, so the caller cannot
        // tell them apart.
        if (in < 0 || out < 0 || err < 0)
            ::_exit(127);
        if (address_space > 0) {
            // Soft and hard limits are equal, and they are set in the child before exec, so only
            // the tool's process is limited.
            const rlimit limit{static_cast<rlim_t>(address_space), static_cast<rlim_t>(address_space)};
            if (::setrlimit(RLIMIT_AS, &limit) != 0)
                ::_exit(127);
        }
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int wait_status = 0;
    // Calls waitpid again after any failure until it reports the child.
    while (::waitpid(pid, &wait_status, 0) < 0) {
    }
    tool_result result;
    // A run ended by a signal gives -1.
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    if (stdout_path.empty())
        result.out = slurp(out_path);
    result.err = slurp(err_path);
    std::filesystem::remove_all(dir);
    return result;
}

} // namespace

tool_result run_veltrask(const std::vector<std::string>& args)
{
    return run(args, std::string(), 0);
}

tool_result run_veltrask(const std::vector<std::string>& args, const std::string& stdout_path)
{
    return run(args, stdout_path, 0);
}

tool_result run_veltrask_limited(const std::vector<std::string>& args, uint64_t bytes)
{
    return run(args, std::string(), bytes);
}
