/*
 * Reads dBASE and FoxPro tables one record at a time and turns each field's fixed-width bytes into
 * typed values. The constructor checks the header and the field descriptors. It also builds
 * per-field byte masks and, when the code page needs one, a text converter. nextOutOfBlock fills a
 * block buffer with consecutive records and points record_ at the next live one; value and the
 * typed *Other readers then decode fields of that current record. Memo fields open their .dbt or
 * .fpt file on first use, and dbfText, dbfNumber and dbfLogical coerce any DbfValue to text,
 * number or truth.
 */
#include "platform/readers/dbase/dbase_table.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/db/windows1252.h"
#include "platform/readers/dbase/dbase_words.h"
#include "platform/readers/text_exports/windows1252.h"

namespace ledra::readers {

using namespace dbase_words;

namespace {

// Target size of one read block; nextOutOfBlock fits as many whole records as this allows, and at
// least one. With 100-byte records that is 262144 / 100 = 2621 records per batch.
constexpr std::size_t kBufferBytes = 256 * 1024;
// Upper bound on one memo's length. It applies both to a length read from a block header and to a
// dBASE III memo scanned for its terminator, so a damaged length cannot demand an unbounded
// allocation.
constexpr std::uint64_t kMaxMemoBytes = 64ull * 1024 * 1024;

// Little-endian and big-endian readers over raw header, field and memo bytes; be32 is used only
// for the FPT memo block length.
std::uint32_t le16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}
// Assembles the eight bytes from the last one down, so byte 7 becomes the top byte; the cast to
// signed gives two's-complement values for currency fields.
std::int64_t le64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return static_cast<std::int64_t>(v);
}

// Code page of a dBASE language driver byte; 0 when the byte names none.
int codePageOf(unsigned char id) {
    // Bytes not listed return 0, which readHeader turns into 1252, the page decodeText converts
    // with its own table instead of iconv.
    switch (id) {
        case 0x01:
        case 0x09:
        case 0x0B:
        case 0x0D:
        case 0x0F:
        case 0x11:
        case 0x15:
        case 0x18:
        case 0x19:
        case 0x1B:
            return 437;
        case 0x02:
        case 0x0A:
        case 0x0E:
        case 0x10:
        case 0x12:
        case 0x14:
        case 0x16:
        case 0x1A:
        case 0x1D:
        case 0x25:
        case 0x37:
            return 850;
        case 0x03:
        case 0x57:
        case 0x58:
        case 0x59:
            return 1252;
        case 0x08:
        case 0x17:
        case 0x66:
            return 865;
        case 0x1C:
            return 863;
        case 0x1F:
        case 0x22:
        case 0x23:
        case 0x40:
        case 0x64:
            return 852;
        case 0x24:
            return 860;
        case 0x26:
        case 0x65:
            return 866;
        case 0x67:
            return 861;
        case 0x6A:
            return 737;
        case 0x6B:
            return 857;
        case 0x7D:
            return 1255;
        case 0x7E:
            return 1256;
        case 0xC8:
            return 1250;
        case 0xC9:
            return 1251;
        case 0xCA:
            return 1254;
        case 0xCB:
            return 1253;
        default:
            return 0;
    }
}

// Strips trailing spaces and NUL bytes, the fillers left after a field's text; an all-filler field
// gives an empty view.
std::string_view trimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}
// Trims both ends, for numbers, dates and memo block numbers whose digits may sit behind blanks.
std::string_view trim(std::string_view s) {
    s = trimRight(s);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0'))
        s.remove_prefix(1);
    return s;
}

using db::appendUtf8;

// Gregorian date of a Julian day number.
DbfDate fromJulianDay(std::int64_t jd) {
    // Integer-only conversion where every division truncates. Traced for day 2451545: l=2520114,
    // n=68, l=36465, i=99, l=337, j=11, day=1, month=1, year=2000, so the result is 2000-01-01.
    std::int64_t l = jd + 68569;
    const std::int64_t n = 4 * l / 146097;
    l = l - (146097 * n + 3) / 4;
    const std::int64_t i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    const std::int64_t j = 80 * l / 2447;
    const int day = static_cast<int>(l - 2447 * j / 80);
    l = j / 11;
    const int month = static_cast<int>(j + 2 - 12 * l);
    const int year = static_cast<int>(100 * (n - 49) + i + l);
    return {year, month, day};
}

// A number field's trimmed text read without the general parser when it
// is plain: an optional '-', 1 to 15 digits, and at most one '.' with
// digits on both sides. The digits then make an exact double, and so does
// the power of ten, so their IEEE quotient is the correctly rounded value,
// the one std::from_chars gives for the same text.
struct PlainNumber {
    // Blank means nothing to read (empty, "." or "-"), which value reports as no value; Other
    // sends the text on to std::from_chars.
    enum Kind { Blank, Integer, Decimal, Other } kind = Other;
    std::int64_t integer = 0;
    double decimal = 0;
};

