/*
 * Moves files to the user's trash instead of deleting them. On Linux and BSD it builds the trash
 * entry by hand, as an info record plus the moved item under one shared name; elsewhere JUCE does
 * the move.
 */
#include "framework/processor/Trash.h"

namespace varnel
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
    constexpr int maximumNameAttempts = 10000;

    juce::String percentEncodePath (const juce::String& path)
    {
        // A .trashinfo entry holds the original location URL-encoded, with '/' kept, as file managers read it.
        juce::String encoded;
        for (auto c : path)
        {
            // The limit of 128 is needed because accented letters also count as letters; "é" must
            // become "%C3%A9".
            if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128)
                encoded << juce::String::charToString (c);
            else if (juce::String ("/-_.~").containsChar (c))
                encoded << juce::String::charToString (c);
            else
            {
                const juce::String utf8 = juce::String::charToString (c);
                const auto* bytes = utf8.toRawUTF8();
                // Going through unsigned char keeps bytes above 127 from turning negative and
                // printing as eight hex digits.
                for (size_t i = 0; bytes[i] != 0; ++i)
                    encoded
                        << "%"
                        << juce::String::toHexString ((int) (unsigned char) bytes[i]).paddedLeft ('0', 2).toUpperCase();
            }
        }
        return encoded;
    }
} // namespace
#endif

juce::File getTrashFolder()
{
#if JUCE_LINUX || JUCE_BSD
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // An unset or relative XDG_DATA_HOME falls back to the default folder in the user's home.
    const auto base = juce::File::isAbsolutePath (dataHome) ? juce::File (dataHome) : juce::File ("~/.local/share");
    return base.getChildFile ("Trash");
#else
    return {};
#endif
}

bool moveToTrash (const juce::File& item)
{
    // An item that is already gone counts as success.
    if (! item.exists())
        return true;

#if JUCE_LINUX || JUCE_BSD
    const auto trash = getTrashFolder();
    const auto files = trash.getChildFile ("files");
    const auto info = trash.getChildFile ("info");

    if (! files.createDirectory() || ! info.createDirectory())
        return false;

    const auto originalName = item.getFileName();
    juce::String name = originalName;

    for (int attempt = 1; attempt <= maximumNameAttempts; ++attempt)
    {
        auto infoFile = info.getChildFile (name + ".trashinfo");
        auto target = files.getChildFile (name);

        // Creating the info file first reserves the name against another program trashing at once.
        if (! target.exists() && ! infoFile.exists() && infoFile.create().wasOk())
        {
            const auto entry = juce::String ("[Trash Info]\n") + "Path=" + percentEncodePath (item.getFullPathName())
                               + "\n" + "DeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S")
                               + "\n";

            if (infoFile.replaceWithText (entry, false, false, "\n") && item.moveFileTo (target))
                return true;

            // Removes the record when writing it or moving the item fails, so no entry points to a
            // file that never arrived.
            infoFile.deleteFile();
            return false;
        }

        // The number goes before the extension: if "Warm.txt" is taken, the next try is
        // "Warm.1.txt", then "Warm.2.txt".
        name = item.getFileNameWithoutExtension() + "." + juce::String (attempt) + item.getFileExtension();
    }

    return false;
#else
    return item.moveToTrash();
#endif
}
} // namespace varnel
