/*
 * Gives the process a working vertical-blank wait by replacing one entry in the method table that
 * DXGI outputs share. The constructor tries the existing wait first and changes the table only if
 * that fails; the destructor puts the old entry back. Both write through writeSlot, and slot stays
 * null unless the constructor's write succeeded.
 */
#include "tests/windows/host/DisplayFrames.h"

#define NOMINMAX
#include <windows.h>
#include <dxgi.h>

#include <chrono>
#include <thread>

namespace halvex::test
{
namespace
{
    // IUnknown (3), IDXGIObject (4), then IDXGIOutput's GetDesc, GetDisplayModeList,
    // FindClosestMatchingMode, WaitForVBlank.
    constexpr int waitForVBlankSlot = 10;
    constexpr auto framePeriod = std::chrono::microseconds (16667);

    HRESULT STDMETHODCALLTYPE waitForNextTick (IDXGIOutput*)
    {
        // Set on the first call and shared by all calling threads, so they wake on the same ticks.
        // For a call 40000 microseconds after start, ticks is 2 and the sleep ends at 3 * 16667 =
        // 50001.
        static const auto start = std::chrono::steady_clock::now();
        const auto ticks = (std::chrono::steady_clock::now() - start) / framePeriod;
        std::this_thread::sleep_until (start + (ticks + 1) * framePeriod);
        return S_OK;
    }

    /** The first output of the first adapter, or null. The caller releases it. */
    IDXGIOutput* firstOutput()
    {
        IDXGIFactory* factory = nullptr;
        if (FAILED (CreateDXGIFactory (__uuidof(IDXGIFactory), reinterpret_cast<void**> (&factory))))
            return nullptr;
        IDXGIAdapter* adapter = nullptr;
        IDXGIOutput* output = nullptr;
        if (SUCCEEDED (factory->EnumAdapters (0, &adapter)))
        {
            if (FAILED (adapter->EnumOutputs (0, &output)))
                output = nullptr;
            adapter->Release();
        }
        factory->Release();
        return output;
    }

    bool writeSlot (void** slot, void* value)
    {
        DWORD previous = 0;
        // A plain write to a read-only page would fault, so the page is made writable first and
        // gets its old protection back afterwards.
        if (! VirtualProtect (slot, sizeof (void*), PAGE_READWRITE, &previous))
            return false;
        *slot = value;
        VirtualProtect (slot, sizeof (void*), previous, &previous);
        FlushInstructionCache (GetCurrentProcess(), slot, sizeof (void*));
        return true;
    }
} // namespace

ScopedDisplayFrames::ScopedDisplayFrames()
{
    auto* output = firstOutput();
    if (output == nullptr)
        return;

    working = output->WaitForVBlank() == S_OK;
    if (! working)
    {
        // Every output object of DXGI's own shares one table of methods: its WaitForVBlank slot
        // is the one JUCE's frame threads call.
        auto** methods = *reinterpret_cast<void***> (output);
        auto* previous = methods[waitForVBlankSlot];
        if (writeSlot (methods + waitForVBlankSlot, reinterpret_cast<void*> (&waitForNextTick)))
        {
            slot = methods + waitForVBlankSlot;
            original = previous;
            // Asks again through the changed table, so working tells whether the replacement
            // answers.
            working = output->WaitForVBlank() == S_OK;
        }
    }
    output->Release();
}

ScopedDisplayFrames::~ScopedDisplayFrames()
{
    if (slot != nullptr)
        writeSlot (slot, original);
}
} // namespace halvex::test
