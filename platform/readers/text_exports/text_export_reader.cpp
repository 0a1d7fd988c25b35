/*
 * Reads a tab-separated export line by line through one fixed-size block, producing TextRecords of
 * UTF-8 text and fields. The constructor first makes a whole pass with scanForUtf8 to choose the
 * encoding, then rewinds and skips a UTF-8 byte order mark. next pulls bytes through fill and uses
 * pairOf_ so that CR LF and LF CR end one line. Each byte is either copied (UTF-8) or converted
 * with appendWindows1252. consumed_ counts every byte taken, the skipped mark included, so it
 * reaches the file's length once next has returned false.
 */
#include "platform/readers/text_exports/text_export_reader.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/db/windows1252.h"
#include "platform/readers/text_exports/windows1252.h"

namespace ledra::readers {

// Only character 32 is trimmed. TABs never reach this function, because splitFields cuts at them
// first.
std::string_view trimTrailingBlanks(std::string_view value) {
    std::size_t n = value.size();
    while (n > 0 && value[n - 1] == ' ')
        --n;
    return value.substr(0, n);
}

std::vector<std::string> splitFields(std::string_view text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // "a\t\tb" gives "a", "", "b". A TAB at the very end leaves start equal to the size, so no
    // empty last field is added. An empty text gives no fields.
    while (start < text.size()) {
        std::size_t tab = text.find('\t', start);
        if (tab == std::string_view::npos)
            tab = text.size();
        fields.emplace_back(trimTrailingBlanks(text.substr(start, tab - start)));
        start = tab + 1;
    }
    return fields;
}

TextExportReader::TextExportReader(const std::filesystem::path& file)
    : TextExportReader(file, Options{}) {}

TextExportReader::TextExportReader(const std::filesystem::path& file, Options options)
    : file_(file), options_(options) {
    // A block of 0 bytes would make fread return nothing, and the file would look empty; 1 is the
    // smallest usable size.
    if (options_.blockSize == 0)
        options_.blockSize = 1;
    f_ = std::fopen(file.c_str(), "rb");
    if (!f_)
        throw std::runtime_error("No se puede abrir el fichero " + file.string() + ": " +
                                 std::strerror(errno));
    std::error_code ec;
    // A size that cannot be read becomes 0. It only feeds size() and never limits reading.
    size_ = std::filesystem::file_size(file, ec);
    if (ec)
        size_ = 0;
    block_.resize(options_.blockSize);
    // The scan reads up to the end, or up to the first proof of a mixed file, so the file is
    // rewound before records are read.
    utf8_ = scanForUtf8();
    if (std::fseek(f_, 0, SEEK_SET) != 0)
        throw std::runtime_error("Error al leer el fichero " + file_.string() + ": " +
                                 std::strerror(errno));
    if (utf8_) {
        // The byte order mark some editors write first is no text.
        unsigned char bom[3] = {};
        // When the three bytes are not the mark, or the file is shorter, the file is rewound so
        // those bytes are read as text.
        if (std::fread(bom, 1, 3, f_) == 3 && bom[0] == 0xEF && bom[1] == 0xBB && bom[2] == 0xBF)
            consumed_ = 3;
        else if (std::fseek(f_, 0, SEEK_SET) != 0)
            throw std::runtime_error("Error al leer el fichero " + file_.string() + ": " +
                                     std::strerror(errno));
    }
}

bool TextExportReader::scanForUtf8() {
    // A whole pass over the file before the first record: how it is to be
    // read must be known before anything read from it is written.
    bool multiByte = false;
    std::uint64_t invalidLine = 0;  // line of the first byte outside UTF-8
    std::uint64_t line = 1;
    bool afterCr = false;
    unsigned pending = 0;  // continuation bytes still to come
    unsigned length = 0;
    char32_t c = 0;
    auto invalid = [&] {
        if (invalidLine == 0)
            invalidLine = line;
        pending = 0;
    };
    for (;;) {
        const std::size_t n = std::fread(block_.data(), 1, block_.size(), f_);
        if (n == 0)
            break;
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned char b = block_[i];
            // A CR counts one line, and an LF right after a CR adds none. invalidLine is used only
            // in the error message.
            if (b == '\n') {
                if (!afterCr)
                    ++line;
            } else if (b == '\r') {
                ++line;
            }
            afterCr = b == '\r';
            if (pending > 0) {
                if ((b & 0xC0) == 0x80) {
                    c = (c << 6) | (b & 0x3F);
                    if (--pending == 0) {
                        // kMinimo is indexed by length and rejects overlong forms. For example, C0
                        // 80 decodes to 0 with length 2, which is below 0x80 and so invalid.
                        // Surrogates and values above 0x10FFFF are invalid too.
                        constexpr char32_t kMinimo[] = {0, 0, 0x80, 0x800, 0x10000};
                        if (c < kMinimo[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
                            invalid();
                        else
                            multiByte = true;
                    }
                    continue;
                }
                // The sequence was cut short by a byte that is not a continuation. pending is
                // reset, and b falls through to be judged as ASCII or as a new lead byte.
                invalid();  // and the byte is looked at afresh
            }
            if (b < 0x80)
                continue;
            if ((b & 0xE0) == 0xC0)
                pending = 1, length = 2, c = b & 0x1F;
            else if ((b & 0xF0) == 0xE0)
                pending = 2, length = 3, c = b & 0x0F;
            else if ((b & 0xF8) == 0xF0)
                pending = 3, length = 4, c = b & 0x07;
            else
                invalid();
        }
        // Once a valid sequence and an invalid byte have both been seen, the constructor is bound
        // to refuse the file, so the scan stops early.
        if (multiByte && invalidLine != 0)
            break;
    }
    // A sequence cut off by the end of the file counts as an invalid byte.
    if (pending > 0)
        invalid();
    if (std::ferror(f_))
        throw std::runtime_error("Error al leer el fichero " + file_.string() + ": " +
                                 std::strerror(errno));
    if (multiByte && invalidLine != 0)
        throw std::runtime_error(
            "El fichero " + file_.string() +
            " mezcla texto en UTF-8 con bytes que no lo son (línea " + std::to_string(invalidLine) +
            "): no se sabe en qué codificación leerlo sin estropear sus caracteres. Guárdelo "
            "entero en Windows-1252 (como lo exporta el programa) o en UTF-8");
    // A file is read as UTF-8 only when it has at least one valid multi-byte sequence and no
    // invalid byte. A file of pure ASCII, or one with invalid bytes but no valid sequence, is read
    // as Windows-1252.
    return multiByte;
}

TextExportReader::~TextExportReader() {
    if (f_)
        std::fclose(f_);
}

// eof_ stays set, so later calls never read again. A read error throws; a clean end returns false.
bool TextExportReader::fill() {
    if (eof_)
        return false;
    len_ = std::fread(block_.data(), 1, block_.size(), f_);
    pos_ = 0;
    if (len_ == 0) {
        if (std::ferror(f_))
            throw std::runtime_error("Error al leer el fichero " + file_.string() + ": " +
                                     std::strerror(errno));
        eof_ = true;
        return false;
    }
    return true;
}

bool TextExportReader::next(TextRecord& record) {
    record.text.clear();
    record.fields.clear();
    record.error.clear();
    // record.line starts at line_ and moves forward past each empty line skipped below.
    record.line = line_;
    std::uint64_t lineBytes = 0;
    bool tooLong = false;
    for (;;) {
        if (pos_ == len_ && !fill()) {
            // Bytes of an unterminated last line are only counted, never returned, even when they
            // hold text or an error.
            trailing_ = lineBytes;
            return false;
        }
        unsigned char b = block_[pos_++];
        ++consumed_;
        // The byte after a line end is skipped only when it is that end's partner. So CR LF and LF
        // CR end one line, while CR CR or LF LF end two.
        if (pairOf_ != 0) {
            unsigned char partner = pairOf_;
            pairOf_ = 0;
            if (b == partner)
                continue;
        }
        if (b == '\r' || b == '\n') {
            pairOf_ = b == '\r' ? '\n' : '\r';
            ++line_;
            // A bad record is returned at its line end, its text already cleared and its fields
            // never split.
            if (!record.error.empty())
                return true;
            // lineBytes counts raw bytes, so only a line with no bytes at all lands here.
            if (lineBytes == 0) {
                record.line = line_;
                continue;  // an empty line gives no record
            }
            // In UTF-8 mode, whether each character fits Windows-1252 is checked on the whole line
            // at its end, since one character spans several bytes.
            if (utf8_) {
                const std::string_view fuera = db::firstUnstorableCharacter(record.text);
                if (!fuera.empty()) {
                    record.error = "El carácter " + db::describeCharacter(fuera) +
                                   " no se puede guardar en la base de datos (Windows-1252)";
                    record.text.clear();
                    return true;
                }
            }
            record.fields = splitFields(record.text);
            bool blank = true;
            for (const auto& f : record.fields)
                blank = blank && f.empty();
            // Every field empty after trimming means the line held only blanks and TABs. It is
            // skipped like an empty line, and the counters restart on the next line.
            if (blank) {
                // Blanks and TABs only: an empty line to the eye.
                record.fields.clear();
                record.text.clear();
                lineBytes = 0;
                record.line = line_;
                continue;
            }
            return true;
        }
        ++lineBytes;
        // After an error, the rest of the line is only counted to find its end, so memory stays
        // bounded by maxLineBytes.
        if (tooLong || !record.error.empty())
            continue;
        // With maxLineBytes 3, "abcd" gets its error at the 4th byte. The text read so far is
        // dropped, and the record's line end returns it as bad.
        if (lineBytes > options_.maxLineBytes) {
            tooLong = true;
            record.text.clear();
            record.error = "La línea supera los " + std::to_string(options_.maxLineBytes) +
                           " caracteres que se pueden leer";
            continue;
        }
        if (utf8_) {
            // Checked when the file was opened: valid UTF-8 throughout.
            if (b == 0) {
                record.text.clear();
                record.error = "El carácter " + std::to_string(lineBytes) +
                               " de la línea (byte 0) no puede estar en un texto";
            } else {
                record.text.push_back(static_cast<char>(b));
            }
        } else if (!appendWindows1252(record.text, b)) {
            record.text.clear();
            record.error = "El carácter " + std::to_string(lineBytes) + " de la línea (byte " +
                           std::to_string(b) + ") no es un carácter de Windows-1252";
        }
    }
}

}  // namespace ledra::readers
