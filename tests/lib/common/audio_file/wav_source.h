#pragma once

// Opening the same bytes as a file and as a memory block. Every reader test
// runs over both sources, so the file stream and the memory stream cannot
// drift apart.

#include "audio_file.h"
#include "audiofile_error.h"
#include "membuf.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

enum class wav_source { file, memory };

inline const char* source_name(wav_source source)
{
    return source == wav_source::file ? "File" : "Memory";
}

inline void PrintTo(wav_source source, std::ostream* os)
{
    *os << source_name(source);
}

inline const auto both_sources = ::testing::Values(wav_source::file, wav_source::memory);

inline std::string source_param_name(const ::testing::TestParamInfo<wav_source>& info)
{
    return source_name(info.param);
}

// Test names of a table of named cases combined with both sources.
template <typename Case>
std::string case_and_source_name(const ::testing::TestParamInfo<std::tuple<Case, wav_source>>& info)
{
    return std::string(std::get<0>(info.param).name) + "_" + source_name(std::get<1>(info.param));
}

// The bytes, the temporary file that holds them (file source) and an
// audio_file over them. The memory source reads the bytes in place, so they
// are kept here for as long as the reader.
class opened_wav {
public:
    opened_wav(wav_source source, std::vector<uint8_t> contents) : bytes(std::move(contents))
    {
        if (source == wav_source::file) {
            file = std::make_unique<temp_file>(bytes);
            reader = std::make_unique<audio_file>(file->path());
        } else {
            reader = std::make_unique<audio_file>(bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
    }

    audio_file& operator*() { return *reader; }
    audio_file* operator->() { return reader.get(); }

private:
    std::vector<uint8_t> bytes;
    std::unique_ptr<temp_file> file;
    std::unique_ptr<audio_file> reader;
};

// A bare input stream over the bytes: a binary file stream or an imemstream.
class source_stream {
public:
    source_stream(wav_source source, std::vector<uint8_t> contents) : bytes(std::move(contents))
    {
        if (source == wav_source::file) {
            file = std::make_unique<temp_file>(bytes);
            stream = std::make_unique<std::ifstream>(file->path(), std::ios_base::in | std::ios_base::binary);
        } else {
            stream = std::make_unique<imemstream>(bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
    }

    std::istream& operator*() { return *stream; }
    // Hands the stream over, e.g. to a reader record; the bytes and the file stay here.
    std::unique_ptr<std::istream> release() { return std::move(stream); }

private:
    std::vector<uint8_t> bytes;
    std::unique_ptr<temp_file> file;
    std::unique_ptr<std::istream> stream;
};

// A reader record with its header parsed from either source, so that tests can
// look at the fields that audio_file keeps to itself.
class parsed_record {
public:
    parsed_record(wav_source source, std::vector<uint8_t> contents) : input(source, std::move(contents))
    {
        record.stream = input.release();
        record.parse_header();
    }

    audio_file_impl& operator*() { return record; }
    audio_file_impl* operator->() { return &record; }

private:
    source_stream input;
    audio_file_impl record;
};

// The code of the audiofile_error that f throws, or -1 when it throws none.
template <typename F>
long long audiofile_error_code(F&& f)
{
    try {
        f();
    } catch (const audiofile_error& error) {
        return error.code();
    }
    return -1;
}
