#pragma once

#include "framework/processor/FactoryPreset.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <optional>
#include <vector>

namespace varnel
{
/** The presets of one plug-in instance: factory presets and the user's files, the loaded
    preset, favourites, the user default and the edited marker.

    Files live under <documents>/Fenwar/<product>: "Presets/<name>.varnelpreset", the default
    preset "Default.varnelpreset" and "Favourites.txt". Every load is one undo transaction
    ("Load preset", "Load default" or "Load init"). Message thread only (construction runs on
    the thread that constructs the processor); allocates, reads and writes files. */
class PresetManager : public juce::ChangeBroadcaster
{
public:
    /** One catalogue entry: factory presets first, then user files. */
    struct Entry
    {
        juce::String name;
        juce::String category;
        bool isFactory = false;
        int factoryIndex = -1;
        juce::File file;
        juce::String description;
    };

    /** One row of the preset browser's list: a group heading or a preset. */
    struct BrowserRow
    {
        bool isHeader = false;
        juce::String text;
        int presetIndex = -1;
    };

    /** Builds the catalogue, reads the favourites and applies the user's default preset, if
        any, with a cleared undo history afterwards. */
    PresetManager (juce::AudioProcessorValueTreeState& parameters, const juce::String& productName,
                   std::vector<FactoryPreset> factoryPresets);

    /** Rebuilds the catalogue from the factory table and the "Presets" folder. */
    void refreshPresetList();
    /** Loads a catalogue entry; an index outside the catalogue does nothing. */
    void loadPresetAt (int index);
    /** Loads the user default preset, or Init when there is none, under the name "Default". */
    void loadDefaultPreset();
    /** Every parameter but "bypass" to its default, under the name "Init". */
    void loadInitPreset();
    /** Loads the loaded preset again by its name; "Init" and "Default" always mean those states. */
    void revertPreset();
    /** Loads the previous (negative) or next (positive) catalogue entry, wrapping around. When the
        loaded preset has no entry (deleted, renamed elsewhere), the step goes from where its file
        would sort among the user presets; after Init or Default, from the catalogue's ends. */
    void stepPreset (int delta);
    /** Saves the current settings as a user preset and makes it the loaded preset. False when
        the name holds nothing usable as a file name or the write fails. */
    bool saveUserPreset (const juce::String& name, const juce::String& description);
    /** Renames a user preset's file; false for factory entries, unusable names, existing targets. */
    bool renameUserPreset (int index, const juce::String& newName);
    /** Moves a user preset's file to the trash (never deletes it outright). */
    bool deleteUserPreset (int index);
    /** Saves the current settings as the default preset. */
    bool saveDefaultPreset();
    /** Moves the default preset file to the trash; true when there was none. */
    bool clearDefaultPreset();
    /** True when the default preset file exists. */
    bool hasDefaultPreset() const;

    /** "F:" + name for a factory entry, "U:" + name for a user entry, empty for a bad index. */
    juce::String favouriteKey (int index) const;
    bool isFavourite (int index) const;
    void setFavourite (int index, bool on);

    /** "presetName" of the state; "Default" when absent. */
    juce::String getLoadedPresetName() const;
    /** True when the settings differ from the loaded preset's values by more than 0.0005
        (normalised), and when the loaded preset has no entry in the catalogue (deleted or renamed
        since it was loaded): nothing on disk holds these settings under that name, so Save would
        write them back. Reads files only after the loaded name changes or the cache is dropped. */
    bool isPresetEdited();

    /** Catalogue indexes whose name, category and description hold every token of the query. */
    std::vector<int> searchPresets (const juce::String& query) const;
    /** The browser's rows: grouped when the query is blank, else a count heading and the matches. */
    std::vector<BrowserRow> buildBrowserRows (const juce::String& query) const;

    juce::File getPresetsRoot() const;
    juce::File getUserPresetsFolder() const;
    juce::File getDefaultPresetFile() const;
    juce::File getFavouritesFile() const;
    void readFavourites();
    void writeFavourites();

    /** The file name that a typed preset name gives: JUCE's legal file name of the trimmed
        name, cut to maximumNameBytes of UTF-8, without control characters, leading dots or
        trailing dots and blanks; empty when nothing usable remains or the name is reserved on
        some platform. Never a path. */
    static juce::String toPresetFileName (const juce::String& typedName);

    /** The longest preset name in UTF-8 bytes: file names hold 255, and the temporary file of a
        save adds 26 (and a digit or two when that name is taken) to the name. */
    static constexpr size_t maximumNameBytes = 200;

    juce::AudioProcessorValueTreeState& parameters;
    juce::String productName;
    juce::String expectedName;
    bool expectedValid = false;
    bool loadedPresetMissing = false; ///< no entry bears `expectedName` (not Init or Default)
    std::map<juce::String, float> expectedValues;
    std::vector<FactoryPreset> factoryPresets;
    std::vector<Entry> entries;
    juce::StringArray favourites;
    int currentIndex = -1;

private:
    using KeptParameters = std::vector<std::pair<juce::RangedAudioParameter*, float>>;

    KeptParameters keptParameters (bool withMix) const;
    void restoreKeptParameters (const KeptParameters& kept);
    void setCurrentPreset (int index, const Entry& entry);
    void applyDefaultPresetFile();
    void loadExpectedValues (const juce::String& name);
    int positionOfMissingPreset() const;
    void fillExpectedValues (const juce::ValueTree& snapshot);
    void setLoadedName (const juce::String& name);
    std::optional<juce::File> presetFileFor (const juce::String& typedName) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};

/** The category shown for an entry: its category, or "Factory" when that is empty. */
juce::String categoryLabel (const PresetManager::Entry& entry);
} // namespace varnel
