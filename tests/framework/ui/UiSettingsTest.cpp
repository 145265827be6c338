/*
 * Tests how the interface settings file is loaded, refused and saved. Most tests write exact bytes
 * to the file, call reloadUiSettings and then look at three things: the value read, whether the
 * file is still in place, and which files were set aside next to it. The settings object and its
 * folder are shared by the whole process, so the fixture empties the folder and reloads before and
 * after each test. The text check that decides what is acceptable is also tested directly, without
 * files.
 */
#include "framework/ui/VarnelEditor.h"

#include "product/engine/TarvoProcessor.h"
#include "tests/framework/ui/ShellEditor.h"
#include "tests/support/ScopedPalette.h"

#include <gtest/gtest.h>

namespace
{
// Asks the current settings object each time, so the path stays right after a reload.
juce::File settingsFile() { return varnel::uiSettings().getFile(); }

/** Leaves the settings file as the test found it: missing, and no key loaded. */
struct UiSettingsTest : ::testing::Test
{
    UiSettingsTest() { clear(); }
    ~UiSettingsTest() override { clear(); }

    static void clear()
    {
        // Deletes every file directly in the settings folder, the set-aside ones included, so the
        // tests need a HOME of their own. The reload has to come last, or the old values would be
        // read again.
        for (const auto& f : settingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*"))
            f.deleteFile();
        varnel::reloadUiSettings();
    }

    static void writeSettings (const juce::MemoryBlock& bytes)
    {
        // The folder may not exist yet when a test writes its first file.
        settingsFile().getParentDirectory().createDirectory();
        // A failed assertion leaves only this helper, not the calling test.
        ASSERT_TRUE (settingsFile().replaceWithData (bytes.getData(), bytes.getSize()));
    }

    static void writeSettings (const juce::String& text)
    {
        writeSettings (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }

    // The trailing wildcard also finds names that carry something after "refused", as a second
    // set-aside file may.
    static juce::Array<juce::File> refusedFiles()
    {
        return settingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.refused*");
    }

    // Needed because building an editor changes the process-wide palette.
    halvex::test::ScopedPalette palette;
};

// Serves as the valid file, and also as the source of the truncated and oversized ones.
const juce::String darkSettings { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<PROPERTIES>\n  <VALUE name=\"skin\" val=\"dark\"/>\n</PROPERTIES>\n" };
} // namespace

TEST_F (UiSettingsTest, LivesInTheFenwarFolderOfTheUsersConfigFolder)
{
    const auto config = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    EXPECT_EQ (settingsFile(), config.getChildFile ("Fenwar/settings.xml"));
    EXPECT_TRUE (config.getFullPathName().startsWith (juce::File ("~").getFullPathName()))
        << "tests run with HOME in a temporary folder";
}

TEST_F (UiSettingsTest, AWellFormedFileIsReadAndKept)
{
    writeSettings (darkSettings);
    varnel::reloadUiSettings();
    EXPECT_EQ (varnel::uiSettings().getValue ("skin"), "dark");
    EXPECT_TRUE (settingsFile().existsAsFile());
    EXPECT_TRUE (refusedFiles().isEmpty());

    // An editor of a product that forces no skin opens in the stored one.
    tarvo::TarvoProcessor processor;
    // Cleared before the editor is built, so that the stored skin is the one it opens in; the
    // stored word "dark" stands for Skin::studio.
    varnel::skinOverride().forced = false;
    halvex::test::ShellEditor editor (processor);
    EXPECT_EQ (varnel::currentPalette().skin, varnel::Skin::studio);
}

TEST_F (UiSettingsTest, ADamagedOrCraftedFileIsSetAsideAndTheDefaultsApply)
{
    juce::MemoryBlock binaryProperties;
    {
        // The inner scope matters: the stream trims the block to its final size when it is
        // destroyed, so the bytes may only be used afterwards.
        juce::MemoryOutputStream out (binaryProperties, false);
        out.writeInt ((int) juce::ByteOrder::littleEndianInt ("PROP")); // JUCE's binary settings format
        // The number of entries, followed by one name and its value.
        out.writeInt (1);
        out.writeString ("skin");
        out.writeString ("dark");
    }
    const unsigned char invalidUtf8[] = { '<', 'P', 0xC3, 0x28, '>', 0xFF, 0xFE };

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };
    // The 40 bytes of the truncated case hold the XML declaration, its line break and the first
    // "<" of the root element.
    const Case cases[] = {
        { "garbage", juce::MemoryBlock ("not xml at all", 14) },
        { "truncated", juce::MemoryBlock (darkSettings.toRawUTF8(), 40) },
        { "invalid UTF-8", juce::MemoryBlock (invalidUtf8, sizeof (invalidUtf8)) },
        { "binary properties", binaryProperties },
    };

    // These texts carry a readable "dark" or build their value from entities, two levels deep in
    // the second one: 8 times 8, so 64 copies of the word.
    const juce::String crafted[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<PROPERTIES><VALUE name=\"skin\" val=\"&x;\"/></PROPERTIES>",
        "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY a \"dark\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><PROPERTIES><VALUE name=\"skin\" val=\"&c;\"/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"skin\" val=\"dark\"/><1bad/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"skin\" val=\"dark\"/>",
        "PROP<PROPERTIES><VALUE name=\"skin\" val=\"dark\"/></PROPERTIES>",
    };

