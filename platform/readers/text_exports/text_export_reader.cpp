#include "platform/readers/text_exports/text_export_reader.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/readers/text_exports/windows1252.h"

namespace ledra::readers {

std::string_view trimTrailingBlanks(std::string_view value) {
    std::size_t n = value.size();
    while (n > 0 && value[n - 1] == ' ')
        --n;
    return value.substr(0, n);
}

std::vector<std::string> splitFields(std::string_view text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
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
    if (options_.blockSize == 0)
        options_.blockSize = 1;
    f_ = std::fopen(file.c_str(), "rb");
    if (!f_)
        throw std::runtime_error("No se puede abrir el fichero " + file.string() + ": " +
                                 std::strerror(errno));
    std::error_code ec;
    size_ = std::filesystem::file_size(file, ec);
    if (ec)
        size_ = 0;
    block_.resize(options_.blockSize);
}

TextExportReader::~TextExportReader() {
    if (f_)
        std::fclose(f_);
}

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
    record.line = line_;
    std::uint64_t lineBytes = 0;
    bool tooLong = false;
    for (;;) {
        if (pos_ == len_ && !fill()) {
            trailing_ = lineBytes;
            return false;
        }
        unsigned char b = block_[pos_++];
        ++consumed_;
        if (pairOf_ != 0) {
            unsigned char partner = pairOf_;
            pairOf_ = 0;
            if (b == partner)
                continue;
        }
        if (b == '\r' || b == '\n') {
            pairOf_ = b == '\r' ? '\n' : '\r';
            ++line_;
            if (!record.error.empty())
                return true;
            if (lineBytes == 0) {
                record.line = line_;
                continue;  // an empty line gives no record
            }
            record.fields = splitFields(record.text);
            bool blank = true;
            for (const auto& f : record.fields)
                blank = blank && f.empty();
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
        if (tooLong || !record.error.empty())
            continue;
        if (lineBytes > options_.maxLineBytes) {
            tooLong = true;
            record.text.clear();
            record.error = "La línea supera los " + std::to_string(options_.maxLineBytes) +
                           " caracteres que se pueden leer";
            continue;
        }
        if (!appendWindows1252(record.text, b)) {
            record.text.clear();
            record.error = "El carácter " + std::to_string(lineBytes) + " de la línea (byte " +
                           std::to_string(b) + ") no es un carácter de Windows-1252";
        }
    }
}

}  // namespace ledra::readers
