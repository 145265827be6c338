/*
 * Keeps one list of factory presets and user preset files, loads and saves them, and tells whether
 * the settings still match the loaded preset. The loaded preset is remembered by name in the
 * parameter state, while currentIndex is only its place in entries and is worked out again when
 * refreshPresetList() rebuilds the list. Loads follow one path: note the kept parameters, reset to
 * defaults, apply values, put the kept ones back, then set the name and send a change message. The
 * edited check compares with a cached set of expected values, which expectedValid marks as usable.
 * Favourites are stored by name in a text file of their own.
 */
#include "framework/processor/PresetManager.h"

#include "framework/processor/PresetFile.h"
#include "framework/processor/Snapshot.h"
#include "framework/processor/StateKeys.h"
#include "framework/processor/ScopedUndoBatch.h"
#include "framework/processor/Trash.h"
#include "framework/processor/UntrustedXml.h"

#include <algorithm>
#include <cmath>

namespace varnel
{
namespace
{
    const juce::String initName { "Init" };
    const juce::String defaultName { "Default" };
    const juce::String userCategory { "User" };
    const juce::String factoryLabel { "Factory" };
    // The prefixes keep a factory and a user preset of the same name apart among the favourites.
    // They are part of the stored keys, so changing them would lose existing stars.
    const juce::String factoryKeyPrefix { "F:" };
    const juce::String userKeyPrefix { "U:" };
    const juce::Identifier descriptionAttribute { "description" };

    constexpr const char* makerFolder = "Fenwar";
    constexpr const char* presetsFolderName = "Presets";
    constexpr const char* favouritesFileName = "Favourites.txt";
    // Measured in normalised units, so on a linear 60 dB range it is 0.03 dB. It absorbs the
    // rounding between plain and normalised values.
    constexpr float editedThreshold = 0.0005f;
    constexpr juce::int64 maximumFavouritesBytes = 1024 * 1024;

    // Products on the framework whose loads keep "mix"; none of them is this product.
    const juce::StringArray productsKeepingMix {};

    // The longest prefix of whole characters that fits in maximumBytes of UTF-8.
    juce::String cutToUtf8Bytes (const juce::String& text, size_t maximumBytes)
    {
        size_t bytes = 0;
        auto p = text.getCharPointer();
        const auto start = p;
        while (! p.isEmpty())
        {
            auto next = p;
            const auto c = next.getAndAdvance();
            bytes += juce::CharPointer_UTF8::getBytesRequiredFor (c);
            if (bytes > maximumBytes)
                break;
            // p moves on only once the character is known to fit, so the cut never splits one.
            // With a limit of 3 bytes, "aéé" gives "aé": 1 + 2 bytes fit, the next 2 don't.
            p = next;
        }
        return juce::String (start, p);
    }

    bool holdsLineBreak (const juce::String& text) { return text.containsAnyOf ("\r\n"); }

    juce::String stripControlCharacters (const juce::String& text)
    {
        // Tabs and line breaks fall below 0x20 and go as well, so a name typed for saving can't
        // hold a line break, which the favourites file could not store.
        juce::String result;
        for (auto c : text)
            if (c >= 0x20 && c != 0x7f)
                result << juce::String::charToString (c);
        return result;
    }

