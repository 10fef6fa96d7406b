// SPDX-License-Identifier: MIT
// The messages' two forms against each other, and the console's pure choices: which
// encoding a reader gets, the UTF-16 command line of Windows as UTF-8, and the
// platform's Shift_JIS decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "console/command_line.h"
#include "console/console.h"
#include "console/messages.h"
#include "console/entry_name.h"
#include "console/shown_name.h"
#include "info/info_messages.h"
#include "tests/support.h"
#include "patch/patch_messages.h"
#include "put/put_messages.h"
#include "tool/messages.h"

// Every message that d88cut can say: its own table, the terminal's, and the shared.
std::vector<const Message*> EveryMessage()
{
    std::vector<const Message*> messages(std::begin(kAllMessages), std::end(kAllMessages));
    messages.insert(messages.end(), std::begin(kTerminalMessages), std::end(kTerminalMessages));
    messages.insert(messages.end(), std::begin(kSharedMessages), std::end(kSharedMessages));
    return messages;
}

// Every message that d88put can say: its own tables and the shared.
std::vector<const Message*> EveryPutMessage()
{
    std::vector<const Message*> messages(std::begin(kAllPutMessages), std::end(kAllPutMessages));
    messages.insert(messages.end(), std::begin(kNewImageKindMessages),
                    std::end(kNewImageKindMessages));
    messages.insert(messages.end(), std::begin(kPutUsageMessages), std::end(kPutUsageMessages));
    messages.push_back(&kSummaryMessage);
    messages.insert(messages.end(), std::begin(kSharedMessages), std::end(kSharedMessages));
    return messages;
}

// Every message that d88patch can say: its own table and the shared.
std::vector<const Message*> EveryPatchMessage()
{
    std::vector<const Message*> messages(std::begin(kAllPatchMessages), std::end(kAllPatchMessages));
    messages.insert(messages.end(), std::begin(kSharedMessages), std::end(kSharedMessages));
    return messages;
}

// Each program and every message it can say.
struct Speaker {
    const char* program;
    std::vector<const Message*> messages;
};

std::vector<Speaker> Speakers()
{
    return {{"d88cut", EveryMessage()},
            {"d88put", EveryPutMessage()},
            {"d88info", {std::begin(kSharedMessages), std::end(kSharedMessages)}},
            {"d88patch", EveryPatchMessage()}};
}

TEST(Messages, ShiftJisAndUtf8FormsSayTheSame)
{
    ASSERT_EQ(std::size(kAllMessages), 30u);
    ASSERT_EQ(std::size(kAllPutMessages), 30u);
    for (const Speaker& speaker : Speakers()) {
        for (const Message* message : speaker.messages) {
            SCOPED_TRACE(std::string(speaker.program) + ": " + message->english);
            EXPECT_EQ(testing_support::FromShiftJis(message->shiftJis), message->utf8);
            EXPECT_STRNE(message->meaning, "");
            // The English form: one ASCII line that leaves the program's name to the writer.
            const std::string english = message->english;
            EXPECT_EQ(english.find(speaker.program), std::string::npos);
            EXPECT_EQ(english.find('\n'), english.size() - 1);
            for (char ch : english) {
                EXPECT_TRUE((ch >= 0x20 && ch < 0x7F) || ch == '\n') << english;
            }
            // Byte for byte the Shift_JIS form only where the reader wants it.
            EXPECT_EQ(MessageFormat(*message, TextEncoding::ShiftJis), message->shiftJis);
            EXPECT_EQ(MessageFormat(*message, TextEncoding::Utf8), message->utf8);
            EXPECT_EQ(MessageFormat(*message, TextEncoding::WindowsConsole), message->utf8);
            for (TextEncoding encoding :
                 {TextEncoding::ShiftJis, TextEncoding::Utf8, TextEncoding::WindowsConsole}) {
                EXPECT_EQ(MessageFormat(*message, encoding, MessageLanguage::English),
                          message->english);
            }
        }
    }
}

