#pragma once

#include "audiofile_error.h"
#include "membuf.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

// One chunk header: the four-character code in file order and the body size
// (without the pad byte of an odd size).
struct chunk_header {
    char id[4] = {0, 0, 0, 0};
    uint32_t size = 0;
};

// The reader's state: header fields, channel selection and the input stream.
class audio_file_impl {
public:
    audio_file_impl();
    ~audio_file_impl();
    audio_file_impl(const audio_file_impl&) = delete;
    audio_file_impl& operator=(const audio_file_impl&) = delete;

    // Checks the RIFF/WAVE header and leaves the stream at the first data byte.
    // Throws audiofile_error: 1 for a layout that is not RIFF/WAVE, 2 for a
    // stream that fails or ends early.
    void parse_header();
    // Reads one chunk header and, unless it is "data", passes over the body.
    chunk_header read_chunk_header(std::istream& in);
    void close();

    // Frame reads: with a null buf they pass over frames and return the frame
    // count passed over; otherwise they return the bytes read.
    int read_float(float* buf, uint32_t frames);
    int read_int16(short* buf, uint32_t frames);
    void select_channel(int channel);

    uint32_t data_size = 0;
    int32_t sample_rate = 0;
    int32_t channels = 0;
    int32_t bits = 0;
    int32_t format = -1;
    int32_t channel = -1;
    std::unique_ptr<std::istream> stream;
};

class audio_file {
public:
    // Opens a RIFF/WAVE file; std::runtime_error for an empty name.
    explicit audio_file(const std::string& file_name);
    // Opens a RIFF/WAVE recording held in memory. The block is not copied: it
    // must stay valid and unchanged until this object is destroyed.
    audio_file(const void* data, uint32_t size);
    ~audio_file();
    audio_file(const audio_file&) = delete;
    audio_file& operator=(const audio_file&) = delete;

    int32_t get_sample_rate() const;
    int32_t get_channels() const;
    uint32_t get_frames() const;

    int read_float(float* buf, uint32_t frames);
    int read_int16(short* buf, uint32_t frames);
    void select_channel(int channel);

private:
    std::unique_ptr<audio_file_impl> impl;
};

// Length of the input in bytes (UINT32_MAX when it does not fit); the stream's
// position is unchanged.
uint32_t stream_size(std::istream& in);
// Reads up to n bytes; returns how many arrived.
uint32_t read_bytes(std::istream& in, char* dst, uint32_t n);
// Fills the mixing weights of a channel selection, for up to 128 channels.
void channel_weights(const audio_file_impl& record, int channel, float* weights);
void channel_weights(const audio_file_impl* record, int channel, float* weights);