    bool isReservedName (const juce::String& fileName)
    {
        static const juce::StringArray reserved { "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                                  "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                                  "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };
        // Windows reserves these device names with an extension too, so only the part before the
        // first dot is compared: "con.old" is refused, "console" is not. The test runs on all
        // platforms.
        const auto stem = fileName.upToFirstOccurrenceOf (".", false, false).trimEnd();
        return reserved.contains (stem, true);
    }
} // namespace

juce::String categoryLabel (const PresetManager::Entry& entry)
{
    // Factory presets without a category share one label, under which buildBrowserRows() groups
    // them.
    return entry.category.isEmpty() ? factoryLabel : entry.category;
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& parametersToUse, const juce::String& shortName,
                              std::vector<FactoryPreset> presets)
    : parameters (parametersToUse), productName (shortName), factoryPresets (std::move (presets))
{
    refreshPresetList();
    readFavourites();

    // Without a default file the parameters are left as they are. With one, the undo history is
    // cleared afterwards, so that undo can't step back to before the starting state. No name is
    // set here, because a state without one already reads as "Default".
    if (getDefaultPresetFile().existsAsFile())
    {
        applyDefaultPresetFile();
        if (auto* undo = findUndoManager (parameters))
            undo->clearUndoHistory();
    }
}

//==============================================================================
juce::File PresetManager::getPresetsRoot() const
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile (makerFolder)
        .getChildFile (productName);
}

juce::File PresetManager::getUserPresetsFolder() const { return getPresetsRoot().getChildFile (presetsFolderName); }

juce::File PresetManager::getDefaultPresetFile() const
{
    // Lies beside the presets folder, not in it, so refreshPresetList() doesn't list it as a user
    // preset.
    return getPresetsRoot().getChildFile (defaultName + presetFile::extension);
}

juce::File PresetManager::getFavouritesFile() const { return getPresetsRoot().getChildFile (favouritesFileName); }

// Gives a file name without extension, or an empty string when nothing usable remains. The ends
// are tidied after the cut, because cutting can expose a new trailing dot or blank. For example
// "..My Lead. " becomes "My Lead".
juce::String PresetManager::toPresetFileName (const juce::String& typedName)
{
    // File systems limit a name's bytes, not its characters, and JUCE's temporary file adds
    // "_temp", eight hex digits and the extension to it while a preset is written.
    auto name =
        cutToUtf8Bytes (juce::File::createLegalFileName (stripControlCharacters (typedName).trim()), maximumNameBytes);

    // A leading dot would hide the file from the catalogue (and ".." means the parent);
    // trailing dots and blanks are dropped by some file systems.
    while (name.startsWithChar ('.') || name.startsWithChar (' '))
        name = name.substring (1);
    while (name.endsWithChar ('.') || name.endsWithChar (' '))
        name = name.dropLastCharacters (1);

    // Tested last, because the trimming itself can lead here: "..." ends up empty and ".con"
    // becomes "con".
    if (name.isEmpty() || isReservedName (name))
        return {};

    return name;
}

std::optional<juce::File> PresetManager::presetFileFor (const juce::String& typedName) const
{
    const auto fileName = toPresetFileName (typedName);
    if (fileName.isEmpty())
        return std::nullopt;

    const auto folder = getUserPresetsFolder();
    const auto target = folder.getChildFile (fileName + presetFile::extension);
    // getChildFile() resolves relative parts, so the parent is compared to make sure that the file
    // sits directly in the presets folder.
    if (target.getParentDirectory() != folder)
        return std::nullopt;

    return target;
}

//==============================================================================
void PresetManager::refreshPresetList()
{
    // Indexes handed out earlier may point at other presets after this. The expected values are
    // dropped too, since a preset file may have changed on disk.
    entries.clear();
    expectedValid = false;

    for (size_t i = 0; i < factoryPresets.size(); ++i)
    {
        // Factory entries come first and carry their position in factoryPresets, where
        // loadPresetAt() finds the values.
        const auto& preset = factoryPresets[i];
        entries.push_back ({ preset.name, preset.category, true, (int) i, {}, preset.description });
    }

    const auto folder = getUserPresetsFolder();
    if (folder.isDirectory())
    {
        // JUCE's wildcards and file order are case-sensitive on Linux; ours are not.
        auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
        files.removeIf ([] (const juce::File& f) { return ! f.hasFileExtension (presetFile::extension); });

        std::stable_sort (files.begin(), files.end(),
                          [] (const juce::File& a, const juce::File& b)
                          {
            // Names equal apart from letter case are ordered by an exact comparison, so their
            // order doesn't depend on how the folder was read.
            const auto folded = a.getFullPathName().compareIgnoreCase (b.getFullPathName());
            return folded != 0 ? folded < 0 : a.getFullPathName().compare (b.getFullPathName()) < 0;
        });

        for (const auto& file : files)
        {
            juce::String description;
            // A file that can't be read is still listed, only without a description.
            if (const auto snapshot = presetFile::read (file))
                description = snapshot->getProperty (descriptionAttribute).toString();
            entries.push_back ({ file.getFileNameWithoutExtension(), userCategory, false, -1, file, description });
        }
    }

    currentIndex = -1;
    // Searched from the end: when a factory and a user preset share the loaded name, the user file
    // is taken, as it stands later in the list. With no match currentIndex stays -1.
    const auto loaded = getLoadedPresetName();
    for (int i = (int) entries.size(); --i >= 0;)
        if (entries[(size_t) i].name == loaded)
        {
            currentIndex = i;
            break;
        }

    sendChangeMessage();
}

//==============================================================================
PresetManager::KeptParameters PresetManager::keptParameters (bool withMix) const
{
    // Notes the normalised values of parameters that a load must not change. Ids that the product
    // doesn't have are skipped. It must run before the reset, or the defaults would be kept
    // instead.
    KeptParameters kept;
    juce::StringArray ids { "autoGain", "levelMatch" };
    if (withMix && productsKeepingMix.contains (productName))
        ids.add ("mix");

    for (const auto& id : ids)
        if (auto* parameter = parameters.getParameter (id))
            kept.emplace_back (parameter, parameter->getValue());

    return kept;
}

void PresetManager::restoreKeptParameters (const KeptParameters& kept)
{
    // Only values that the load really changed are set, so the host hears of no needless change.
    for (const auto& [parameter, value] : kept)
        if (parameter->getValue() != value)
            parameter->setValueNotifyingHost (value);
}

void PresetManager::setLoadedName (const juce::String& name)
{
    // Passing no undo manager keeps the name change out of the undo history.
    parameters.state.setProperty (keys::presetName, name, nullptr);
}

void PresetManager::setCurrentPreset (int index, const Entry& entry)
{
    // The name is stored before the message goes out, so a listener that asks for it gets the new
    // one.
    currentIndex = index;
    setLoadedName (entry.name);
    sendChangeMessage();
}

void PresetManager::applyDefaultPresetFile()
{
    // The reset gives parameters absent from the file their defaults; when there is no readable
    // file, plain defaults are the result.
    resetToDefaults (parameters);
    if (const auto snapshot = presetFile::read (getDefaultPresetFile()))
        applySnapshot (parameters, *snapshot);
}

// Loads a factory or user entry; an index outside the list does nothing. The inner block bounds
// the undo batch, so the index and name are set after the batch has ended.
void PresetManager::loadPresetAt (int index)
{
    if (index < 0 || index >= (int) entries.size())
        return;

    // A copy, so that the entry stays usable for setCurrentPreset() even if entries is rebuilt
    // while the parameters change.
    const auto entry = entries[(size_t) index];

    {
        const ScopedUndoBatch batch (parameters, "Load preset");
        const auto kept = keptParameters (true);

        if (entry.isFactory)
        {
            resetToDefaults (parameters);
            for (const auto& value : factoryPresets[(size_t) entry.factoryIndex].values)
                if (auto* parameter = parameters.getParameter (value.id))
                {
                    // Factory values are in plain units and need converting. Because of the reset
                    // above, a factory preset need only list what differs from the defaults;
                    // differences below applyThreshold are not written.
                    const auto target = parameter->convertTo0to1 (value.value);
                    if (std::abs (target - parameter->getValue()) >= applyThreshold)
                        setWithGesture (*parameter, target);
                }
        }
        else if (const auto snapshot = presetFile::read (entry.file))
        {
            // The reset waits until the file has been read, so an unreadable file doesn't wipe the
            // current settings.
            resetToDefaults (parameters);
            applySnapshot (parameters, *snapshot);
        }

        // Runs for both kinds of preset. When auto release is on (0.5 or more, normalised) and the
        // release lies above the threshold, the release goes to normalised 0, the start of its
        // range. Products lacking either parameter skip this.
        auto* autoRelease = parameters.getParameter (autoReleaseParameterId);
        auto* release = parameters.getParameter (releaseParameterId);
        if (autoRelease != nullptr && release != nullptr && autoRelease->getValue() >= 0.5f
            && release->getValue() > autoReleaseThreshold)
            release->setValueNotifyingHost (0.0f);

        // Comes last, so that it overrides whatever the preset wrote to these parameters.
        restoreKeptParameters (kept);
    }

    setCurrentPreset (index, entry);
}

void PresetManager::loadDefaultPreset()
{
    {
        const ScopedUndoBatch batch (parameters, "Load default");
        // Unlike loadPresetAt(), this asks for no "mix" to be kept, so the default state sets it
        // in any product.
        const auto kept = keptParameters (false);
        applyDefaultPresetFile();
        restoreKeptParameters (kept);
    }

    // Default has no entry in the list, hence -1; the stored name alone tells what is loaded.
    currentIndex = -1;
    setLoadedName (defaultName);
    sendChangeMessage();
}

void PresetManager::loadInitPreset()
{
    {
        const ScopedUndoBatch batch (parameters, "Load init");
        const auto kept = keptParameters (false);
        resetToDefaults (parameters);
        restoreKeptParameters (kept);
    }

    currentIndex = -1;
    setLoadedName (initName);
    sendChangeMessage();
}

void PresetManager::revertPreset()
{
    const auto name = getLoadedPresetName();
    // Tested before the list is searched, so a user file called "Init" doesn't take the place of
    // the built-in state.
    if (name == initName)
    {
        loadInitPreset();
        return;
    }

    // "Default" is the user default state (also what a fresh instance reads as), even when a
    // user file happens to carry that name; the edited marker compares with the same state.
    if (name == defaultName)
    {
        loadDefaultPreset();
        return;
    }

    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name)
        {
            loadPresetAt ((int) i);
            return;
        }