PlainNumber plainNumber(std::string_view t, std::uint8_t decimals) {
    // Exact powers of ten up to 1e15, indexed by the count of digits after the point, which the
    // loop below caps at 15.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    PlainNumber n;
    if (t.empty() || t == "." || t == "-") {
        n.kind = PlainNumber::Blank;
        return n;
    }
    // A leading '+' is dropped here, so "+7" reads as 7; plainNumberFast rejects the sign and
    // leaves such text to this function by way of value.
    if (t.front() == '+')
        t.remove_prefix(1);
    std::size_t i = 0;
    const bool negative = !t.empty() && t.front() == '-';
    if (negative)
        ++i;
    std::int64_t digits = 0;
    int count = 0, before = 0, after = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            digits = digits * 10 + (c - '0');
            (point ? after : before)++;
            // Stopping at a sixteenth digit keeps digits at most 999,999,999,999,999, below 2^53,
            // where every integer is an exact double.
            if (++count > 15)
                return n;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return n;
        }
    }
    // Rejects text like "-.5" or "5.": at least one digit must precede the point, and a point
    // needs digits after it too.
    if (before == 0 || (point && after == 0))
        return n;
    // An integer needs both no point in the text and zero declared decimals; "42" in a field with
    // 2 decimals becomes the double 42.0 instead.
    if (!point && decimals == 0) {
        n.kind = PlainNumber::Integer;
        n.integer = negative ? -digits : digits;
        return n;
    }
    n.kind = PlainNumber::Decimal;
    // Example "-3.25": digits 325, after 2, 325 / 1e2 = 3.25, then negated.
    const double v = static_cast<double>(digits) / kPowers[after];
    n.decimal = negative ? -v : v;
    return n;
}

// A D field's eight digits as a date; false when they are not eight digits.
bool plainDate(std::string_view r, DbfDate& out) {
    // load8 and eightDigitDate come from dbase_words; any size other than eight falls through to
    // the slower parse in value.
    return r.size() == 8 && eightDigitDate(load8(r.data()), out.year, out.month, out.day);
}

// A number field read in one pass when it is plain: blanks, an optional
// '-', 1 to 15 digits with at most one '.' that has digits on both sides,
// blanks. Gives what plainNumber gives for its trimmed text; false when
// the text is anything else (the general path then decides).
bool plainNumberFast(const char* p, const char* e, std::uint8_t decimals, double& out) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // Leading blanks are skipped a word at a time while the next eight bytes equal kSpaces, then
    // byte by byte, so a wide, mostly empty field costs few comparisons.
    while (e - p >= 8 && load8(p) == kSpaces)
        p += 8;
    while (p < e && *p == ' ')
        ++p;
    // An all-blank field reads 0.0 here, the same number dbfNumber gives for the no-value result
    // value returns on the general path.
    if (p == e) {
        out = 0.0;
        return true;
    }
    const bool negative = *p == '-';
    if (negative)
        ++p;
    std::uint64_t digits = 0;
    const char* inicio = p;
    // The unsigned subtraction maps every non-digit, '+' and NUL included, to 10 or more, which
    // ends the run.
    while (p < e && static_cast<unsigned>(*p - '0') < 10)
        digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
    const long before = p - inicio;
    long after = 0;
    const bool point = p < e && *p == '.';
    if (point) {
        inicio = ++p;
        while (p < e && static_cast<unsigned>(*p - '0') < 10)
            digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
        after = p - inicio;
    }
    while (p < e && *p == ' ')
        ++p;
    // Digits may wrap in the 64-bit accumulator on very long runs, but any run over 15 digits is
    // rejected here before digits is used. Trailing non-blank bytes also fail, and readNumber then
    // goes through numberOfValue.
    if (p != e || before == 0 || (point && after == 0) || before + after > 15)
        return false;
    // Same integer rule as plainNumber: no point and zero declared decimals.
    if (!point && decimals == 0) {
        const auto v = static_cast<std::int64_t>(digits);
        out = static_cast<double>(negative ? -v : v);
        return true;
    }
    // 0 and whole numbers need no division.
    const double v = digits == 0 || after == 0 ? static_cast<double>(digits)
                                               : static_cast<double>(digits) / kPowers[after];
    out = negative ? -v : v;
    return true;
}

}  // namespace

// The memo file of a table, opened on first use.
struct DbfTable::Memo {
    // fd is -1 until memo() opens the file. blockSize stays 512 unless an FPT or dBASE IV header
    // sets it, and fpt and dbase4 choose how a block's length is found.
    int fd = -1;
    std::uint64_t size = 0;
    std::uint32_t blockSize = 512;
    bool fpt = false;
    bool dbase4 = false;
    std::filesystem::path path;
    ~Memo() {
        if (fd >= 0)
            ::close(fd);
    }
};

