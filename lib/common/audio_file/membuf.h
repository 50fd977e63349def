#pragma once

#include <cstdint>
#include <istream>
#include <streambuf>

// A read-only, seekable stream buffer over a caller's memory block. The block
// is neither copied nor owned; reads copy straight out of it.
class membuf : public std::streambuf {
public:
    membuf(const void* data, uint32_t size);
    ~membuf() override;

    // The open mode is ignored: there is only a read position.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which = std::ios_base::in | std::ios_base::out) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which = std::ios_base::in | std::ios_base::out) override;

private:
    char* pBegin;
    char* pEnd;
    // How far the read position lies beyond pEnd; reads there deliver nothing.
    off_type nBeyondEnd = 0;
};

// An input stream that reads a memory block through its own membuf.
class imemstream : public virtual membuf, public std::istream {
public:
    imemstream(const void* data, uint32_t size);
    ~imemstream() override;
};
