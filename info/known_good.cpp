// SPDX-License-Identifier: MIT
#include "info/known_good.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/messages.h"
#include "d88/d88format.h"
#include "hash/hash.h"
#include "info/info_messages.h"


namespace {

// ---- The tables ------------------------------------------------------------------

constexpr std::size_t kTextPool = 8u << 20;  // the names of roms, parts and software
// The tables have fixed sizes and ReadKnownGoodList refuses a list past this count, so listPaths
// cannot overrun.
constexpr std::int32_t kMaxLists = 64;
constexpr std::size_t kMaxAttribute = 4096;  // the longest attribute value or token

// One dump a list names, with the checksums the list gives for it. A has-flag is false where the
// checksum is absent or malformed, and its bytes then mean nothing. AddRom admits a rom only with
// at least one of the three.
struct Rom {
    std::uint32_t size;
    std::uint32_t crc;
    bool hasCrc, hasMd5, hasSha1, badDump;
    std::uint8_t md5[16];
    std::uint8_t sha1[20];
    std::uint32_t name, software, part, label;  // offsets into the pool; label 0: none
    std::int32_t list;
};

Rom roms[kMaxListedRoms];
// Roms are only ever appended, so the roms of one list are adjacent and a rejected list is undone
// by setting this count and poolUsed back.
std::int32_t romCount = 0;
char pool[kTextPool];
// Offset 0 doubles as "no text" and as Keep's answer when the pool is full, so real texts start at
// 1. ResetKnownGood writes the zero byte there that makes offset 0 readable as an empty string.
std::size_t poolUsed = 1;  // offset 0 is the empty text
// The callers' pointers, not copies: a path given to ReadKnownGoodList must stay valid as long as
// FactsOf may be asked about its roms.
const char* listPaths[kMaxLists];
std::int32_t listCount = 0;

// Found parts, for the sets.
constexpr std::int32_t kMaxFound = 4096;
FoundPart found[kMaxFound];
// NoteFound appends here and ForEachSetPart reads it. The entries hold rom indexes, so they are
// valid only until ResetKnownGood empties the rom table.
std::int32_t foundCount = 0;
constexpr std::size_t kImagePool = 1u << 20;
// Copies of the image paths that the found parts point into, so a caller's path need not outlive
// its check. One copy serves consecutive finds in the same image.
char imagePool[kImagePool];
std::size_t imagePoolUsed = 0;

// The single result that CheckImage fills and both CheckImage and LastCheck return by reference.
// The next CheckImage overwrites it.
ImageCheck check;

// ---- Reading a list --------------------------------------------------------------

// A list read a byte at a time, with its line counted.
struct Source {
    std::FILE* file;
    const char* path;
    // Get raises this for each newline it reads, so a message names the line reading has reached.
    // A newline pushed back with ungetc must be taken off again, as it will be read a second time.
    long line;
    bool failed;  // a message has been said
    int Get()
    {
        const int c = std::getc(file);
        if (c == '\n') {
            ++line;
        }
        return c;
    }
    // Writes the reason with the path and line, and returns false so that a reader can fail with
    // `return source.Fail(...)`. Only the first reason is written: callers further out may fail
    // again on the way back, and the first one is nearest the cause.
    bool Fail(const char* why)
    {
        if (!failed) {
            char number[24];
            std::snprintf(number, sizeof number, "%ld", line);
            WriteMessage(kBadListMessage, path, number, why);
        }
        failed = true;
        return false;
    }
};

// The rom being read and the software and part around it.
struct Pending {
    // This and the next two are offsets into the pool, with 0 for none. AddRom copies them into
    // the rom when it is added, so a name read after a rom does not reach it; only the label is
    // filled in later.
    std::uint32_t software = 0;
    std::uint32_t part = 0;
    std::uint32_t label = 0;
    bool inPart = false;
    std::int32_t partFirstRom = 0;  // the first rom of the part, for a later label
};

// Copies a text with its ending zero into the pool and gives its offset, or 0 when it does not
// fit. Equal texts are not shared: each call takes new room and returns a new offset, and
// ForEachSetPart relies on that to tell two games of the same name apart.
std::uint32_t Keep(const char* text)
{
    const std::size_t length = std::strlen(text) + 1;
    if (poolUsed + length > kTextPool) {
        return 0;
    }
    std::memcpy(pool + poolUsed, text, length);
    const std::uint32_t at = static_cast<std::uint32_t>(poolUsed);
    poolUsed += length;
    return at;
}

int HexValue(char c)
{
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

// `text` as `count` bytes of hexadecimal digits; false for anything else.
bool ParseHex(const char* text, std::uint8_t* bytes, std::size_t count)
{
    // The length is checked first, so the loop never reads past the text. A missing value is an
    // empty string and fails here, which is how AddRom learns that a checksum is absent.
    if (std::strlen(text) != 2 * count) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        // Two digits make a byte, the high one first: "A7" gives 10 << 4 | 7, or 0xA7.
        bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return true;
}

// A rom's fields as the list gives them, by key.
struct RomFields {
    char name[kMaxAttribute];
    char size[32];
    char crc[16];
    char md5[40];
    char sha1[48];
    char status[32];
    // Must run before each rom's attributes or pairs are read; otherwise a rom that lacks a
    // checksum would take over the one of the rom before it.
    void Clear() { name[0] = size[0] = crc[0] = md5[0] = sha1[0] = status[0] = '\0'; }
    // Stores the value of a known key and ignores the others. "status" and "flags" share one
    // buffer, so "baddump" is recognised under either key.
    void Set(const char* key, const char* value)
    {
        struct Field {
            const char* key;
            char* into;
            std::size_t room;
        } const fields[] = {{"name", name, sizeof name}, {"size", size, sizeof size},
                            {"crc", crc, sizeof crc},    {"md5", md5, sizeof md5},
                            {"sha1", sha1, sizeof sha1}, {"status", status, sizeof status},
                            {"flags", status, sizeof status}};
        for (const Field& field : fields) {
            if (std::strcmp(key, field.key) == 0) {
                // A value too long for its buffer is cut. The checksum buffers are larger than a
                // valid checksum, so a cut one still has the wrong length and ParseHex refuses it:
                // a crc is cut to 15 characters, never to 8.
                std::snprintf(field.into, field.room, "%s", value);
            }
        }
    }
};

// Turns the collected texts into a table entry. It returns false only for an error that rejects
// the whole list; a rom without any usable checksum is passed over and counts as success.
bool AddRom(Source& source, const RomFields& fields, const Pending& pending)
{
    if (romCount == kMaxListedRoms) {
        return source.Fail("more roms than d88info holds (65,536)");
    }
    // The entry is built in the first free slot and counts only once romCount is raised at the
    // end, so each earlier return leaves the table as it was.
    Rom& rom = roms[romCount];
    // The slot may hold remains of a rom that was passed over or of a list that was forgotten.
    rom = Rom();
    char* end = nullptr;
    errno = 0;
    const unsigned long long size = std::strtoull(fields.size, &end, 10);
    // strtoull reads an empty text as 0 without an error, so that case is tested by itself. The
    // end pointer catches trailing characters such as "1024k", errno an overflow, and the last
    // test a size beyond 32 bits, above 4,294,967,295.
    if (fields.size[0] == '\0' || *end != '\0' || errno != 0 || size > 0xFFFFFFFFull) {
        return source.Fail("a rom without a size it could have");
    }
    rom.size = static_cast<std::uint32_t>(size);
    std::uint8_t crc[4];
    rom.hasCrc = ParseHex(fields.crc, crc, 4);
    rom.crc = static_cast<std::uint32_t>(crc[0]) << 24 | static_cast<std::uint32_t>(crc[1]) << 16 |
              static_cast<std::uint32_t>(crc[2]) << 8 | crc[3];
    rom.hasMd5 = ParseHex(fields.md5, rom.md5, 16);
    rom.hasSha1 = ParseHex(fields.sha1, rom.sha1, 20);
    rom.badDump = std::strcmp(fields.status, "baddump") == 0;
    if (!rom.hasCrc && !rom.hasMd5 && !rom.hasSha1) {
        // A rom whose dump is not known ("nodump") has nothing to match.
        return true;
    }
    rom.name = Keep(fields.name);
    rom.software = pending.software;
    // Outside a part, as in lists made only of games and roms, each rom is a part of its own under
    // its own name.
    rom.part = pending.inPart ? pending.part : rom.name;
    rom.label = pending.inPart ? pending.label : 0;
    // The index this list gets in listPaths if it is read to its end: listCount is raised only
    // after that.
    rom.list = listCount;
    // Keep stores even an empty name at an offset above 0, so 0 with a name that is not empty
    // means the pool is full.
    if (rom.name == 0 && fields.name[0] != '\0') {
        return source.Fail("more names than d88info holds (8 MB)");
    }
    ++romCount;
    return true;
}

// -- XML: elements, attributes, comments, CDATA, processing instructions, a DOCTYPE
// (skipped: its entities are never expanded), the five predefined entities and
// character references.

constexpr int kMaxDepth = 32;
// Room for an element or attribute name with its ending zero. The text reader uses the same size
// for its keys.
constexpr int kMaxName = 64;

// Reads the XML in one pass without building a tree: Read takes the markup apart, StartTag hands
// every attribute to Attribute, and a rom is added as soon as its start tag is complete. Only the
// names of the open elements are kept, to check the end tags.
struct Xml {
    Source& source;
    char stack[kMaxDepth][kMaxName];
    int depth = 0;
    Pending pending;
    RomFields rom;
    bool inRom = false;
    // The attribute value being read. Reference appends to it too, and Read uses it as scratch
    // room for references in plain text.
    char value[kMaxAttribute];

    explicit Xml(Source& s) : source(s) {}

    // Skips up to and past `end`; false at the end of the list.
    bool SkipPast(const char* end, const char* what)
    {
        const std::size_t length = std::strlen(end);
        std::size_t matched = 0;
        for (int c; (c = source.Get()) != EOF;) {
            if (c == end[matched]) {
                if (++matched == length) {
                    return true;
                }
            } else {
                matched = c == end[0] ? 1 : 0;
            }
        }
        return source.Fail(what);
    }

    // An entity or character reference behind '&', appended as UTF-8 at value[at].
    bool Reference(std::size_t& at)
    {
        char name[16];
        std::size_t length = 0;
        for (int c; (c = source.Get()) != ';';) {
            // The limit stops a stray '&' from swallowing the rest of the list: 15 characters
            // without a ';' are enough to reject it.
            if (c == EOF || length + 1 == sizeof name) {
                return source.Fail("an entity that does not end");
            }
            name[length++] = static_cast<char>(c);
        }
        name[length] = '\0';
        static const struct {
            const char* name;
            char text;
        } kPredefined[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        unsigned long code = 0;
        bool known = false;
        for (const auto& entity : kPredefined) {
            if (std::strcmp(name, entity.name) == 0) {
                code = static_cast<unsigned char>(entity.text);
                known = true;
            }
        }
        if (!known && name[0] == '#') {
            char* end = nullptr;
            const bool hex = name[1] == 'x';
            // Decimal and hexadecimal forms both count: "#65" and "#x41" give 65, 'A'. At least
            // one digit is required, nothing may follow the digits, and the range excludes 0,
            // which would end the C string early, and anything above Unicode's last code point.
            code = std::strtoul(name + (hex ? 2 : 1), &end, hex ? 16 : 10);
            known = end != name + (hex ? 2 : 1) && *end == '\0' && code > 0 && code <= 0x10FFFF;
        }
        if (!known) {
            return source.Fail("an entity that is not one of XML's five (a DOCTYPE's are never "
                               "expanded)");
        }
        char bytes[4];
        int count = 0;
        if (code < 0x80) {
            bytes[count++] = static_cast<char>(code);
        } else if (code < 0x800) {
            bytes[count++] = static_cast<char>(0xC0 | code >> 6);
            bytes[count++] = static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            // For instance code 0x3042 becomes three bytes: 0xE0 | 3 = 0xE3, then 0x80 | 1 = 0x81,
            // then 0x80 | 2 = 0x82.
            bytes[count++] = static_cast<char>(0xE0 | code >> 12);
            bytes[count++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes[count++] = static_cast<char>(0x80 | (code & 0x3F));
        } else {
            bytes[count++] = static_cast<char>(0xF0 | code >> 18);
            bytes[count++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            bytes[count++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes[count++] = static_cast<char>(0x80 | (code & 0x3F));
        }
        // With `>=` one byte stays free for the zero that StartTag puts behind the value.
        if (at + count >= sizeof value) {
            return source.Fail("an attribute longer than 4,096 bytes");
        }
        std::memcpy(value + at, bytes, static_cast<std::size_t>(count));
        at += static_cast<std::size_t>(count);
        return true;
    }

    static bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    // Bytes from 0x80 on are accepted unchecked, so names in UTF-8 pass through whole. EOF is
    // negative and matches none of the ranges, which ends Name's loop at the end of the list.
    static bool IsNameChar(int c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.' || c == ':' || c >= 0x80;
    }

    // A name whose first character is `c`, into `name`; the character behind it in `c`.
    bool Name(int& c, char* name)
    {
        int length = 0;
        while (IsNameChar(c)) {
            if (length + 1 == kMaxName) {
                return source.Fail("a name longer than 64 bytes");
            }
            name[length++] = static_cast<char>(c);
            c = source.Get();
        }
        name[length] = '\0';
        return length > 0 || source.Fail("a tag without a name");
    }

    // Gives one attribute its meaning by element and key; those not named here have no effect. It
    // is called in the order the attributes stand in the tag, with `text` pointing into `value`,
    // so whatever must last is copied by RomFields::Set or Keep.
    void Attribute(const char* element, const char* key, const char* text)
    {
        if (std::strcmp(element, "rom") == 0) {
            rom.Set(key, text);
        } else if ((std::strcmp(element, "game") == 0 || std::strcmp(element, "machine") == 0 ||
                    std::strcmp(element, "software") == 0) &&
                   std::strcmp(key, "name") == 0) {
            pending.software = Keep(text);
        } else if (std::strcmp(element, "part") == 0 && std::strcmp(key, "name") == 0) {
            pending.part = Keep(text);
        } else if (std::strcmp(element, "feature") == 0) {
            // <feature name="part_id" value="Disk B"/>: name first, then value.
            static bool partId = false;
            if (std::strcmp(key, "name") == 0) {
                partId = std::strcmp(text, "part_id") == 0;
            } else if (std::strcmp(key, "value") == 0 && partId && pending.inPart) {
                pending.label = Keep(text);
                // The label may come after some of the part's roms. Those already added are
                // labelled here; those still to come take it from pending.label in AddRom.
                for (std::int32_t r = pending.partFirstRom; r < romCount; ++r) {
                    roms[r].label = pending.label;
                }
                partId = false;
            }
        }
    }

    // Reads a tag from its name's first character `c` to its '>'. The state for the element is
    // reset before its attributes are read, since they fill it in, and a rom is added after them,
    // when all its fields are known.
    bool StartTag(int c)
    {
        char name[kMaxName];
        if (!Name(c, name)) {
            return false;
        }
        const bool isRom = std::strcmp(name, "rom") == 0;
        if (isRom) {
            rom.Clear();
        }
        if (std::strcmp(name, "part") == 0) {
            pending.inPart = true;
            pending.part = 0;
            pending.label = 0;
            // From here to the current end of the table lie the roms of this part, which is the
            // range a later label is written to.
            pending.partFirstRom = romCount;
        }
        if (std::strcmp(name, "game") == 0 || std::strcmp(name, "machine") == 0 ||
            std::strcmp(name, "software") == 0) {
            // Back to "no name", so a game without a name attribute does not pass for the one
            // before it.
            pending.software = 0;
            pending.inPart = false;
        }
        for (;;) {
            while (IsSpace(c)) {
                c = source.Get();
            }
            if (c == '/' || c == '>') {
                break;
            }
            char key[kMaxName];
            if (!Name(c, key)) {
                return false;
            }
            while (IsSpace(c)) {
                c = source.Get();
            }
            if (c != '=') {
                return source.Fail("an attribute without a value");
            }
            c = source.Get();
            while (IsSpace(c)) {
                c = source.Get();
            }
            if (c != '"' && c != '\'') {
                return source.Fail("an attribute value without quotes");
            }
            // Only the same kind of quote ends the value, so name="Bob's Disk" keeps its
            // apostrophe.
            const int quote = c;
            std::size_t at = 0;
            for (c = source.Get(); c != quote; c = source.Get()) {
                if (c == EOF) {
                    return source.Fail("the list ends inside an attribute");
                }
                if (c == '<') {
                    return source.Fail("a '<' inside an attribute");
                }
                if (c == '&') {
                    if (!Reference(at)) {
                        return false;
                    }
                    // Reference has already appended the character and moved `at`; the ';' it
                    // consumed is not part of the value.
                    continue;
                }
                if (at + 1 >= sizeof value) {
                    return source.Fail("an attribute longer than 4,096 bytes");
                }
                value[at++] = static_cast<char>(c);
            }
            value[at] = '\0';
            Attribute(name, key, value);
            c = source.Get();
        }
        const bool empty = c == '/';
        if (empty && source.Get() != '>') {
            return source.Fail("a '/' inside a tag");
        }
        // A rom is complete with its start tag, whether it is written <rom .../> or <rom
        // ...></rom>, so EndTag has nothing to do for it.
        if (isRom && !AddRom(source, rom, pending)) {
            return false;
        }
        if (!empty) {
            if (depth == kMaxDepth) {
                return source.Fail("elements nested deeper than 32");
            }
            // The whole array is copied, ending zero included, so EndTag can compare the entry as
            // a string.
            std::memcpy(stack[depth++], name, sizeof name);
        } else if (std::strcmp(name, "part") == 0) {
            pending.inPart = false;
        }
        return true;
    }

    bool EndTag()
    {
        int c = source.Get();
        char name[kMaxName];
        if (!Name(c, name)) {
            return false;
        }
        while (IsSpace(c)) {
            c = source.Get();
        }
        if (c != '>') {
            return source.Fail("an end tag that does not close");
        }
        // An end tag must name the innermost open element. <a><b></a> is refused at </a>, because
        // "b" is on top of the stack.
        if (depth == 0 || std::strcmp(stack[depth - 1], name) != 0) {
            return source.Fail("an end tag that closes no open element of its name");
        }
        --depth;
        if (std::strcmp(name, "part") == 0) {
            pending.inPart = false;
        }
        return true;
    }

    // The loop over the whole list: it skips text between tags and sends each '<' to the function
    // for its kind of markup. It succeeds only if there was exactly one root element and every
    // element was closed.
    bool Read()
    {
        bool root = false;
        for (int c; (c = source.Get()) != EOF;) {
            if (c != '<') {
                if (c == '&') {
                    // The text itself is dropped, but its references are still checked, so an
                    // unknown entity rejects the list here as it does in an attribute.
                    std::size_t at = 0;
                    if (!Reference(at)) {
                        return false;
                    }
                }
                continue;
            }
            c = source.Get();
            bool ok = true;
            if (c == '!') {
                char opening[8] = {};
                int length = 0;
                // Reads only as far as needed to tell the three kinds apart. A comment is known
                // after two characters, and the loop must stop there, because the next ones
                // already belong to its content and perhaps to its end.
                while (length < 7) {
                    const int next = source.Get();
                    if (next == EOF) {
                        return source.Fail("the list ends inside a tag");
                    }
                    opening[length++] = static_cast<char>(next);
                    if (std::strncmp(opening, "--", 2) == 0 || std::strcmp(opening, "[CDATA[") == 0 ||
                        std::strcmp(opening, "DOCTYPE") == 0) {
                        break;
                    }
                }
                if (std::strncmp(opening, "--", 2) == 0) {
                    ok = SkipPast("-->", "a comment that does not end");
                } else if (std::strcmp(opening, "[CDATA[") == 0) {
                    ok = SkipPast("]]>", "a CDATA section that does not end");
                } else if (std::strcmp(opening, "DOCTYPE") == 0) {
                    ok = SkipDoctype();
                } else {
                    return source.Fail("a '<!' that is no comment, CDATA or DOCTYPE");
                }
            } else if (c == '?') {
                ok = SkipPast("?>", "a processing instruction that does not end");
            } else if (c == '/') {
                ok = EndTag();
            } else {
                // Depth 0 with a root already seen means the root was closed, or was an empty
                // element, and another one follows.
                if (depth == 0 && root) {
                    return source.Fail("a second root element");
                }
                root = true;
                ok = StartTag(c);
            }
            if (!ok) {
                return false;
            }
        }
        if (depth > 0) {
            return source.Fail("the list ends inside an element");
        }
        return root || source.Fail("no element");
    }

    // A DOCTYPE, with its internal subset in brackets, skipped whole.
    bool SkipDoctype()
    {
        int brackets = 0;
        // The quote character that is open, or 0. A '>' or a bracket inside a quoted text does not
        // count, nor does a '>' inside the internal subset, where each declaration ends with one.
        int quote = 0;
        for (int c; (c = source.Get()) != EOF;) {
            if (quote != 0) {
                quote = c == quote ? 0 : quote;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++brackets;
            } else if (c == ']') {
                --brackets;
            } else if (c == '>' && brackets <= 0) {
                return true;
            }
        }
        return source.Fail("a DOCTYPE that does not end");
    }
};

// -- ClrMamePro text: blocks of `key value` pairs in brackets, values bare or quoted:
// game ( name "..." rom ( name "..." size N crc X md5 X sha1 X ) ).

struct Text {
    Source& source;
    // The last token Next read, without its quotes. The next call overwrites it.
    char token[kMaxAttribute];
    explicit Text(Source& s) : source(s) {}

    // The next token: a bracket, a bare word or a quoted string; false at the end or
    // after a failure (`source.failed`).
    bool Next(bool& quoted)
    {
        int c = source.Get();
        while (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            c = source.Get();
        }
        if (c == EOF) {
            return false;
        }
        // Lets the caller tell the text "(" from a bracket: a quoted "(" is a value and opens no
        // block.
        quoted = false;
        std::size_t length = 0;
        if (c == '(' || c == ')') {
            token[length++] = static_cast<char>(c);
        } else if (c == '"') {
            quoted = true;
            for (c = source.Get(); c != '"'; c = source.Get()) {
                if (c == EOF || c == '\n') {
                    return source.Fail("a quoted text that does not end");
                }
                if (length + 1 >= sizeof token) {
                    return source.Fail("a value longer than 4,096 bytes");
                }
                token[length++] = static_cast<char>(c);
            }
        } else {
            while (c != EOF && c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '(' &&
                   c != ')') {
                if (length + 1 >= sizeof token) {
                    return source.Fail("a value longer than 4,096 bytes");
                }
                token[length++] = static_cast<char>(c);
                c = source.Get();
            }
            if (c == '(' || c == ')') {
                // The bracket is a token of its own even without a space before it: "rom(" gives
                // "rom" now and "(" on the next call.
                std::ungetc(c, source.file);
            } else if (c == '\n') {
                // The newline goes back and will be counted again by the next Get, so its first
                // count is taken off.
                --source.line;
                std::ungetc(c, source.file);
            }
        }
        token[length] = '\0';
        return true;
    }

    // Tokens alternate between key and value, with an empty `key` meaning that a key comes next.
    // In `game ( name "X" rom ( size 10 ) )`, "game" becomes the key and '(' uses it up as the
    // block's name; "name" takes "X"; "rom" names the second block, where "size" takes "10"; the
    // first ')' adds the rom and the last one ends the game.
    bool Read()
    {
        int depth = 0;
        bool inGame = false, inRom = false;
        Pending pending;
        RomFields rom;
        char key[kMaxName] = "";
        bool quoted = false;
        bool any = false;
        while (Next(quoted)) {
            any = true;
            if (!quoted && std::strcmp(token, "(") == 0) {
                if (++depth > kMaxDepth) {
                    return source.Fail("blocks nested deeper than 32");
                }
                if (depth == 1) {
                    // Blocks of other names, such as a header at the top of the list, leave inGame
                    // false: their names are not taken for software and their roms are not read.
                    inGame = std::strcmp(key, "game") == 0 || std::strcmp(key, "machine") == 0 ||
                             std::strcmp(key, "resource") == 0;
                    // Forgets the software name of the block before. inPart stays false for this
                    // format, so each rom becomes a part under its own name.
                    pending = Pending();
                } else if (depth == 2 && inGame && std::strcmp(key, "rom") == 0) {
                    inRom = true;
                    rom.Clear();
                }
                key[0] = '\0';
            } else if (!quoted && std::strcmp(token, ")") == 0) {
                if (depth == 0) {
                    return source.Fail("a ')' that closes no block");
                }
                // Only the ')' that closes the rom block itself adds the rom; one that closes a
                // block nested inside it just lowers the depth.
                if (inRom && depth == 2) {
                    inRom = false;
                    if (!AddRom(source, rom, pending)) {
                        return false;
                    }
                }
                if (--depth == 0) {
                    inGame = false;
                }
                key[0] = '\0';
            } else if (key[0] == '\0') {
                if (depth == 0 && quoted) {
                    return source.Fail("a text where a block's name goes");
                }
                std::snprintf(key, sizeof key, "%s", token);
            } else {
                // Pairs nested deeper than the rom block are read and dropped, so they cannot
                // overwrite the rom's fields.
                if (inRom && depth == 2) {
                    rom.Set(key, token);
                } else if (inGame && depth == 1 && std::strcmp(key, "name") == 0) {
                    // Takes effect for the roms that follow, so the game's name has to stand
                    // before its roms.
                    pending.software = Keep(token);
                }
                key[0] = '\0';
            }
        }
        // Next returns false both at the end of the list and after a failure. This check comes
        // first so that a failed read does not go on to the tests for a complete list.
        if (source.failed) {
            return false;
        }
        if (depth > 0) {
            return source.Fail("the list ends inside a block: it is cut off");
        }
        return any || source.Fail("an empty list");
    }
};

}  // namespace

// Forgets all lists and finds by setting the counts back; the table contents are left and
// overwritten later. Rom indexes and texts handed out before are no longer valid afterwards.
void ResetKnownGood()
{
    romCount = 0;
    poolUsed = 1;
    pool[0] = '\0';
    listCount = 0;
    foundCount = 0;
    imagePoolUsed = 0;
    // Without this LastCheck would still offer a result whose rom indexes point into the emptied
    // table.
    check.checked = false;
}

bool AnyKnownGoodList()
{
    return romCount > 0;
}

// Adds one list to those already read, choosing the reader by the first character that is not
// white space. It either keeps the whole list or, with a message said, leaves the tables as they
// were before the call.
bool ReadKnownGoodList(const char* path)
{
    if (listCount == kMaxLists) {
        Source source{nullptr, path, 0, false};
        return source.Fail("more lists than d88info reads at once (64)");
    }
    // Cleared so that a failed fopen which sets no errno can be told from an older error; EIO is
    // then reported in its place.
    errno = 0;
    std::FILE* file = std::fopen(path, "rb");
    Source source{file, path, 1, false};
    if (file == nullptr) {
        WriteMessage(kBadListMessage, path, "0", std::strerror(errno != 0 ? errno : EIO));
        return false;
    }
    // XML starts with '<' (after a byte-order mark and white space); anything else is
    // read as ClrMamePro text.
    int c = source.Get();
    // 0xEF is the first byte of the UTF-8 byte-order mark. Its other two bytes are read and
    // dropped.
    if (c == 0xEF) {
        source.Get();
        source.Get();
        c = source.Get();
    }
    while (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        c = source.Get();
    }
    const std::int32_t romsBefore = romCount;
    const std::size_t poolBefore = poolUsed;
    bool ok = false;
    // A gzip file begins with 0x1F, a control character that no plain list starts with.
    if (c == 0x1F) {
        source.Fail("a gzip'd list: d88info reads plain lists only; gunzip it first");
    } else {
        if (c != EOF) {
            // The reader must see the first character again: Xml::Read looks for the '<', and
            // Text::Next needs the first letter of its token.
            std::ungetc(c, file);
            if (c == '\n') {
                --source.line;
            }
        }
        if (c == '<') {
            Xml xml(source);
            ok = xml.Read();
        } else {
            Text text(source);
            ok = text.Read();
        }
    }
    // getc returns EOF for a read error as well as for the end, so a list that broke off where it
    // looked complete is caught only here. It has to be asked before fclose.
    if (ok && std::ferror(file)) {
        ok = source.Fail(std::strerror(EIO));
    }
    std::fclose(file);
    if (ok && romCount == romsBefore) {
        ok = source.Fail("the list holds no rom");
    }
    if (!ok) {
        // A bad list gives no verdict at all: what it held is forgotten.
        romCount = romsBefore;
        poolUsed = poolBefore;
        return false;
    }
    listPaths[listCount++] = path;
    return true;
}

// Resolves a rom's offsets into texts. `index` must be below romCount. The pointers lead into the
// pool and listPaths, so they hold until ResetKnownGood. The label is null where there is none,
// while a missing software name is an empty string.
RomFacts FactsOf(std::int32_t index)
{
    const Rom& rom = roms[index];
    return {listPaths[rom.list], pool + rom.software, pool + rom.part,
            rom.label != 0 ? pool + rom.label : nullptr, pool + rom.name, rom.size, rom.badDump};
}

// ---- Checking an image -----------------------------------------------------------

namespace {

constexpr std::uint32_t kLong = d88format::kDiskHeaderBytes;
constexpr std::uint32_t kShort = d88format::kShortDiskHeaderBytes;

// Bytes are put together one by one, so the result does not depend on the machine's byte order or
// on `p` being aligned.
std::uint32_t Little32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void PutLittle32(std::uint8_t* p, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Shared by HashBytes and CheckDisk's CRC pass. CheckDisk finishes its pass before it calls
// Confirm, so the two never need the buffer at once; nothing that uses it may run inside a loop
// over it.
std::uint8_t chunk[1u << 16];

// The differences a variant names; the fewest win.
int Count(std::uint32_t bits)
{
    // Each step clears the lowest set bit, so 0b1010 takes two steps and gives 2.
    int count = 0;
    for (; bits != 0; bits &= bits - 1) {
        ++count;
    }
    return count;
}

// The SHA-1 and MD5 of `header` followed by `count` bytes of the image from `offset`;
// false when a read fails or ends early.
bool HashBytes(d88::Image& image, const std::uint8_t* header, std::uint32_t headerBytes,
               std::uint64_t offset, std::uint64_t count, std::uint8_t sha1[20],
               std::uint8_t md5[16])
{
    // Both digests are fed from the same read, so the image is read once whichever of them the
    // list gives.
    d88hash::Sha1 s;
    d88hash::Md5 m;
    s.Update(header, headerBytes);
    m.Update(header, headerBytes);
    while (count > 0) {
        const std::uint64_t want = count < sizeof chunk ? count : sizeof chunk;
        const std::uint64_t got = image.ReadImageBytes(offset, chunk, want);
        if (got != want) {
            return false;
        }
        s.Update(chunk, static_cast<std::size_t>(got));
        m.Update(chunk, static_cast<std::size_t>(got));
        offset += got;
        count -= got;
    }
    s.Finish(sha1);
    m.Finish(md5);
    return true;
}

// True when `rom` is the bytes of size `size` and CRC `crc`, confirmed by the SHA-1
// (or the MD5 where the list gives no SHA-1) of `header` and the image's bytes behind.
bool Confirm(d88::Image& image, const Rom& rom, const std::uint8_t* header,
             std::uint32_t headerBytes, std::uint64_t offset, std::uint64_t count, bool& crcOnly)
{
    // Tells the caller that the match rests on size and CRC alone. The caller has compared those
    // already, so there is nothing left to read.
    crcOnly = !rom.hasSha1 && !rom.hasMd5;
    if (crcOnly) {
        return true;
    }
    std::uint8_t sha1[20], md5[16];
    if (!HashBytes(image, header, headerBytes, offset, count, sha1, md5)) {
        return false;
    }
    return rom.hasSha1 ? std::memcmp(sha1, rom.sha1, 20) == 0 : std::memcmp(md5, rom.md5, 16) == 0;
}

// Notes a found rom for the sets.
void NoteFound(std::int32_t rom, const char* path, std::int32_t disk)
{
    // With the table full, or below with no room for the path, the find is left out of the sets;
    // the image's own check result is not affected.
    if (foundCount == kMaxFound) {
        return;
    }
    // The last path copied. The test for foundCount == 0 matters after ResetKnownGood: the path
    // pool then starts over, and the old copy's room may be overwritten.
    static const char* kept = nullptr;
    if (kept == nullptr || foundCount == 0 || std::strcmp(kept, path) != 0) {
        const std::size_t length = std::strlen(path) + 1;
        if (imagePoolUsed + length > kImagePool) {
            return;
        }
        std::memcpy(imagePool + imagePoolUsed, path, length);
        kept = imagePool + imagePoolUsed;
        imagePoolUsed += length;
    }
    found[foundCount++] = {rom, kept, disk};
}

// The end of the disk's last track, counted from the disk's start: where its last
// record's data ends; the disk's size when it cannot be told.
std::uint32_t LastTrackEnd(d88::Image& image, std::uint32_t offset, std::uint32_t size,
                           const std::uint8_t* header, std::uint32_t headerBytes)
{
    // The long header has room for 164 track offsets, the short one for 160. Reading 164 from a
    // short header would take the first track's bytes for offsets.
    const std::uint32_t entries = headerBytes == kLong ? 164 : 160;
    std::uint32_t last = 0;
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint32_t track = Little32(header + d88format::kTrackTableField + 4 * i);
        // Offsets that point into the header or past the disk are ignored, so a damaged entry
        // cannot be taken for the last track.
        if (track >= headerBytes && track < size && track > last) {
            last = track;
        }
    }
    if (last == 0) {
        return size;
    }
    std::uint32_t at = last;
    // Starts at 1 so that the first record is read, and its header then gives the track's real
    // record count.
    std::uint32_t records = 1;
    for (std::uint32_t r = 0; r < records && at + 16 <= size; ++r) {
        std::uint8_t record[16];
        if (image.ReadImageBytes(offset + at, record, 16) != 16) {
            return size;
        }
        if (r == 0) {
            records = static_cast<std::uint32_t>(record[4]) | static_cast<std::uint32_t>(record[5]) << 8;
        }
        // Each record is a 16-byte header followed by the data size from its bytes 14 and 15. A
        // last track at 688 with 16 records of 256 bytes ends at 688 + 16 * 272 = 5040; on a disk
        // of 5056 bytes that leaves 16 bytes of padding.
        at += 16 + (static_cast<std::uint32_t>(record[14]) |
                    static_cast<std::uint32_t>(record[15]) << 8);
    }
    // A record may claim more data than the disk holds; the end is then the disk's size, and the
    // padding cannot come out negative.
    return at < size ? at : size;
}

// One disk against every rom: the stored form first, then every header variant.
void CheckDisk(d88::Image& image, const DiskAccount& disk, DiskCheck& result, const char* path,
               std::uint32_t& storedCrc)
{
    result = {KnownVerdict::None, 0, false, -1, -1};
    std::uint8_t stored[kLong];
    const std::uint32_t size = disk.size;
    if (size < kLong || image.ReadImageBytes(disk.offset, stored, kLong) != kLong) {
        // 0 tells CheckImage that this disk's CRC is not known, which rules out a match of the
        // whole image.
        storedCrc = 0;
        return;
    }
    // A 672-byte header: its first track lies right behind it (its table's 160 entries
    // say so; the four behind them are already the first track's bytes).
    std::uint32_t first = 0xFFFFFFFFu;
    for (int i = 0; i < 160; ++i) {
        const std::uint32_t track = Little32(stored + d88format::kTrackTableField + 4 * i);
        if (track != 0 && track < first) {
            first = track;
        }
    }
    // The header's length is read off the lowest track offset: 672 means the short form. Any other
    // value, or a table without tracks, is taken as the long one.
    const std::uint32_t storedHeader = first == kShort ? kShort : kLong;
    const std::uint32_t body = size - storedHeader;
    const std::uint32_t end = LastTrackEnd(image, disk.offset, size, stored, storedHeader);
    const std::uint32_t padding = size - end;
    // One pass over the data behind the header: its CRC without and with the padding.
    std::uint32_t crcNoPad = 0, crcFull = 0;
    {
        std::uint64_t at = disk.offset + storedHeader;
        std::uint64_t left = body;
        // Counts down the bytes left before the padding. With a body of 100,000 and 16 of padding
        // it starts at 99,984: the first chunk adds 65,536 bytes to both CRCs, the second adds
        // 34,448 to crcNoPad and all its 34,464 to crcFull.
        std::uint64_t toEnd = body - padding;
        while (left > 0) {
            const std::uint64_t want = left < sizeof chunk ? left : sizeof chunk;
            const std::uint64_t got = image.ReadImageBytes(at, chunk, want);
            if (got != want) {
                storedCrc = 0;
                return;
            }
            const std::uint64_t before = toEnd < got ? toEnd : got;
            crcNoPad = d88hash::Crc32(crcNoPad, chunk, static_cast<std::size_t>(before));
            crcFull = d88hash::Crc32(crcFull, chunk, static_cast<std::size_t>(got));
            toEnd -= before;
            at += got;
            left -= got;
        }
    }
    // Joins the header's CRC to the data's without reading the data again. The variants below use
    // the same step, so trying a header costs only the CRC of its own few hundred bytes.
    storedCrc = d88hash::Crc32Combine(d88hash::Crc32(0, stored, storedHeader), crcFull, body);
    const std::uint8_t storedProtect = stored[d88format::kWriteProtectField];
    const std::uint8_t storedMedia = stored[d88format::kMediaTypeField];
    bool tailUsed = false;  // a 688-byte header's last four entries are in use
    for (int i = 160; i < 164 && storedHeader == kLong; ++i) {
        tailUsed = tailUsed || Little32(stored + d88format::kTrackTableField + 4 * i) != 0;
    }
    std::uint32_t bestDifferences = 0xFFFFFFFFu;
    // The four bits of `variant` are independent choices: 1 the other header length, 2 the
    // write-protect byte switched, 4 the media type set to 0, 8 the padding left out. Variant 5 is
    // thus the other header length with media type 0, and variant 0 changes none of them.
    for (int variant = 0; variant < 16; ++variant) {
        const std::uint32_t headerBytes = (variant & 1) != 0 ? (storedHeader == kLong ? kShort : kLong)
                                                            : storedHeader;
        const std::uint8_t protect = (variant & 2) != 0 ? (storedProtect == 0 ? 0x10 : 0) : storedProtect;
        const bool mediaZero = (variant & 4) != 0;
        const bool dropPadding = (variant & 8) != 0;
        // Skips variants that would repeat another one (media type already 0, no padding to drop),
        // that would switch a write-protect byte other than 0 or 0x10, or that would lose track
        // offsets by cutting a table whose last four entries are in use.
        if ((mediaZero && storedMedia == 0) || (dropPadding && padding == 0) ||
            ((variant & 2) != 0 && storedProtect != 0 && storedProtect != 0x10) ||
            (headerBytes == kShort && tailUsed)) {
            continue;
        }
        std::uint32_t differences = 0;
        // The bits say what the listed dump has that this disk has not: kHeader672 means the known
        // dump carries the short header.
        differences |= headerBytes != storedHeader ? (headerBytes == kShort ? kHeader672 : kHeader688) : 0;
        differences |= protect != storedProtect ? kWriteProtect : 0;
        differences |= mediaZero ? kMediaType : 0;
        differences |= dropPadding ? kPadding : 0;
        const std::uint32_t dataBytes = dropPadding ? body - padding : body;
        const std::uint32_t total = headerBytes + dataBytes;
        std::uint8_t header[kLong] = {};
        std::memcpy(header, stored, d88format::kTrackTableField);
        header[d88format::kWriteProtectField] = protect;
        if (mediaZero) {
            header[d88format::kMediaTypeField] = 0;
        }
        // The header states the disk's size, so a changed header length or dropped padding has to
        // show there as well, or the CRC could not match.
        PutLittle32(header + d88format::kDiskSizeField, total);
        const int entries = headerBytes == kLong ? 164 : 160;
        const int storedEntries = storedHeader == kLong ? 164 : 160;
        // Only entries that both forms have are copied. Going from short to long, the last four
        // stay 0 from the initialiser, and the track data behind the short header is not read as
        // offsets.
        const int shared = entries < storedEntries ? entries : storedEntries;
        static_assert(d88format::kTrackTableField + 4 * 164 == sizeof header,
                      "the track table ends the long header");
        for (int i = 0; i < shared && i < 164; ++i) {
            const std::size_t at = d88format::kTrackTableField + 4 * static_cast<std::size_t>(i);
            const std::uint32_t track = Little32(stored + at);
            std::uint8_t field[4];
            // Track offsets count from the disk's start and move with the header's length: 672 in
            // a short header becomes 688 in a long one. 0 means no track and must stay 0.
            PutLittle32(field, track == 0 ? 0 : track - storedHeader + headerBytes);
            std::memcpy(header + at, field, sizeof field);
        }
        const std::uint32_t crc = d88hash::Crc32Combine(d88hash::Crc32(0, header, headerBytes),
                                                        dropPadding ? crcNoPad : crcFull, dataBytes);
        for (std::int32_t r = 0; r < romCount; ++r) {
            const Rom& rom = roms[r];
            if (rom.size != total) {
                continue;
            }
            // Remembers the first rom whose size fits one of the variants, so a disk without a
            // match can still be set against a likely candidate.
            if (result.nearest < 0) {
                result.nearest = r;
            }
            // An entry without a CRC (MD5 only) is matched by the stored form alone.
            const bool crcHit = rom.hasCrc ? rom.crc == crc : differences == 0;
            // Confirm may read the whole disk, so it runs only for a CRC hit with fewer
            // differences than the best so far. The start value of bestDifferences counts as 32,
            // so any first hit passes; of equals the earlier one stays.
            if (!crcHit || Count(differences) >= Count(bestDifferences)) {
                continue;
            }
            bool crcOnly = false;
            if (Confirm(image, rom, header, headerBytes, disk.offset + storedHeader, dataBytes,
                        crcOnly)) {
                bestDifferences = differences;
                result = {differences == 0 ? KnownVerdict::Exact : KnownVerdict::Header,
                          differences, crcOnly, r, -1};
            }
        }
    }
    // Noted once after all variants, so the sets get the disk's best match and not each better one
    // along the way.
    if (result.rom >= 0) {
        NoteFound(result.rom, path, disk.index);
    }
}

}  // namespace

// Checks each disk by itself and then, for several disks, the image as a whole. The result is the
// shared `check`, valid until the next call. With no rom read it returns early and leaves the
// disks' entries as they were, so `checked` has to be looked at first.
const ImageCheck& CheckImage(d88::Image& image, const ImageAccount& account, const char* path)
{
    check.checked = romCount > 0;
    check.wholeImage = -1;
    check.wholeCrcOnly = false;
    if (!check.checked) {
        return check;
    }
    // The whole image's CRC from its disks', where they lie one behind the other from
    // the file's start to its end.
    bool contiguous = account.diskCount > 1;
    std::uint64_t next = 0;
    std::uint32_t wholeCrc = 0;
    for (std::int32_t i = 0; i < account.diskCount; ++i) {
        const DiskAccount& disk = account.disks[i];
        std::uint32_t diskCrc = 0;
        CheckDisk(image, disk, check.disks[i], path, diskCrc);
        // Each disk must start where the one before ended, and the last must end at the image's
        // size. Two disks of 348,848 bytes need offsets 0 and 348,848 and an image of 697,696; a
        // gap or extra bytes would not be covered by the combined CRC.
        contiguous = contiguous && disk.offset == next && diskCrc != 0;
        wholeCrc = d88hash::Crc32Combine(wholeCrc, diskCrc, disk.size);
        next = static_cast<std::uint64_t>(disk.offset) + disk.size;
    }
    contiguous = contiguous && next == account.imageSize;
    for (std::int32_t r = 0; contiguous && r < romCount; ++r) {
        const Rom& rom = roms[r];
        if (rom.size != account.imageSize || !rom.hasCrc || rom.crc != wholeCrc) {
            continue;
        }
        bool crcOnly = false;
        // No header is put in front here: the image's own bytes from offset 0 are hashed just as
        // they are stored.
        if (Confirm(image, rom, nullptr, 0, 0, account.imageSize, crcOnly)) {
            check.wholeImage = r;
            check.wholeCrcOnly = crcOnly;
            // Disk -1 marks a find that is the whole image.
            NoteFound(r, path, -1);
            break;
        }
    }
    return check;
}

const ImageCheck& LastCheck()
{
    return check;
}

// Calls `part` for every rom of each software with at least one find, passing a null foundPart for
// those not found. If roms 0 and 1 belong to A and 2 to B, and only 1 was found, the calls are
// (first, 0, null) and (not first, 1, its find); B is left out.
void ForEachSetPart(void (*part)(void* context, bool firstOfSoftware, std::int32_t rom,
                                 const FoundPart* foundPart),
                    void* context)
{
    // Each software of which a rom was found, once, in list order.
    for (std::int32_t r = 0; r < romCount; ++r) {
        bool any = false;
        bool seenBefore = false;
        for (std::int32_t f = 0; f < foundCount && !any; ++f) {
            // A software is known by its name's offset in the pool together with its list. Offsets
            // differ between two games even when their names are equal, while the roms of one list
            // without a software name share offset 0 and form one group.
            any = roms[found[f].rom].software == roms[r].software &&
                  roms[found[f].rom].list == roms[r].list;
        }
        // An earlier rom of the same software means the group was already handled when the loop
        // stood at that one.
        for (std::int32_t e = 0; e < r && !seenBefore; ++e) {
            seenBefore = roms[e].software == roms[r].software && roms[e].list == roms[r].list;
        }
        if (!any || seenBefore) {
            continue;
        }
        bool firstOfSoftware = true;
        for (std::int32_t s = r; s < romCount; ++s) {
            if (roms[s].software != roms[r].software || roms[s].list != roms[r].list) {
                continue;
            }
            const FoundPart* where = nullptr;
            // Of several finds of one rom, the first noted is the one reported.
            for (std::int32_t f = 0; f < foundCount && where == nullptr; ++f) {
                where = found[f].rom == s ? &found[f] : nullptr;
            }
            part(context, firstOfSoftware, s, where);
            firstOfSoftware = false;
        }
    }
}
