// Structure-aware fuzzing of everything that reads XML from outside. The generator writes
// documents the way an attacker or a broken tool would: declarations with entities (recursive,
// exponential, external), deep nesting, bursts of thousands of children, odd encodings and
// byte-order marks, and attribute values full of references, numbers that aren't and bytes that
// aren't UTF-8. Each document goes to the guarded reader, into a processor as its state block and
// into the Presets folder as a preset file.
//
// The seed is fixed; HALVEX_FUZZ_DOCUMENTS and HALVEX_FUZZ_SEED make a longer or another run.

#include "framework/processor/PresetFile.h"
#include "framework/processor/UntrustedXml.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/framework/processor/HostileDocuments.h"
#include "tests/support/UserFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <set>

namespace
{
namespace limits = varnel::untrustedXml;

constexpr std::uint32_t defaultSeed = 14141;
constexpr int defaultDocuments = 300;
// Budgets steer how much is generated and are no exact size: some pieces, such as the prolog's
// fixed text, are added without being charged, and UTF-16 output doubles ASCII afterwards.
constexpr size_t documentBudgetBytes = 1 << 20;
constexpr size_t tameBudgetBytes = 16 * 1024;

// An unset or empty variable gives the fallback. Text that isn't a number becomes 0 through atoi,
// which as a document count would mean no rounds at all.
int settingFromEnvironment (const char* name, int fallback)
{
    const char* text = std::getenv (name);
    return text != nullptr && *text != 0 ? std::atoi (text) : fallback;
}

// Everything random comes from the one generator, so document n depends on all draws before it: to
// see it again, generate the earlier ones too. Adding or moving a single draw changes every
// document after it.
class XmlFuzzer
{
public:
    explicit XmlFuzzer (std::uint32_t seed) : rng (seed) {}

    /** One document as bytes, most often with the given root tag. Half of the documents are
        written cleanly (they test what the reader must accept, limits included), a third of
        those tamely: small, far from every limit, plain UTF-8, so the reader must accept them.
        The others carry faults at random places. */
    std::string document (const std::string& root)
    {
        // These are set before anything is written because fault(), stretch() and spend() read
        // them. Tame implies clean, so about one document in six is tame and has neither faults
        // nor stretches. Clean alone doesn't promise acceptance, since stretches may cross a
        // limit.
        clean = oneIn (2);
        tame = clean && oneIn (3);
        // 16 KiB for a tame document; otherwise one in twenty gets 1 MiB and the rest 64 KiB.
        budget = tame ? tameBudgetBytes : oneIn (20) ? documentBudgetBytes : documentBudgetBytes / 16;
        std::string out = prolog (root);
        element (out, fault (8) ? name() : root, 1);
        // Doesn't depend on clean or tame: even a tame document may have stray markup or odd bytes
        // after its root, and the test still demands that the reader accept it.
        if (oneIn (4))
            out += epilogue();
        return encode (std::move (out));
    }

private:
    bool oneIn (int n) { return rng() % (std::uint32_t) n == 0; }
    // In a clean document the && stops before the draw, so this is false and uses up no random
    // number. stretch() does the same for tame ones.
    bool fault (int n) { return ! clean && oneIn (n); }
    bool stretch (int n) { return ! tame && oneIn (n); }
    // Includes n itself: upTo (5) has six outcomes, 0 to 5, which is why the switches on it run
    // one case further than a plain modulo would. n must not be negative, as -1 would divide by
    // zero.
    int upTo (int n) { return (int) (rng() % (std::uint32_t) (n + 1)); }

    // Takes a table or a braced list and deduces its length. The list itself is gone after the
    // call, but the pointer returned is to a string literal, which lives on.
    template <size_t N>
    const char* pick (const char* const (&choices)[N])
    {
        return choices[rng() % N];
    }

    // A refused request takes nothing: with 5 bytes left, spend (8) is false and the 5 remain for
    // something smaller. Loops use it as their condition and so end early when the budget runs
    // out.
    bool spend (size_t bytes)
    {
        if (bytes > budget)
            return false;
        budget -= bytes;
        return true;
    }

