/*
 * Describes each column of a Firebird message and moves values between a raw message buffer and
 * Value. The constructor copies the metadata once into ColumnInfo entries. read decodes a slot by
 * its SQL type, and readInt, readDouble, readDateTime and readText take shortcuts for common types
 * before falling back on read. write encodes a Value into a slot, checking its length and range,
 * and labels its errors. Both directions share BlobContext: blob columns go through its attachment
 * and transaction, and its windows1252 flag decides whether text is converted.
 */
#include "platform/db/row_layout.h"

#include <ibase.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/db/charset.h"
#include "platform/db/error.h"
#include "platform/db/master.h"
#include "platform/db/timestamp.h"

namespace ledra::db {

namespace {

constexpr unsigned kOctets = 1;  // CHARACTER SET OCTETS

// Only called with a non-negative n; for n of 0 or less the loop does not run and the result is 1,
// while pow10(2) is 100.
std::int64_t pow10(int n) {
    std::int64_t r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// Goes through memcpy so slots at any offset in the buffer are read and written without alignment
// or aliasing concerns.
template <class T>
T load(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void store(unsigned char* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// Reads the whole blob into memory; throws a db::Error before any library call when the context
// has no attachment or no transaction.
std::string readBlob(const ISC_QUAD& id, const BlobContext& ctx) {
    if (!ctx.attachment || !ctx.transaction)
        throw Error("No hay transacción para leer el BLOB");
    Status st;
    std::string out;
    guarded([&] {
        ISC_QUAD blobId = id;
        Firebird::IBlob* blob = ctx.attachment->openBlob(&st, ctx.transaction, &blobId, 0, nullptr);
        try {
            char buf[32768];
            for (;;) {
                unsigned got = 0;
                // A segment larger than buf comes back in pieces, each appended in turn; only
                // RESULT_NO_DATA ends the loop.
                int rc = blob->getSegment(&st, sizeof buf, buf, &got);
                if (rc == Firebird::IStatus::RESULT_NO_DATA)
                    break;
                out.append(buf, got);
            }
            blob->close(&st);
        } catch (...) {
            // If a read or the close throws after the blob was opened, release frees the interface
            // before guarded turns the exception into db::Error.
            blob->release();
            throw;
        }
    });
    return out;
}

ISC_QUAD writeBlob(const std::string& data, const BlobContext& ctx) {
    if (!ctx.attachment || !ctx.transaction)
        throw Error("No hay transacción para escribir el BLOB");
    Status st;
    ISC_QUAD id{};
    guarded([&] {
        Firebird::IBlob* blob = ctx.attachment->createBlob(&st, ctx.transaction, &id, 0, nullptr);
        try {
            // Writes at most 32000 bytes per segment: 70000 bytes go as 32000, 32000 and 6000.
            // Empty data writes no segment but still creates and closes a blob.
            for (size_t pos = 0; pos < data.size(); pos += 32000) {
                auto n = static_cast<unsigned>(std::min<size_t>(32000, data.size() - pos));
                blob->putSegment(&st, n, data.data() + pos);
            }
            blob->close(&st);
        } catch (...) {
            blob->release();
            throw;
        }
    });
    // id was filled in by createBlob; the caller stores it in the column's slot.
    return id;
}

}  // namespace

// A CHAR or VARCHAR in OCTETS is binary, not text; a BLOB counts as text only with sub-type 1.
bool ColumnInfo::isText() const {
    return ((type == SQL_TEXT || type == SQL_VARYING) && charSet != kOctets) ||
           (type == SQL_BLOB && subType == 1);
}

bool ColumnInfo::isFloating() const {
    return type == SQL_FLOAT || type == SQL_DOUBLE || type == SQL_D_FLOAT;
}

bool ColumnInfo::isSmallInt() const {
    return type == SQL_SHORT && scale == 0;
}

bool ColumnInfo::isBlob() const {
    return type == SQL_BLOB;
}

bool ColumnInfo::isDateTime() const {
    return type == SQL_TIMESTAMP || type == SQL_TYPE_DATE || type == SQL_TYPE_TIME;
}

// 0 for every type that is not CHAR or VARCHAR, text blobs included.
unsigned ColumnInfo::maxChars() const {
    return type == SQL_TEXT || type == SQL_VARYING ? length : 0;
}

// Any non-zero scale reports NUMERIC, whatever integer width lies beneath it.
const char* ColumnInfo::typeName() const {
    switch (type) {
        case SQL_TEXT:
            return "CHAR";
        case SQL_VARYING:
            return "VARCHAR";
        case SQL_SHORT:
            return scale ? "NUMERIC" : "SMALLINT";
        case SQL_LONG:
            return scale ? "NUMERIC" : "INTEGER";
        case SQL_INT64:
            return scale ? "NUMERIC" : "BIGINT";
        case SQL_FLOAT:
            return "FLOAT";
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return "DOUBLE PRECISION";
        case SQL_TIMESTAMP:
            return "TIMESTAMP";
        case SQL_TYPE_DATE:
            return "DATE";
        case SQL_TYPE_TIME:
            return "TIME";
        case SQL_BLOB:
            return "BLOB";
        case SQL_BOOLEAN:
            return "BOOLEAN";
        default:
            return "?";
    }
}

// Reads each column's metadata once; a column without an alias falls back on its field name, which
// is empty for expressions.
RowLayout::RowLayout(Firebird::IMessageMetadata* meta) {
    Status st;
    guarded([&] {
        unsigned n = meta->getCount(&st);
        columns_.reserve(n);
        for (unsigned i = 0; i < n; ++i) {
            ColumnInfo c;
            c.name = meta->getAlias(&st, i);
            c.field = meta->getField(&st, i);
            c.relation = meta->getRelation(&st, i);
            // Bit 0 of the type is the nullable flag; clearing it lets the switches below compare
            // with the SQL_* constants.
            c.type = meta->getType(&st, i) & ~1u;
            c.subType = meta->getSubType(&st, i);
            c.scale = meta->getScale(&st, i);
            c.length = meta->getLength(&st, i);
            c.charSet = meta->getCharSet(&st, i);
            c.offset = meta->getOffset(&st, i);
            c.nullOffset = meta->getNullOffset(&st, i);
            c.nullable = meta->isNullable(&st, i);
            if (c.name.empty())
                c.name = c.field;
            columns_.push_back(std::move(c));
        }
        // Total buffer size, covering every offset and null indicator gathered above.
        bufferLength_ = meta->getMessageLength(&st);
    });
}

// Compares ASCII letters without regard to case after a length check and returns the first match,
// so with duplicate aliases a later column is never found by name.
int RowLayout::indexOf(std::string_view name) const {
    for (size_t i = 0; i < columns_.size(); ++i) {
        const std::string& c = columns_[i].name;
        if (c.size() != name.size())
            continue;
        bool same = true;
        for (size_t k = 0; k < c.size() && same; ++k)
            same = std::toupper(static_cast<unsigned char>(c[k])) ==
                   std::toupper(static_cast<unsigned char>(name[k]));
        if (same)
            return static_cast<int>(i);
    }
    return -1;
}

// Any non-zero indicator means NULL; setNull writes -1.
bool RowLayout::isNull(const unsigned char* buf, unsigned col) const {
    return load<short>(buf + columns_[col].nullOffset) != 0;
}

void RowLayout::setNull(unsigned char* buf, unsigned col) const {
    store<short>(buf + columns_[col].nullOffset, -1);
}

// NULL gives an empty Value; otherwise the slot is decoded by its type, and an unknown type throws
// an error naming the column.
Value RowLayout::read(const unsigned char* buf, unsigned col, const BlobContext& blobs) const {
    const ColumnInfo& c = columns_[col];
    if (load<short>(buf + c.nullOffset))
        return {};
    const unsigned char* p = buf + c.offset;
    // A negative scale stays exact: NUMERIC(9,2) stored as 12345 becomes Decimal{12345, -2}. A
    // positive scale multiplies instead, so a raw 7 with scale 2 becomes 700.
    auto scaled = [&](std::int64_t v) -> Value {
        if (c.scale < 0)
            return Decimal{v, c.scale};
        return static_cast<long long>(v * pow10(c.scale));
    };
    switch (c.type) {
        case SQL_TEXT: {
            std::string_view s(reinterpret_cast<const char*>(p), c.length);
            if (c.charSet == kOctets)
                return Bytes{std::string(s)};
            // CHAR slots are padded with spaces to their full length, so trailing spaces are
            // dropped; VARCHAR below keeps them, and OCTETS keeps every byte.
            while (!s.empty() && s.back() == ' ')
                s.remove_suffix(1);
            return blobs.windows1252 ? fromWindows1252(s) : std::string(s);
        }
        case SQL_VARYING: {
            // A VARCHAR slot starts with a 2-byte length, followed by that many bytes.
            auto len = load<unsigned short>(p);
            std::string_view s(reinterpret_cast<const char*>(p + 2), len);
            if (c.charSet == kOctets)
                return Bytes{std::string(s)};
            return blobs.windows1252 ? fromWindows1252(s) : std::string(s);
        }
        case SQL_SHORT:
            return scaled(load<short>(p));
        case SQL_LONG:
            return scaled(load<ISC_LONG>(p));
        case SQL_INT64:
            return scaled(load<ISC_INT64>(p));
        case SQL_FLOAT:
            return static_cast<double>(load<float>(p));
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return load<double>(p);
        case SQL_TIMESTAMP: {
            auto ts = load<ISC_TIMESTAMP>(p);
            return decodeTimestamp(ts.timestamp_date, ts.timestamp_time);
        }
        case SQL_TYPE_DATE:
            return decodeTimestamp(load<ISC_DATE>(p), 0);
        case SQL_TYPE_TIME: {
            DateTime dt = decodeTimestamp(0, load<ISC_TIME>(p));
            // The time gets the fixed date 1899-12-30 in place of whatever decodeTimestamp gives
            // for date 0.
            dt.year = 1899, dt.month = 12, dt.day = 30;
            return dt;
        }
        case SQL_BOOLEAN:
            // Any non-zero byte reads as 1.
            return static_cast<int>(*p != 0);
        case SQL_BLOB: {
            // Needs the context's attachment and transaction; only sub-type 1 is converted as
            // text, and any other sub-type comes back as raw Bytes.
            std::string data = readBlob(load<ISC_QUAD>(p), blobs);
            if (c.subType == 1)
                return blobs.windows1252 ? fromWindows1252(data) : data;
            return Bytes{std::move(data)};
        }
        default:
            break;
    }
    throw Error("Tipo de columna no admitido en " + c.name);
}

// NULL gives 0, not an error. Integer columns without scale are read straight from the slot; a
// NUMERIC(9,2) goes through read() and Value::asInt.
std::int64_t RowLayout::readInt(const unsigned char* buf, unsigned col,
                                const BlobContext& blobs) const {
    const ColumnInfo& c = columns_[col];
    if (load<short>(buf + c.nullOffset))
        return 0;
    if (c.scale == 0) {
        const unsigned char* p = buf + c.offset;
        switch (c.type) {
            case SQL_SHORT:
                return load<short>(p);
            case SQL_LONG:
                return load<ISC_LONG>(p);
            case SQL_INT64:
                return load<ISC_INT64>(p);
            default:
                break;
        }
    }
    return read(buf, col, blobs).asInt();
}

// NULL gives 0.0; FLOAT and DOUBLE are read directly, and every other type converts through
// read().
double RowLayout::readDouble(const unsigned char* buf, unsigned col,
                             const BlobContext& blobs) const {
    const ColumnInfo& c = columns_[col];
    if (load<short>(buf + c.nullOffset))
        return 0;
    const unsigned char* p = buf + c.offset;
    switch (c.type) {
        case SQL_FLOAT:
            return static_cast<double>(load<float>(p));
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return load<double>(p);
        default:
            break;
    }
    return read(buf, col, blobs).asDouble();
}

// NULL gives a default DateTime; TIME falls through to read(), so it carries read's fixed date.
DateTime RowLayout::readDateTime(const unsigned char* buf, unsigned col,
                                 const BlobContext& blobs) const {
    const ColumnInfo& c = columns_[col];
    if (load<short>(buf + c.nullOffset))
        return {};
    const unsigned char* p = buf + c.offset;
    if (c.type == SQL_TIMESTAMP) {
        auto ts = load<ISC_TIMESTAMP>(p);
        return decodeTimestamp(ts.timestamp_date, ts.timestamp_time);
    }
    if (c.type == SQL_TYPE_DATE)
        return decodeTimestamp(load<ISC_DATE>(p), 0);
    return read(buf, col, blobs).asDateTime();
}

// NULL gives an empty string. Non-OCTETS CHAR and VARCHAR are decoded as read() does; OCTETS
// columns and all other types go through read() and asString.
std::string RowLayout::readText(const unsigned char* buf, unsigned col,
                                const BlobContext& blobs) const {
    const ColumnInfo& c = columns_[col];
    if (load<short>(buf + c.nullOffset))
        return {};
    const unsigned char* p = buf + c.offset;
    if (c.charSet != kOctets) {
        if (c.type == SQL_VARYING) {
            std::string_view s(reinterpret_cast<const char*>(p + 2), load<unsigned short>(p));
            return blobs.windows1252 ? fromWindows1252(s) : std::string(s);
        }
        if (c.type == SQL_TEXT) {
            std::string_view s(reinterpret_cast<const char*>(p), c.length);
            while (!s.empty() && s.back() == ' ')
                s.remove_suffix(1);
            return blobs.windows1252 ? fromWindows1252(s) : std::string(s);
        }
    }
    return read(buf, col, blobs).asString();
}

// The null indicator is cleared only after the slot is written, so a value that throws leaves the
// indicator as it was; a NULL value sets only the indicator and leaves the data bytes untouched.
void RowLayout::write(unsigned char* buf, unsigned col, const Value& v, const BlobContext& blobs,
                      const std::string& label) const {
    const ColumnInfo& c = columns_[col];
    if (v.isNull()) {
        store<short>(buf + c.nullOffset, -1);
        return;
    }
    unsigned char* p = buf + c.offset;
    // Bytes values and OCTETS columns are copied unchanged; other text is converted to
    // Windows-1252 only when the context asks for it.
    auto text = [&]() {
        if (v.kind() == Value::Kind::Bytes || c.charSet == kOctets)
            return v.asString();
        return blobs.windows1252 ? toWindows1252(v.asString()) : v.asString();
    };
    // The count is in bytes after conversion and is compared with the slot length.
    auto tooLong = [&](size_t n) {
        return Error("El texto de " + label + " tiene " + std::to_string(n) +
                     " caracteres y el campo admite " + std::to_string(c.length));
    };
    auto finite = [&](double d) {
        // NaN and the infinities are no amount: refused, not stored as junk.
        if (!std::isfinite(d))
            throw Error("El valor de " + label + " no es un número válido");
        return d;
    };
    // lo and hi are in stored units. With scale -2, 3.14159 is multiplied by 100 and rounded to
    // 314 before the range check. Without a negative scale, a Double is rounded to the nearest
    // integer, 2.5 giving 3, and other kinds use asInt.
    auto integer = [&](double lo, double hi) -> std::int64_t {
        if (c.scale < 0) {
            double d = finite(v.asDouble()) * static_cast<double>(pow10(-c.scale));
            double r = std::round(d);
            if (r < lo || r > hi)
                throw Error("El valor de " + label + " está fuera de rango");
            return static_cast<std::int64_t>(r);
        }
        std::int64_t i =
            v.kind() == Value::Kind::Double ? std::llround(finite(v.asDouble())) : v.asInt();
        if (static_cast<double>(i) < lo || static_cast<double>(i) > hi)
            throw Error("El valor de " + label + " está fuera de rango");
        return i;
    };
    try {
        switch (c.type) {
            case SQL_TEXT: {
                std::string s = text();
                if (s.size() > c.length)
                    throw tooLong(s.size());
                std::memcpy(p, s.data(), s.size());
                // CHAR is padded with spaces to its full length, the form that read() trims.
                std::memset(p + s.size(), ' ', c.length - s.size());
                break;
            }
            case SQL_VARYING: {
                std::string s = text();
                if (s.size() > c.length)
                    throw tooLong(s.size());
                // Length prefix first, then the bytes; the rest of the slot is left as it was.
                store<unsigned short>(p, static_cast<unsigned short>(s.size()));
                std::memcpy(p + 2, s.data(), s.size());
                break;
            }
            case SQL_SHORT:
                store<short>(p, static_cast<short>(integer(-32768, 32767)));
                break;
            case SQL_LONG:
                store<ISC_LONG>(p, static_cast<ISC_LONG>(integer(-2147483648.0, 2147483647.0)));
                break;
            case SQL_INT64:
                // These bounds lie just inside the range of std::int64_t, so converting the
                // rounded double is defined.
                store<ISC_INT64>(p, integer(-9.2e18, 9.2e18));
                break;
            case SQL_FLOAT:
                store<float>(p, static_cast<float>(finite(v.asDouble())));
                break;
            case SQL_DOUBLE:
            case SQL_D_FLOAT:
                store<double>(p, finite(v.asDouble()));
                break;
            case SQL_TIMESTAMP:
            case SQL_TYPE_DATE:
            case SQL_TYPE_TIME: {
                DateTime dt = v.asDateTime();
                // An invalid date is refused with its day, month and year in the message.
                if (!dt.valid())
                    throw Error("El valor de " + label + " no es una fecha válida (" +
                                std::to_string(dt.day) + "/" + std::to_string(dt.month) + "/" +
                                std::to_string(dt.year) + ")");
                ISC_DATE d = util()->encodeDate(static_cast<unsigned>(dt.year),
                                                static_cast<unsigned>(dt.month),
                                                static_cast<unsigned>(dt.day));
                ISC_TIME t = util()->encodeTime(
                    static_cast<unsigned>(dt.hour), static_cast<unsigned>(dt.minute),
                    static_cast<unsigned>(dt.second), static_cast<unsigned>(dt.fraction));
                // Both parts are always encoded; DATE keeps only the date and TIME only the time.
                if (c.type == SQL_TIMESTAMP)
                    store<ISC_TIMESTAMP>(p, ISC_TIMESTAMP{d, t});
                else if (c.type == SQL_TYPE_DATE)
                    store<ISC_DATE>(p, d);
                else
                    store<ISC_TIME>(p, t);
                break;
            }
            // Any non-zero integer stores 1.
            case SQL_BOOLEAN:
                *p = v.asInt() != 0;
                break;
            case SQL_BLOB: {
                // A text blob is converted like CHAR, and any other sub-type is written as the raw
                // string. Each write creates a new blob, and its id goes into the slot.
                std::string data = c.subType == 1 ? text() : v.asString();
                store<ISC_QUAD>(p, writeBlob(data, blobs));
                break;
            }
            default:
                throw Error("Tipo de columna no admitido en " + label);
        }
    } catch (const UnstorableCharacterError& e) {
        if (std::string(e.what()).find(label) != std::string::npos)
            throw;
        throw UnstorableCharacterError(std::string(e.what()) + " (" + label + ")", e.character());
    } catch (const Error& e) {
        // The label is appended in parentheses only when the message lacks it, and server errors
        // pass through unchanged.
        if (std::string(e.what()).find(label) != std::string::npos || e.isServerError())
            throw;
        throw Error(std::string(e.what()) + " (" + label + ")");
    }
    // Reached only once the slot has been written; 0 marks the column as not NULL.
    store<short>(buf + c.nullOffset, 0);
}

}  // namespace ledra::db
