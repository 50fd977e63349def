#pragma once

// Codes shared by the reader, the converter and the sample store.
enum sample_format : int {
    sf_unsupported = -1,
    sf_int16 = 0,
    sf_uint8 = 1,
    sf_alaw = 2,
    sf_mulaw = 3,
    sf_int32 = 4,
    sf_int24 = 5,
    sf_float32 = 6,
};
