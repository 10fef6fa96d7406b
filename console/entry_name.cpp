// SPDX-License-Identifier: MIT
#include "console/entry_name.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/shown_name.h"

namespace {

// How a name of that encoding is formed.
enum class Form : std::uint8_t {
    kShownStored,  // as stored where it is UTF-8 or Shift_JIS, escaped by the rule
    kShownUtf8,    // Shift_JIS converted to UTF-8, escaped by the rule
    kText,         // Shift_JIS converted to UTF-8, control characters left in
};

// Tries the readable forms first and returns from inside them. Whatever cannot be formed that way
// falls through to the last line, which shows the stored bytes escaped, so `text` is handed to
// some writer on every path.
void FormName(const std::uint8_t* bytes, std::size_t length, d88archive::NameEncoding encoding,
              Form form, char* text, std::size_t room)
{
    using d88archive::NameEncoding;
    const char* name = reinterpret_cast<const char*>(bytes);
    // `length` bounds the name, not a null. A null inside it would end the C string early, and two
    // different names could then read alike, so such a name is neither copied as text nor
    // converted.
    const bool holdsNull = std::memchr(name, 0, length) != nullptr;
    // These names need no conversion: their bytes go out in the encoding they already have.
    if (encoding == NameEncoding::kUtf8 ||
        (encoding == NameEncoding::kShiftJis && form == Form::kShownStored)) {
        // Only a UTF-8 name can get past this test, since the Shift_JIS half of the condition
        // above demands kShownStored.
        if (form != Form::kText) {
            ShowName(name, length,
                     encoding == NameEncoding::kUtf8 ? NameText::kUtf8 : NameText::kShiftJis, text,
                     room);
            return;
        }
        // The text is copied whole or not at all: `length < room` keeps one byte for the null. A
        // name of 10 bytes needs a room of 11; with 10 it falls through to the escaped form.
        if (!holdsNull && length < room) {
            std::memcpy(text, name, length);
            text[length] = '\0';
            return;
        }
    } else if (encoding == NameEncoding::kShiftJis && !holdsNull && length <= kMaxShiftJisBytes) {
        // ShiftJisToUtf8 reads up to a null, which the entry's name does not carry, so it works on
        // a copy with one added. The length test above keeps the copy within the array.
        char stored[kMaxShiftJisBytes + 1];
        std::memcpy(stored, name, length);
        stored[length] = '\0';
        // Each Shift_JIS byte gives three bytes of UTF-8 at most.
        char converted[3 * kMaxShiftJisBytes + 1];
        // The conversion is for the whole name or none of it: one invalid byte makes it false, and
        // the name is then shown from its stored bytes.
        if (ShiftJisToUtf8(stored, converted, sizeof converted)) {
            const std::size_t size = std::strlen(converted);
            // From here on the name is UTF-8, so ShowName must be told kUtf8, not the encoding it
            // was stored in.
            if (form != Form::kText) {
                ShowName(converted, size, NameText::kUtf8, text, room);
                return;
            }
            if (size < room) {
                // One byte more than the length, to bring the converter's null along.
                std::memcpy(text, converted, size + 1);
                return;
            }
        }
    }
    // Reached by names in neither encoding, by Shift_JIS to be converted that holds a null, is too
    // long or fails to convert, and by kText names that hold a null or do not fit. It takes the
    // stored bytes, never a half-made conversion.
    ShowName(name, length, NameText::kBytes, text, room);
}

void FormEntry(const d88archive::Entry& entry, Form form, char* text, std::size_t room)
{
    FormName(entry.name, static_cast<std::size_t>(entry.nameLength), entry.encoding, form, text,
             room);
}

// An archive's word and its Japanese phrase, in both of the messages' encodings.
template <typename Value>
struct Words {
    // The key that Phrase searches for; the order of a table's rows carries no meaning.
    Value value;
    const char* shiftJis;
    // Serves a Windows console as well as a UTF-8 terminal.
    const char* utf8;
};

// A hex escape in C++ takes every hex digit that follows it, so a literal is closed and reopened
// where the next byte is written as a letter from A to F: "\x83" "f" is two bytes, while "\x83f"
// would be one escape too large for a char. Keep these breaks when editing. A letter such as the k
// in "\x8Fk" needs none.
constexpr Words<d88archive::Damage> kDamageWords[] = {
    {d88archive::Damage::kNone, "\x91\xB9\x8F\x9D\x82\xC8\x82\xB5", "損傷なし"},
    {d88archive::Damage::kCrc,
     "CRC \x82\xAA\x83"
     "f\x81[\x83^\x82\xC6\x88\xEA\x92v\x82\xB5\x82\xDC\x82\xB9\x82\xF1",
     "CRC がデータと一致しません"},
    {d88archive::Damage::kSize,
     "\x83T\x83"
     "C\x83Y\x82\xAA\x83"
     "A\x81[\x83J\x83"
     "C\x83u\x82\xCC\x8BL\x98^\x82\xC6\x88\xEA\x92v\x82\xB5\x82\xDC\x82\xB9\x82\xF1",
     "サイズがアーカイブの記録と一致しません"},
    {d88archive::Damage::kBadData,
     "\x88\xB3\x8Fk\x83"
     "f\x81[\x83^\x82\xAA\x89\xF3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7",
     "圧縮データが壊れています"},
    {d88archive::Damage::kCutOff,
     "\x83G\x83\x93\x83g\x83\x8A\x82\xCC\x93r\x92\x86\x82\xC5\x83"
     "A\x81[\x83J\x83"
     "C\x83u\x82\xAA\x8FI\x82\xED\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB7",
     "エントリの途中でアーカイブが終わっています"},
    {d88archive::Damage::kBadHeader,
     "\x83w\x83"
     "b\x83_\x82\xAA\x89\xF3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7",
     "ヘッダが壊れています"},
    {d88archive::Damage::kEntryLimit,
     "\x93W\x8AJ\x82\xB7\x82\xE9\x82\xC6 256 MiB \x82\xF0\x92\xB4\x82\xA6\x82\xDC\x82\xB7",
     "展開すると 256 MiB を超えます"},
    {d88archive::Damage::kArchiveLimit,
     "\x83"
     "A\x81[\x83J\x83"
     "C\x83u\x82\xF0\x93W\x8AJ\x82\xB7\x82\xE9\x82\xC6 1 GiB "
     "\x82\xF0\x92\xB4\x82\xA6\x82\xDC\x82\xB7",
     "アーカイブを展開すると 1 GiB を超えます"},
    {d88archive::Damage::kNotReadable,
     "\x93\xC7\x82\xDD\x8Fo\x82\xB9\x82\xC8\x82\xA2\x83G\x83\x93\x83g\x83\x8A\x82\xC5\x82\xB7",
     "読み出せないエントリです"},
    {d88archive::Damage::kReadFailed,
     "\x83"
     "A\x81[\x83J\x83"
     "C\x83u\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82"
     "\xBD",
     "アーカイブを読み込めませんでした"},
    {d88archive::Damage::kScratchFailed,
     "\x88\xEA\x8E\x9E\x83t\x83@\x83"
     "C\x83\x8B\x82\xF0\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82"
     "\xBD",
     "一時ファイルを書き込めませんでした"},
    {d88archive::Damage::kSharesData,
     "\x83"
     "f\x81[\x83^"
     "\x82\xF0\x95\xCA\x82\xCC\x83G\x83\x93\x83g\x83\x8A\x82\xC6\x8B\xA4\x97L\x82\xB5\x82\xC4\x82"
     "\xA2\x82\xDC\x82\xB7",
     "データを別のエントリと共有しています"},
};

// Noun phrases, which fit the "%s です" of kOtherArchiveMessage and kOtherDiskImageMessage. The
// literals are broken after hex escapes as in kDamageWords.
constexpr Words<d88archive::Kind> kKindWords[] = {
    {d88archive::Kind::kZip,
     "zip \x83"
     "A\x81[\x83J\x83"
     "C\x83u",
     "zip アーカイブ"},
    {d88archive::Kind::kLzh,
     "LZH \x83"
     "A\x81[\x83J\x83"
     "C\x83u",
     "LZH アーカイブ"},
    {d88archive::Kind::kGzip,
     "gzip \x83t\x83@\x83"
     "C\x83\x8B",
     "gzip ファイル"},
    {d88archive::Kind::kSevenZip,
     "7z \x83"
     "A\x81[\x83J\x83"
     "C\x83u",
     "7z アーカイブ"},
    {d88archive::Kind::kRar,
     "RAR \x83"
     "A\x81[\x83J\x83"
     "C\x83u",
     "RAR アーカイブ"},
    {d88archive::Kind::kXz,
     "xz \x83t\x83@\x83"
     "C\x83\x8B",
     "xz ファイル"},
    {d88archive::Kind::kBzip2,
     "bzip2 \x83t\x83@\x83"
     "C\x83\x8B",
     "bzip2 ファイル"},
    {d88archive::Kind::kTar,
     "tar \x83"
     "A\x81[\x83J\x83"
     "C\x83u",
     "tar アーカイブ"},
    {d88archive::Kind::kImd,
     "IMD \x83"
     "f\x83"
     "B\x83X\x83N\x83"
     "C\x83\x81\x81[\x83W",
     "IMD ディスクイメージ"},
    {d88archive::Kind::kTd0,
     "TD0 \x83"
     "f\x83"
     "B\x83X\x83N\x83"
     "C\x83\x81\x81[\x83W",
     "TD0 ディスクイメージ"},
    {d88archive::Kind::kHfe,
     "HFE \x83"
     "f\x83"
     "B\x83X\x83N\x83"
     "C\x83\x81\x81[\x83W",
     "HFE ディスクイメージ"},
    {d88archive::Kind::kScp,
     "SCP \x83t\x83\x89\x83"
     "b\x83N\x83X\x83"
     "C\x83\x81\x81[\x83W",
     "SCP フラックスイメージ"},
    {d88archive::Kind::kMfi,
     "MFI \x83"
     "f\x83"
     "B\x83X\x83N\x83"
     "C\x83\x81\x81[\x83W",
     "MFI ディスクイメージ"},
    {d88archive::Kind::kDmk,
     "DMK \x83"
     "f\x83"
     "B\x83X\x83N\x83"
     "C\x83\x81\x81[\x83W",
     "DMK ディスクイメージ"},
    {d88archive::Kind::kFdi,
     "FDI \x83"
     "f\x83"
     "B\x83X\x83N\x83"
     "C\x83\x81\x81[\x83W",
     "FDI ディスクイメージ"},
    {d88archive::Kind::kNfd,
     "NFD \x83"
     "f\x83"
     "B\x83X\x83N\x83"
     "C\x83\x81\x81[\x83W",
     "NFD ディスクイメージ"},
    {d88archive::Kind::kHdm,
     "\x83Z\x83N\x83^\x82\xF0\x82\xBB\x82\xCC\x82\xDC\x82\xDC\x95\xC0\x82\xD7\x82\xBD\x83_"
     "\x83\x93\x83v (HDM)",
     "セクタをそのまま並べたダンプ (HDM)"},
    {d88archive::Kind::kRawSectors,
     "\x83Z\x83N\x83^\x82\xF0\x82\xBB\x82\xCC\x82\xDC\x82\xDC\x95\xC0\x82\xD7\x82\xBD\x83_"
     "\x83\x93\x83v",
     "セクタをそのまま並べたダンプ"},
};

// The damage kSharesData with the other entry's name in place of %s.
constexpr Words<d88archive::Damage> kSharesDataWith = {
    d88archive::Damage::kSharesData,
    "\x83"
    "f\x81[\x83^\x82\xF0 %s \x82\xC6\x8B\xA4\x97L\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7",
    "データを %s と共有しています",
};

// `count` is deduced from the array, so a row added to a table is searched with no other change.
template <typename Value, std::size_t count>
const char* Phrase(const Words<Value> (&table)[count], Value value, TextEncoding encoding)
{
    for (const Words<Value>& words : table) {
        if (words.value == value) {
            // Everything but ShiftJis takes the UTF-8 phrase, WindowsConsole too: WriteUtf8 turns
            // it into UTF-16 on the way out.
            return encoding == TextEncoding::ShiftJis ? words.shiftJis : words.utf8;
        }
    }
    // A value without a row gives an empty phrase rather than null, so the result can go straight
    // to a %s. A new Kind or Damage needs its row here to be named in Japanese.
    return "";
}

}  // namespace

