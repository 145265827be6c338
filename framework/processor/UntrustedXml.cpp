/*
 * Decides whether XML bytes may reach JUCE's parser, and loads files under a size limit. File
 * bytes come from readUntrustedFile, are decoded according to their byte-order mark, and go on to
 * parseUntrustedXmlBytes or textFromUtf8. check cuts its input at the first zero byte, runs a
 * Scanner over it for structure and limits, then validates the UTF-8 of the accepted part. The
 * Scanner's methods share one cursor, p, and move it forward as they accept input; a refusal ends
 * the scan with p wherever it stopped. The length check returns decides how much is turned into a
 * string and parsed.
 */
#include "framework/processor/UntrustedXml.h"

#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <vector>

#if ! JUCE_WINDOWS
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace varnel
{
namespace untrustedXml
{
    namespace
    {
        constexpr juce::uint32 largestCodePoint = 0x10ffff;
        // The code points d800 to dfff are reserved for UTF-16 pairs and are no characters by
        // themselves; isCharacter refuses the range with both ends included.
        constexpr juce::uint32 firstSurrogate = 0xd800;
        constexpr juce::uint32 lastSurrogate = 0xdfff;
        // JUCE reads at most this many digits of a character reference.
        constexpr int maximumDecimalDigits = 12;
        // Eight hex digits reach at most 0xffffffff and twelve decimal digits 999999999999, so the
        // 64-bit sum in reference() can't overflow.
        constexpr int maximumHexDigits = 8;

        // Bytes of 0x80 and above fail here, so a name can't hold non-ASCII letters even where
        // they are valid UTF-8.
        bool isNameStart (unsigned char c)
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
        }

        // The ASCII characters that JUCE's parser takes into a name; the scan accepts no others,
        // so a name always ends where JUCE's does.
        bool isNameBody (unsigned char c) { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

        // The four blanks of XML. Other control characters, a form feed for instance, count as
        // text in content().
        bool isSpace (unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

        // Takes 64 bits so that a long decimal reference is compared whole: 4294967361 cut to 32
        // bits would be 65 and pass as 'A'. Zero is refused, since it would end a string.
        bool isCharacter (juce::uint64 codePoint)
        {
            return codePoint >= 1 && codePoint <= largestCodePoint
                   && (codePoint < firstSurrogate || codePoint > lastSurrogate);
        }

        // Decodes one character at a time between runs of ASCII. Empty input is valid, and a zero
        // byte passes as ASCII, which is why check and textFromUtf8 cut their input at the first
        // zero beforehand.
        bool isValidUtf8 (const unsigned char* p, size_t numBytes)
        {
            const auto* const end = p + numBytes;

            while (p < end)
            {
                // Most of any document is ASCII: eight bytes at a time.
                if (end - p >= 8)
                {
                    juce::uint64 word;
                    // Copying into a word avoids an unaligned read. The mask tests the top bit of
                    // all eight bytes, so byte order doesn't matter; if one is set, a single
                    // character is decoded below and the loop tries eight bytes again.
                    std::memcpy (&word, p, sizeof (word));
                    if ((word & 0x8080808080808080ull) == 0)
                    {
                        p += 8;
                        continue;
                    }
                }

                const auto lead = *p;
                if (lead < 0x80)
                {
                    ++p;
                    continue;
                }

                int extra;
                juce::uint32 codePoint, smallest;
                // The lead byte's top bits give the number of bytes that follow, and its low bits
                // start the code point. smallest is the first code point that needs this length:
                // c0 80 decodes to 0, which is below 0x80 and so refused as overlong.
                if ((lead & 0xe0) == 0xc0)
                {
                    extra = 1;
                    codePoint = lead & 0x1fu;
                    smallest = 0x80;
                }
                else if ((lead & 0xf0) == 0xe0)
                {
                    extra = 2;
                    codePoint = lead & 0x0fu;
                    smallest = 0x800;
                }
                else if ((lead & 0xf8) == 0xf0)
                {
                    extra = 3;
                    codePoint = lead & 0x07u;
                    smallest = 0x10000;
                }
                else
                {
                    // A continuation byte with no lead before it, or a byte from f8 to ff.
                    return false;
                }

                // The lead is part of end - p, so a two-byte character needs two bytes left and a
                // remainder of one is refused. This keeps p[i] below inside the buffer.
                if (end - p <= extra)
                    return false;

                for (int i = 1; i <= extra; ++i)
                {
                    if ((p[i] & 0xc0) != 0x80)
                        return false;
                    // Six bits come from each following byte: e2 82 ac starts as 2, becomes 0x82
                    // and ends as 0x20ac.
                    codePoint = (codePoint << 6) | (p[i] & 0x3fu);
                }

                // Overlong forms, surrogates and values past Unicode are not UTF-8.
                if (codePoint < smallest || ! isCharacter (codePoint))
                    return false;

                p += extra + 1;
            }

            return true;
        }

        size_t lengthBeforeZero (const char* bytes, size_t numBytes)
        {
            // With no zero byte in range the whole length counts, and an empty range gives 0.
            const auto* zero = static_cast<const char*> (std::memchr (bytes, 0, numBytes));
            return zero != nullptr ? (size_t) (zero - bytes) : numBytes;
        }

        /** One pass over the text, mirroring how JUCE's parser walks it but accepting only the
            strict subset; no recursion, so its own stack use doesn't grow with the nesting. */
        class Scanner
        {
        public:
            // Nothing is copied: the pointers and the stored names refer to the caller's buffer,
            // which must outlive the scan unchanged. Members are initialised in declaration order,
            // so begin must stay declared before p and end.
            Scanner (const char* text, size_t length)
                : begin (reinterpret_cast<const unsigned char*> (text)), p (begin), end (begin + length)
            {
                // openTag refuses to go past this depth, so the vector doesn't grow during the
                // scan.
                openNames.reserve ((size_t) maximumDepth);
            }

            /** The length through the end of the root element; nothing when refused. */
            std::optional<size_t> run()
            {
                if (! skipProlog() || ! startsElement() || ! openTag())
                    return std::nullopt;

                // A self-closing root such as <a/> leaves openNames empty, and then there is no
                // content to walk.
                if (! openNames.empty() && ! content())
                    return std::nullopt;

                // p stands just past the root's last '>', and the prolog is included in the
                // length: "<a/>xyz" gives 4.
                return (size_t) (p - begin);
            }

        private:
            bool startsWith (std::string_view s) const
            {
                // The size is compared first, so memcmp can't read past the end.
                return (size_t) (end - p) >= s.size() && std::memcmp (p, s.data(), s.size()) == 0;
            }

            // Folds A to Z in the text but not in the argument, which must already be lower case.
            bool startsWithIgnoringCase (std::string_view lowerCase) const
            {
                if ((size_t) (end - p) < lowerCase.size())
                    return false;

                for (size_t i = 0; i < lowerCase.size(); ++i)
                    if ((p[i] >= 'A' && p[i] <= 'Z' ? p[i] + ('a' - 'A') : p[i]) != (unsigned char) lowerCase[i])
                        return false;

                return true;
            }

            // False for "</", "<!", "<?" and for a '<' that is the last byte.
            bool startsElement() const { return p + 1 < end && *p == '<' && isNameStart (p[1]); }

            // Tells whether at least one blank was passed; openTag needs that to insist on a gap
            // before an attribute.
            bool skipSpaces()
            {
                const auto* start = p;
                while (p < end && isSpace (*p))
                    ++p;
                return p != start;
            }

            // Moves past the first terminator found from `offset` bytes on (as JUCE searches).
            bool skipPast (size_t offset, std::string_view terminator)
            {
                // At least offset bytes must be left, or the subtraction wraps; the callers have
                // just matched an opener of that length. Searching after the opener keeps its own
                // characters out of the terminator, so "<!-->" doesn't count as a closed comment.
                const std::string_view rest (reinterpret_cast<const char*> (p + offset), (size_t) (end - p) - offset);
                const auto found = rest.find (terminator);
                if (found == std::string_view::npos)
                    return false;

                p += offset + found + terminator.size();
                return true;
            }

            // Fails on an unterminated comment or instruction. At anything else, such as
            // "<!DOCTYPE", it stops and returns true, and the startsElement test in run() then
            // refuses it. A byte-order mark isn't skipped here, so it has to be removed before the
            // scan.
            bool skipProlog()
            {
                for (;;)
                {
                    skipSpaces();
                    if (startsWith ("<!--"))
                    {
                        if (! skipPast (4, "-->"))
                            return false;
                    }
                    else if (startsWith ("<?"))
                    {
                        if (! skipPast (2, "?>"))
                            return false;
                    }
                    else
                    {
                        return true;
                    }
                }
            }

            // Doesn't test the first character, so callers check isNameStart before; otherwise
            // "1a" would pass as a name. The result is a view into the text.
            std::string_view readName()
            {
                const auto* start = p;
                while (p < end && isNameBody (*p))
                    ++p;
                return { reinterpret_cast<const char*> (start), (size_t) (p - start) };
            }

            // Tags and attributes share one set, compared by content, so a repeated name costs
            // nothing and the 257th different one is refused.
            bool noteName (std::string_view name)
            {
                names.insert (name);
                return (int) names.size() <= maximumDistinctNames;
            }

            // The 10000th element still passes and the 10001st ends the scan.
            bool countElement() { return ++elements <= maximumElements; }

            // At '<' followed by a name start.
            bool openTag()
            {
                ++p;
                const auto name = readName();
                // The depth is tested before the name is pushed: with 64 elements open one more is
                // refused, even a self-closing one that wouldn't be pushed.
                if (! noteName (name) || ! countElement() || (int) openNames.size() >= maximumDepth)
                    return false;

                // Restarts with each element, while totalAttributes runs on through the document.
                int attributes = 0;
                for (;;)
                {
                    const bool spaced = skipSpaces();
                    if (p >= end)
                        return false;

                    if (*p == '>')
                    {
                        ++p;
                        // The open name is what closeTag compares with later. The self-closing
                        // branch below pushes nothing, so the scan goes on in the parent.
                        openNames.push_back (name);
                        return true;
                    }

                    if (*p == '/')
                    {
                        if (p + 1 >= end || p[1] != '>')
                            return false;
                        p += 2;
                        return true;
                    }

                    // Refuses attributes that touch, as in a="1"b="2".
                    if (! spaced || ! isNameStart (*p))
                        return false;

                    if (! noteName (readName()) || ++attributes > maximumAttributesPerElement
                        || ++totalAttributes > maximumAttributes)
                        return false;

                    skipSpaces();
                    if (p >= end || *p != '=')
                        return false;
                    ++p;
                    skipSpaces();

                    if (! attributeValue())
                        return false;
                }
            }

            bool attributeValue()
            {
                if (p >= end || (*p != '"' && *p != '\''))
                    return false;

                // The other kind of quote may appear inside the value, so the search is for the
                // one that opened it.
                const auto quote = *p++;
                const auto* start = p;

                // The closing quote within the limit, then what lies before it.
                const auto searched = juce::jmin ((size_t) (end - p), (size_t) maximumAttributeValueBytes + 1);
                // The search covers one byte more than the limit: a value of exactly 16384 bytes
                // still has its quote found at index 16384, and a missing quote doesn't cost a
                // walk through the rest of the document.
                const auto* close = static_cast<const unsigned char*> (std::memchr (p, quote, searched));
                if (close == nullptr || close - start > maximumAttributeValueBytes
                    || std::memchr (p, '<', (size_t) (close - p)) != nullptr)
                    return false;

                // reference() moves p past the ';' and can't step over the closing quote, because
                // a quote matches no entity and is no digit. So close - p doesn't go negative.
                while (const auto* ampersand =
                           static_cast<const unsigned char*> (std::memchr (p, '&', (size_t) (close - p))))
                {
                    p = ampersand;
                    if (! reference())
                        return false;
                }

                // The loop leaves p after the last reference, or at the value's start if there was
                // none, so it is set from close.
                p = close + 1;
                return true;
            }

            // At '&': one of the five predefined entities (JUCE ignores their case) or a numeric
            // reference to a character. Everything else would go to JUCE's DTD expansion.
            bool reference()
            {
                if (++references > maximumReferences)
                    return false;

                ++p;
                // The semicolon is part of the match, so "&amp" without one falls through to the
                // '#' test and is refused.
                for (std::string_view entity : { "amp;", "lt;", "gt;", "quot;", "apos;" })
                {
                    if (startsWithIgnoringCase (entity))
                    {
                        p += entity.size();
                        return true;
                    }
                }

                if (p >= end || *p != '#')
                    return false;
                ++p;

                const bool hex = p < end && (*p == 'x' || *p == 'X');
                if (hex)
                    ++p;

                juce::uint64 codePoint = 0;
                int digits = 0;
                for (; p < end && *p != ';'; ++p)
                {
                    const auto value = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) *p);
                    // Leading zeros count as digits, so "&#x000000041;" with nine is refused.
                    // Letters are refused in a decimal reference, because their value is above 9.
                    if (value < 0 || (! hex && value > 9) || ++digits > (hex ? maximumHexDigits : maximumDecimalDigits))
                        return false;
                    // For "&#x41;" this gives 4 and then 4 * 16 + 1 = 65, which is 'A'.
                    codePoint = codePoint * (hex ? 16u : 10u) + (juce::uint64) value;
                }

                // Refuses a reference cut off by the end of the text, and one without digits such
                // as "&#;".
                if (p >= end || digits == 0)
                    return false;

                ++p;
                return isCharacter (codePoint);
            }

            // At "</".
            bool closeTag()
            {
                p += 2;
                // back() needs an open element: content() is entered with one open and returns as
                // soon as the last closes. The comparison is exact, so </A> doesn't close <a>.
                if (p >= end || ! isNameStart (*p) || readName() != openNames.back())
                    return false;

                skipSpaces();
                if (p >= end || *p != '>')
                    return false;

                ++p;
                openNames.pop_back();
                return true;
            }

            // Inside the root element, until it closes. JUCE makes one text element of each run of
            // text (comments included) that holds more than blanks, and one of each CDATA section.
            // Processing instructions are refused here: JUCE's parser loops for ever on one that
            // text follows (it skips the instruction, meets the text, steps back before the
            // instruction to read the text, and stops there again).
            bool content()
            {
                // True while the current run of text has already been counted as an element.
                bool textCounted = false;

                while (p < end)
                {
                    const auto c = *p;

                    if (c == '<')
                    {
                        if (startsWith ("<!--"))
                        {
                            if (! skipPast (4, "-->"))
                                return false;
                            // Leaves textCounted alone, so "a<!-- x -->b" counts as one text
                            // element.
                            continue;
                        }

                        // A tag or CDATA section ends the run, so the text in "x<b/>y" counts
                        // twice.
                        textCounted = false;

                        if (p + 1 < end && p[1] == '/')
                        {
                            if (! closeTag())
                                return false;
                            if (openNames.empty())
                                return true;
                        }
                        else if (startsWith ("<![CDATA["))
                        {
                            // The section is skipped without looking inside, since '<' and '&' are
                            // plain characters there. 9 is the length of the opener.
                            if (! countElement() || ! skipPast (9, "]]>"))
                                return false;
                        }
                        else if (startsElement())
                        {
                            // A child just lengthens openNames, and this same loop goes on with
                            // the child's content until closeTag shortens it again.
                            if (! openTag())
                                return false;
                        }
                        else
                        {
                            // Declarations, processing instructions and a bare '<' in text end up
                            // here.
                            return false;
                        }

                        continue;
                    }

                    if (c == '&')
                    {
                        if (! reference())
                            return false;
                    }
                    else
                    {
                        ++p;
                        // Blanks alone don't start a text element, so indentation between tags
                        // isn't counted. A reference does start one, even "&#32;".
                        if (isSpace (c))
                            continue;
                    }

                    if (! textCounted)
                    {
                        textCounted = true;
                        if (! countElement())
                            return false;
                    }
                }

                // The text ended with an element still open.
                return false;
            }

            const unsigned char* const begin;
            const unsigned char* p;
            const unsigned char* const end;
            // A stack with the root first; its size is the current depth.
            std::vector<std::string_view> openNames;
            std::unordered_set<std::string_view> names;
            int elements = 0;
            int totalAttributes = 0;
            int references = 0;
        };
    } // namespace

    std::optional<size_t> check (const char* utf8, size_t numBytes)
    {
        if (utf8 == nullptr)
            return std::nullopt;

        // Looked for no further than the limit: a larger document is refused at once.
        const auto length = lengthBeforeZero (utf8, juce::jmin (numBytes, maximumDocumentBytes + 1));
        // A length of limit + 1 means no zero byte was found within 4194304 bytes; a document of
        // exactly that size still passes.
        if (length > maximumDocumentBytes)
            return std::nullopt;

        const auto documentLength = Scanner (utf8, length).run();
        // The scan may run before the UTF-8 check because the markup it looks for is ASCII. Bytes
        // after the root element aren't validated.
        if (! documentLength.has_value()
            || ! isValidUtf8 (reinterpret_cast<const unsigned char*> (utf8), *documentLength))
            return std::nullopt;

        return documentLength;
    }

    std::optional<juce::String> textFromUtf8 (const char* bytes, size_t numBytes)
    {
        if (bytes == nullptr)
            return std::nullopt;

        const auto length = lengthBeforeZero (bytes, numBytes);
        // fromUTF8 takes an int, so a longer text couldn't be passed on whole. Empty input gives
        // an empty string, not nothing.
        if (length > (size_t) std::numeric_limits<int>::max()
            || ! isValidUtf8 (reinterpret_cast<const unsigned char*> (bytes), length))
            return std::nullopt;

        return juce::String::fromUTF8 (bytes, (int) length);
    }
} // namespace untrustedXml

