#include "membuf.h"

#include <cstdint>

namespace {

// Bytes from a to b (a <= b) as a stream offset. Taken through the addresses,
// so a block of 2 GiB or more in a 32-bit process does not overflow ptrdiff_t.
std::streamoff distance(const char* a, const char* b)
{
    return static_cast<std::streamoff>(reinterpret_cast<uintptr_t>(b) - reinterpret_cast<uintptr_t>(a));
}

} // namespace

membuf::membuf(const void* data, uint32_t size)
    // The get area needs non-const pointers; nothing here ever writes through them.
    : pBegin(static_cast<char*>(const_cast<void*>(data))), pEnd(pBegin + size)
{
    setg(pBegin, pBegin, pEnd);
}

membuf::~membuf() = default;

membuf::pos_type membuf::seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode)
{
    const off_type size = distance(pBegin, pEnd);
    off_type base = 0;
    if (dir == std::ios_base::cur)
        base = distance(pBegin, gptr()) + nBeyondEnd;
    else if (dir == std::ios_base::end)
        base = size;

    // A sum beyond the 64-bit range names no position: it fails like a negative one.
    off_type p = 0;
    if (__builtin_add_overflow(base, off, &p) || p < 0)
        return pos_type(off_type(-1));

    if (p <= size) {
        setg(pBegin, pBegin + p, pEnd);
        nBeyondEnd = 0;
    } else {
        // An empty get area at the end: nothing to read, and no byte before
        // it to put back, as on a file stream positioned past its end.
        setg(pEnd, pEnd, pEnd);
        nBeyondEnd = p - size;
    }
    return pos_type(p);
}

membuf::pos_type membuf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

imemstream::imemstream(const void* data, uint32_t size)
    : membuf(data, size), std::istream(static_cast<membuf*>(this))
{
}

imemstream::~imemstream() = default;