// Every message formed as each reader reads it, by each program: no directive is left,
// the arguments stand where the text has places for them (as many in every form), and
// English names the program that runs, once, in front; the Japanese forms never do.
TEST(Messages, EveryMessageFormedForEveryReader)
{
    struct Reader {
        TextEncoding encoding;
        MessageLanguage language;
    };
    const Reader readers[] = {
        {TextEncoding::ShiftJis, MessageLanguage::Japanese},
        {TextEncoding::Utf8, MessageLanguage::Japanese},
        {TextEncoding::WindowsConsole, MessageLanguage::Japanese},
        {TextEncoding::Utf8, MessageLanguage::English},
        {TextEncoding::ShiftJis, MessageLanguage::English},
    };
    for (const Speaker& speaker : Speakers()) {
        const std::string program = speaker.program;
        SetProgramName(speaker.program);
        const std::string prefix = program + ": ";
        for (const Message* message : speaker.messages) {
            SCOPED_TRACE(program + ": " + message->english);
            std::size_t places = std::string::npos;
            for (const Reader& reader : readers) {
                char text[512];
                const std::size_t length =
                    FormatMessage(text, sizeof text, *message, reader.encoding, reader.language,
                                  "\x01", "\x02", "\x03");
                const std::string formed(text, length);
                EXPECT_EQ(formed.find('%'), std::string::npos) << formed;
                EXPECT_EQ(formed.back(), '\n');
                // Which arguments appear, as bits: the same for every reader.
                std::size_t used = 0;
                for (char ch : formed) {
                    used |= ch >= 1 && ch <= 3 ? std::size_t{1} << ch : 0;
                }
                EXPECT_TRUE(places == std::string::npos || places == used) << formed;
                places = used;
                const bool english = reader.language == MessageLanguage::English;
                EXPECT_EQ(formed.rfind(prefix, 0) == 0, english) << formed;
                EXPECT_EQ(formed.find(prefix, 1), std::string::npos) << formed;
            }
        }
    }
    SetProgramName("d88cut");
}

// A count of one is said as one in English; into pipes the bytes are those that the
// count gives in the plural's message, as they have always been.
TEST(Messages, OneEntryIsOne)
{
    SetProgramName("d88cut");
    char one[512];
    char plural[512];
    FormatMessage(one, sizeof one, kRecoveredOneEntryMessage, TextEncoding::ShiftJis,
                  MessageLanguage::Japanese, "a.zip");
    FormatMessage(plural, sizeof plural, kRecoveredListingMessage, TextEncoding::ShiftJis,
                  MessageLanguage::Japanese, "a.zip", "1");
    EXPECT_STREQ(one, plural);
    FormatMessage(one, sizeof one, kRecoveredOneEntryMessage, TextEncoding::Utf8,
                  MessageLanguage::English, "a.zip");
    EXPECT_STREQ(one,
                 "d88cut: a.zip: the central directory is missing or cut off; 1 entry was read "
                 "from the local headers\n");
}

TEST(Messages, NamesAndNumbersForPeople)
{
    struct Base {
        const char* path;
        const char* name;
    };
    const Base bases[] = {
        {"d88cut", "d88cut"},
        {"/usr/bin/d88cut", "d88cut"},
        {"./build/d88put", "d88put"},
        {"dir/", ""},
#if defined(_WIN32)
        {"C:\\Tools\\D88CUT.EXE", "D88CUT"},
#endif
    };
    for (const Base& base : bases) {
        char name[64];
        BaseName(base.path, name, sizeof name);
        EXPECT_STREQ(name, base.name) << base.path;
    }
    struct Count {
        unsigned long long count;
        const char* text;
    };
    const Count counts[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {46544, "46,544"},
        {1000000, "1,000,000"},
        {18446744073709551615ull, "18,446,744,073,709,551,615"},
    };
    for (const Count& count : counts) {
        char text[32];
        FormatByteCount(text, sizeof text, count.count);
        EXPECT_STREQ(text, count.text);
    }
    // A console is the program's own only when it is alone on it with all three streams.
    EXPECT_TRUE(ChooseOwnConsole(1, true, true, true));
    EXPECT_FALSE(ChooseOwnConsole(2, true, true, true));  // started from a console
    EXPECT_FALSE(ChooseOwnConsole(1, false, true, true));
    EXPECT_FALSE(ChooseOwnConsole(1, true, false, true));
    EXPECT_FALSE(ChooseOwnConsole(1, true, true, false));
    EXPECT_FALSE(ChooseOwnConsole(0, false, false, false));  // no console at all
}