const char* KindPhrase(d88archive::Kind kind, TextReader reader)
{
    // English comes from the archive library's own names, and the encoding plays no part in it.
    if (reader.language == MessageLanguage::English) {
        return d88archive::KindName(kind);
    }
    return Phrase(kKindWords, kind, reader.encoding);
}

// Gives the general phrase only; for kSharesData, FormDamage can also name the other entry.
const char* DamagePhrase(d88archive::Damage damage, TextReader reader)
{
    if (reader.language == MessageLanguage::English) {
        return d88archive::DamageText(damage);
    }
    return Phrase(kDamageWords, damage, reader.encoding);
}

void FormEntryName(const d88archive::Entry& entry, char* text, std::size_t room)
{
    // The form follows standard error's encoding, which is decided once per process, so the result
    // suits messages written there and not necessarily standard output.
    FormEntry(
        entry,
        StandardErrorEncoding() == TextEncoding::ShiftJis ? Form::kShownStored : Form::kShownUtf8,
        text, room);
}

// Does not ask what any stream wants: a Shift_JIS name is converted even when standard error is a
// pipe.
void FormEntryNameUtf8(const d88archive::Entry& entry, char* text, std::size_t room)
{
    FormEntry(entry, Form::kShownUtf8, text, room);
}

// Control characters stay in, so the result is not meant for a terminal as it stands. A name that
// cannot be given as text still comes out escaped.
void FormEntryText(const d88archive::Entry& entry, char* text, std::size_t room)
{
    FormEntry(entry, Form::kText, text, room);
}

