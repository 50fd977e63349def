#include "audio_data.h"
