#pragma once

#include <pluginterfaces/base/ibstream.h>

#include <atomic>
#include <cstddef>
#include <vector>

namespace halvex::test
{
/** A bare IBStream over bytes held in memory, as a host other than JUCE may hand to
    IComponent::setState and getState: it offers no ISizeableStream, so the plug-in has to read
    until the end. Writes append without allocating while the reserved capacity lasts.
    Lives on the caller's stack; reference counting is only tracked, never deletes. */
class PlainStream final : public Steinberg::IBStream
{
public:
    PlainStream() = default;
    explicit PlainStream (std::vector<char> contents);

    /** Makes room for this many bytes, so that later writes do not allocate. */
    void reserve (std::size_t bytes);

    const std::vector<char>& getBytes() const noexcept { return bytes; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes,
                                         Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 position, Steinberg::int32 mode,
                                        Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* position) override;

private:
    std::vector<char> bytes;
    std::size_t cursor = 0;
    std::atomic<Steinberg::uint32> references { 1 };
};
} // namespace halvex::test
