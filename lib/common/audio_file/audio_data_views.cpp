#include "audio_data.h"

void audio_data::free_views()
{
    delete[] pSamplesByte;
    pSamplesByte = nullptr;
    delete[] pSamplesShort;
    pSamplesShort = nullptr;
    delete[] pSamplesInt;
    pSamplesInt = nullptr;
}