//==============================================================================
std::unique_ptr<juce::XmlElement> parseUntrustedXmlBytes (const char* utf8, size_t numBytes)
{
    const auto length = untrustedXml::check (utf8, numBytes);
    // check already caps the length far below this; the test keeps the cast below valid if that
    // limit is raised.
    if (! length.has_value() || *length > (size_t) std::numeric_limits<int>::max())
        return nullptr;

    // JUCE sees exactly the part that was checked.
    return juce::parseXML (juce::String::fromUTF8 (utf8, (int) *length));
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text)
{
    return parseUntrustedXmlBytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

namespace
{
    // The size is tested before the bytes are read, so a block shorter than the mark is fine;
    // utf8MarkLength does the same.
    bool hasUtf16Mark (const juce::MemoryBlock& data)
    {
        const auto* bytes = static_cast<const unsigned char*> (data.getData());
        return data.getSize() >= 2
               && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff));
    }

    size_t utf8MarkLength (const juce::MemoryBlock& data)
    {
        const auto* bytes = static_cast<const unsigned char*> (data.getData());
        return data.getSize() >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf ? 3 : 0;
    }

    // JUCE's own decoding of UTF-16 keeps unpaired and paired surrogates as separate characters,
    // which are not valid text; such a file is refused like any other invalid text.
    std::optional<juce::String> decodeUtf16 (const juce::MemoryBlock& data)
    {
        // The mark stays in the data, as JUCE uses it to find the byte order. The cast holds
        // because readUntrustedFile refuses limits that reach the largest int.
        auto text = juce::String::createStringFromData (data.getData(), (int) data.getSize());
        if (! untrustedXml::isValidUtf8 (reinterpret_cast<const unsigned char*> (text.toRawUTF8()),
                                         text.getNumBytesAsUTF8()))
            return std::nullopt;
        return text;
    }