TEST(Messages, DiskRanges)
{
    struct Case {
        int first, last;
        TextEncoding encoding;
        MessageLanguage language;
        std::string text;
    };
    const TextEncoding sjis = TextEncoding::ShiftJis;
    const TextEncoding utf8 = TextEncoding::Utf8;
    const MessageLanguage en = MessageLanguage::English;
    const MessageLanguage ja = MessageLanguage::Japanese;
    const Case cases[] = {
        {0, 0, utf8, en, "disk 0"},
        {3, 63, sjis, en, "disks 3 to 63"},
        {10, 10, utf8, ja, "ディスク10"},
        {1, 2, utf8, ja, "ディスク1から2"},
        {62, 63, sjis, ja,
         "\x83"
         "f\x83"
         "B\x83X\x83N62\x82\xA9\x82\xE7"
         "63"},
    };
    for (const Case& c : cases) {
        char text[32];
        FormatDiskRange(text, sizeof text, c.first, c.last, c.encoding, c.language);
        EXPECT_EQ(std::string(text), c.text);
    }
    // Cut to the room there is, never past it.
    char small[8];
    FormatDiskRange(small, sizeof small, 3, 63, utf8, en);
    EXPECT_STREQ(small, "disks 3");
}

TEST(Console, MessageLanguageByLocale)
{
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* language;
        MessageLanguage expected;
    };
    const MessageLanguage ja = MessageLanguage::Japanese;
    const MessageLanguage en = MessageLanguage::English;
    const Case cases[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", nullptr, ja},
        {nullptr, nullptr, "ja_JP.SJIS", nullptr, ja},
        {nullptr, nullptr, "ja", nullptr, ja},
        {nullptr, nullptr, nullptr, nullptr, en},
        {nullptr, nullptr, "C", nullptr, en},
        {nullptr, nullptr, "POSIX", nullptr, en},
        {nullptr, nullptr, "C.UTF-8", nullptr, en},
        {nullptr, nullptr, "en_US.UTF-8", nullptr, en},
        {"", "", "ja_JP.UTF-8", "", ja},                   // empty values are skipped
        {"C", "ja_JP.UTF-8", "ja_JP.UTF-8", nullptr, en},  // the first set one decides
        {nullptr, "ja_JP.eucJP", "en_US.UTF-8", nullptr, ja},
        {nullptr, nullptr, "en_US.UTF-8", "ja", ja},  // LANGUAGE over a real locale
        {nullptr, nullptr, "en_US.UTF-8", "ja:en", ja},
        {nullptr, nullptr, "ja_JP.UTF-8", "en_GB:ja", en},  // its first entry only
        {nullptr, nullptr, "C", "ja", en},                  // not over C or POSIX
        {"POSIX.UTF-8", nullptr, nullptr, "ja", en},
        {nullptr, nullptr, "C.UTF-8", "ja", en},
        {nullptr, nullptr, nullptr, "ja", en},        // nor with no locale at all
        {nullptr, nullptr, "Cy_GB.UTF-8", "ja", ja},  // a locale that only starts with C
        {nullptr, nullptr, "jp_JP", nullptr, en},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseMessageLanguage(c.lcAll, c.lcMessages, c.lang, c.language), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-") << " " << (c.language ? c.language : "-");
    }
    EXPECT_EQ(ChooseWindowsMessageLanguage(0x0411), ja);  // ja-JP
    EXPECT_EQ(ChooseWindowsMessageLanguage(0x0011), ja);
    EXPECT_EQ(ChooseWindowsMessageLanguage(0x0409), en);  // en-US
    EXPECT_EQ(ChooseWindowsMessageLanguage(0x0404), en);  // zh-TW
    EXPECT_EQ(ChooseWindowsMessageLanguage(0x0811), ja);  // a sublanguage of Japanese
}

// Each disk's recognition message says its name from the game's table of disks, and
// nothing but the name differs from one disk's message to another's.
TEST(Messages, RecognitionMessagesNameTheDisksOfTheTable)
{
    for (int kind = kFirstDiskKind; kind <= kLastDiskKind; ++kind) {
        const DiskKindName& disk = kDiskKinds[kind];
        const Message& message = kRecognitionMessages[kind];
        EXPECT_EQ(disk.number, kind);
        EXPECT_EQ(testing_support::FromShiftJis(disk.shiftJis), disk.utf8) << kind;
        EXPECT_EQ(message.shiftJis, std::string(disk.shiftJis) + kRecognisedShiftJis) << kind;
        EXPECT_EQ(message.utf8, std::string(disk.utf8) + "を認識しました.\n") << kind;
        EXPECT_EQ(message.meaning, "the " + std::string(disk.english) + " was recognised");
    }
}