    // The name has no entry, for instance after its file was deleted, so the default state is
    // loaded instead.
    loadDefaultPreset();
}

void PresetManager::stepPreset (int delta)
{
    const auto n = (int) entries.size();
    if (n == 0)
        return;

    // Only the direction of delta counts here, and 0 goes backwards. The gap is the index of the
    // entry that would follow the missing preset, so forward loads the gap itself and not the one
    // after. With five entries and a gap of 3, back loads 2 and forward loads 3; a gap of 0 wraps
    // back to 4, a gap of 5 wraps forward to 0.
    if (currentIndex < 0)
    {
        // A loaded preset without an entry steps from where it stood; Init and Default from the ends.
        if (const auto gap = positionOfMissingPreset(); gap >= 0)
            loadPresetAt (delta <= 0 ? (gap - 1 + n) % n : gap % n);
        else
            loadPresetAt (delta <= 0 ? n - 1 : 0);
        return;
    }

    // The remainder of a negative number is negative in C++, so n is added and the remainder taken
    // again: from 0 by -1 with five entries, (-1 + 5) % 5 = 4.
    loadPresetAt (((currentIndex + delta) % n + n) % n);
}

int PresetManager::positionOfMissingPreset() const
{
    // Answers -1 when there is no gap to speak of: Init and Default never stand in the list by
    // that role, and a name that has an entry isn't missing.
    const auto name = getLoadedPresetName();
    if (name == initName || name == defaultName
        || std::any_of (entries.begin(), entries.end(), [&name] (const Entry& e) { return e.name == name; }))
        return -1;

    // The first user entry whose file sorts after the loaded preset's would-be file, in the
    // catalogue's order (by path, letter case folded).
    const auto path = getUserPresetsFolder().getChildFile (name + presetFile::extension).getFullPathName();
    for (int i = 0; i < (int) entries.size(); ++i)
    {
        const auto& entry = entries[(size_t) i];
        if (! entry.isFactory && entry.file.getFullPathName().compareIgnoreCase (path) > 0)
            return i;
    }
    // No user entry sorts later, so the gap is past the end; stepPreset() wraps it round to the
    // first entry.
    return (int) entries.size();
}

