#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ledra::readers {

// One record of a text export: one line of the file.
struct TextRecord {
    // Line of the file the record stands on (1 for the first); each CR, LF,
    // CR LF or LF CR ends one line.
    std::uint64_t line = 0;
    // The record's text in UTF-8, TABs included.
    std::string text;
    // Its fields in order, each without trailing blanks.
    std::vector<std::string> fields;
    // Why the line could not be read (a byte that is no character, a line
    // longer than the reader takes); empty for a good record. A bad record
    // has no fields.
    std::string error;
};

// The value without its trailing blanks (character 32); blanks only give
// the empty text. Leading blanks stay.
std::string_view trimTrailingBlanks(std::string_view value);

// Splits a record's text at its TABs into fields without trailing blanks.
// A TAB at the very end adds no further field; an empty text gives none.
std::vector<std::string> splitFields(std::string_view text);

// Reads a tab-separated export file record by record.
//
// The file is Windows-1252 text; each record is one line ending in CR, LF,
// CR LF or LF CR (a pair ends one line, not two). Empty lines (also lines
// of blanks and TABs only) give no record. Text after the last line end is
// not a record (the exporter ends every line, the last one too):
// trailingBytes() tells how much there was.
//
// A file that is really UTF-8 (as a text editor on Linux saves it: at least
// one multi-byte sequence and no byte above 127 outside a valid one) is
// recognised when it is opened and read as UTF-8, its byte order mark
// skipped; a line of it holding a character that Windows-1252 cannot hold
// (and so no database text can) is a bad record that names the character.
// A file that mixes valid multi-byte sequences with bytes outside UTF-8
// cannot be read either way without garbling one of them: the constructor
// refuses it, naming the file and the line of the first such byte.
//
// The file is read in blocks and nothing but the record in hand is kept, so
// memory stays bounded whatever the size of the file: a line longer than
// maxLineBytes is returned as a bad record and skipped to its end.
class TextExportReader {
  public:
    struct Options {
        std::size_t blockSize = 64 * 1024;
        std::size_t maxLineBytes = 64 * 1024;
    };

    // Opens the file; throws std::runtime_error with the system's reason
    // and the file's name when it cannot be opened.
    explicit TextExportReader(const std::filesystem::path& file);
    TextExportReader(const std::filesystem::path& file, Options options);
    ~TextExportReader();
    TextExportReader(const TextExportReader&) = delete;
    TextExportReader& operator=(const TextExportReader&) = delete;

    // The next record (good or bad); false at the end of the file. Throws
    // std::runtime_error when reading fails.
    bool next(TextRecord& record);

    // Bytes read so far and the size of the file when it was opened, for
    // progress displays.
    std::uint64_t bytesRead() const { return consumed_; }
    std::uint64_t size() const { return size_; }
    // Bytes after the last line end, known once next() returned false.
    std::uint64_t trailingBytes() const { return trailing_; }
    const std::filesystem::path& file() const { return file_; }
    // True when the file was recognised as UTF-8 text.
    bool utf8() const { return utf8_; }

  private:
    bool fill();
    bool scanForUtf8();

    std::filesystem::path file_;
    Options options_;
    std::FILE* f_ = nullptr;
    std::vector<unsigned char> block_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    std::uint64_t consumed_ = 0;
    std::uint64_t size_ = 0;
    std::uint64_t trailing_ = 0;
    std::uint64_t line_ = 1;
    // The line end just seen, whose partner (LF after CR, CR after LF) the
    // next byte may be.
    unsigned char pairOf_ = 0;
    bool eof_ = false;
    bool utf8_ = false;
};

}  // namespace ledra::readers