// For names that come without a recorded encoding: it is judged from the bytes, then the name
// takes the same path as an entry's.
void FormInputName(const char* name, std::size_t length, TextEncoding stream, char* text,
                   std::size_t room)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name);
    // The judges take a 32-bit count. A longer name is judged by its first 2,147,483,647 bytes,
    // but FormName still gets its full length.
    const std::int32_t judged = length > static_cast<std::size_t>(INT32_MAX)
                                    ? INT32_MAX
                                    : static_cast<std::int32_t>(length);
    // A folder's names are UTF-8 where the system keeps its names so (Windows' wide
    // names reach the program as UTF-8 too); Shift_JIS only where they are not UTF-8.
    using d88archive::NameEncoding;
    // UTF-8 must be asked first, because its bytes can also pair up as Shift_JIS: "ああ" is E3 81 82
    // E3 81 82, which reads as the pairs E3 81, 82 E3 and 81 82 too. Plain ASCII counts as UTF-8.
    const NameEncoding encoding = d88archive::IsUtf8(bytes, judged)       ? NameEncoding::kUtf8
                                  : d88archive::IsShiftJis(bytes, judged) ? NameEncoding::kShiftJis
                                                                          : NameEncoding::kEscaped;
    FormName(bytes, length, encoding,
             stream == TextEncoding::ShiftJis ? Form::kShownStored : Form::kShownUtf8, text, room);
}

