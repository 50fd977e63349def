/*
 * Builds each audiofile_error's text once, in the constructor, from its code, an optional prefix
 * and the phrase code_text picks; what() returns a pointer into that stored string.
 */
#include "audiofile_error.h"

#include <fmt/format.h>

audiofile_error::audiofile_error(uint32_t code)
    : nCode(code), strMessage(fmt::format("Error code: {0}, {1}.", code, code_text(code)))
{
}

audiofile_error::audiofile_error(uint32_t code, const std::string& prefix)
    : nCode(code), strMessage(fmt::format("{} Code: {}, {}.", prefix, code, code_text(code)))
{
}

audiofile_error::~audiofile_error() = default;

const char* audiofile_error::what() const noexcept
{
    return strMessage.c_str();
}

const char* audiofile_error::code_text(uint32_t code) noexcept
{
    switch (code) {
    // Code 0 has no phrase, so its message reads "Error code: 0, ." with nothing between the comma
    // and the full stop.
    case 0: return "";
    case 1: return "file parse error";
    case 2: return "file read error";
    case 3: return "file write error";
    case 4: return "file format error";
    default: return "unexpected";
    }
}