// A constructor that throws never runs the destructor, so the catch closes the descriptor and any
// converter readHeader opened before rethrowing.
DbfTable::DbfTable(const std::filesystem::path& file, std::filesystem::path memoFile)
    : file_(file), memoFile_(std::move(memoFile)) {
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        throw DbfError("No se puede abrir la tabla " + file.string() + ": " + std::strerror(errno));
    try {
        struct stat st {};
        if (::fstat(fd_, &st) != 0)
            fail(std::strerror(errno));
        fileSize_ = static_cast<std::uint64_t>(st.st_size);
        readHeader();
    } catch (...) {
        if (iconv_)
            ::iconv_close(static_cast<iconv_t>(iconv_));
        ::close(fd_);
        throw;
    }
}

DbfTable::~DbfTable() {
    if (iconv_)
        ::iconv_close(static_cast<iconv_t>(iconv_));
    if (fd_ >= 0)
        ::close(fd_);
}

// Every read error goes through here as a DbfError naming the table; the call never returns.
void DbfTable::fail(const std::string& why) const {
    throw DbfError("La tabla " + file_.string() + " no se puede leer: " + why);
}

void DbfTable::failField(const DbfField& field, const std::string& why) const {
    // nextOutOfBlock has already advanced current_ past the record, so it holds that record's
    // 1-based number.
    fail("el campo " + field.name + " del registro " + std::to_string(current_) + " " + why);
}

