/*
 * Holds the XML reader to two promises: what it accepts gives the same tree as JUCE's own parser,
 * and what it must refuse gives no tree at all. Refusals of in-memory text go through accepted(),
 * which runs the check and the parser on the same bytes and fails if they disagree. File tests
 * write into scratchFolder(), which is rebuilt at every call. Tree comparisons pass false to
 * isEquivalentTo, so a changed attribute order counts as a difference.
 */
#include "framework/processor/PresetFile.h"
#include "framework/processor/UntrustedXml.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/framework/processor/HostileDocuments.h"
#include "tests/support/UserFolders.h"

#include <gtest/gtest.h>

#include <random>

#if JUCE_LINUX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
namespace limits = varnel::untrustedXml;

std::unique_ptr<juce::XmlElement> parse (const std::string& text)
{
    return varnel::parseUntrustedXmlBytes (text.data(), text.size());
}

// Returns the parser's verdict. A disagreement with the check is recorded without stopping the
// test, so the caller can still report which document it was.
bool accepted (const std::string& text)
{
    const bool checked = limits::check (text.data(), text.size()).has_value();
    const bool parsed = parse (text) != nullptr;
    EXPECT_EQ (checked, parsed) << "check and parse disagree";
    return parsed;
}

std::string repeat (const std::string& piece, int count)
{
    std::string text;
    // Reserving the whole size first spares the large limit documents from repeated regrowth.
    text.reserve (piece.size() * (size_t) count);
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// Numbers the names from 0 and puts a space before each, so the result can follow a tag name
// directly: a count of 2 gives a0="1" a1="1" after one leading space. The prefix lets two calls
// produce names that don't clash.
std::string attributes (int count, const std::string& prefix = "a")
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " " + prefix + std::to_string (i) + "=\"1\"";
    return text;
}

// Under the test's own temporary home: tests running at the same time never share it.
juce::File scratchFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("untrusted-xml-test");
    // Removes what an earlier or aborted test left behind. A second call within one test would
    // also wipe the files made since the first.
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

juce::File writeBytes (const juce::File& file, const std::string& bytes)
{
    file.replaceWithData (bytes.data(), bytes.size());
    return file;
}
} // namespace

TEST (UntrustedXml, AcceptsEveryKindOfFileThatTheSystemWrites)
{
    halvex::test::clearUserFolders();
    tarvo::TarvoProcessor processor;
    auto& state = processor.parameters.state;
    // The name mixes quotes, an ampersand, angle brackets, a line break, a tab and characters of
    // three and four UTF-8 bytes, all of which must survive being written into an attribute and
    // read back.
    state.setProperty ("presetName",
                       juce::String (juce::CharPointer_UTF8 ("Bright \"&\" <loud>\n\t\xe6\xbc\xa2 \xf0\x9f\x8e\xb8")),
                       nullptr);
    processor.setUiScale (1.25f);
    processor.abCompare.copyToOtherSlot();

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    // Reads the block in the layout of JUCE's copyXmlToBinary: a four-byte marker, a four-byte
    // little-endian text length, then the text itself from byte 8.
    const auto stateText =
        juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8,
                                (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4)));

    const auto folder = scratchFolder();
    const auto presetFile = folder.getChildFile ("p.varnelpreset");
    ASSERT_TRUE (varnel::presetFile::write (processor.parameters, "Tarvo",
                                            juce::CharPointer_UTF8 ("Warm & \"wide\" \xe2\x80\x94 12 dB"), presetFile));

    juce::PropertiesFile::Options options;
    options.applicationName = "settings";
    options.filenameSuffix = ".xml";
    options.folderName = folder.getFullPathName();
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    {
        // The inner scope ends this object before the file is parsed and reopened, so the checks
        // below see what reached the disk.
        juce::PropertiesFile settings (folder.getChildFile ("settings.xml"), options);
        settings.setValue ("skin", "dark");
        settings.setValue ("other", juce::String (juce::CharPointer_UTF8 ("\xe6\xbc\xa2 & <x>")));
        ASSERT_TRUE (settings.saveIfNeeded());
    }

    const auto stateXml = varnel::parseUntrustedXml (stateText);
    ASSERT_NE (stateXml, nullptr);
    EXPECT_TRUE (stateXml->isEquivalentTo (juce::parseXML (stateText).get(), false));

    for (const auto& file : { presetFile, folder.getChildFile ("settings.xml") })
    {
        const auto xml = varnel::parseUntrustedXmlFile (file, varnel::presetFile::maximumBytes);
        ASSERT_NE (xml, nullptr) << file.getFileName();
        EXPECT_TRUE (xml->isEquivalentTo (juce::parseXML (file).get(), false)) << file.getFileName();
    }

    // And JUCE's own reading of the settings file sees the same text.
    juce::PropertiesFile reread (folder.getChildFile ("settings.xml"), options);
    EXPECT_EQ (reread.getValue ("skin"), "dark");
}