    std::vector<std::pair<juce::String, juce::MemoryBlock>> inputs;
    for (const auto& c : cases)
        inputs.emplace_back (c.what, c.bytes);
    for (const auto& text : crafted)
        inputs.emplace_back (text, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    juce::MemoryBlock huge;
    huge.append (darkSettings.toRawUTF8(), darkSettings.getNumBytesAsUTF8());
    // The marker is 16 characters long, so this adds 640,000 bytes. Being comments after a valid
    // root, they leave size as the only ground for refusal.
    huge.append (juce::String::repeatedString ("<!-- padding -->", 40000).toRawUTF8(), 16 * 40000);
    inputs.emplace_back ("oversized", huge);

    for (const auto& [what, bytes] : inputs)
    {
        // Starting from an empty folder lets each input expect exactly one set-aside file.
        clear();
        writeSettings (bytes);
        varnel::reloadUiSettings();
        // The fallback "instrument" is returned only when the key is absent, so a value read from
        // a refused file would show up here.
        EXPECT_EQ (varnel::uiSettings().getValue ("skin", "instrument"), "instrument") << what;
        EXPECT_FALSE (settingsFile().exists()) << what;
        ASSERT_EQ (refusedFiles().size(), 1) << what;
        juce::MemoryBlock kept;
        refusedFiles()[0].loadFileAsData (kept);
        EXPECT_EQ (kept, bytes) << "the user's file is kept as it was: " << what;
    }
}

TEST_F (UiSettingsTest, ARefusedFileDoesNotReplaceOneSetAsideEarlier)
{
    // Both passes start from the same file name, so the second refusal has to pick a different
    // name for its copy.
    for (int i = 0; i < 2; ++i)
    {
        writeSettings (juce::String ("garbage ") + juce::String (i));
        varnel::reloadUiSettings();
    }
    EXPECT_EQ (refusedFiles().size(), 2);

    // Saving afterwards writes a fresh, readable file.
    varnel::uiSettings().setValue ("skin", "dark");
    // The refused file has been moved away, so this save creates a new one, and reloading it must
    // not add a third set-aside file.
    ASSERT_TRUE (varnel::uiSettings().saveIfNeeded());
    varnel::reloadUiSettings();
    EXPECT_EQ (varnel::uiSettings().getValue ("skin"), "dark");
    EXPECT_EQ (refusedFiles().size(), 2);
}

TEST (UiSettingsText, AcceptsWellFormedPropertiesAndRefusesWhatTheParserMustNotSee)
{
    // Covers the five predefined entities as well as decimal and hexadecimal character references.
    const char* accepted[] = {
        "<PROPERTIES/>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PROPERTIES />",
        "\r\n<PROPERTIES>\r\n  <VALUE name=\"skin\" val=\"dark\"/>\r\n</PROPERTIES >\r\n",
        "<PROPERTIES><VALUE name = \"a\" val=\"x &amp; y &lt;&gt;&quot;&apos; &#233;&#x1F600;\" /></PROPERTIES>",
    };
    for (auto* text : accepted)
        EXPECT_TRUE (varnel::isAcceptableSettingsText (text)) << text;
    EXPECT_TRUE (varnel::isAcceptableSettingsText (darkSettings));

    // Not what JUCE writes, but nothing its parser can trip over: it reads what it knows and
    // ignores the rest (after the root included).
    const char* harmless[] = {
        "<PROPERTIES><!-- a comment --></PROPERTIES>",
        "<PROPERTIES><![CDATA[x]]></PROPERTIES>",
        "<PROPERTIES>text</PROPERTIES>",
        "<PROPERTIES><VALUE name=\"a\" val=\"b\"><VALUE name=\"c\" val=\"d\"/></VALUE></PROPERTIES>",
        "<PROPERTIES><VALUE name='a' val='b'/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"a\" val=\"b\" val=\"c\"/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"a\"/></PROPERTIES>",
        "<PROPERTIES><VALUE val=\"b\" name=\"a\"/></PROPERTIES>",
        "<PROPERTIES><OTHER/></PROPERTIES>",
        "<PROPERTIES/><PROPERTIES/>",
        "<PROPERTIES/>trailing",
    };
    for (auto* text : harmless)
        EXPECT_TRUE (varnel::isAcceptableSettingsText (text)) << text;

    // The numeric references fail for different reasons: no digits, a value beyond Unicode, zero,
    // a surrogate half (D800) and the first value past the last code point (10FFFF).
    const char* refused[] = {
        "",
        "<PROPERTIES>",
        "<?xml version=\"1.0\"<PROPERTIES/>",
        "<!DOCTYPE x><PROPERTIES/>",
        "<PROPERTIES><VALUE name=\"a\" val=\"&x;\"/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"a\" val=\"&#;\"/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"a\" val=\"&#123456789;\"/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"a\" val=\"&#0;\"/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"a\" val=\"&#xD800;\"/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"a\" val=\"&#x110000;\"/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"a\" val=\"a<b\"/></PROPERTIES>",
        "<PROPERTIES><VALUEname=\"a\" val=\"b\"/></PROPERTIES>",
        "PROP<PROPERTIES/>",
    };
    for (auto* text : refused)
        EXPECT_FALSE (varnel::isAcceptableSettingsText (text)) << text;
}

TEST_F (UiSettingsTest, WhatJuceWritesIsReadBackWhateverTheValueHolds)
{
    // Mixes XML's five special characters with a non-ASCII letter and a tab, so the value survives
    // only if writing and reading escape alike.
    const juce::String awkward = juce::String::fromUTF8 ("a&b <c> \"d\" 'e' \xc3\xa9 \t tab");
    varnel::uiSettings().setValue ("skin", awkward);
    ASSERT_TRUE (varnel::uiSettings().saveIfNeeded());
    varnel::reloadUiSettings();
    EXPECT_EQ (varnel::uiSettings().getValue ("skin"), awkward);
    // Shows that the text JUCE wrote also passed the acceptance check on reload.
    EXPECT_TRUE (refusedFiles().isEmpty());
}