void FormDamage(const d88archive::Entry& entry, d88archive::Damage damage, TextReader reader,
                char* text, std::size_t room)
{
    if (room == 0) {
        return;
    }
    // Without a recorded name, kSharesData falls to the general phrase at the end, like every
    // other damage.
    if (damage == d88archive::Damage::kSharesData && entry.sharesWithLength > 0) {
        // Four bytes for each byte that sharesWith can hold, more than the three that a converted
        // Shift_JIS byte may take, and one for the null. The sizeof counts bytes of name only
        // while sharesWith is an array of them, not a pointer.
        char name[4 * sizeof entry.sharesWith + 1];
        // The reader's encoding shapes the name even where the sentence around it is English.
        FormInputName(entry.sharesWith, static_cast<std::size_t>(entry.sharesWithLength),
                      reader.encoding, name, sizeof name);
        const char* format = reader.language == MessageLanguage::English
                                 ? "it shares its data with %s"
                             : reader.encoding == TextEncoding::ShiftJis ? kSharesDataWith.shiftJis
                                                                         : kSharesDataWith.utf8;
        // Each of the three formats must hold "%s", or `mark` is null. The search cannot hit half
        // a character in the Shift_JIS one, whose second bytes start at 0x40, above '%' (0x25).
        const char* mark = std::strstr(format, "%s");
        // Puts together what stands before the mark, the name, and what stands behind it. In
        // English the first part is 24 bytes and the last is empty; in Japanese the sentence goes
        // on after the name. The whole is cut to `room`.
        std::snprintf(text, room, "%.*s%s%s", static_cast<int>(mark - format), format, name,
                      mark + 2);
        return;
    }
    std::snprintf(text, room, "%s", DamagePhrase(damage, reader));
}

void FormDamage(const d88archive::Entry& entry, d88archive::Damage damage, TextEncoding stream,
                char* text, std::size_t room)
{
    // With English fixed, `stream` decides only how the other entry's name is written.
    FormDamage(entry, damage, TextReader{stream, MessageLanguage::English}, text, room);
}
