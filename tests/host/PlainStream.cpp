/*
 * Serves the VST3 stream calls from a byte vector and one cursor shared by reading, writing and
 * seeking, so reading back what was just written needs a seek to the start first. The cursor may
 * stand past the end: a read there yields no bytes, and a write fills the gap with zeros.
 */
#include "tests/host/PlainStream.h"

#include <algorithm>
#include <cstring>

namespace halvex::test
{
using namespace Steinberg;

PlainStream::PlainStream (std::vector<char> contents) : bytes (std::move (contents)) {}

void PlainStream::reserve (std::size_t size) { bytes.reserve (size); }

tresult PLUGIN_API PlainStream::queryInterface (const TUID iid, void** object)
{
    if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IBStream::iid))
    {
        addRef();
        *object = this;
        return kResultOk;
    }

    *object = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API PlainStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    // Clamping the cursor keeps the unsigned subtraction from wrapping: with 10 bytes and the
    // cursor at 15, nothing is available. The end shows only as a short count, as the result stays
    // kResultOk.
    const auto available = bytes.size() - std::min (cursor, bytes.size());
    const auto count = std::min (available, (std::size_t) std::max (numBytes, int32 { 0 }));
    if (count > 0)
        std::memcpy (buffer, bytes.data() + cursor, count);
    cursor += count;

    if (numBytesRead != nullptr)
        *numBytesRead = (int32) count;
    return kResultOk;
}

tresult PLUGIN_API PlainStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0)
        return kInvalidArgument;

    const auto end = cursor + (std::size_t) numBytes;
    // Only ever grows, so overwriting in the middle keeps the bytes after it.
    if (end > bytes.size())
        bytes.resize (end);
    if (numBytes > 0)
        std::memcpy (bytes.data() + cursor, buffer, (std::size_t) numBytes);
    cursor = end;

    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult PLUGIN_API PlainStream::seek (int64 position, int32 mode, int64* result)
{
    const auto base = mode == kIBSeekCur ? (int64) cursor : mode == kIBSeekEnd ? (int64) bytes.size() : int64 { 0 };
    const auto target = base + position;
    // The cursor is unsigned, so a target before the start is refused and the position stays
    // unchanged.
    if (target < 0)
        return kResultFalse;

    cursor = (std::size_t) target;
    if (result != nullptr)
        *result = target;
    return kResultOk;
}

tresult PLUGIN_API PlainStream::tell (int64* position)
{
    if (position == nullptr)
        return kInvalidArgument;
    *position = (int64) cursor;
    return kResultOk;
}
} // namespace halvex::test