void DbfTable::readHeader() {
    // Fixed header bytes used: version at 0, record count at 4, header length at 8, record length
    // at 10, language driver at 29.
    if (fileSize_ < 32)
        fail("el fichero tiene " + std::to_string(fileSize_) +
             " bytes, menos que una cabecera de dBASE");
    unsigned char fixed[32];
    if (::pread(fd_, fixed, 32, 0) != 32)
        fail("no se pudo leer la cabecera");
    version_ = fixed[0];
    switch (version_) {
        case 0x03:
        case 0x83:
            kind_ = DbfKind::DBase3;
            break;
        case 0x04:
        case 0x05:
        case 0x43:
        case 0x63:
        case 0x7B:
        case 0x8B:
        case 0xCB:
            kind_ = DbfKind::DBase4;
            break;
        case 0x02:
        case 0xF5:
        case 0xFB:
            kind_ = DbfKind::FoxPro;
            break;
        case 0x30:
        case 0x31:
        case 0x32:
            kind_ = DbfKind::VisualFoxPro;
            break;
        default: {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", version_);
            fail(std::string("no es una tabla dBASE ni FoxPro (primer byte ") + hex + ")");
        }
    }
    recordCount_ = le32(fixed + 4);
    headerLength_ = le16(fixed + 8);
    recordLength_ = le16(fixed + 10);
    const int pagina = codePageOf(fixed[29]);
    codePage_ = pagina == 0 ? 1252 : pagina;

    // 33 is the 32-byte fixed part plus the 0x0D that ends the field list, the least a header can
    // hold.
    if (headerLength_ < 33 || headerLength_ > fileSize_)
        fail("la cabecera dice medir " + std::to_string(headerLength_) +
             " bytes y el fichero tiene " + std::to_string(fileSize_));
    if (recordLength_ < 1)
        fail("la longitud de registro de la cabecera es 0");
    std::vector<unsigned char> header(headerLength_);
    if (::pread(fd_, header.data(), headerLength_, 0) != static_cast<ssize_t>(headerLength_))
        fail("no se pudo leer la cabecera");

    // Each field descriptor is 32 bytes, starting right after the fixed header; offset starts at 1
    // because byte 0 of every record is its deletion marker.
    std::uint32_t pos = 32;
    std::uint32_t offset = 1;
    while (true) {
        if (pos >= headerLength_)
            fail("la descripción de los campos no termina dentro de la cabecera");
        if (header[pos] == 0x0D)
            break;
        if (pos + 32 > headerLength_)
            fail("la descripción de los campos pasa del final de la cabecera");
        const unsigned char* d = header.data() + pos;
        DbfField f;
        const char* nombre = reinterpret_cast<const char*>(d);
        // Names take up to 11 bytes, cut at the first NUL.
        f.name.assign(nombre, strnlen(nombre, 11));
        f.type = static_cast<char>(std::toupper(d[11]));
        f.length = d[16];
        f.decimals = d[17];
        if (kind_ == DbfKind::VisualFoxPro) {
            f.system = (d[18] & 0x01) != 0;
            f.binary = (d[18] & 0x04) != 0;
        }
        // FoxPro and Clipper keep text fields longer than 255 with the
        // decimals byte as the length's high byte.
        if (f.type == 'C' && kind_ != DbfKind::VisualFoxPro && f.decimals != 0)
            f.length |= std::uint32_t(f.decimals) << 8, f.decimals = 0;
        if (f.name.empty())
            fail("el campo " + std::to_string(fields_.size() + 1) + " no tiene nombre");
        if (f.length == 0)
            fail("el campo " + f.name + " tiene longitud 0");
        auto exige = [&](bool bien, const char* cual) {
            if (!bien)
                fail("el campo " + f.name + " de tipo " + std::string(1, f.type) + " mide " +
                     std::to_string(f.length) + " bytes y debe medir " + cual);
        };
        // Fixed-size types must have their exact width; the other types, C and N among them, take
        // any nonzero length.
        switch (f.type) {
            case 'D':
                exige(f.length == 8, "8");
                break;
            case 'L':
                exige(f.length == 1, "1");
                break;
            case 'I':
                exige(f.length == 4, "4");
                break;
            case 'Y':
            case 'T':
                exige(f.length == 8, "8");
                break;
            case 'B':
                if (kind_ == DbfKind::VisualFoxPro)
                    exige(f.length == 8, "8");
                else
                    exige(f.length == 10, "10");
                break;
            case 'M':
            case 'G':
            case 'P':
                exige(f.length == 10 || f.length == 4, "10 o 4");
                break;
            default:
                break;
        }
        f.offset = offset;
        // The sum is taken in 64 bits so a large length cannot wrap below recordLength_.
        if (std::uint64_t(offset) + f.length > recordLength_)
            fail("el campo " + f.name + " pasa del final del registro (empieza en el byte " +
                 std::to_string(offset) + ", mide " + std::to_string(f.length) +
                 " y el registro mide " + std::to_string(recordLength_) + ")");
        offset += f.length;
        fields_.push_back(std::move(f));
        pos += 32;
    }
    if (fields_.empty())
        fail("no tiene campos");
    // The fields must fill the record exactly: one marker byte plus all field lengths must equal
    // the header's record length.
    if (offset != recordLength_)
        fail("la longitud de registro de la cabecera (" + std::to_string(recordLength_) +
             ") no es la de sus campos (" + std::to_string(offset) + ")");
    // Visual FoxPro keeps a 263-byte backlink after the terminator; it is read only when the
    // header has room for all of it.
    if (kind_ == DbfKind::VisualFoxPro && pos + 1 + 263 <= headerLength_) {
        const char* b = reinterpret_cast<const char*>(header.data() + pos + 1);
        backlink_.assign(b, strnlen(b, 263));
    }
    // Example: a 10,000-byte file with a 300-byte header and 100-byte records holds 97 whole
    // records, so a larger count means the file ends early.
    const std::uint64_t caben = (fileSize_ - headerLength_) / recordLength_;
    if (recordCount_ > caben)
        fail("está cortada: la cabecera cuenta " + std::to_string(recordCount_) +
             " registros y el fichero solo tiene " + std::to_string(caben));

    texts_.resize(fields_.size());
    numbers_.assign(fields_.size(), LastNumber{});
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const std::uint32_t n = fields_[i].length;
        if ((fields_[i].type != 'N' && fields_[i].type != 'F') || n == 0 || n > 16)
            continue;
        // The field is the last n bytes of the 16 that end where it ends.
        LastNumber& m = numbers_[i];
        // The high mask keeps the top 8*n bits of the word loaded from the last eight bytes, and
        // the low mask keeps the top 8*(n-8) bits of the word before it. With n=5, maskHigh is
        // ~0<<24 and maskLow is 0; with n=12, maskHigh is all ones and maskLow is ~0<<32. Fields
        // outside N/F or over 16 bytes keep their default masks.
        m.maskHigh = n >= 8 ? ~std::uint64_t(0) : ~std::uint64_t(0) << (8 * (8 - n));
        m.maskLow = n <= 8 ? 0 : n == 16 ? ~std::uint64_t(0) : ~std::uint64_t(0) << (8 * (16 - n));
    }
    // Page 1252 needs no converter, since decodeText maps it with appendWindows1252. Any other
    // page is opened through iconv as "CP" plus its number, for example "CP850", and a page iconv
    // lacks makes the constructor fail.
    if (codePage_ != 1252) {
        const std::string nombre = "CP" + std::to_string(codePage_);
        iconv_t cd = ::iconv_open("UTF-8", nombre.c_str());
        if (cd == reinterpret_cast<iconv_t>(-1))
            fail("la página de códigos " + std::to_string(codePage_) + " no está disponible");
        iconv_ = cd;
    }
}

// Compares case-insensitively, byte by byte; the first matching field wins and -1 means none.
int DbfTable::fieldIndex(std::string_view name) const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const std::string& n = fields_[i].name;
        if (n.size() == name.size() &&
            std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) ==
                       std::toupper(static_cast<unsigned char>(b));
            }))
            return static_cast<int>(i);
    }
    return -1;
}

void DbfTable::rewind() {
    current_ = 0;
    record_ = nullptr;
}