TEST(Console, EncodingByDestinationAndLocale)
{
    struct Case {
        bool terminal;
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        TextEncoding expected;
    };
    const TextEncoding sjis = TextEncoding::ShiftJis;
    const TextEncoding utf8 = TextEncoding::Utf8;
    const Case cases[] = {
        {true, nullptr, nullptr, "ja_JP.UTF-8", utf8},
        {false, nullptr, nullptr, "ja_JP.UTF-8", sjis},
        {true, "", "", "C.utf8", utf8},                  // empty values are skipped
        {true, "C", nullptr, "en_US.UTF-8", sjis},       // the first set one decides
        {true, nullptr, "en_GB.UTF-8@euro", "C", utf8},  // a modifier after the set
        {true, nullptr, nullptr, "de_DE.Utf-8", utf8},
        {true, nullptr, nullptr, "de_DE.UTF-16", sjis},
        {true, nullptr, nullptr, "de_DE.utf8x", sjis},
        {true, nullptr, nullptr, "UTF-8", sjis},  // no dot: no character set
        {true, nullptr, nullptr, "ja_JP.", sjis},
        {true, nullptr, nullptr, nullptr, sjis},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseTextEncoding(c.terminal, c.lcAll, c.lcCtype, c.lang), c.expected)
            << c.terminal << " " << (c.lcAll ? c.lcAll : "-") << " "
            << (c.lcCtype ? c.lcCtype : "-") << " " << (c.lang ? c.lang : "-");
    }
    EXPECT_EQ(ChooseWindowsTextEncoding(true), TextEncoding::WindowsConsole);
    EXPECT_EQ(ChooseWindowsTextEncoding(false), TextEncoding::ShiftJis);
}