TEST (UntrustedXml, AnyAttributeTextThatJuceWritesReadsBackUnchanged)
{
    // Seeded strings over all of Unicode (control characters, markup characters, characters
    // beyond the first plane), written by JUCE in both of its layouts.
    std::mt19937 rng (1405);
    // Of the ten values of the second range, 0 to 5 pick the special groups below once each, and
    // the remaining four fall to the default group.
    std::uniform_int_distribution<int> length (0, 120), plane (0, 9);

    auto character = [&]() -> juce::juce_wchar
    {
        switch (plane (rng))
        {
            // Gives 1 to 0x1f. Zero is left out because it would end the string.
            case 0: return (juce::juce_wchar) (1 + rng() % 0x1f);
            // The remainder stays below 9, the number of characters in the literal, so its
            // terminating zero is never picked.
            case 1: return (juce::juce_wchar) "&<>\"'=;#/"[rng() % 9];
            case 2: return (juce::juce_wchar) (0x20 + rng() % 0x5f);
            case 3: return (juce::juce_wchar) (0x80 + rng() % 0x780);
            case 4: return (juce::juce_wchar) (0x10000 + rng() % 0x100000);
            // Gives 0xe000 to 0xfffd, which starts just after the surrogates and leaves out the
            // noncharacters 0xfffe and 0xffff.
            case 5: return (juce::juce_wchar) (0xe000 + rng() % 0x1ffe);
            // Gives 0x800 to 0xd7ff, ending just before the surrogates, which can't stand alone as
            // characters.
            default: return (juce::juce_wchar) (0x800 + rng() % (0xd800 - 0x800));
        }
    };

    for (int round = 0; round < 200; ++round)
    {
        juce::XmlElement root ("SNAPSHOT");
        for (int child = 0; child < 4; ++child)
        {
            auto* element = root.createNewChildElement ("PARAM");
            juce::String value;
            // The length is drawn once, in the initialiser. A draw of 0 gives an empty value,
            // which has to survive as well.
            for (int i = length (rng); --i >= 0;)
                value += juce::String::charToString (character());
            element->setAttribute ("id", value);
            element->setAttribute ("value", value.toUpperCase());
        }

        // The default layout spreads elements over several lines and the other uses one line. The
        // tree must be the same for both, so whitespace between elements may not turn into text
        // nodes.
        for (const auto& format : { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine() })
        {
            const auto text = root.toString (format);
            const auto xml = varnel::parseUntrustedXml (text);
            ASSERT_NE (xml, nullptr) << text;
            EXPECT_TRUE (xml->isEquivalentTo (&root, false)) << text;
        }
    }
}