// A new block is read only when the next record lies outside the buffered range [bufferFirst_,
// bufferFirst_ + bufferCount_); otherwise record_ just moves within the buffer.
bool DbfTable::nextOutOfBlock() {
    while (current_ < recordCount_) {
        const std::uint32_t indice = current_;  // 0-based index of the next record
        if (indice < bufferFirst_ || indice >= bufferFirst_ + bufferCount_) {
            const std::uint32_t porBloque = std::max<std::uint32_t>(
                1, static_cast<std::uint32_t>(kBufferBytes / recordLength_));
            bufferFirst_ = indice;
            // The last block is shortened so it never reads past recordCount_.
            bufferCount_ = std::min(porBloque, recordCount_ - indice);
            const std::size_t bytes = std::size_t(bufferCount_) * recordLength_;
            buffer_.resize(kFrontPad + bytes);
            const off_t desde = off_t(headerLength_) + off_t(indice) * recordLength_;
            std::size_t leidos = 0;
            // pread may return fewer bytes than asked; the loop resumes where it stopped and
            // retries on EINTR.
            while (leidos < bytes) {
                const ssize_t n = ::pread(fd_, buffer_.data() + kFrontPad + leidos, bytes - leidos,
                                          desde + off_t(leidos));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    // Emptying the range stops the half-filled buffer from being taken as valid on
                    // a later call.
                    bufferCount_ = 0;
                    fail(n == 0 ? "el fichero se ha acortado mientras se leía"
                                : std::string(std::strerror(errno)));
                }
                leidos += static_cast<std::size_t>(n);
            }
        }
        record_ = buffer_.data() + kFrontPad + std::size_t(indice - bufferFirst_) * recordLength_;
        // current_ moves on before the marker checks, so a deleted record is passed over and an
        // error names this record by its 1-based number.
        current_ = indice + 1;
        // '*' marks a deleted record, which is skipped; a space marks a live one; any other byte
        // fails.
        if (record_[0] == '*')
            continue;
        if (record_[0] != ' ')
            fail("el registro " + std::to_string(current_) +
                 " no tiene la marca de borrado de dBASE (espacio o asterisco)");
        return true;
    }
    // At the end record_ is cleared, so raw returns empty and failAccess reports that no record is
    // current.
    record_ = nullptr;
    return false;
}

// Unlike value, an unset record or an out-of-range index gives an empty view instead of an error.
// The view points into the read buffer and lasts until the next block is read.
std::string_view DbfTable::raw(int field) const {
    if (!record_ || field < 0 || static_cast<std::size_t>(field) >= fields_.size())
        return {};
    const DbfField& f = fields_[static_cast<std::size_t>(field)];
    return {record_ + f.offset, f.length};
}

// Takes one of three paths. Binary bytes are copied unchanged. Text that is all 7-bit with no NUL
// is also copied, since it is already UTF-8. Anything else is converted from the table's code page
// and cut at the first NUL.
std::string DbfTable::decodeText(std::string_view bytes, bool binary) const {
    std::string out;
    out.reserve(bytes.size());
    if (binary) {
        out.assign(bytes);
        return out;
    }
    bool ascii = true;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\0') {
            ascii = false;
            break;
        }
    if (ascii) {
        out.assign(bytes);
        return out;
    }
    if (!iconv_) {
        for (char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            if (b == 0)
                break;  // text ends at a NUL
            // The five bytes the code page leaves undefined keep their C1
            // code point, as Windows converts them.
            if (!appendWindows1252(out, b))
                appendUtf8(out, b);
        }
        return out;
    }
    // Resets iconv's shift state so one field's conversion does not carry into the next.
    iconv(static_cast<iconv_t>(iconv_), nullptr, nullptr, nullptr, nullptr);
    const std::size_t fin = bytes.find('\0');
    if (fin != std::string_view::npos)
        bytes = bytes.substr(0, fin);
    // A single-byte page yields at most 3 UTF-8 bytes per input byte, so 4 per byte plus 4 leaves
    // room; an E2BIG still stops conversion and keeps what was written.
    std::string salida(bytes.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* o = salida.data();
    std::size_t oLeft = salida.size();
    while (inLeft > 0) {
        if (iconv(static_cast<iconv_t>(iconv_), &in, &inLeft, &o, &oLeft) == std::size_t(-1)) {
            if (errno == E2BIG)
                break;
            // A byte the page does not define: the replacement character.
            ++in;
            --inLeft;
            if (oLeft < 3)
                break;
            std::memcpy(o, "\xEF\xBF\xBD", 3);
            o += 3;
            oLeft -= 3;
        }
    }
    // The string is shrunk to the bytes iconv actually wrote.
    salida.resize(salida.size() - oLeft);
    return salida;
}

