/*
 * Gives access to the client library's master and util interfaces, owns status vectors, and turns
 * the library's exceptions into db::Error. rethrow reads the error codes out of the status vector
 * and formats its message, converting text that is not UTF-8 from Windows-1252; guarded in the
 * header sends every caught FbException through it.
 */
#include "platform/db/master.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <vector>

#include "platform/db/charset.h"
#include "platform/db/error.h"

namespace ledra::db {

Firebird::IMaster* master() {
    return Firebird::fb_get_master_interface();
}

Firebird::IUtil* util() {
    return master()->getUtilInterface();
}

void prepararCliente() noexcept {
    try {
        Status st;
        Firebird::IProvider* proveedor = master()->getDispatcher();
        try {
            // An empty name: the attempt fails at once, after the one-time set-up.
            Firebird::IAttachment* a = proveedor->attachDatabase(st.get(), "", 0, nullptr);
            // Reached only if an attachment with an empty name succeeds; the inner catch swallows
            // the expected failure so the provider is still released.
            a->detach(st.get());
        } catch (const Firebird::FbException&) {
        }
        proveedor->release();
    } catch (...) {
    }
}

// status_ is declared before wrapper_, so it is set first and the wrapper is built around a live
// status.
Status::Status() : status_(master()->getStatus()), wrapper_(status_) {}

Status::~Status() {
    status_->dispose();
}

namespace {

// Checks lead and continuation bit patterns only: a Windows-1252 é (0xE9) reads as a 3-byte lead
// whose next bytes are not 10xxxxxx, so it fails, while the UTF-8 pair 0xC3 0xA9 passes.
bool validUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        unsigned len = c < 0x80         ? 1
                       : (c >> 5) == 6  ? 2
                       : (c >> 4) == 14 ? 3
                       : (c >> 3) == 30 ? 4
                                        : 0;
        if (len == 0 || i + len > s.size())
            return false;
        for (unsigned k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}

}  // namespace

[[noreturn]] void rethrow(const Firebird::FbException& e) {
    Firebird::IStatus* st = e.getStatus();
    const ISC_STATUS* v = st->getErrors();
    std::vector<std::int64_t> codes;
    // Entries come as kind then value, except isc_arg_cstring, which carries both a length and a
    // pointer, hence the extra step; every isc_arg_gds code is kept and the first becomes the
    // error's code.
    for (const ISC_STATUS* p = v; *p != isc_arg_end;) {
        ISC_STATUS kind = *p++;
        if (kind == isc_arg_gds)
            codes.push_back(*p);
        if (kind == isc_arg_cstring)
            ++p;  // length, then pointer
        ++p;
    }
    char buf[2048];
    util()->formatStatus(buf, sizeof buf, st);
    std::string msg(buf);
    if (!validUtf8(msg))
        msg = fromWindows1252(msg);
    int sqlCode = static_cast<int>(isc_sqlcode(v));
    std::int64_t code = codes.empty() ? 0 : codes.front();
    throw Error(msg, code, sqlCode, std::move(codes));
}

bool isIdentifier(const std::string& name) noexcept {
    if (name.empty() || name.size() > 63)
        return false;
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!alpha(name[0]))
        return false;
    for (char c : name)
        if (!alpha(c) && !(c >= '0' && c <= '9') && c != '_' && c != '$')
            return false;
    return true;
}

}  // namespace ledra::db