TEST (UntrustedXml, RefusesDeclarationsAndReferencesThatNeedADocumentType)
{
    // The numeric cases sit on the edges of Unicode: 57343 is 0xDFFF, the last surrogate, and
    // 1114112 is 0x110000, one past the last code point. Two entries are refused for their length
    // alone, since both stand for the letter A: nine hexadecimal digits and thirteen decimal ones,
    // where the accepted text further down has eight and ten.
    const char* refused[] = {
        R"(<!DOCTYPE a><a/>)",
        R"(<!DOCTYPE a [<!ENTITY e "x">]><a>&e;</a>)",
        R"(<!doctype a><a/>)",
        R"(<!ENTITY e "x"><a/>)",
        R"(<a><!ENTITY e "x"></a>)",
        R"(<a><!ELEMENT a ANY></a>)",
        R"(<a x="&e;"/>)",
        R"(<a>&e;</a>)",
        R"(<a>&amp</a>)",
        R"(<a>&;</a>)",
        R"(<a>& amp;</a>)",
        R"(<a x="&#;"/>)",
        R"(<a x="&#x;"/>)",
        R"(<a x="&#0;"/>)",
        R"(<a x="&#x0;"/>)",
        R"(<a x="&#xD800;"/>)",
        R"(<a x="&#57343;"/>)",
        R"(<a x="&#x110000;"/>)",
        R"(<a x="&#1114112;"/>)",
        R"(<a x="&#x000000041;"/>)",
        R"(<a x="&#0000000000065;"/>)",
        R"(<a x="&#12a;"/>)",
        R"(<a x="&#xG;"/>)",
        R"(<a x="&#65"/>)",
    };

    for (const char* text : refused)
        EXPECT_FALSE (accepted (text)) << text;

    // The predefined entities (in any letter case, as JUCE reads them) and character references.
    const auto xml =
        parse (R"(<a x="&amp;&LT;&gt;&Quot;&apos;&#65;&#x42;&#X43;&#0000000068;&#x00000045;&#x10FFFF;"/>)");
    ASSERT_NE (xml, nullptr);
    // The eleven references give, in order, the five named characters, then 65, 0x42, 0x43, 68 and
    // 0x45 as the letters A to E, then the last code point of Unicode.
    EXPECT_EQ (xml->getStringAttribute ("x"), juce::String ("&<>\"'ABCDE") + juce::String::charToString (0x10ffff));
}

TEST (UntrustedXml, RefusesTextThatIsNotStrictlyWellFormed)
{
    // The byte cases near the end cover a stray 0xff, an overlong zero, an encoded surrogate, a
    // value above 0x10ffff, a sequence cut short and a lone continuation byte. The two texts with
    // an embedded zero pass their lengths, 11 and 8, because a string built from the bare literal
    // would stop at the zero.
    const std::string refused[] = {
        "",
        "   ",
        "<?xml version=\"1.0\"?>",
        "<!-- only a comment -->",
        "text<a/>",
        "\xef\xbb\xbf<a/>",
        "< a/>",
        "<a",
        "<a>",
        "<a><b></a>",
        "<a></b>",
        "<a><b/></a",
        "<a x/>",
        "<a x=1/>",
        "<a x=\"1\"y=\"2\"/>",
        "<a x=\"1/>",
        "<a x=\"<\"/>",
        "<a x=\"1\" / >",
        "<1a/>",
        "<-a/>",
        "<a\xc3\xa9/>",
        "<\xc3\xa9/>",
        "<a \xc3\xa9=\"1\"/>",
        "<a><!-- unterminated </a>",
        "<a><![CDATA[ unterminated </a>",
        "<a><? unterminated </a>",
        // JUCE's parser never returns from these.
        "<a><?pi?>x</a>",
        "<a>x<?pi?>y</a>",
        "<a> <?pi?> <!-- c --> x</a>",
        "<a><?pi?></a>",
        "<a>< b/></a>",
        "<a><!x></a>",
        std::string ("<a x=\"\xff\"/>"),
        std::string ("<a x=\"\xc0\x80\"/>"),
        std::string ("<a x=\"\xed\xa0\x80\"/>"),
        std::string ("<a x=\"\xf4\x90\x80\x80\"/>"),
        std::string ("<a x=\"\xe6\xbc\"/>"),
        std::string ("<a>\x80</a>"),
        std::string ("<a><!-- \xfe --></a>"),
        std::string ("<a x=\"1\0\"/>", 11),
        std::string ("<a>\0</a>", 8),
    };

    for (const auto& text : refused)
        EXPECT_FALSE (accepted (text)) << juce::String (text).quoted();
}

TEST (UntrustedXml, AcceptedDocumentsParseExactlyAsJuceParsesThem)
{
    // These cover places where parsers easily differ: a prologue before the root, single quotes
    // and spaces around the equals sign, text split by a comment, an empty CDATA section,
    // whitespace between elements, and escaped brackets that spell a tag without being one.
    const char* documents[] = {
        "<a/>",
        "  <?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- c --><?pi x?>\n<a x='1' y = \"2\"\t/>",
        "<a><b><c/></b><b></b ></a>",
        "<a>text &amp; more<!-- inside --> text<b/>tail</a>",
        "<a><![CDATA[<not markup> & ]]>x<![CDATA[]]></a>",
        "<a>  \r\n\t <!-- skip me --> <b/> </a>",
        "<a x=\"&#10;&#13;&#9;\" y=\"caf\xc3\xa9 \xe6\xbc\xa2 \xf0\x9f\x8e\xb8\"/>",
        "<a:b c:d=\"1\" e.f-g_h=\"2\"/>",
        "<a>&#60;b/&#62;&lt;c/&gt;</a>",
    };

    for (const char* text : documents)
    {
        const auto ours = parse (text);
        const auto theirs = juce::parseXML (juce::String::fromUTF8 (text));
        ASSERT_NE (ours, nullptr) << text;
        ASSERT_NE (theirs, nullptr) << text;
        EXPECT_TRUE (ours->isEquivalentTo (theirs.get(), false)) << text;
    }
}

TEST (UntrustedXml, WhatFollowsTheRootElementIsNeverRead)
{
    // The tail holds a document type, undefined references and bytes that are not UTF-8, which
    // other tests show to be refused inside or ahead of the root.
    const auto text = std::string ("<a x=\"1\"/><!DOCTYPE b [<!ENTITY e \"&e;\">]>&e;<<<\xff\xfe");
    const auto length = limits::check (text.data(), text.size());
    ASSERT_TRUE (length.has_value());
    // The check returns the number of bytes up to the end of the root element, here 10.
    EXPECT_EQ (*length, std::string ("<a x=\"1\"/>").size());

    const auto xml = parse (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("a"));
}

TEST (UntrustedXml, EachLimitAcceptsItsValueAndRefusesOneMore)
{
    // The two documents of a case differ by one unit of the limit under test and should stay
    // within the others, so that a refusal can be put down to that limit.
    struct Case
    {
        const char* what;
        std::string atLimit;
        std::string beyond;
    };

    // The root counts as an element, hence one child fewer than the limit. Text runs and CDATA
    // sections count too: with a limit of 10, the root and the first x make 2, four pairs of
    // element and text add 8, and one more element goes beyond.
    const auto maxElements = limits::maximumElements;
    const auto longValue = [] (int bytes) { return "<a v=\"" + std::string ((size_t) bytes, 'x') + "\"/>"; };
    const auto references = [] (int count)
    {
        // Two attributes, so that no single value passes its own limit.
        const auto first = count / 2;
        // Both named and numeric references count towards the limit. With an odd count the extra
        // one goes to the second attribute: 5 gives 2 and 3.
        return "<a v=\"" + repeat ("&amp;", first) + "\" w=\"" + repeat ("&#65;", count - first) + "\"/>";
    };
    // The children reuse the same attribute names, so the limit on distinct names stays out of
    // play. The one attribute too many goes on the root, which leaves every child at its full but
    // permitted number.
    const auto elementsWithAttributes = [] (int children, int perChild, int onRoot)
    { return "<r" + attributes (onRoot, "r") + ">" + repeat ("<c" + attributes (perChild) + "/>", children) + "</r>"; };
    const auto distinctTags = [] (int count)
    {
        std::string text = "<r>";
        // Starts at 1 because the root's own name is the first: a count of 3 gives r, t1 and t2.
        for (int i = 1; i < count; ++i)
            text += "<t" + std::to_string (i) + "/>";
        return text + "</r>";
    };

    // The opening and closing tags take 3 + 4 = 7 bytes, so the padding brings the document to
    // exactly the requested size.
    const auto sized = [] (size_t bytes) { return "<r>" + std::string (bytes - 7, ' ') + "</r>"; };

    const Case cases[] = {
        { "document bytes", sized (limits::maximumDocumentBytes), sized (limits::maximumDocumentBytes + 1) },
        { "nesting", halvex::test::closedNestedDocument ("r", limits::maximumDepth - 1),
          halvex::test::closedNestedDocument ("r", limits::maximumDepth) },
        { "elements", "<r>" + repeat ("<c/>", maxElements - 1) + "</r>",
          "<r>" + repeat ("<c/>", maxElements) + "</r>" },
        { "text runs", "<r>x" + repeat ("<c/>x", (maxElements - 2) / 2) + "</r>",
          "<r>x" + repeat ("<c/>x", (maxElements - 2) / 2) + "<c/></r>" },
        { "CDATA sections", "<r>" + repeat ("<![CDATA[x]]>", maxElements - 1) + "</r>",
          "<r>" + repeat ("<![CDATA[x]]>", maxElements) + "</r>" },
        { "attributes on one element", "<r" + attributes (limits::maximumAttributesPerElement) + "/>",
          "<r" + attributes (limits::maximumAttributesPerElement + 1) + "/>" },
        { "attributes in the document", elementsWithAttributes (limits::maximumAttributes / 100, 100, 0),
          elementsWithAttributes (limits::maximumAttributes / 100, 100, 1) },
        { "distinct names", distinctTags (limits::maximumDistinctNames),
          distinctTags (limits::maximumDistinctNames + 1) },
        { "bytes of an attribute value", longValue (limits::maximumAttributeValueBytes),
          longValue (limits::maximumAttributeValueBytes + 1) },
        { "references", references (limits::maximumReferences), references (limits::maximumReferences + 1) },
    };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (accepted (c.atLimit)) << c.what;
        EXPECT_FALSE (accepted (c.beyond)) << c.what;
    }
}