// The field holds the starting block either as four little-endian bytes or as decimal digits
// padded with blanks. A blank field or block 0 means no memo and gives an empty string.
std::string DbfTable::memo(const DbfField& field, std::string_view raw) const {
    std::uint64_t bloque = 0;
    if (raw.size() == 4) {
        bloque = le32(reinterpret_cast<const unsigned char*>(raw.data()));
    } else {
        const std::string_view cifras = trim(raw);
        if (cifras.empty())
            return {};
        auto [p, ec] = std::from_chars(cifras.data(), cifras.data() + cifras.size(), bloque);
        if (ec != std::errc() || p != cifras.data() + cifras.size())
            failField(field, "no tiene un número de bloque de memo válido");
    }
    if (bloque == 0)
        return {};
    // The memo file is opened once, on the first non-empty memo, and kept in memo_. An explicit
    // memoFile_ is used as given; otherwise the table path is tried with each extension in turn.
    if (!memo_) {
        auto m = std::make_unique<Memo>();
        const std::filesystem::path base = file_;
        if (!memoFile_.empty()) {
            m->fd = ::open(memoFile_.c_str(), O_RDONLY | O_CLOEXEC);
            m->path = memoFile_;
            std::string ext = memoFile_.extension().string();
            for (char& c : ext)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // For an explicit file, ".fpt" in any case means the FPT layout, ".dbt" means the
            // dBASE layout, and any other extension follows the table's kind.
            m->fpt =
                ext == ".fpt" ||
                (ext != ".dbt" && (kind_ == DbfKind::FoxPro || kind_ == DbfKind::VisualFoxPro));
        }
        for (const char* ext : {".fpt", ".FPT", ".dbt", ".DBT", ".Fpt", ".Dbt"}) {
            // The loop runs only when no file was given. With an explicit file that failed to
            // open, it ends at once and the error below follows.
            if (m->fd >= 0 || !memoFile_.empty())
                break;
            std::filesystem::path p = base;
            p.replace_extension(ext);
            const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                m->fd = fd;
                m->path = p;
                // The layout follows the extension's first letter in either case.
                m->fpt = (ext[1] == 'f' || ext[1] == 'F');
                break;
            }
        }
        if (m->fd < 0)
            failField(field, "tiene un memo y no existe su fichero .dbt ni .fpt");
        struct stat st {};
        ::fstat(m->fd, &st);
        m->size = static_cast<std::uint64_t>(st.st_size);
        unsigned char cab[32] = {};
        if (m->size < 32 || ::pread(m->fd, cab, 32, 0) != 32)
            throw DbfError("El fichero de memos " + m->path.string() + " está cortado");
        // FPT keeps its block size big-endian at header bytes 6 and 7. A dBASE IV table's .dbt
        // keeps it little-endian at byte 20, where 0 means 512. Other .dbt files keep 512.
        if (m->fpt) {
            m->blockSize = (std::uint32_t(cab[6]) << 8) | cab[7];
        } else if (kind_ == DbfKind::DBase4) {
            m->dbase4 = true;
            m->blockSize = le16(cab + 20);
            if (m->blockSize == 0)
                m->blockSize = 512;
        }
        if (m->blockSize == 0)
            throw DbfError("El fichero de memos " + m->path.string() +
                           " tiene un tamaño de bloque 0");
        memo_ = std::move(m);
    }
    const Memo& m = *memo_;
    // Example: block 3 with 64-byte blocks starts at byte 192.
    const std::uint64_t desde = bloque * m.blockSize;
    if (desde >= m.size)
        failField(field, "apunta al bloque " + std::to_string(bloque) +
                             ", fuera del fichero de memos " + m.path.filename().string());
    std::string datos;
    // Only non-binary M memos are converted to UTF-8; G, P and B memos, and binary M memos, return
    // their bytes unchanged.
    const bool texto = field.type == 'M' && !field.binary;
    if (m.fpt || m.dbase4) {
        unsigned char cab[8];
        if (desde + 8 > m.size || ::pread(m.fd, cab, 8, off_t(desde)) != 8)
            failField(field, "tiene un memo cortado");
        std::uint64_t largo;
        std::uint64_t inicio = desde + 8;
        // An FPT block starts with 8 bytes whose last four are the length, big-endian. A dBASE IV
        // block starts FF FF 08 00 followed by a little-endian total that counts those 8 bytes, so
        // a total of 108 gives 100 bytes of data.
        if (m.fpt) {
            largo = be32(cab + 4);
        } else if (cab[0] == 0xFF && cab[1] == 0xFF && cab[2] == 0x08 && cab[3] == 0x00) {
            const std::uint32_t total = le32(cab + 4);
            largo = total >= 8 ? total - 8 : 0;
        } else {
            // A dBASE IV block without that marker is read from its first byte, as in dBASE III.
            inicio = desde;
            largo = std::uint64_t(-1);
        }
        if (largo != std::uint64_t(-1)) {
            // Both the cap and the end of the file are checked before the buffer is sized.
            if (largo > kMaxMemoBytes || inicio + largo > m.size)
                failField(field, "tiene un memo de " + std::to_string(largo) +
                                     " bytes que pasa del final del fichero de memos");
            datos.resize(largo);
            if (largo && ::pread(m.fd, datos.data(), largo, off_t(inicio)) != ssize_t(largo))
                failField(field, "tiene un memo que no se pudo leer");
            return texto ? decodeText(datos, false) : datos;
        }
    }
    // dBASE III: the text runs to the first 0x1A.
    char trozo[4096];
    // Scans in 4096-byte reads until the first 0x1A or the end of the file; past kMaxMemoBytes
    // with no terminator it fails.
    std::uint64_t pos = desde;
    while (pos < m.size) {
        const ssize_t n = ::pread(m.fd, trozo, sizeof trozo, off_t(pos));
        if (n <= 0)
            break;
        const char* fin = static_cast<const char*>(std::memchr(trozo, 0x1A, std::size_t(n)));
        datos.append(trozo, fin ? std::size_t(fin - trozo) : std::size_t(n));
        if (fin)
            break;
        pos += std::uint64_t(n);
        if (datos.size() > kMaxMemoBytes)
            failField(field, "tiene un memo sin final");
    }
    return texto ? decodeText(datos, false) : datos;
}