//==============================================================================
bool PresetManager::saveUserPreset (const juce::String& name, const juce::String& description)
{
    // An existing preset of the same name is not refused here: the write replaces it.
    const auto target = presetFileFor (name);
    if (! target.has_value())
        return false;

    if (! presetFile::write (parameters, productName, description, *target))
        return false;

    // The name comes from the file, not from what was typed, so "Lead." is remembered as "Lead".
    // It must be set before the refresh, which uses it to find currentIndex.
    setLoadedName (target->getFileNameWithoutExtension());
    refreshPresetList();
    return true;
}

bool PresetManager::renameUserPreset (int index, const juce::String& newName)
{
    if (index < 0 || index >= (int) entries.size() || entries[(size_t) index].isFactory)
        return false;

    const auto entry = entries[(size_t) index];
    const auto fileName = toPresetFileName (newName);
    if (fileName.isEmpty())
        return false;

    // An existing target is refused, so a rename never replaces another preset.
    const auto target = entry.file.getSiblingFile (fileName + presetFile::extension);
    if (target.getParentDirectory() != entry.file.getParentDirectory() || target.exists()
        || ! entry.file.moveFileTo (target))
        return false;

    // The favourite is replaced in place, so it keeps its position in the stored list.
    const auto oldKey = userKeyPrefix + entry.name;
    const auto position = favourites.indexOf (oldKey);
    if (position >= 0)
    {
        favourites.set (position, userKeyPrefix + fileName);
        writeFavourites();
    }

    // The loaded name has to follow the file before the refresh; otherwise the preset would count
    // as missing and be shown as edited.
    if (getLoadedPresetName() == entry.name)
        setLoadedName (fileName);

    refreshPresetList();
    return true;
}

