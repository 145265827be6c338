// The allocation counter of the Windows hosting test. The plug-in DLL carries its own C++ runtime
// (it links libstdc++ statically), so a replaced operator new in this program would never see what
// the plug-in allocates. Both, however, end in the system's allocators, which each module calls
// through its import table: the counter loads the plug-in DLL (the host's later load gets the same
// module) and points the allocation entries of its import table, and of this program's, at
// counting forwarders. The shipped DLL is unchanged on disk.

#include "tests/host/AllocationCounter.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

namespace
{
// Per-thread count through the Win32 TLS slots: MinGW's thread_local goes through emulated TLS,
// which allocates on a thread's first access, inside the very allocator being counted.
DWORD countSlot = TLS_OUT_OF_INDEXES;

inline void noteAllocation() noexcept
{
    const auto lastError = GetLastError(); // TlsGetValue clears it; callers may still want it
    if (auto* count = static_cast<std::size_t*> (TlsGetValue (countSlot)))
        ++*count;
    SetLastError (lastError);
}

// One forwarder per allocation entry: the original, as the import table held it, and the counting one.
#define HALVEX_COUNTING_FORWARDER(name, result, params, args) \
    using name##Function = result (__cdecl*) params;          \
    name##Function original_##name = nullptr;                 \
    result __cdecl counting_##name params                     \
    {                                                         \
        noteAllocation();                                     \
        return original_##name args;                          \
    }

#define HALVEX_COUNTING_API_FORWARDER(name, result, params, args) \
    using name##Function = result (WINAPI*) params;               \
    name##Function original_##name = nullptr;                     \
    result WINAPI counting_##name params                          \
    {                                                             \
        noteAllocation();                                         \
        return original_##name args;                              \
    }

HALVEX_COUNTING_FORWARDER (malloc, void*, (size_t size), (size))
HALVEX_COUNTING_FORWARDER (calloc, void*, (size_t count, size_t size), (count, size))
HALVEX_COUNTING_FORWARDER (realloc, void*, (void* p, size_t size), (p, size))
HALVEX_COUNTING_FORWARDER (_recalloc, void*, (void* p, size_t count, size_t size), (p, count, size))
HALVEX_COUNTING_FORWARDER (_aligned_malloc, void*, (size_t size, size_t alignment), (size, alignment))
HALVEX_COUNTING_FORWARDER (_aligned_realloc, void*, (void* p, size_t size, size_t alignment), (p, size, alignment))
HALVEX_COUNTING_FORWARDER (_aligned_offset_malloc, void*, (size_t size, size_t alignment, size_t offset),
                           (size, alignment, offset))
HALVEX_COUNTING_FORWARDER (_strdup, char*, (const char* s), (s))
HALVEX_COUNTING_FORWARDER (_wcsdup, wchar_t*, (const wchar_t* s), (s))
HALVEX_COUNTING_API_FORWARDER (HeapAlloc, LPVOID, (HANDLE heap, DWORD flags, SIZE_T size), (heap, flags, size))
HALVEX_COUNTING_API_FORWARDER (HeapReAlloc, LPVOID, (HANDLE heap, DWORD flags, LPVOID p, SIZE_T size),
                               (heap, flags, p, size))
HALVEX_COUNTING_API_FORWARDER (LocalAlloc, HLOCAL, (UINT flags, SIZE_T size), (flags, size))
HALVEX_COUNTING_API_FORWARDER (GlobalAlloc, HGLOBAL, (UINT flags, SIZE_T size), (flags, size))
HALVEX_COUNTING_API_FORWARDER (VirtualAlloc, LPVOID, (LPVOID address, SIZE_T size, DWORD type, DWORD protect),
                               (address, size, type, protect))
HALVEX_COUNTING_API_FORWARDER (CoTaskMemAlloc, LPVOID, (SIZE_T size), (size))
HALVEX_COUNTING_API_FORWARDER (CoTaskMemRealloc, LPVOID, (LPVOID p, SIZE_T size), (p, size))

struct Forwarder
{
    const char* module; // lower case
    const char* name;
    void** original;
    void* counting;
};

#define HALVEX_FORWARDER_ENTRY(module, name)                               \
    {                                                                      \
        module, #name, (void**) &original_##name, (void*) &counting_##name \
    }

const Forwarder forwarders[] = {
    HALVEX_FORWARDER_ENTRY ("msvcrt.dll", malloc),
    HALVEX_FORWARDER_ENTRY ("msvcrt.dll", calloc),
    HALVEX_FORWARDER_ENTRY ("msvcrt.dll", realloc),
    HALVEX_FORWARDER_ENTRY ("msvcrt.dll", _recalloc),
    HALVEX_FORWARDER_ENTRY ("msvcrt.dll", _aligned_malloc),
    HALVEX_FORWARDER_ENTRY ("msvcrt.dll", _aligned_realloc),
    HALVEX_FORWARDER_ENTRY ("msvcrt.dll", _aligned_offset_malloc),
    HALVEX_FORWARDER_ENTRY ("msvcrt.dll", _strdup),
    HALVEX_FORWARDER_ENTRY ("msvcrt.dll", _wcsdup),
    HALVEX_FORWARDER_ENTRY ("kernel32.dll", HeapAlloc),
    HALVEX_FORWARDER_ENTRY ("kernel32.dll", HeapReAlloc),
    HALVEX_FORWARDER_ENTRY ("kernel32.dll", LocalAlloc),
    HALVEX_FORWARDER_ENTRY ("kernel32.dll", GlobalAlloc),
    HALVEX_FORWARDER_ENTRY ("kernel32.dll", VirtualAlloc),
    HALVEX_FORWARDER_ENTRY ("ole32.dll", CoTaskMemAlloc),
    HALVEX_FORWARDER_ENTRY ("ole32.dll", CoTaskMemRealloc),
};

bool sameModuleName (const char* a, const char* lowerCase)
{
    for (; *a != 0 && *lowerCase != 0; ++a, ++lowerCase)
        if ((*a >= 'A' && *a <= 'Z' ? *a - 'A' + 'a' : *a) != *lowerCase)
            return false;
    return *a == 0 && *lowerCase == 0;
}

/** Points the module's import entries for the allocators at the forwarders; returns the names of
    the entries it found as a bit set over `forwarders`. */
std::uint32_t redirectImports (HMODULE module)
{
    std::uint32_t found = 0;
    auto* base = reinterpret_cast<BYTE*> (module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*> (base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*> (base + dos->e_lfanew);
    const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0)
        return 0;

    for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*> (base + directory.VirtualAddress); import->Name != 0;
         ++import)
    {
        const auto* moduleName = reinterpret_cast<const char*> (base + import->Name);
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*> (base + import->FirstThunk);
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*> (
            base + (import->OriginalFirstThunk != 0 ? import->OriginalFirstThunk : import->FirstThunk));

        for (; names->u1.AddressOfData != 0; ++names, ++addresses)
        {
            if (IMAGE_SNAP_BY_ORDINAL (names->u1.Ordinal))
                continue;

            const auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*> (base + names->u1.AddressOfData);
            for (std::size_t i = 0; i < std::size (forwarders); ++i)
            {
                const auto& f = forwarders[i];
                if (! sameModuleName (moduleName, f.module) || std::strcmp (byName->Name, f.name) != 0)
                    continue;

                found |= 1u << i;
                auto* entry = reinterpret_cast<void**> (&addresses->u1.Function);
                if (*entry == f.counting)
                    continue;
                if (*f.original == nullptr)
                    *f.original = *entry;

                DWORD protection = 0;
                VirtualProtect (entry, sizeof (void*), PAGE_READWRITE, &protection);
                *entry = f.counting;
                VirtualProtect (entry, sizeof (void*), protection, &protection);
            }
        }
    }
    return found;
}

std::wstring pluginLibraryPath()
{
    const std::string utf8 = std::string (HALVEX_VST3_BINARY_DIR) + "\\Halvex Limiter.vst3";
    std::wstring wide ((size_t) MultiByteToWideChar (CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0), L'\0');
    MultiByteToWideChar (CP_UTF8, 0, utf8.c_str(), -1, wide.data(), (int) wide.size());
    return wide;
}

/** The plug-in's allocators that the counter sees (bit set over `forwarders`); installs the
    forwarders once, keeping the plug-in DLL loaded for the rest of the process. */
std::uint32_t pluginEntriesCounted()
{
    static const std::uint32_t counted = []
    {
        countSlot = TlsAlloc();
        redirectImports (GetModuleHandleW (nullptr)); // this program's own allocations, as on Linux
        const auto plugin = LoadLibraryW (pluginLibraryPath().c_str());
        return plugin != nullptr ? redirectImports (plugin) : 0u;
    }();
    return counted;
}

bool pluginEntryCounted (const char* name)
{
    for (std::size_t i = 0; i < std::size (forwarders); ++i)
        if (std::strcmp (forwarders[i].name, name) == 0)
            return (pluginEntriesCounted() & (1u << i)) != 0;
    return false;
}
} // namespace

namespace halvex::test
{
AllocationCounter::AllocationCounter() noexcept
{
    pluginEntriesCounted();
    TlsSetValue (countSlot, new std::size_t (0));
}

AllocationCounter::~AllocationCounter()
{
    auto* count = static_cast<std::size_t*> (TlsGetValue (countSlot));
    TlsSetValue (countSlot, nullptr);
    delete count;
}

std::size_t AllocationCounter::getCount() const noexcept
{
    auto* count = static_cast<std::size_t*> (TlsGetValue (countSlot));
    return count != nullptr ? *count : 0;
}

bool AllocationCounter::countsMallocFamily() noexcept { return true; }

// On Windows nothing is exported: the plug-in's C++ runtime sits inside its DLL and allocates through
// the C runtime's malloc, so operator new is counted when the plug-in's malloc entry is.
bool executableExportsReplacement (const char* symbolName)
{
    const std::string_view name (symbolName);
    if (name == "_Znwm" || name == "_Znam")
        return pluginEntryCounted ("malloc") && pluginEntryCounted ("_aligned_malloc");
    return pluginEntryCounted (symbolName);
}
} // namespace halvex::test