// Raised when a field is read with no current record, or with an index the table does not have.
void DbfTable::failAccess(int field) const {
    if (!record_)
        throw DbfError("No hay registro en curso en la tabla " + file_.string());
    throw DbfError("La tabla " + file_.string() + " no tiene el campo " + std::to_string(field));
}

// Decodes one field of the current record by its type letter; an empty field gives std::monostate.
DbfValue DbfTable::value(int field) const {
    const DbfField& f = fieldOf(field);
    const std::string_view r(record_ + f.offset, f.length);
    const auto* u = reinterpret_cast<const unsigned char*>(r.data());
    switch (f.type) {
        case 'N':
        case 'F': {
            std::string_view t = trim(r);
            // Plain text skips std::from_chars; for example "  12.50" with 2 decimals gives 1250 /
            // 1e2 = 12.5. Other text loses a leading '+'. With zero declared decimals and no point
            // or exponent, it first tries an exact 64-bit integer, then a double, so "1e3" becomes
            // 1000.0 and "abc" is an error.
            const PlainNumber n = plainNumber(t, f.decimals);
            if (n.kind == PlainNumber::Blank)
                return std::monostate{};
            if (n.kind == PlainNumber::Integer)
                return n.integer;
            if (n.kind == PlainNumber::Decimal)
                return n.decimal;
            if (t.front() == '+')
                t.remove_prefix(1);
            if (f.decimals == 0 && t.find_first_of(".eE") == std::string_view::npos) {
                std::int64_t v = 0;
                auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
                if (ec == std::errc() && p == t.data() + t.size())
                    return v;
            }
            double v = 0;
            auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
            if (ec != std::errc() || p != t.data() + t.size() || !std::isfinite(v))
                failField(f, "no es un número: \"" + decodeText(t, false) + "\"");
            return v;
        }
        case 'D': {
            const std::string_view t = trim(r);
            // An all-blank or all-zero date is no date, not an error.
            if (t.empty() || t == "00000000")
                return std::monostate{};
            if (DbfDate plain; plainDate(r, plain) && validDate(plain.year, plain.month, plain.day))
                return plain;
            // The fallback parses year, month and day as 4, 2 and 2 characters of the untrimmed
            // field. Each group must be consumed whole, and validDate must accept the result.
            int y = 0, m = 0, d = 0;
            auto cifras = [&](std::size_t desde, std::size_t n, int& out) {
                auto [p, ec] = std::from_chars(r.data() + desde, r.data() + desde + n, out);
                return ec == std::errc() && p == r.data() + desde + n;
            };
            if (!cifras(0, 4, y) || !cifras(4, 2, m) || !cifras(6, 2, d) || !validDate(y, m, d))
                failField(f, "no es una fecha: \"" + decodeText(r, false) + "\"");
            return DbfDate{y, m, d};
        }
        case 'L':
            // logicalTrue decides the true letters. F, f, N and n are false, and any other byte, a
            // blank for one, means no value.
            if (logicalTrue(r[0]))
                return true;
            switch (r[0]) {
                case 'F':
                case 'f':
                case 'N':
                case 'n':
                    return false;
                default:
                    return std::monostate{};
            }
        case 'I':
            // Four bytes as a signed 32-bit integer, so FF FF FF FF reads as -1.
            return static_cast<std::int64_t>(static_cast<std::int32_t>(le32(u)));
        case 'Y':
            // Currency is a signed count of ten-thousandths: 123450 reads as 12.345.
            return static_cast<double>(le64(u)) / 10000.0;
        case 'T': {
            // A day number and milliseconds since midnight, both signed little-endian. Both zero
            // means an empty field, and the milliseconds must be below 86,400,000, one day.
            const std::int64_t dia = static_cast<std::int32_t>(le32(u));
            const std::int64_t ms = static_cast<std::int32_t>(le32(u + 4));
            if (dia == 0 && ms == 0)
                return std::monostate{};
            if (dia < 1721426 || dia > 5373484 || ms < 0 || ms >= 86400000)
                failField(f, "no es una fecha y hora válida");
            return DbfDateTime{fromJulianDay(dia), static_cast<int>(ms)};
        }
        case 'B':
            // In Visual FoxPro, B is an 8-byte IEEE double copied as stored; in the other kinds it
            // is a 10-byte memo pointer.
            if (kind_ == DbfKind::VisualFoxPro) {
                double v;
                std::memcpy(&v, r.data(), 8);
                if (!std::isfinite(v))
                    failField(f, "no es un número finito");
                return v;
            }
            return memo(f, r);
        case 'M':
        case 'G':
        case 'P':
            return memo(f, r);
        case 'C':
        default:
            // Text loses trailing blanks and NULs; binary or system fields keep their bytes
            // unconverted.
            return decodeText(trimRight(r), f.binary || f.system);
    }
}