bool PresetManager::deleteUserPreset (int index)
{
    if (index < 0 || index >= (int) entries.size() || entries[(size_t) index].isFactory)
        return false;

    // A copy, because refreshPresetList() clears entries.
    const auto entry = entries[(size_t) index];
    const bool moved = moveToTrash (entry.file);

    // The star goes only with the file; if the move fails, both stay.
    if (moved && favourites.contains (userKeyPrefix + entry.name))
    {
        favourites.removeString (userKeyPrefix + entry.name);
        writeFavourites();
    }

    // The loaded name is left alone. If it was the deleted preset and no other entry has that
    // name, isPresetEdited() then answers true and stepPreset() goes on from where it stood.
    refreshPresetList();
    return moved;
}

bool PresetManager::saveDefaultPreset()
{
    const bool written = presetFile::write (parameters, productName, {}, getDefaultPresetFile());
    // The expected values of "Default" come from this file, so they must be read again at the next
    // edited check.
    if (written)
        expectedValid = false;
    return written;
}

bool PresetManager::clearDefaultPreset()
{
    // Dropped whether or not the move succeeds; at worst the values are read once more.
    expectedValid = false;
    return moveToTrash (getDefaultPresetFile());
}

bool PresetManager::hasDefaultPreset() const { return getDefaultPresetFile().existsAsFile(); }

//==============================================================================
juce::String PresetManager::favouriteKey (int index) const
{
    if (index < 0 || index >= (int) entries.size())
        return {};

    const auto& entry = entries[(size_t) index];
    // Keys use the name and not the index, because indexes shift when the list is rebuilt.
    return (entry.isFactory ? factoryKeyPrefix : userKeyPrefix) + entry.name;
}

bool PresetManager::isFavourite (int index) const
{
    const auto key = favouriteKey (index);
    return key.isNotEmpty() && favourites.contains (key);
}

// Nothing happens when the preset is already in the wanted state, which avoids duplicate keys and
// needless file writes.
void PresetManager::setFavourite (int index, bool on)
{
    // A name with a line break (a file made outside the plug-in) would be written as two keys,
    // the second naming another preset: such a preset can't be starred.
    const auto key = favouriteKey (index);
    if (key.isEmpty() || holdsLineBreak (key) || on == isFavourite (index))
        return;

    if (on)
        favourites.add (key);
    else
        favourites.removeString (key);

    writeFavourites();
    sendChangeMessage();
}