#if ! JUCE_WINDOWS
    // Closes the descriptor on each return path of readUntrustedFile; the -1 of a failed open is
    // left alone. It must not be copied, or the same descriptor would be closed twice.
    struct ScopedDescriptor
    {
        explicit ScopedDescriptor (int d) : descriptor (d) {}
        ~ScopedDescriptor()
        {
            if (descriptor >= 0)
                ::close (descriptor);
        }

        const int descriptor;
    };

    // A file of exactly maxBytes passes. stat follows symbolic links, so a link is judged by its
    // target.
    bool isRegularWithin (const struct stat& info, juce::int64 maxBytes)
    {
        return S_ISREG (info.st_mode) && (juce::int64) info.st_size <= maxBytes;
    }
#endif
} // namespace

std::optional<juce::MemoryBlock> readUntrustedFile (const juce::File& file, juce::int64 maxBytes)
{
    // Staying below the largest int lets callers cast the size to int and leaves room for the
    // extra byte asked for on Windows.
    if (maxBytes < 0 || file == juce::File() || maxBytes >= std::numeric_limits<int>::max())
        return std::nullopt;

#if JUCE_WINDOWS
    if (! file.existsAsFile() || file.getSize() > maxBytes)
        return std::nullopt;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;

    juce::MemoryBlock data;
    // Asks for one byte more than allowed, so a file that grew after the size check shows up: with
    // a limit of 100, 101 bytes arrive and are refused.
    in.readIntoMemoryBlock (data, (ssize_t) maxBytes + 1);
    if ((juce::int64) data.getSize() > maxBytes || in.getStatus().failed())
        return std::nullopt;

    return data;
#else
    constexpr size_t chunkBytes = 64 * 1024;
    // The pointer belongs to the path string held by file, so it stays valid for the whole call.
    const auto* path = file.getFullPathName().toRawUTF8();

    // Looked at before opening (opening a pipe for reading waits for a writer), and again once
    // open in case it was swapped meanwhile; never blocking, whatever it has become.
    struct stat info
    {};
    if (::stat (path, &info) != 0 || ! isRegularWithin (info, maxBytes))
        return std::nullopt;

    // O_NONBLOCK lets the open of a pipe return at once, O_CLOEXEC keeps the descriptor out of
    // programs started meanwhile, and O_NOCTTY stops a terminal from becoming the controlling one.
    // fstat then judges what was really opened, whatever the path names by now.
    const ScopedDescriptor opened (::open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (opened.descriptor < 0 || ::fstat (opened.descriptor, &info) != 0 || ! isRegularWithin (info, maxBytes))
        return std::nullopt;

    juce::MemoryBlock data;
    size_t used = 0;
    for (;;)
    {
        // The file may grow while it is read: never past maxBytes.
        if ((juce::int64) used > maxBytes)
            return std::nullopt;

        // Growing may move the block, so getData() is asked again for each read. A single read can
        // pass maxBytes by up to a chunk, which the test at the top of the loop then catches.
        data.ensureSize (used + chunkBytes);
        const auto got = ::read (opened.descriptor, static_cast<char*> (data.getData()) + used, chunkBytes);
        // A signal interrupted the read before any bytes arrived; the same position is read again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        used += (size_t) got;
    }

    // Drops the spare room: after a 10-byte file the block is 65546 bytes long and is cut back to
    // 10.
    data.setSize (used);
    return data;
#endif
}

std::optional<juce::String> readUntrustedText (const juce::File& file, juce::int64 maxBytes)
{
    const auto data = readUntrustedFile (file, maxBytes);
    if (! data.has_value())
        return std::nullopt;

    // Must come before the search for zero bytes, because ASCII characters in UTF-16 contain them:
    // 'A' is 41 00.
    if (hasUtf16Mark (*data))
        return decodeUtf16 (*data);

    // A zero byte ends JUCE's strings; text files hold none.
    const auto skip = utf8MarkLength (*data);
    const auto* bytes = static_cast<const char*> (data->getData()) + skip;
    const auto numBytes = data->getSize() - skip;
    // textFromUtf8 would stop at the zero and return the text before it as if it were complete.
    if (std::memchr (bytes, 0, numBytes) != nullptr)
        return std::nullopt;

    return untrustedXml::textFromUtf8 (bytes, numBytes);
}

std::unique_ptr<juce::XmlElement> parseUntrustedXmlFile (const juce::File& file, juce::int64 maxBytes)
{
    const auto data = readUntrustedFile (file, maxBytes);
    if (! data.has_value())
        return nullptr;

    if (hasUtf16Mark (*data))
    {
        const auto text = decodeUtf16 (*data);
        // The decoded text goes through the same check as UTF-8 bytes.
        return text.has_value() ? parseUntrustedXml (*text) : nullptr;
    }

    const auto skip = utf8MarkLength (*data);
    // The mark is skipped because the scan expects blanks, a comment, an instruction or the root
    // first. A zero byte isn't refused here, unlike in readUntrustedText: check ends the document
    // there.
    return parseUntrustedXmlBytes (static_cast<const char*> (data->getData()) + skip, data->getSize() - skip);
}

juce::ValueTree treeFromXml (const juce::XmlElement& xml)
{
    juce::ValueTree tree (xml.getTagName());

    // JUCE counts and indexes attributes by walking a list: bounded by the reader's limit per element.
    for (int i = 0, n = xml.getNumAttributes(); i < n; ++i)
        tree.setProperty (xml.getAttributeName (i), xml.getAttributeValue (i), nullptr);

    // Goes one call deeper per nested element, so XML that passed check needs at most 64 levels.
    for (auto* child : xml.getChildIterator())
        if (! child->isTextElement())
            tree.appendChild (treeFromXml (*child), nullptr);

    return tree;
}
} // namespace varnel