// Non-C fields are formatted by dbfText into this field's slot in texts_. C fields that plainText
// accepts, and binary or system ones, come back as plainText's view into the record buffer; the
// rest are decoded into texts_. Either view lasts until the next call for this field or the next
// block read.
std::string_view DbfTable::textOther(int field) const {
    const DbfField& f = fields_[static_cast<std::size_t>(field)];
    std::string& out = texts_[static_cast<std::size_t>(field)];
    if (f.type != 'C') {
        out = dbfText(value(field));
        return out;
    }
    std::string_view r;
    if (plainText(record_ + f.offset, f.length, r) || f.binary || f.system)
        return r;
    out = decodeText(r, false);
    return out;
}

double DbfTable::numberOther(int field) const {
    LastNumber& m = numbers_[static_cast<std::size_t>(field)];
    // A maskHigh of 0 marks a field with no masks, which is read afresh every time.
    if (m.maskHigh == 0)
        return readNumber(field);
    const DbfField& f = fields_[static_cast<std::size_t>(field)];
    const char* end = record_ + f.offset + f.length;
    // known is cleared first, so that if readNumber throws, the slot cannot claim its old value
    // for the new bytes.
    m.known = false;
    m.value = readNumber(field);
    // The stored words are the field's last sixteen bytes masked to the field itself, taken from
    // the same record the value came from.
    m.high = load8(end - 8) & m.maskHigh;
    m.low = load8(end - 16) & m.maskLow;
    m.known = true;
    return m.value;
}

double DbfTable::readNumber(int field) const {
    const DbfField& f = fields_[static_cast<std::size_t>(field)];
    // N and F fields try plainNumberFast; any other type, or text it rejects, goes through value
    // and dbfNumber, so a blank N field reads 0.0 either way.
    if (f.type == 'N' || f.type == 'F') {
        const char* p = record_ + f.offset;
        double v;
        if (plainNumberFast(p, p + f.length, f.decimals, v))
            return v;
    }
    return numberOfValue(field);
}

double DbfTable::numberOfValue(int field) const {
    return dbfNumber(value(field));
}

bool DbfTable::logicalOther(int field) const {
    return dbfLogical(value(field));
}

std::optional<DbfDate> DbfTable::dateOther(int field) const {
    const DbfValue v = value(field);
    if (const auto* d = std::get_if<DbfDate>(&v))
        return *d;
    if (const auto* t = std::get_if<DbfDateTime>(&v))
        return t->date;
    return std::nullopt;
}

// No value formats as empty, doubles in shortest round-trip form, logicals as T or F, and dates as
// YYYY-MM-DD.
std::string dbfText(const DbfValue& value) {
    struct V {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(double d) const {
            char b[64];
            auto [p, ec] = std::to_chars(b, b + sizeof b, d);
            return std::string(b, p);
        }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(bool b) const { return b ? "T" : "F"; }
        std::string operator()(const DbfDate& d) const {
            char b[16];
            std::snprintf(b, sizeof b, "%04d-%02d-%02d", d.year, d.month, d.day);
            return b;
        }
        std::string operator()(const DbfDateTime& t) const {
            char b[32];
            // Milliseconds are truncated: 45,296,789 ms is 45296 s, printed as 12:34:56.
            const int s = t.msecsOfDay / 1000;
            std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", t.date.year, t.date.month,
                          t.date.day, s / 3600, s / 60 % 60, s % 60);
            return b;
        }
    };
    return std::visit(V{}, value);
}

// Numbers pass through, logicals give 1 or 0, strings are parsed, and dates, date-times and no
// value give 0.
double dbfNumber(const DbfValue& value) {
    if (const auto* d = std::get_if<double>(&value))
        return *d;
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return static_cast<double>(*i);
    if (const auto* s = std::get_if<std::string>(&value)) {
        std::string_view t = trim(*s);
        if (!t.empty() && t.front() == '+')
            t.remove_prefix(1);
        double v = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        // Only a leading number must parse: "12abc" gives 12, and text that does not start with a
        // number gives 0.
        return ec == std::errc() ? v : 0.0;
    }
    if (const auto* b = std::get_if<bool>(&value))
        return *b ? 1.0 : 0.0;
    return 0.0;
}

// True for true, for strings starting with T, t, S, s or 1, and for any other value whose
// dbfNumber is nonzero; dates and no value are false.
bool dbfLogical(const DbfValue& value) {
    if (const auto* b = std::get_if<bool>(&value))
        return *b;
    if (const auto* s = std::get_if<std::string>(&value))
        return !s->empty() && (s->front() == 'T' || s->front() == 't' || s->front() == 'S' ||
                               s->front() == 's' || s->front() == '1');
    return dbfNumber(value) != 0.0;
}

}  // namespace ledra::readers
