/*
 * Sends an existing folder to the desktop's file manager by whichever route the platform offers,
 * returning false when the path is no folder.
 */
#include "framework/ui/FileManager.h"

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#endif

namespace varnel
{
bool showFolderInFileManager (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;

#if JUCE_WINDOWS
    auto* item = ILCreateFromPathW (folder.getFullPathName().toWideCharPointer());
    if (item == nullptr)
        return false;

    SHELLEXECUTEINFOW request {};
    request.cbSize = sizeof (request);
    request.fMask = SEE_MASK_IDLIST | SEE_MASK_FLAG_NO_UI;
    request.lpVerb = L"open";
    request.lpIDList = item;
    request.nShow = SW_SHOWNORMAL;
    const bool sent = ShellExecuteExW (&request) != FALSE;
    // The list was allocated for this call and is freed whether or not the request went out.
    ILFree (item);
    return sent;
#elif JUCE_LINUX || JUCE_BSD
    juce::ChildProcess opener;
    // Stream flags of 0 leave the opener's output uncaptured.
    return opener.start (juce::StringArray { "xdg-open", folder.getFullPathName() }, 0);
#else
    folder.revealToUser();
    return true;
#endif
}
} // namespace varnel
