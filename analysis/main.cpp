#include "audio_data.h"
#include "audio_file.h"
#include "audiofile_error.h"
#include "chart.h"
#include "levels.h"
#include "options.h"
#include "runs.h"

#include <iostream>
#include <memory>
#include <new>

namespace {

// The one way a run ends when its input cannot be opened, parsed or loaded:
// the error's message and the read-error object on one line, the code as status.
int read_failure(uint32_t code, const char* message)
{
    std::cout << message << "{ \"error\": \"Failed to read input file.\"}" << std::endl;
    return static_cast<int>(code);
}

int read_failure(const audiofile_error& error)
{
    return read_failure(error.code(), error.what());
}

// Exit status when the output itself could not be written (sysexits' EX_IOERR).
constexpr int output_error_status = 74;

int run(int argc, char* argv[])
{
    const int status = parse_options(argc, argv);
    if (status != 0)
        return status;
    if (show_help)
        print_usage();
    if (input_file.empty())
        return 0;

    // Made up front: when memory runs out there may be none left to build it.
    const audiofile_error out_of_memory(2);

    audio_data store;
    std::unique_ptr<audio_file> file;
    try {
        file = std::make_unique<audio_file>(input_file);

        const int loaded = store.load(*file, 0);
        if (loaded != 0)
            return read_failure(static_cast<uint32_t>(loaded), ""); // load printed the message

        // Below 10 Hz a window holds no sample and the level loop could not advance.
        if (store.get_sample_count() > 0 && window_size_for(store.get_sample_rate()) == 0)
            return read_failure(audiofile_error(1));

        const window_levels levels = measure_levels(store, verbose_output, std::cout);
        if (show_histogram)
            print_chart(levels.rms_levels, terminal_width(), std::cout);

        speech_search search;
        search.silence_prefix = silence_prefix;
        search.audio_duration = levels.audio_duration;
        search.verbose = verbose_output;
        report_speech(levels.rms_levels, levels.silence_level, search, program_version, std::cout);
        return 0;
    } catch (const audiofile_error& error) {
        return read_failure(error);
    } catch (const sample_count_error&) {
        // Caught before the allocation failure, of which it is a kind.
        std::cerr << argv[0] << ": the recording has more than 2147483647 samples" << std::endl;
        return read_failure(out_of_memory);
    } catch (const std::bad_alloc&) {
        std::cerr << argv[0] << ": the recording does not fit in memory" << std::endl;
        return read_failure(out_of_memory);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    const int status = run(argc, argv);
    // A result line that never reached its reader must not pass for success.
    if (!std::cout.flush()) {
        std::cerr << argv[0] << ": cannot write to standard output" << std::endl;
        return status == 0 ? output_error_status : status;
    }
    return status;
}
