#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/readers/dbase/dbase_words.h"

namespace ledra::readers {

// A table that cannot be read as it claims to be: the message names the
// file and what does not fit (in Spanish, for the user).
class DbfError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The header families the reader knows, from the table's first byte.
enum class DbfKind { DBase3, DBase4, FoxPro, VisualFoxPro };

struct DbfField {
    std::string name;  // as stored (upper case in practice)
    char type = 'C';
    std::uint32_t offset = 0;  // from the start of the record; the deletion mark is byte 0
    std::uint32_t length = 0;
    std::uint8_t decimals = 0;
    bool binary = false;  // Visual FoxPro "no code page translation"
    bool system = false;  // Visual FoxPro hidden field (_NullFlags)
};

struct DbfDate {
    int year = 0;
    int month = 0;
    int day = 0;
    friend bool operator==(const DbfDate&, const DbfDate&) = default;
};

struct DbfDateTime {
    DbfDate date;
    int msecsOfDay = 0;
    friend bool operator==(const DbfDateTime&, const DbfDateTime&) = default;
};

// A field's value: empty (blank number, date or logical), text in UTF-8,
// number (double, or integer for N without decimals and for I), logical,
// date or date-time.
using DbfValue =
    std::variant<std::monostate, std::string, double, std::int64_t, bool, DbfDate, DbfDateTime>;

// Reads a dBASE III/IV, FoxPro or Visual FoxPro table record by record in
// file order, skipping the records flagged deleted.
//
// The header is checked against the file before any record is given: a
// record length that is not the sum of the fields, a field that runs past
// the record or a file shorter than the records the header counts are a
// DbfError, never a read past the end. Text is converted to UTF-8 from the
// code page the header's language byte names (Windows-1252 when it names
// none). Memo fields are read from the .dbt/.fpt file next to the table.
// Values are decoded only when asked for, so reading a table costs little
// more than reading its bytes.
class DbfTable {
  public:
    // memoFile: the memo file when it is not the .dbt/.fpt beside the table
    // (its format then follows its extension, or the table's family).
    explicit DbfTable(const std::filesystem::path& file, std::filesystem::path memoFile = {});
    ~DbfTable();
    DbfTable(const DbfTable&) = delete;
    DbfTable& operator=(const DbfTable&) = delete;

    const std::filesystem::path& file() const { return file_; }
    DbfKind kind() const { return kind_; }
    // The code page text is read in (1252, 850, 437...).
    int codePage() const { return codePage_; }
    // Records the header counts, deleted ones included.
    std::uint32_t recordCount() const { return recordCount_; }
    const std::vector<DbfField>& fields() const { return fields_; }
    // Index of the field of that name (case ignored), -1 when absent.
    int fieldIndex(std::string_view name) const;
    // Visual FoxPro: the database container the table belongs to (empty
    // for a free table).
    const std::string& backlink() const { return backlink_; }

    // Moves to the next record not flagged deleted; false at the end.
    bool next();
    // Back to before the first record.
    void rewind();
    // Position of the record in hand in the file (1 for the first).
    std::uint32_t recordNumber() const { return current_; }

    // The value of a field of the record in hand. Throws DbfError naming
    // the field and the record when its bytes are not of its type.
    DbfValue value(int field) const;
    // The raw bytes of a field of the record in hand.
    std::string_view raw(int field) const;

    // Typed reads of a field of the record in hand, for importers that read
    // many records: they give what dbfText, dbfNumber and dbfLogical give
    // for value(field), and the same DbfError, without building a DbfValue.
    // text: the view stays valid until the next record or the next text()
    // of the same field (plain ASCII is a view into the record itself).
    std::string_view text(int field) const;
    double number(int field) const;
    bool logical(int field) const;
    // A D or T field's date; empty when blank (or of another type).
    std::optional<DbfDate> date(int field) const;

  private:
    // What the record buffer keeps readable in front of the first record:
    // a field of up to 16 bytes is read as the 16 bytes that end where it
    // ends, text and numbers a word at a time.
    static constexpr std::size_t kFrontPad = 16;