TEST (UntrustedXml, RefusesEveryHostileDocument)
{
    for (const auto& document : halvex::test::hostileDocuments ("VARNEL_STATE", 16 * 1024 * 1024))
        EXPECT_FALSE (accepted (document.text)) << document.what;
}

TEST (UntrustedXmlFile, ReadsOnlyRegularFilesUpToTheSizeLimit)
{
    const auto folder = scratchFolder();
    const auto small = writeBytes (folder.getChildFile ("small.xml"), "<a/>");
    // The element takes 4 bytes, so 96 spaces make exactly 100 and 97 make 101. The spaces follow
    // the root, so size is the only difference between the two files.
    const auto atLimit = writeBytes (folder.getChildFile ("limit.xml"), "<a/>" + std::string (96, ' '));
    const auto tooLarge = writeBytes (folder.getChildFile ("large.xml"), "<a/>" + std::string (97, ' '));
    constexpr juce::int64 maxBytes = 100;

    EXPECT_NE (varnel::parseUntrustedXmlFile (small, maxBytes), nullptr);
    EXPECT_NE (varnel::parseUntrustedXmlFile (atLimit, maxBytes), nullptr);
    EXPECT_EQ (varnel::parseUntrustedXmlFile (tooLarge, maxBytes), nullptr);
    // A missing file, a folder and an empty File object all come back as null.
    EXPECT_EQ (varnel::parseUntrustedXmlFile (folder.getChildFile ("missing.xml"), maxBytes), nullptr);
    EXPECT_EQ (varnel::parseUntrustedXmlFile (folder, maxBytes), nullptr);
    EXPECT_EQ (varnel::parseUntrustedXmlFile (juce::File(), maxBytes), nullptr);

#if JUCE_LINUX
    // A pipe would make a plain read wait for a writer for ever; a device never ends.
    const auto pipe = folder.getChildFile ("pipe.xml");
    // Mode 0600 lets the owner read and write the pipe, so a refusal can't come from missing
    // permissions.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (varnel::readUntrustedFile (pipe, maxBytes).has_value());

    const auto device = folder.getChildFile ("zero.xml");
    ASSERT_EQ (symlink ("/dev/zero", device.getFullPathName().toRawUTF8()), 0);
    EXPECT_FALSE (varnel::readUntrustedFile (device, maxBytes).has_value());

    const auto link = folder.getChildFile ("link.xml");
    // A link is judged by what it leads to: this one reaches a regular file and is read, while the
    // link to the device above is refused.
    ASSERT_EQ (symlink (small.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    EXPECT_NE (varnel::parseUntrustedXmlFile (link, maxBytes), nullptr);

    const auto loop = folder.getChildFile ("loop.xml");
    // A link to itself can never be resolved, so the system reports an error instead of opening
    // anything.
    ASSERT_EQ (symlink (loop.getFullPathName().toRawUTF8(), loop.getFullPathName().toRawUTF8()), 0);
    EXPECT_FALSE (varnel::readUntrustedFile (loop, maxBytes).has_value());

    // The superuser can read a file whatever its permission bits say, so this case only means
    // something for other users.
    if (geteuid() != 0)
    {
        const auto locked = writeBytes (folder.getChildFile ("locked.xml"), "<a/>");
        chmod (locked.getFullPathName().toRawUTF8(), 0);
        EXPECT_FALSE (varnel::readUntrustedFile (locked, maxBytes).has_value());
    }
#endif

    folder.deleteRecursively();
}

TEST (UntrustedXmlFile, DecodesTextAsJucesDocumentReaderDoes)
{
    const auto folder = scratchFolder();

    // Writes the byte-order mark and then each 16-bit unit in the chosen order: "<" becomes 3c 00
    // in little-endian and 00 3c in big-endian. Splitting by shifts keeps the result independent
    // of the machine's own byte order.
    auto utf16 = [] (const juce::String& text, bool bigEndian)
    {
        std::string bytes = bigEndian ? "\xfe\xff" : "\xff\xfe";
        const auto encoded = text.toUTF16();
        for (const auto* p = reinterpret_cast<const juce::uint16*> (encoded.getAddress()); *p != 0; ++p)
        {
            const auto unit = *p;
            const char high = (char) (unit >> 8), low = (char) (unit & 0xff);
            bytes += bigEndian ? std::string { high, low } : std::string { low, high };
        }
        return bytes;
    };

    const auto text = juce::String (juce::CharPointer_UTF8 ("<a x=\"caf\xc3\xa9 \xe6\xbc\xa2\"/>"));
    const auto nonBmp = juce::String (juce::CharPointer_UTF8 ("<a x=\"\xf0\x9f\x8e\xb8\"/>"));

    struct Case
    {
        const char* what;
        std::string bytes;
        bool parses;
    };
    // Dropping the first two bytes takes away the UTF-16 mark. The Latin-1 case fails as UTF-8
    // because 0xe9 announces a three-byte sequence but a quote follows.
    const Case cases[] = {
        { "UTF-8", text.toStdString(), true },
        { "UTF-8 with a byte-order mark", "\xef\xbb\xbf" + text.toStdString(), true },
        { "UTF-16 little-endian", utf16 (text, false), true },
        { "UTF-16 big-endian", utf16 (text, true), true },
        // JUCE's reader turns a surrogate pair into two separate characters, which is no text.
        { "UTF-16 beyond the first plane", utf16 (nonBmp, false), false },
        { "UTF-16 without a byte-order mark", utf16 (text, false).substr (2), false },
        { "Latin-1", "<a x=\"caf\xe9\"/>", false },
    };

    for (const auto& c : cases)
    {
        const auto file = writeBytes (folder.getChildFile ("file.xml"), c.bytes);
        const auto xml = varnel::parseUntrustedXmlFile (file, 1024);
        EXPECT_EQ (xml != nullptr, c.parses) << c.what;
        if (xml != nullptr)
        {
            EXPECT_TRUE (xml->isEquivalentTo (juce::parseXML (file).get(), false)) << c.what;
        }

        // The text reader alone must reach the same verdict, so an unsuitable encoding is already
        // stopped at decoding, before any XML is parsed.
        EXPECT_EQ (varnel::readUntrustedText (file, 1024).has_value(), c.parses) << c.what;
    }

    folder.deleteRecursively();
}
