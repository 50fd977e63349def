#pragma once

#include "audio_file.h"

#include <cstdint>
#include <new>

// Raised when a sample count does not fit the store's signed 32-bit count. It
// is the standard bad-array-length exception to callers that catch that or the
// allocation failure; caught as itself it tells a recording too long to count
// from an array too large to allocate, which a 32-bit target's array
// allocation also reports as a bad array length.
class sample_count_error : public std::bad_array_new_length {
public:
    // Throws when count does not fit the signed 32-bit sample count.
    static void check(uint32_t count);
    const char* what() const noexcept override;
};

// Block sizes derived from a sample rate: size = 2^order, half and twice of it.
struct frame_params {
    int32_t order = -1;
    int32_t size = -1;
    int32_t half = -1;
    int32_t twice = -1;

    void set_order(int order);
};

frame_params frame_params_from_rate(int rate);

// The samples of one recording as mono floats, with integer views built on
// demand. The store owns its arrays and is copied only through copy_from.
class audio_data {
public:
    audio_data();
    ~audio_data();
    audio_data(const audio_data&) = delete;
    audio_data& operator=(const audio_data&) = delete;

    void clear();
    // Replaces the samples with the frames of file, less the first skip_ms
    // milliseconds. Returns 0, or the code of an audiofile_error whose message
    // it has written to standard output without a line end.
    int load(audio_file& file, int skip_ms);
    // Mean of the squares of the samples from `from` up to the smaller of `to`
    // and the sample count; 0 for an empty range.
    float mean_square(uint32_t from, uint32_t to) const;

    uint32_t get_sample_count() const { return static_cast<uint32_t>(nSamples); }
    uint32_t get_sample_rate() const { return static_cast<uint32_t>(nSampleRate); }
    int get_channels() const { return nChannels; }
    int get_bits_per_sample() const { return nBitsPerSample; }
    frame_params get_frame_params() const { return frameParams; }
    int get_reserved1() const { return nReserved1; }
    float get_duration() const;
    void set_channels(int channels) { nChannels = channels; }
    void set_sample_rate(int rate) { nSampleRate = rate; }
    void set_frame_order(int order) { frameParams.set_order(order); }

    // Views and imports.
    void* convert_to(int format);
    short* get_int16();
    uint8_t* get_uint8();
    float* get_float();
    int32_t* get_int32();
    const short* get_int16() const;
    const float* get_float() const;
    void free_views();
    void copy_from(const audio_data& source);
    void set_samples_int16(const short* samples, uint32_t count);
    int set_samples_raw(const void* data, uint32_t count);
    bool refresh_float_from_int16();
    bool has_float() const { return pSamplesFloat != nullptr; }
    bool is_pcm_extension(const char* text) const;

    // Trims and crop, in place.
    void trim_silence(double threshold_db);
    void trim_silence(double* start_ms, double* end_ms, double threshold_db);
    int crop_ms(int start_ms, int end_ms);
    void trim_leading(float threshold_db);
    void trim_trailing(float threshold_db);

    // Statistics.
    float mean_peak() const;
    float band_energy(bool* found) const;
    void scale(float gain);
    void int16_stats(short* mean, short* minimum, short* maximum, double* clipping) const;

    // Plain data members, in this order: the operations of the store are spread
    // over several files and callers may inspect the fields directly.
    int32_t nReserved0 = -1;
    int32_t nReserved1 = -1;
    int32_t nFormat = 6;
    uint8_t* pSamplesByte = nullptr;
    short* pSamplesShort = nullptr;
    int32_t* pSamplesInt = nullptr;
    float* pSamplesFloat = nullptr;
    int32_t nSamples = 0;
    int32_t nChannels = 0;
    int32_t nSampleRate = 0;
    int32_t nBitsPerSample = 0;
    frame_params frameParams;
    int32_t nReserved2 = -1;
};