    static std::string utf8 (juce::juce_wchar c) { return juce::String::charToString (c).toStdString(); }

    // The ranges cover control characters, printable ASCII, two-byte, three-byte and four-byte
    // UTF-8. None of them contains zero or a surrogate (0xd800 to 0xdfff), so the result can
    // always be encoded.
    juce::juce_wchar anyCharacter()
    {
        switch (upTo (5))
        {
            case 0: return (juce::juce_wchar) (1 + upTo (0x1e));
            case 1: return (juce::juce_wchar) (0x20 + upTo (0x5e));
            case 2: return (juce::juce_wchar) (0x80 + upTo (0x77f));
            case 3: return (juce::juce_wchar) (0x3000 + upTo (0x6000));
            case 4: return (juce::juce_wchar) (0x10000 + upTo (0xfffff));
            default: return (juce::juce_wchar) (0xe000 + upTo (0x1ffd));
        }
    }

    // A character that may stand in the document as it is.
    juce::juce_wchar plainCharacter()
    {
        // Draws again until the character is neither a control character nor markup. Both quotes
        // are left out, so the result fits into a value whichever quote encloses it.
        for (;;)
            if (const auto c = anyCharacter(); c >= 0x20 && c != '<' && c != '&' && c != '"' && c != '\'')
                return c;
    }