// Code units are written as UTF-16 holds them, whatever the width of wchar_t here.
TEST(Console, Utf16ToUtf8)
{
    struct Case {
        std::vector<wchar_t> units;
        std::string expected;
    };
    const Case cases[] = {
        {{L'a', L'/', L'b'}, "a/b"},
        {{0xDC, 0x6E}, "\xC3\x9Cn"},                     // Ün
        {{0x30C7, 0x2460}, "\xE3\x83\x87\xE2\x91\xA0"},  // デ①
        {{0xD83C, 0xDFAE, L'.'}, "\xF0\x9F\x8E\xAE."},   // U+1F3AE
        {{L'x', 0xD83C}, "x\xED\xA0\xBC"},               // a lone high surrogate
        {{0xDFAE, L'x'},
         "\xED\xBE\xAE"
         "x"},  // a lone low one
        {{0xD83C, 0xD83C, 0xDFAE}, "\xED\xA0\xBC\xF0\x9F\x8E\xAE"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        std::vector<wchar_t> text = c.units;
        text.push_back(0);
        char out[32];
        std::memset(out, 'z', sizeof out);
        EXPECT_EQ(Utf16ToUtf8(text.data(), out, sizeof out),
                  static_cast<std::ptrdiff_t>(c.expected.size()));
        EXPECT_EQ(std::string(out), c.expected);
        // Exactly enough room, and one byte less.
        EXPECT_EQ(Utf16ToUtf8(text.data(), out, c.expected.size() + 1),
                  static_cast<std::ptrdiff_t>(c.expected.size()));
        EXPECT_EQ(Utf16ToUtf8(text.data(), out, c.expected.size()), -1);
    }
}

TEST(Console, Utf8ArgumentVector)
{
    wchar_t program[] = {L'd', L'8', L'8', L'c', L'u', L't', 0};
    wchar_t image[] = {0xD83C, 0xDFAE, 0x30C7, L'.', L'd', L'8', L'8', 0};
    wchar_t empty[] = {0};
    wchar_t* wide[] = {program, image, empty, nullptr};
    char** argv = Utf8ArgumentVector(3, wide);
    ASSERT_NE(argv, nullptr);
    EXPECT_STREQ(argv[0], "d88cut");
    EXPECT_STREQ(argv[1], "\xF0\x9F\x8E\xAE\xE3\x83\x87.d88");
    EXPECT_STREQ(argv[2], "");
    EXPECT_EQ(argv[3], nullptr);
    std::free(argv);
}

std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

TEST(Console, ShiftJisToUtf8)
{
    struct Case {
        std::string bytes;
        bool decodes;
        std::string text;
    };
    const Case cases[] = {
        {"\x83\x66\x83\x42\x83\x58\x83\x4E", true,
         "\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF"},  // ディスク
        {"MAP\xB1", true, "MAP\xEF\xBD\xB1"},                  // a half-width katakana
        {"DISK", true, "DISK"},
        {"A\x83", false, ""},     // a double-byte character cut short
        {"\x83\x20", false, ""},  // a lead byte before a byte that cannot follow it
        {std::string(kMaxShiftJisBytes, 'A'), true, std::string(kMaxShiftJisBytes, 'A')},
        {std::string(kMaxShiftJisBytes + 1, 'A'), false, ""},  // longer than any it takes
        // A name of 36 double-byte characters and ".d88", 76 bytes, as an archive keeps it.
        {Repeat("\x83\x66", 36) + ".d88", true, Repeat("\xE3\x83\x87", 36) + ".d88"},
    };
    for (const Case& c : cases) {
        char text[4 * kMaxShiftJisBytes + 1];
        EXPECT_EQ(ShiftJisToUtf8(c.bytes.c_str(), text, sizeof text), c.decodes) << c.bytes;
        if (c.decodes) {
            EXPECT_EQ(std::string(text), c.text);
            // Exactly enough room, and one byte less.
            EXPECT_TRUE(ShiftJisToUtf8(c.bytes.c_str(), text, c.text.size() + 1)) << c.bytes;
            EXPECT_EQ(std::string(text), c.text);
            EXPECT_FALSE(ShiftJisToUtf8(c.bytes.c_str(), text, c.text.size())) << c.bytes;
        }
    }
}

// The one rule for names that came from an input: what could drive a terminal (screen
// clears, OSC 52's clipboard writes, C1's CSI in UTF-8 or as a raw byte, lines forged
// by CR and LF, BS, BEL, DEL, the bidirectional overrides and isolates) escaped, a
// name without any of it kept byte for byte.
TEST(ShownNames, EachNameOfTheTable)
{
    struct Case {
        const char* label;
        std::string name;
        NameText how;
        std::string shown;
    };
    const std::string sjisSo = "\x83\x5C";  // ソ, whose trail byte is the backslash
    const Case cases[] = {
        {"plain", "DISK1.d88", NameText::kUtf8, "DISK1.d88"},
        {"a backslash alone", "dir\\a.d88", NameText::kUtf8, "dir\\a.d88"},
        {"UTF-8 text", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.d88", NameText::kUtf8,
         "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.d88"},
        {"ESC[2J ESC[H", "\x1B[2J\x1B[H.d88", NameText::kUtf8, "\\x1B[2J\\x1B[H.d88"},
        {"OSC 52 with BEL", "\x1B]52;c;aGk=\x07.d88", NameText::kUtf8, "\\x1B]52;c;aGk=\\x07.d88"},
        {"C1 CSI in UTF-8",
         "\xC2\x9B"
         "2J.d88",
         NameText::kUtf8, "\\u{009B}2J.d88"},
        {"C1 CSI raw",
         "\x9B"
         "2J.d88",
         NameText::kUtf8, "\\x9B2J.d88"},
        {"CR", "a\rd88cut: the opening disk was recognised", NameText::kUtf8,
         "a\\x0Dd88cut: the opening disk was recognised"},
        {"LF", "a.d88\nd88cut: x", NameText::kUtf8, "a.d88\\x0Ad88cut: x"},
        {"BS", "abc\b\b.d88", NameText::kUtf8, "abc\\x08\\x08.d88"},
        {"BEL", "bell\x07.d88", NameText::kUtf8, "bell\\x07.d88"},
        {"DEL", "del\x7F.d88", NameText::kUtf8, "del\\x7F.d88"},
        {"NUL", std::string("a\0b", 3), NameText::kUtf8, "a\\x00b"},
        {"U+202E",
         "evil\xE2\x80\xAE"
         "88d.exe",
         NameText::kUtf8, "evil\\u{202E}88d.exe"},
        {"U+2066 to U+2069", "\xE2\x81\xA6x\xE2\x81\xA9", NameText::kUtf8, "\\u{2066}x\\u{2069}"},
        {"bytes 80 FF in UTF-8", "\x80\xFF.d88", NameText::kUtf8, "\\x80\\xFF.d88"},
        {"the backslash once escaping", "a\\b\x1B", NameText::kUtf8, "a\\\\b\\x1B"},
        {"text kept beside an escape", "\xE3\x82\xB2\x1B", NameText::kUtf8, "\xE3\x82\xB2\\x1B"},
        {"Shift_JIS kept", sjisSo + "\x95\x5C.d88", NameText::kShiftJis, sjisSo + "\x95\x5C.d88"},
        {"Shift_JIS with ESC", sjisSo + "\x1B\\", NameText::kShiftJis, sjisSo + "\\x1B\\\\"},
        {"raw CSI before no trail",
         "\x9B"
         "2J",
         NameText::kShiftJis, "\\x9B2J"},
        {"bytes 80 FF", "A\\\x80\xFF\x01z", NameText::kBytes, "A\\\\\\x80\\xFF\\x01z"},
        {"bytes of ASCII", "DISK", NameText::kBytes, "DISK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        char text[256];
        EXPECT_EQ(ShowName(c.name.data(), c.name.size(), c.how, text, sizeof text), c.shown.size());
        EXPECT_EQ(std::string(text), c.shown);
        EXPECT_EQ(NameNeedsEscaping(c.name.data(), c.name.size(), c.how),
                  c.how == NameText::kBytes ? c.shown != "DISK" : c.shown != c.name);
        // Never a control byte, whatever the name.
        for (const char byte : c.shown) {
            EXPECT_TRUE(static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7F) << c.shown;
        }
    }
    // Cut short at a whole escape, never inside one.
    char text[8];
    EXPECT_EQ(ShowName("\x1B\x1B\x1B", 3, NameText::kUtf8, text, sizeof text), 4u);
    EXPECT_STREQ(text, "\\x1B");
    EXPECT_EQ(ShowName("\xE2\x80\xAE", 3, NameText::kUtf8, text, sizeof text), 0u);
    EXPECT_EQ(ShowName("ABCDEFGH", 8, NameText::kUtf8, text, sizeof text), 7u);
    EXPECT_STREQ(text, "ABCDEFG");
}

// An entry's name in each form: the messages' and the text report's by the rule, the
// JSON document's text with its controls left for JSON's own escapes.
TEST(ShownNames, EntryNamesInEachForm)
{
    struct Case {
        std::string stored;
        d88archive::NameEncoding encoding;
        std::string utf8;  // FormEntryNameUtf8
        std::string text;  // FormEntryText
    };
    using d88archive::NameEncoding;
    const Case cases[] = {
        {"\x1B[2J.d88", NameEncoding::kUtf8, "\\x1B[2J.d88", "\x1B[2J.d88"},
        {"\x83\x51\x1B", NameEncoding::kShiftJis, "\xE3\x82\xB2\\x1B", "\xE3\x82\xB2\x1B"},
        {"\x83\x5C.d88", NameEncoding::kShiftJis, "\xE3\x82\xBD.d88", "\xE3\x82\xBD.d88"},
        {"a\\\x80\xFF", NameEncoding::kEscaped, "a\\\\\\x80\\xFF", "a\\\\\\x80\\xFF"},
        {std::string("a\0", 2), NameEncoding::kUtf8, "a\\x00", "a\\x00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        static d88archive::Entry entry;
        std::memcpy(entry.name, c.stored.data(), c.stored.size());
        entry.nameLength = static_cast<std::int32_t>(c.stored.size());
        entry.encoding = c.encoding;
        char text[64];
        FormEntryNameUtf8(entry, text, sizeof text);
        EXPECT_EQ(std::string(text), c.utf8);
        FormEntryText(entry, text, sizeof text);
        EXPECT_EQ(std::string(text), c.text);
    }
    // A folder's name, judged by its bytes: into a pipe as stored, on a UTF-8 terminal
    // converted, an escape either way.
    char text[64];
    FormInputName("OP1.\x83\x5C\x1B", 7, TextEncoding::ShiftJis, text, sizeof text);
    EXPECT_STREQ(text, "OP1.\x83\x5C\\x1B");
    FormInputName("OP1.\x83\x5C\x1B", 7, TextEncoding::Utf8, text, sizeof text);
    EXPECT_STREQ(text, "OP1.\xE3\x82\xBD\\x1B");
    FormInputName("OP1.bin", 7, TextEncoding::Utf8, text, sizeof text);
    EXPECT_STREQ(text, "OP1.bin");
}

// The system's reason: English for every reader but a Japanese one of a UTF-8 terminal,
// who gets the C library's Japanese where the reader's locale is installed, and the
// English where it is not.
// The leak checker's switch, where the tests are built with it: the C library's loading
// of a locale by name keeps a few bytes of its search for the rest of the process,
// which is no leak of ours.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

TEST(Messages, SystemReasonInTheReadersLanguage)
{
    if (__lsan_disable != nullptr) {
        __lsan_disable();
    }
    struct Enable {
        ~Enable()
        {
            if (__lsan_enable != nullptr) {
                __lsan_enable();
            }
        }
    } enable;
    const std::string english = std::strerror(ENOENT);
    const TextReader englishReaders[] = {
        {TextEncoding::Utf8, MessageLanguage::English},
        {TextEncoding::ShiftJis, MessageLanguage::English},
        {TextEncoding::ShiftJis, MessageLanguage::Japanese},  // a pipe, or another encoding
    };
    char text[512];
    for (const TextReader& reader : englishReaders) {
        FormSystemReason(ENOENT, reader, text, sizeof text);
        EXPECT_EQ(std::string(text), english);
    }
    const TextReader japanese = {TextEncoding::Utf8, MessageLanguage::Japanese};
    const char* lang = std::getenv("LANG");
    const std::string oldLang = lang != nullptr ? lang : "";
    const bool hadLang = lang != nullptr;
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANGUAGE");
    setenv("LANG", "xx_XX.UTF-8", 1);  // a locale that no system has
    FormSystemReason(ENOENT, japanese, text, sizeof text);
    EXPECT_EQ(std::string(text), english);
    // Cut to the room there is.
    char small[4];
    FormSystemReason(ENOENT, japanese, small, sizeof small);
    EXPECT_EQ(std::string(small), english.substr(0, 3));

    // The reader's locale, made here where the system can make it.
    testing_support::ScratchDir dir;
    const std::string made = "localedef -i ja_JP -f UTF-8 " + dir / "ja_JP.UTF-8" + " 2>/dev/null";
    const bool translated = std::system(made.c_str()) == 0 &&
                            std::ifstream("/usr/share/locale/ja/LC_MESSAGES/libc.mo").good();
    if (translated) {
        setenv("LOCPATH", dir.path().c_str(), 1);
        setenv("LANG", "ja_JP.UTF-8", 1);
        FormSystemReason(ENOENT, japanese, text, sizeof text);
        const std::string reason = text;
        EXPECT_NE(reason, english);
        EXPECT_FALSE(reason.empty());
        EXPECT_TRUE(d88archive::IsUtf8(reinterpret_cast<const std::uint8_t*>(reason.data()),
                                       static_cast<std::int32_t>(reason.size())));
        // Never a Japanese reason for a reader of another language or encoding.
        FormSystemReason(ENOENT, englishReaders[2], text, sizeof text);
        EXPECT_EQ(std::string(text), english);
        unsetenv("LOCPATH");
    }
    if (hadLang) {
        setenv("LANG", oldLang.c_str(), 1);
    } else {
        unsetenv("LANG");
    }
    if (!translated) {
        GTEST_SKIP() << "no ja_JP locale can be made here, or the C library has no Japanese";
    }
}

// Every Japanese text of ours: each program's messages, the command line's, d88info's
// that have a Japanese form (its report's failures are English wherever they go, and
// name the program in every form), and the phrases that messages take through %s.
std::vector<std::string> EveryJapaneseText()
{
    std::vector<std::string> texts;
    for (const Speaker& speaker : Speakers()) {
        for (const Message* message : speaker.messages) {
            texts.push_back(message->utf8);
        }
    }
    for (const Message* message : kPutArchiveMessages) {
        texts.push_back(message->utf8);
    }
    for (const Message* message : kCommandLineMessages) {
        texts.push_back(message->utf8);
    }
    for (const Message* message : kInfoMessages) {
        if (std::string(message->utf8).rfind("d88info: ", 0) != 0) {
            texts.push_back(message->utf8);
        }
    }
    for (const Phrase* phrase : kPatchPhrases) {
        texts.push_back(phrase->utf8);
    }
    const TextReader japanese = {TextEncoding::Utf8, MessageLanguage::Japanese};
    for (int kind = 0; kind <= static_cast<int>(d88archive::Kind::kRawSectors); ++kind) {
        texts.push_back(KindPhrase(static_cast<d88archive::Kind>(kind), japanese));
    }
    static d88archive::Entry entry;
    const std::string other = "ディスク";  // a name without ASCII, so that only ours is scanned
    std::memcpy(entry.sharesWith, other.data(), other.size());
    entry.sharesWithLength = static_cast<std::int32_t>(other.size());
    for (int damage = 0; damage <= static_cast<int>(d88archive::Damage::kSharesData); ++damage) {
        texts.push_back(DamagePhrase(static_cast<d88archive::Damage>(damage), japanese));
        char formed[256];
        FormDamage(entry, static_cast<d88archive::Damage>(damage), japanese, formed, sizeof formed);
        texts.push_back(formed);
    }
    return texts;
}

// No English pasted into Japanese: the ASCII words of a Japanese text are names (the
// programs, the formats, the game's disks, a key), file names, options, numbers and
// the placeholders; any other is a phrase left untranslated.
TEST(Messages, JapaneseTextsHoldNoEnglish)
{
    const std::set<std::string> names = {
        // The programs, the image format and the game's disk numbers.
        "d88cut", "d88info", "d88put", "d88patch", "D88", "DiskNo",
        // Formats and checks, as Japanese text names them too.
        "zip", "LZH", "gzip", "7z", "xz", "bzip2", "tar", "RAR", "IMD", "TD0", "HFE", "SCP", "MFI",
        "DMK", "FDI", "NFD", "HDM", "BPS", "CRC", "MiB", "GiB",
        // The game's disks by their own names.
        "Real", "Fantasy", "Glassland", "Castle", "Moon", "Hill",
        // The operands of d88info's command line, and a key.
        "DISK", "TRACK", "Enter"};
    const auto isWord = [](char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    };
    std::size_t scanned = 0;
    for (const std::string& text : EveryJapaneseText()) {
        SCOPED_TRACE(text);
        ++scanned;
        for (std::size_t at = 0; at < text.size();) {
            if (!isWord(text[at])) {
                ++at;
                continue;
            }
            // A word, or a file name: words joined by dots.
            std::size_t end = at;
            bool fileName = false;
            while (end < text.size() &&
                   (isWord(text[end]) ||
                    (text[end] == '.' && end + 1 < text.size() && isWord(text[end + 1])))) {
                fileName = fileName || text[end] == '.';
                ++end;
            }
            const std::string word = text.substr(at, end - at);
            const char before = at > 0 ? text[at - 1] : ' ';
            const bool placeholder = before == '%' || before == '$';
            const bool option = before == '-';
            const bool number = word.find_first_not_of("0123456789") == std::string::npos;
            EXPECT_TRUE(placeholder || option || number || fileName || names.count(word) > 0)
                << "an English word in Japanese: " << word;
            at = end;
        }
    }
    EXPECT_GT(scanned, 150u);
}

// The phrases that messages take: the Shift_JIS bytes say what the UTF-8 text says, a
// Japanese phrase for every value, and the English reader keeps the archive's English.
TEST(Messages, PhrasesSayTheSameInEachForm)
{
    const TextReader utf8 = {TextEncoding::Utf8, MessageLanguage::Japanese};
    const TextReader english = {TextEncoding::ShiftJis, MessageLanguage::English};
    for (int value = 1; value <= static_cast<int>(d88archive::Kind::kRawSectors); ++value) {
        const auto kind = static_cast<d88archive::Kind>(value);
        SCOPED_TRACE(d88archive::KindName(kind));
        EXPECT_EQ(testing_support::FromShiftJis(KindPhrase(kind, kPipeReader)),
                  KindPhrase(kind, utf8));
        EXPECT_STRNE(KindPhrase(kind, utf8), "");
        EXPECT_STREQ(KindPhrase(kind, english), d88archive::KindName(kind));
    }
    EXPECT_STREQ(KindPhrase(d88archive::Kind::kNone, utf8), "");
    for (int value = 0; value <= static_cast<int>(d88archive::Damage::kSharesData); ++value) {
        const auto damage = static_cast<d88archive::Damage>(value);
        SCOPED_TRACE(d88archive::DamageText(damage));
        EXPECT_EQ(testing_support::FromShiftJis(DamagePhrase(damage, kPipeReader)),
                  DamagePhrase(damage, utf8));
        EXPECT_STRNE(DamagePhrase(damage, utf8), "");
        EXPECT_STREQ(DamagePhrase(damage, english), d88archive::DamageText(damage));
    }
    for (const Phrase* phrase : kPatchPhrases) {
        EXPECT_EQ(testing_support::FromShiftJis(phrase->shiftJis), phrase->utf8);
        EXPECT_STREQ(PhraseText(*phrase, english), phrase->english);
        EXPECT_STREQ(PhraseText(*phrase, kPipeReader), phrase->shiftJis);
    }
}