void PresetManager::readFavourites()
{
    juce::StringArray lines;
    const auto file = getFavouritesFile();
    if (const auto text = readUntrustedText (file, maximumFavouritesBytes))
    {
        lines.addLines (*text);
    }
    else if (const auto data = readUntrustedFile (file, maximumFavouritesBytes))
    {
        // Not UTF-8 (an editor saved it in an 8-bit code page): read it byte by byte rather
        // than lose the user's list on the next write.
        juce::MemoryOutputStream text (data->getSize() * 2);
        // Each byte becomes the code point of the same value, so 0xE9 reads as "é". The cast to
        // unsigned char keeps bytes from 0x80 up from turning negative. Such code points take at
        // most two bytes in UTF-8, hence the doubled buffer size.
        for (size_t i = 0; i < data->getSize(); ++i)
            text.appendUTF8Char ((juce::juce_wchar) (unsigned char) (*data)[i]);
        lines.addLines (text.toUTF8());
    }

    // Blank lines would otherwise become keys that match no preset. If neither read gave anything,
    // the list ends up empty.
    lines.strings.removeIf ([] (const juce::String& line) { return line.trim().isEmpty(); });
    favourites = lines;
}

void PresetManager::writeFavourites()
{
    const auto file = getFavouritesFile();
    if (! file.getParentDirectory().createDirectory())
        return;

    // Keys never split into two lines, whatever reached the list.
    juce::StringArray lines (favourites);
    lines.strings.removeIf (holdsLineBreak);
    // The flags ask for UTF-8 without a byte order mark, which readFavourites() tries first.
    file.replaceWithText (lines.joinIntoString ("\n") + "\n", false, false, "\r\n");
}

//==============================================================================
juce::String PresetManager::getLoadedPresetName() const
{
    const auto stored = parameters.state.getProperty (keys::presetName);
    return stored.isVoid() ? defaultName : stored.toString();
}

void PresetManager::fillExpectedValues (const juce::ValueTree& snapshot)
{
    // Values stay in plain units and are normalised only when compared. Children without an id or
    // a value are skipped, so their parameters are expected at the default; if an id occurs twice,
    // the last one counts.
    for (const auto& child : snapshot)
        if (child.hasProperty (keys::id) && child.hasProperty (keys::value))
            expectedValues[child.getProperty (keys::id).toString()] =
                (float) readPlainValue (child.getProperty (keys::value));
}

// Fills the cache for one name. expectedValid stays false when the preset has no entry or no
// readable file, and isPresetEdited() then tries again on its next call.
void PresetManager::loadExpectedValues (const juce::String& name)
{
    expectedName = name;
    expectedValues.clear();
    expectedValid = false;
    loadedPresetMissing = false;

    if (name == initName)
    {
        // The empty map is the full answer here: parameters not found in it are expected at their
        // defaults.
        expectedValid = true;
        return;
    }

    if (name == defaultName)
    {
        if (const auto snapshot = presetFile::read (getDefaultPresetFile()))
            fillExpectedValues (*snapshot);
        // Valid without a file too, because applyDefaultPresetFile() then gives plain defaults,
        // which is what an empty map stands for.
        expectedValid = true;
        return;
    }

    // Tells a preset that is no longer listed from one whose file can't be read: the first counts
    // as edited, the second doesn't.
    loadedPresetMissing =
        std::none_of (entries.begin(), entries.end(), [&name] (const Entry& entry) { return entry.name == name; });

    for (const auto& entry : entries)
    {
        if (entry.name != name)
            continue;

        if (entry.isFactory)
        {
            for (const auto& value : factoryPresets[(size_t) entry.factoryIndex].values)
                expectedValues[value.id] = value.value;
            expectedValid = true;
            return;
        }

        // If this file can't be read, the loop goes on to a later entry of the same name, if there
        // is one.
        if (const auto snapshot = presetFile::read (entry.file))
        {
            fillExpectedValues (*snapshot);
            expectedValid = true;
            return;
        }
    }
}