    std::string reference()
    {
        if (fault (4))
        {
            static const char* const broken[] = { "&e;", "&l9;", "&x;", "&amp", "&;", "&#;", "& amp;", "&#12a;" };
            // Zero, both ends of the surrogate range, the first number past Unicode's last code
            // point, the largest 32-bit number and one that needs 64 bits; hence the wide type.
            static const juce::int64 odd[] = { 0, 0xd800, 0xdfff, 0x110000, 0xffffffffLL, 99999999999999LL };
            return oneIn (2) ? std::string (pick (broken)) : "&#" + std::to_string (odd[rng() % std::size (odd)]) + ";";
        }

        static const char* const named[] = { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&AMP;", "&Lt;" };
        switch (upTo (3))
        {
            // Numeric references may name what plainCharacter() rejects, such as &#1; or &#60;, in
            // clean documents as well. The last case puts up to four zeros before the digits:
            // &#x000041; is still the letter A.
            case 0: return pick (named);
            case 1: return "&#" + std::to_string (anyCharacter()) + ";";
            case 2: return "&#x" + juce::String::toHexString ((int) anyCharacter()).toStdString() + ";";
            default: return "&#x" + std::string ((size_t) upTo (4), '0') + "41;";
        }
    }

    std::string character()
    {
        static const char* const bytes[] = { "\xff",
                                             "\xfe\xff",
                                             "\xc0\x80",
                                             "\xed\xa0\x80",
                                             "\xf4\x90\x80\x80",
                                             "\xe6\xbc",
                                             "\x80",
                                             "\xf8\x88\x80\x80\x80" };
        return fault (10) ? std::string (pick (bytes)) : utf8 (plainCharacter());
    }

    std::string name()
    {
        static const char* const known[] = { "VARNEL_STATE", "PARAM",   "SNAPSHOT",     "AB_COMPARE",
                                             "id",           "value",   "presetName",   "uiScale",
                                             "stateVersion", "savedBy", "active",       "tesselFinish",
                                             "description",  "plugin",  "formatVersion" };
        static const char* const odd[] = { "1x", "-x", ".x", "x y", "\xc3\xa9", "a\xe6\xbc\xa2", "", "x=y" };

        if (fault (15))
            return pick (odd);

        // Seven of the ten outcomes are known names. The numbered ones go from n0 to n40, or to
        // n400 in a stretch, and so build up many distinct names. The long run of q isn't tied to
        // stretch(), so a tame document can hold a name of up to 2001 characters.
        switch (upTo (9))
        {
            case 0: return "n" + std::to_string (upTo (stretch (4) ? 400 : 40));
            case 1: return "x:y-z." + std::to_string (upTo (9));
            case 2: return std::string ((size_t) (1 + upTo (oneIn (10) ? 2000 : 20)), 'q');
            default: return pick (known);
        }
    }

    // quote is the character the caller will put around the value. Without a fault it never occurs
    // inside, so the value can't end early; the other quote may. A third of the values are a
    // single entry from the table.
    std::string attributeValue (char quote)
    {
        static const char* const numbers[] = { "0",       "1",       "-1",          "6.5",    "1e999",
                                               "-1e999",  "nan",     "inf",         "-0",     "0x10",
                                               " 3 ",     "1e-45",   "2147483648",  "1.0.12", "gain",
                                               "ceiling", "release", "autoRelease", "bypass", "link" };
        if (oneIn (3))
            return pick (numbers);

        std::string value;
        // Each piece is charged a flat 8 bytes, whatever its real length; only the long runs below
        // pay for their size as well.
        const int pieces = stretch (100) ? upTo (6000) : upTo (12);
        for (int i = 0; i < pieces && spend (8); ++i)
        {
            switch (upTo (7))
            {
                case 0: value += reference(); break;
                case 1: value += character(); break;
                case 2:
                    // Bare markup needs a fault. The alternatives, ]]> and --> among them, look
                    // like endings but are allowed inside a quoted value.
                    if (fault (2))
                        value += pick ({ "<", "&", "'", "\"" });
                    else
                        value += pick ({ ">", "]]>", "-->", "\r\n", "\t", quote == '"' ? "'" : "\"" });
                    break;
                case 3:
                {
                    // Around the value's limit now and then.
                    const auto length =
                        (size_t) (stretch (150) ? limits::maximumAttributeValueBytes - 64 + upTo (128) : upTo (30));
                    // In a stretch the run is between 64 bytes under and 64 over the limit, before
                    // the other pieces are added. If the budget can't pay for all of it, none is
                    // written.
                    if (spend (length))
                        value += std::string (length, (char) ('a' + upTo (25)));
                    break;
                }
                default:
                {
                    auto c = (char) (0x21 + upTo (0x5d));
                    // Half of the pieces come here with a printable ASCII character. Markup and
                    // the enclosing quote turn into a full stop, unless a fault lets them through.
                    if (! fault (4) && (c == '<' || c == '&' || c == quote))
                        c = '.';
                    value += c;
                    break;
                }
            }
        }
        return value;
    }

    std::string attributes()
    {
        std::string out;
        // A stretch asks for between four fewer and four more attributes than the limit; otherwise
        // there are 0 to 4. Names are drawn independently, so an element may carry the same one
        // twice, even in a tame document.
        const int count = stretch (40) ? limits::maximumAttributesPerElement - 4 + upTo (8) : upTo (4);
        for (int i = 0; i < count && spend (16); ++i)
        {
            const char quote = oneIn (5) ? '\'' : '"';
            out += std::string (fault (20) ? "" : pick ({ " ", "  ", "\r\n  ", "\t" })) + name()
                   + pick ({ "=", " = ", "=" });
            if (fault (40))
                out += attributeValue (quote); // no quotes at all
            else
                out += quote + attributeValue (quote) + (fault (60) ? std::string() : std::string (1, quote));
        }
        return out;
    }

    std::string text()
    {
        std::string out;
        for (int i = upTo (6); --i >= 0 && spend (8);)
        {
            // Processing instructions and stray markup need a fault, so in a clean document those
            // two cases add nothing. CDATA sections and comments always appear, but lose their
            // ending only through a fault.
            switch (upTo (8))
            {
                case 0: out += reference(); break;
                case 1: out += "<![CDATA[" + inside (']') + (fault (10) ? "" : "]]>"); break;
                case 2: out += "<!--" + inside ('-') + (fault (10) ? "" : "-->"); break;
                case 3:
                    // Refused inside an element (JUCE's parser never returns from one that text follows).
                    if (fault (2))
                        out += "<?" + name() + " " + inside ('?') + (fault (10) ? "" : "?>");
                    break;
                case 4: out += character(); break;
                case 5:
                    if (fault (2))
                        out += pick ({ "<!DOCTYPE x>", "<!ENTITY e \"x\">", "<", "</", "& ", "<>" });
                    break;
                default: out += pick ({ " ", "\r\n", "\t", "x", "text" }); break;
            }
        }
        return out;
    }

    // Only the pieces of the value are charged here, so a caller writing many entries has to limit
    // them itself, as the burst in element() does.
    std::string parameterEntry()
    {
        static const char* const ids[] = { "gain",         "ceiling",      "release", "lookahead",
                                           "style",        "oversampling", "dither",  "autoRelease",
                                           "noiseShaping", "link",         "bypass" };
        return std::string ("<PARAM id=\"") + pick (ids) + "\" value=\"" + attributeValue ('"') + "\"/>";
    }

    // Appends the element and, recursively, its children to out. depth is this element's own
    // level, with the root at 1.
    void element (std::string& out, const std::string& tag, int depth)
    {
        // Pays for the opening and closing tag together before writing either. When that fails
        // nothing is written, so a spent budget leaves no half element, and parents can still
        // close themselves.
        if (! spend (tag.size() * 2 + 8))
            return;

        out += "<" + tag + attributes();
        if (oneIn (6))
        {
            out += fault (30) ? "/ >" : "/>";
            return;
        }
        out += ">";

        // The chain hangs below this element, so its deepest level is depth + levels, which lands
        // between four under and four over maximumDepth. One chain in ten ignores that and draws
        // up to 20000 levels.
        if (stretch (25))
        {
            // A chain near or far beyond the nesting limit, closed or not.
            const int levels = oneIn (10) ? upTo (20000) : limits::maximumDepth - depth - 4 + upTo (8);
            const bool closed = ! fault (3);
            int written = 0;
            for (; written < levels && spend (8); ++written)
                out += "<a>";
            // written is the number of tags really opened, as the budget may stop the chain early;
            // closing exactly that many keeps it well formed. The 8 bytes paid per level cover
            // both <a> and </a>.
            if (closed)
                for (int i = 0; i < written; ++i)
                    out += "</a>";
        }

        if (stretch (30))
        {
            // A burst of children around the element limit.
            const int count = limits::maximumElements - 50 + upTo (100);
            // count runs from 50 under to 50 over the limit, and the document's other elements
            // come on top. A small budget can end the burst long before.
            for (int i = 0; i < count && spend (12); ++i)
                out += oneIn (2) ? parameterEntry() : "<p/>";
        }

        // Keeps this function's own recursion at 13 levels or fewer. Greater depth comes from the
        // chain above, which is written in a loop.
        const int children = depth > 12 ? 0 : upTo (5);
        for (int i = 0; i < children && budget > 0; ++i)
        {
            if (oneIn (3))
                out += text();
            if (oneIn (2))
                out += parameterEntry();
            else
                element (out, oneIn (2) ? std::string ("PARAM") : name(), depth + 1);
        }

        if (fault (40))
            return; // never closed
        // With a fault the closing tag may carry another name or lack its bracket. It is written
        // even when the budget is used up, so a clean document still closes every element.
        out += "</" + (fault (40) ? name() : tag) + (fault (40) ? "" : pick ({ ">", " >", ">" }));
    }

    // Used only through a fault. The entities e, l9 and x declared here are the ones that the
    // broken references in reference() name, so such a document can really use its declarations.
    std::string doctype (const std::string& root)
    {
        switch (upTo (6))
        {
            case 0: return "<!DOCTYPE " + root + " [<!ENTITY e \"<PARAM id='gain' value='12'/>\">]>";
            case 1: return "<!DOCTYPE " + root + " [<!ENTITY e \"&e;\">]>";
            case 2:
            {
                // Three references per level, so l9 would expand to 3 to the power of 9, or 19683,
                // copies of the first entity: about 59 KB from a few hundred bytes.
                // HostileDocuments.h has the steeper version with ten per level.
                std::string laughs = "<!DOCTYPE " + root + " [<!ENTITY l0 \"lol\">";
                for (int i = 1; i <= 9; ++i)
                    laughs += "<!ENTITY l" + std::to_string (i) + " \"&l" + std::to_string (i - 1) + ";&l"
                              + std::to_string (i - 1) + ";&l" + std::to_string (i - 1) + ";\">";
                return laughs + "]>";
            }
            case 3: return "<!DOCTYPE " + root + " [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>";
            case 4: return "<!DOCTYPE " + root + " SYSTEM \"settings.xml\">";
            case 5: return "<!DOCTYPE " + root + " [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]>";
            default: return "<!doctype " + root + "><!ELEMENT " + root + " ANY>";
        }
    }

    std::string prolog (const std::string& root)
    {
        std::string out;
        if (fault (15))
            out += "\xef\xbb\xbf";
        // The encoding is drawn without regard to the bytes that follow, so a tame document may
        // declare UTF-16 and still be plain UTF-8. The reader must accept it all the same.
        if (! oneIn (3))
            out += std::string ("<?xml version=\"1.0\" encoding=\"")
                   + pick ({ "UTF-8", "utf-8", "UTF-16", "ISO-8859-1", "windows-1252", "EBCDIC-US", "" })
                   + (fault (30) ? "\"" : "\"?>") + pick ({ "\r\n\r\n", "\n", " ", "" });
        if (oneIn (6))
            out += "<!-- " + inside ('-') + (fault (10) ? "" : " -->");
        if (oneIn (8))
            out += "<?pi " + inside ('?') + (fault (10) ? "" : "?>");
        if (fault (3))
            out += doctype (root);
        if (fault (30))
            out += text();
        return out;
    }

    std::string epilogue()
    {
        return pick ({ "\r\n", "<!DOCTYPE x [<!ENTITY e \"&e;\">]>&e;", "garbage<<<", "\xff\xfe", "<a><a><a>" });
    }

    std::string encode (std::string bytes)
    {
        // Re-encoding needs text; a document that already holds bad bytes keeps them.
        const auto text = limits::textFromUtf8 (bytes.data(), bytes.size());
        // Tame documents always take 8, which changes nothing. Clean ones draw 0 to 8, where only
        // 0 and 1 alter the bytes; the damaging cases 9 to 12 are left to documents with faults.
        const int choice = tame ? 8 : upTo (clean ? 8 : 12);
        // Cases 0 and 9 read the decoded text, which doesn't exist when the bytes aren't valid
        // UTF-8.
        if (! text.has_value() && (choice == 0 || choice == 9))
            return bytes;

        switch (choice)
        {
            case 0:
            {
                // UTF-16 with a byte-order mark, as text editors save it.
                const bool bigEndian = oneIn (2);
                std::string wide = bigEndian ? "\xfe\xff" : "\xff\xfe";
                const auto encoded = text->toUTF16();
                // Goes through 16-bit units up to the closing zero, so a character beyond the
                // first plane is written as its two surrogates. The letter x becomes 00 78 in
                // big-endian order and 78 00 in little-endian.
                for (auto* p = reinterpret_cast<const juce::uint16*> (encoded.getAddress()); *p != 0; ++p)
                {
                    const char high = (char) (*p >> 8), low = (char) (*p & 0xff);
                    wide += bigEndian ? std::string { high, low } : std::string { low, high };
                }
                return wide;
            }
            case 1: return "\xef\xbb\xbf" + bytes;
            case 9:
            {
                // Latin-1 where it can be, bytes of the original elsewhere.
                std::string narrow;
                // Characters under 256 become one byte and the rest stay UTF-8, so the result can
                // mix two encodings.
                for (auto c : *text)
                    narrow += c < 256 ? std::string (1, (char) c) : utf8 (c);
                return narrow;
            }
            case 10:
                for (int i = 1 + upTo (4); --i >= 0 && ! bytes.empty();)
                    bytes[rng() % bytes.size()] = (char) upTo (255);
                return bytes;
            // The length drawn is at most one less than the size, so something is always cut off;
            // it can leave an empty document.
            case 11: return bytes.substr (0, bytes.empty() ? 0 : rng() % bytes.size());
            case 12:
                if (! bytes.empty())
                    bytes.insert (rng() % bytes.size(), 1, '\0');
                return bytes;
            default: return bytes;
        }
    }

    // Text for a comment, CDATA section or processing instruction: in a clean document it
    // holds no character of its own terminator.
    std::string inside (char terminatorStart)
    {
        // The value may contain --> or ]]>, which would end the section early. In a clean document
        // the terminator's first character and every > become underscores, so --> inside a comment
        // turns into three of them.
        auto text = attributeValue ('"');
        if (clean)
            for (auto& c : text)
                if (c == terminatorStart || c == '>')
                    c = '_';
        return text;
    }

public:
    // Describes the document generated last, so ask before calling document() again.
    bool isTame() const { return tame; }

private:
    std::mt19937 rng;
    size_t budget = 0;
    bool clean = true;
    bool tame = false;
};

//==============================================================================
struct TreeCounts
{
    int maximumDepth = 0;
    int elements = 0;
    int attributes = 0;
    int mostAttributesOnOneElement = 0;
    size_t longestValueBytes = 0;
    // Tag and attribute names share one set, because a single limit covers them together.
    std::set<juce::String> names;
};

void count (const juce::XmlElement& xml, int depth, TreeCounts& counts)
{
    ++counts.elements;
    if (xml.isTextElement())
        return;

    counts.maximumDepth = juce::jmax (counts.maximumDepth, depth);
    counts.names.insert (xml.getTagName());
    counts.attributes += xml.getNumAttributes();
    counts.mostAttributesOnOneElement = juce::jmax (counts.mostAttributesOnOneElement, xml.getNumAttributes());
    for (int i = 0; i < xml.getNumAttributes(); ++i)
    {
        counts.names.insert (xml.getAttributeName (i));
        // Measured after parsing, when references are resolved: &#x41; takes six bytes in the
        // document and one here.
        counts.longestValueBytes = juce::jmax (counts.longestValueBytes, xml.getAttributeValue (i).getNumBytesAsUTF8());
    }

    for (auto* child : xml.getChildIterator())
        count (*child, depth + 1, counts);
}

/** The reader's answer for these bytes, checked against an independent count of what JUCE built. */
std::unique_ptr<juce::XmlElement> readChecked (const std::string& bytes)
{
    // The check and the full read have to agree in both directions: a tree without a passed check
    // fails the comparison just as a passed check without a tree does.
    const auto length = limits::check (bytes.data(), bytes.size());
    auto xml = varnel::parseUntrustedXmlBytes (bytes.data(), bytes.size());
    EXPECT_EQ (length.has_value(), xml != nullptr) << "JUCE refused a document that the check accepted";

    if (xml != nullptr)
    {
        TreeCounts counts;
        count (*xml, 1, counts);
        EXPECT_LE (counts.maximumDepth, limits::maximumDepth);
        EXPECT_LE (counts.elements, limits::maximumElements);
        EXPECT_LE (counts.attributes, limits::maximumAttributes);
        EXPECT_LE (counts.mostAttributesOnOneElement, limits::maximumAttributesPerElement);
        EXPECT_LE ((int) counts.names.size(), limits::maximumDistinctNames);
        EXPECT_LE (counts.longestValueBytes, (size_t) limits::maximumAttributeValueBytes);
    }
    return xml;
}

::testing::AssertionResult parametersAreUsable (tarvo::TarvoProcessor& processor)
{
    // The isfinite test is needed besides the bounds, because NaN compares false with both and
    // would slip through.
    for (auto* p : processor.getParameters())
        if (! std::isfinite (p->getValue()) || p->getValue() < 0.0f || p->getValue() > 1.0f)
            return ::testing::AssertionFailure() << p->getName (32) << " = " << p->getValue();
    if (! std::isfinite (processor.getUiScale()))
        return ::testing::AssertionFailure() << "uiScale " << processor.getUiScale();
    return ::testing::AssertionSuccess();
}

// The raw 0 to 1 values in the processor's own order, for exact comparison before and after a
// load.
std::vector<float> parameterValues (tarvo::TarvoProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}
} // namespace

TEST (HostileXmlFuzz, GeneratedDocumentsNeverBreakTheReaderTheStateOrThePresetManager)
{
    halvex::test::clearUserFolders();
    const auto seed = (std::uint32_t) settingFromEnvironment ("HALVEX_FUZZ_SEED", (int) defaultSeed);
    const auto documents = settingFromEnvironment ("HALVEX_FUZZ_DOCUMENTS", defaultDocuments);

    // One processor serves all rounds, so each starts from whatever the last accepted document
    // left behind. A failure may therefore need the earlier rounds to show again.
    tarvo::TarvoProcessor processor;
    auto& manager = processor.presetManager;
    const auto presetFile = manager.getUserPresetsFolder().getChildFile ("Fuzzed.varnelpreset");
    ASSERT_TRUE (presetFile.getParentDirectory().createDirectory());

    XmlFuzzer fuzzer (seed);
    int acceptedStates = 0, acceptedPresets = 0;

    for (int round = 0; round < documents; ++round)
    {
        // Every third document has the preset root and the others the state root, before any fault
        // changes the name. Both kinds go down both paths below.
        const auto document = fuzzer.document (round % 3 == 2 ? "SNAPSHOT" : "VARNEL_STATE");
        SCOPED_TRACE ("seed " + std::to_string (seed) + ", document " + std::to_string (round));

        const auto xml = readChecked (document);
        if (fuzzer.isTame())
        {
            ASSERT_NE (xml, nullptr) << "a document far inside every limit was refused:\n" << document;
        }

        // As a state block: loaded when it is a state the reader accepts, else nothing changes.
        juce::MemoryBlock before;
        processor.getStateInformation (before);
        const auto block = halvex::test::stateBlockBytes (document);
        processor.setStateInformation (block.data(), (int) block.size());
        ASSERT_TRUE (parametersAreUsable (processor));

        // Acceptance by the reader isn't enough here: a well-formed SNAPSHOT document must also
        // leave the state as it was. For an accepted state only usable values are required, since
        // its content is random.
        if (xml != nullptr && xml->hasTagName ("VARNEL_STATE"))
        {
            ++acceptedStates;
        }
        else
        {
            juce::MemoryBlock after;
            processor.getStateInformation (after);
            ASSERT_EQ (after, before) << "a refused state changed the settings";
        }

        // As a preset file: listed, and loading it changes nothing unless the reader accepts it.
        presetFile.replaceWithData (document.data(), document.size());
        presetFile.create(); // JUCE deletes the file instead of writing no bytes
        manager.refreshPresetList();
        const auto valuesBefore = parameterValues (processor);
        // Relies on the one user preset being listed last. The assertion that follows stops the
        // test if that order changes, rather than letting it load some other preset.
        const auto index = (int) manager.entries.size() - 1;
        ASSERT_EQ (manager.entries[(size_t) index].file, presetFile);
        manager.loadPresetAt (index);
        ASSERT_TRUE (parametersAreUsable (processor));

        // Reads the file again to learn which outcome to expect. This counts what the reader
        // accepts, whatever the root tag, so state documents add to acceptedPresets too.
        if (varnel::parseUntrustedXmlFile (presetFile, varnel::presetFile::maximumBytes) != nullptr)
            ++acceptedPresets;
        else
            ASSERT_EQ (parameterValues (processor), valuesBefore) << "a refused preset changed the settings";
        (void) manager.isPresetEdited();
    }

    // The generator reaches both sides of the reader.
    EXPECT_GT (acceptedStates, 0);
    // With the next check this shows that some documents got through and at least one was refused;
    // otherwise the loop would have proved little. A run of only a few documents may miss one side
    // and fail here.
    EXPECT_GT (acceptedPresets, 0);
    EXPECT_LT (acceptedStates + acceptedPresets, 2 * documents);
    std::cout << documents << " documents (seed " << seed << "): " << acceptedStates << " states and "
              << acceptedPresets << " preset files accepted" << std::endl;

    halvex::test::clearUserFolders();
}
