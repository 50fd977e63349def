#pragma once

#include <cstdint>
#include <exception>
#include <string>

// The library's exception for a recording that cannot be read. Misuse of the
// library (an empty file name, a bad channel index) is std::runtime_error
// instead, so a runtime_error handler must not catch this one.
class audiofile_error : public std::exception {
public:
    explicit audiofile_error(uint32_t code);
    audiofile_error(uint32_t code, const std::string& prefix);
    ~audiofile_error() override;

    const char* what() const noexcept override;
    uint32_t code() const noexcept { return nCode; }
    std::string message() const { return strMessage; }

    static const char* code_text(uint32_t code) noexcept;

private:
    uint32_t nCode;
    std::string strMessage;
};