    // The slow paths of next() and of the typed reads (a record outside the
    // read-ahead block or deleted; a value that is not in its plain form).
    bool nextOutOfBlock();
    std::string_view textOther(int field) const;
    double numberOther(int field) const;
    bool logicalOther(int field) const;
    std::optional<DbfDate> dateOther(int field) const;
    void readHeader();
    std::string decodeText(std::string_view bytes, bool binary) const;
    // The field asked for, when there is a record in hand.
    const DbfField& fieldOf(int field) const {
        if (!record_ || field < 0 || static_cast<std::size_t>(field) >= fields_.size())
            failAccess(field);
        return fields_[static_cast<std::size_t>(field)];
    }
    [[noreturn]] void failAccess(int field) const;
    // number() without the memory of the last value.
    double readNumber(int field) const;
    // number() of what is not a plain number: through value().
    [[gnu::noinline]] double numberOfValue(int field) const;
    std::string memo(const DbfField& field, std::string_view raw) const;
    [[noreturn]] void fail(const std::string& why) const;
    [[noreturn]] void failField(const DbfField& field, const std::string& why) const;

    struct Memo;

    std::filesystem::path file_;
    std::filesystem::path memoFile_;
    int fd_ = -1;
    std::uint64_t fileSize_ = 0;
    DbfKind kind_ = DbfKind::DBase3;
    int version_ = 0;
    int codePage_ = 1252;
    void* iconv_ = nullptr;  // iconv_t for pages other than 1252
    std::uint32_t recordCount_ = 0;
    std::uint32_t headerLength_ = 0;
    std::uint32_t recordLength_ = 0;
    std::vector<DbfField> fields_;
    std::string backlink_;

    // Records read ahead: buffer_ holds [bufferFirst_, bufferFirst_ + bufferCount_).
    std::vector<char> buffer_;
    std::uint32_t bufferFirst_ = 0;
    std::uint32_t bufferCount_ = 0;
    std::uint32_t current_ = 0;  // 0 before the first
    const char* record_ = nullptr;
    mutable std::unique_ptr<Memo> memo_;
    // text(): the decoded text of each field when it is not plain ASCII.
    mutable std::vector<std::string> texts_;
    // number(): per N/F field of up to 16 bytes, its last bytes and value
    // (masks select the field's bytes from the 16 that end where it ends;
    // maskHigh 0 for the other fields).
    struct LastNumber {
        std::uint64_t maskLow = 0, maskHigh = 0, low = 0, high = 0;
        double value = 0;
        bool known = false;
    };
    mutable std::vector<LastNumber> numbers_;
};

// The common cases of next() and the typed reads, inline: an import calls
// them for every field of every record.

inline bool DbfTable::next() {
    // Unsigned: large when the next record is before the block.
    const std::uint32_t enBloque = current_ - bufferFirst_;
    if (current_ < recordCount_ && enBloque < bufferCount_) {
        const char* r = buffer_.data() + kFrontPad + std::size_t(enBloque) * recordLength_;
        if (r[0] == ' ') {
            record_ = r;
            ++current_;
            return true;
        }
    }
    return nextOutOfBlock();
}

inline std::string_view DbfTable::text(int field) const {
    const DbfField& f = fieldOf(field);
    if (std::string_view r;
        f.type == 'C' && dbase_words::plainText(record_ + f.offset, f.length, r))
        return r;
    return textOther(field);
}

inline double DbfTable::number(int field) const {
    const DbfField& f = fieldOf(field);
    // A column often repeats the value of the record before (zeros, the entry
    // number on each line of an entry): the same bytes give the same number.
    const LastNumber& m = numbers_[static_cast<std::size_t>(field)];
    const char* end = record_ + f.offset + f.length;
    if (m.known && (dbase_words::load8(end - 8) & m.maskHigh) == m.high &&
        (dbase_words::load8(end - 16) & m.maskLow) == m.low)
        return m.value;
    return numberOther(field);
}

inline bool DbfTable::logical(int field) const {
    const DbfField& f = fieldOf(field);
    if (f.type != 'L')
        return logicalOther(field);
    return dbase_words::logicalTrue(record_[f.offset]);
}

inline std::optional<DbfDate> DbfTable::date(int field) const {
    const DbfField& f = fieldOf(field);
    // Eight digits of a real date ("00000000" is not one: value() reads it
    // as empty).
    if (int y, m, d; f.type == 'D' && f.length == 8 &&
                     dbase_words::eightDigitDate(dbase_words::load8(record_ + f.offset), y, m, d) &&
                     dbase_words::validDate(y, m, d))
        return DbfDate{y, m, d};
    return dateOther(field);
}

// Helpers for importers: a value as text (numbers in their shortest form,
// dates as yyyy-mm-dd, logicals "T"/"F"), as a number (0 for empty, text
// parsed), and as a logical (false for empty).
std::string dbfText(const DbfValue& value);
double dbfNumber(const DbfValue& value);
bool dbfLogical(const DbfValue& value);

}  // namespace ledra::readers