bool PresetManager::isPresetEdited()
{
    const auto name = getLoadedPresetName();
    // Preset files are read only when the name has changed or the cache was dropped, so repeated
    // calls are usually just a comparison of values.
    if (name != expectedName || ! expectedValid)
        loadExpectedValues (name);
    if (loadedPresetMissing)
        return true;
    if (! expectedValid)
        return false;

    for (auto* p : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        // Bypass is left out, so switching it doesn't mark the preset as edited.
        if (ranged == nullptr || ranged->paramID == bypassParameterId)
            continue;

        const auto found = expectedValues.find (ranged->paramID);
        // A parameter that the preset doesn't mention is expected at its default, since loading
        // resets before it applies. Both sides of the comparison are normalised.
        const auto expected =
            found != expectedValues.end() ? ranged->convertTo0to1 (found->second) : ranged->getDefaultValue();
        if (std::abs (expected - ranged->getValue()) > editedThreshold)
            return true;
    }

    return false;
}

//==============================================================================
std::vector<int> PresetManager::searchPresets (const juce::String& query) const
{
    std::vector<int> result;
    const auto trimmed = query.trim();
    if (trimmed.isEmpty())
        return result;

    // JUCE keeps the quote characters in its tokens; they are not part of what is searched.
    auto tokens = juce::StringArray::fromTokens (trimmed, " ", "\"");
    // For example "warm pad" in quotes followed by lead gives two tokens, warm pad and lead, and
    // an entry has to contain both.
    for (auto& token : tokens)
        token = token.removeCharacters ("\"");

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        // The blanks keep the end of one field from running into the start of the next and forming
        // a false match.
        const auto text = entry.name + " " + entry.category + " " + entry.description;

        const bool matches =
            std::all_of (tokens.begin(), tokens.end(),
                         [&text] (const juce::String& token) { return text.containsIgnoreCase (token); });
        if (matches)
            result.push_back ((int) i);
    }

    return result;
}

std::vector<PresetManager::BrowserRow> PresetManager::buildBrowserRows (const juce::String& query) const
{
    std::vector<BrowserRow> rows;

    if (query.trim().isNotEmpty())
    {
        auto matches = searchPresets (query);
        // Favourites move to the front, while both groups keep the order of the list.
        std::stable_partition (matches.begin(), matches.end(), [this] (int index) { return isFavourite (index); });

        const auto count = (int) matches.size();
        const auto heading = count == 0 ? juce::String ("No presets match")
                                        : juce::String (count) + (count == 1 ? " preset" : " presets");
        // Headings carry index -1. This row is added even without matches, so the result is never
        // empty for a search.
        rows.push_back ({ true, heading, -1 });
        for (auto index : matches)
            rows.push_back ({ false, entries[(size_t) index].name, index });
        return rows;
    }

    std::vector<int> favouriteIndexes;
    for (size_t i = 0; i < entries.size(); ++i)
        if (isFavourite ((int) i))
            favouriteIndexes.push_back ((int) i);

    if (! favouriteIndexes.empty())
    {
        // A favourite is listed here and again under its category below; both rows carry the same
        // index into entries, valid until the next refresh.
        rows.push_back ({ true, "Favourites", -1 });
        for (auto index : favouriteIndexes)
            rows.push_back ({ false, entries[(size_t) index].name, index });
    }

    // Labels keep the order in which they first occur, so factory categories come before those met
    // only among user files.
    juce::StringArray labels;
    for (const auto& entry : entries)
        labels.addIfNotAlreadyThere (categoryLabel (entry));

    for (const auto& label : labels)
    {
        rows.push_back ({ true, label, -1 });
        // The whole list is scanned for each label, so presets of one category come together even
        // if they lie apart in entries.
        for (size_t i = 0; i < entries.size(); ++i)
            if (categoryLabel (entries[i]) == label)
                rows.push_back ({ false, entries[i].name, (int) i });
    }

    return rows;
}
} // namespace varnel
