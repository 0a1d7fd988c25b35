// Cost of the database layer over bare fbclient calls, on an embedded
// database in a temporary folder:
//   (a) reading 1,000,000 rows of four columns through the read-only query
//       wrapper against a bare cursor loop over the same statement;
//   (b) 100,000 inserts through the statement object in one transaction
//       against a bare prepared statement.
// The reads run interleaved (bare, wrapper, wrapper, bare, ...) and each
// figure is the median of its runs; the query object stays between runs as
// a form's query does, and its first (cold) run is printed apart. The
// inserts print the best of a few runs. Ratios are wrapper / bare.
#include <firebird/Interface.h>
#include <ibase.h>
#include <unistd.h>

#include <time.h>
#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "bench/argumentos.h"
#include "components/kv_ib_query.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

using namespace ledra;
using Clock = std::chrono::steady_clock;

namespace {

// Connection parameters for the wrapper's database; the bare attachment sets the same user name
// and lc_ctype in its own DPB, so both sides read NOMBRE in the same character set.
const std::vector<std::string> kParams{"USER_NAME=SYSDBA", "PASSWORD=x", "lc_ctype=ISO8859_1"};
// Shared by bareRead, bareKeep and the query, so all three read the same four columns in the same
// order; the bare loops rely on that order when they index offsets 0 to 3.
const char* kSelect = "SELECT ID, NOMBRE, IMPORTE, FECHA FROM FILAS";
// Positional markers: bareInsert fills them by metadata offset in column order, while
// wrapperInsert sends the same columns through named parameters.
const char* kInsert = "INSERT INTO DESTINO (ID, NOMBRE, IMPORTE, FECHA) VALUES (?, ?, ?, ?)";

// CPU time of the calling thread in seconds, from CLOCK_THREAD_CPUTIME_ID; for example 2 s and
// 500,000,000 ns give 2.5.
double cpuNow() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Wall time of f; in *cpu the CPU time (user and system) of the calling
// thread, which does the reading (the engine is embedded). Under load from
// other processes it moves less than wall time.
double seconds(const std::function<void()>& f, double* cpu = nullptr) {
    double c0 = cpuNow();
    auto t0 = Clock::now();
    f();
    double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    // The CPU figure is optional; a null pointer gives only the wall time.
    if (cpu)
        *cpu = cpuNow() - c0;
    return wall;
}

// Takes the vector by value, so the sort leaves the caller's runs in run order. An odd count gives
// the middle value, {3,1,2} gives 2; an even count gives the mean of the two middle ones,
// {1,2,3,4} gives 2.5.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Best wall time over runs; the 1e100 start means the first run always replaces it.
double best(int runs, const std::function<void()>& f) {
    double b = 1e100;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        f();
        b = std::min(b, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return b;
}

// Bare client-library objects for the baselines.
struct Bare {
    // Client-library objects kept for the whole bench; calls made through st report errors as
    // exceptions instead of in a status that would have to be checked.
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    Firebird::IStatus* st0 = master->getStatus();
    Firebird::ThrowStatusWrapper st{st0};
    Firebird::IAttachment* att = nullptr;

    // Attaches as SYSDBA with lc_ctype ISO8859_1. The provider and the DPB are needed only for the
    // attach, so they are released straight after it.
    explicit Bare(const std::string& path) {
        Firebird::IXpbBuilder* dpb =
            master->getUtilInterface()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&st, isc_dpb_lc_ctype, "ISO8859_1");
        Firebird::IProvider* prov = master->getDispatcher();
        att =
            prov->attachDatabase(&st, path.c_str(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        prov->release();
        dpb->dispose();
    }
    // Detaches before disposing st0, since the detach reports through st, which wraps st0.
    ~Bare() {
        att->detach(&st);
        st0->dispose();
    }
};

// The bare loop with every row kept, as a dataset must keep them: each row
// fetched into its own place in store (reused between runs). Shows what
// holding the rows costs by itself.
long long bareKeep(Bare& b, std::vector<unsigned char>& store, std::size_t rows);

// A read with its own transaction, prepare and cursor on each call, so every timed run includes
// preparing, as the wrapper's open does. One row buffer is reused for every fetch. Each column is
// decoded as the wrapper decodes it, and the sum is the checksum compared with wrapperRead's.
long long bareRead(Bare& b) {
    Firebird::ITransaction* tra = b.att->startTransaction(&b.st, 0, nullptr);
    Firebird::IStatement* stmt =
        b.att->prepare(&b.st, tra, 0, kSelect, 1, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    Firebird::IMessageMetadata* meta = stmt->getOutputMetadata(&b.st);
    std::vector<unsigned char> buf(meta->getMessageLength(&b.st));
    unsigned off[4], nul[4];
    for (unsigned i = 0; i < 4; ++i)
        off[i] = meta->getOffset(&b.st, i), nul[i] = meta->getNullOffset(&b.st, i);
    Firebird::IResultSet* rs = stmt->openCursor(&b.st, tra, nullptr, nullptr, meta, 0);
    long long sum = 0;
    while (rs->fetchNext(&b.st, buf.data()) == Firebird::IStatus::RESULT_OK) {
        const unsigned char* p = buf.data();
        ISC_LONG id;
        std::memcpy(&id, p + off[0], 4);
        unsigned short len;
        // In the message a VARCHAR is a two-byte length followed by the text, so the text starts
        // two bytes after the column's offset.
        std::memcpy(&len, p + off[1], 2);
        std::string nombre(reinterpret_cast<const char*>(p + off[1] + 2), len);
        double imp;
        std::memcpy(&imp, p + off[2], 8);
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, p + off[3], sizeof ts);
        unsigned y, m, d;
        // Only the day is added, as wrapperRead adds only asDateTime().day.
        b.master->getUtilInterface()->decodeDate(ts.timestamp_date, &y, &m, &d);
        // The null flag of ID is added so that it is read as well; it is zero here because every
        // generated row has an ID, which keeps the sum equal to the wrapper's.
        sum += id + static_cast<long long>(nombre.size()) + static_cast<long long>(imp) + d +
               (*reinterpret_cast<const short*>(p + nul[0]));
    }
    rs->close(&b.st);
    meta->release();
    stmt->free(&b.st);
    tra->commit(&b.st);
    return sum;
}

// One read through the query; bytes gets what the dataset holds for the
// rows read, before it closes.
long long bareKeep(Bare& b, std::vector<unsigned char>& store, std::size_t rows) {
    Firebird::ITransaction* tra = b.att->startTransaction(&b.st, 0, nullptr);
    Firebird::IStatement* stmt =
        b.att->prepare(&b.st, tra, 0, kSelect, 1, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    Firebird::IMessageMetadata* meta = stmt->getOutputMetadata(&b.st);
    const std::size_t len = meta->getMessageLength(&b.st);
    // Store only grows, so after the first call no run spends time allocating it.
    if (store.size() < len * (rows + 1))
        store.resize(len * (rows + 1));
    unsigned off[4], nul[4];
    for (unsigned i = 0; i < 4; ++i)
        off[i] = meta->getOffset(&b.st, i), nul[i] = meta->getNullOffset(&b.st, i);
    Firebird::IResultSet* rs = stmt->openCursor(&b.st, tra, nullptr, nullptr, meta, 0);
    long long sum = 0;
    // The bound is tested before the fetch, so there are at most rows + 1 fetches and the last one
    // lands in the spare slot.
    for (std::size_t n = 0;
         n <= rows && rs->fetchNext(&b.st, store.data() + n * len) == Firebird::IStatus::RESULT_OK;
         ++n) {
        const unsigned char* p = store.data() + n * len;
        ISC_LONG id;
        std::memcpy(&id, p + off[0], 4);
        unsigned short l;
        std::memcpy(&l, p + off[1], 2);
        std::string nombre(reinterpret_cast<const char*>(p + off[1] + 2), l);
        double imp;
        std::memcpy(&imp, p + off[2], 8);
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, p + off[3], sizeof ts);
        unsigned y, m, d;
        b.master->getUtilInterface()->decodeDate(ts.timestamp_date, &y, &m, &d);
        sum += id + static_cast<long long>(nombre.size()) + static_cast<long long>(imp) + d +
               (*reinterpret_cast<const short*>(p + nul[0]));
    }
    rs->close(&b.st);
    meta->release();
    stmt->free(&b.st);
    tra->commit(&b.st);
    return sum;
}

// The field references are taken once, before the loop, so each row costs only the conversions.
// bytesHeld is read before close, while the dataset still holds the rows. The same tr object is
// passed to every call and committed at the end of each one.
long long wrapperRead(TkvIBQuery& q, db::Transaction& tr, std::size_t* bytes = nullptr) {
    q.open();
    data::Field& id = q.field(0);
    data::Field& nombre = q.field(1);
    data::Field& imp = q.field(2);
    data::Field& fecha = q.field(3);
    long long sum = 0;
    for (; !q.eof(); q.next()) {
        std::string n = nombre.asString();
        sum += id.asInteger() + static_cast<long long>(n.size()) +
               static_cast<long long>(imp.asFloat()) + fecha.asDateTime().day;
    }
    if (bytes)
        *bytes = q.bytesHeld();
    q.close();
    tr.commit();
    return sum;
}

// One transaction and one prepare for all n rows. The buffer starts zeroed and its null flags are
// never written, so every parameter goes as not null. The rollback leaves DESTINO empty, so each
// of best's runs inserts the same ids into the same empty table.
void bareInsert(Bare& b, int n) {
    Firebird::ITransaction* tra = b.att->startTransaction(&b.st, 0, nullptr);
    Firebird::IStatement* stmt = b.att->prepare(&b.st, tra, 0, kInsert, 1, 0);
    Firebird::IMessageMetadata* meta = stmt->getInputMetadata(&b.st);
    std::vector<unsigned char> buf(meta->getMessageLength(&b.st), 0);
    unsigned off[4];
    for (unsigned i = 0; i < 4; ++i)
        off[i] = meta->getOffset(&b.st, i);
    Firebird::IUtil* util = b.master->getUtilInterface();
    for (int i = 0; i < n; ++i) {
        ISC_LONG id = i;
        std::memcpy(buf.data() + off[0], &id, 4);
        char text[32];
        int len = std::snprintf(text, sizeof text, "Cuenta %d", i);
        unsigned short l = static_cast<unsigned short>(len);
        std::memcpy(buf.data() + off[1], &l, 2);
        std::memcpy(buf.data() + off[1] + 2, text, static_cast<size_t>(len));
        double imp = i * 1.25;
        std::memcpy(buf.data() + off[2], &imp, 8);
        // The month cycles from 1 to 12 and the day from 1 to 28, so every date exists;
        // wrapperInsert sends the same values.
        ISC_TIMESTAMP ts{util->encodeDate(2022, 1 + i % 12, 1 + i % 28),
                         util->encodeTime(12, 0, 0, 0)};
        std::memcpy(buf.data() + off[3], &ts, sizeof ts);
        stmt->execute(&b.st, tra, meta, buf.data(), nullptr, nullptr);
    }
    meta->release();
    stmt->free(&b.st);
    tra->rollback(&b.st);
}

// The same rows through named parameters, rolled back for the same reason as bareInsert.
void wrapperInsert(db::Database& db, int n) {
    db::Transaction tr(db);
    db::Statement st(
        db, tr,
        "INSERT INTO DESTINO (ID, NOMBRE, IMPORTE, FECHA) VALUES (:ID, :NOMBRE, :IMPORTE, :FECHA)");
    for (int i = 0; i < n; ++i) {
        st.setParam("ID", i);
        st.setParam("NOMBRE", "Cuenta " + std::to_string(i));
        st.setParam("IMPORTE", i * 1.25);
        st.setParam("FECHA", db::DateTime{2022, 1 + i % 12, 1 + i % 28, 12, 0, 0, 0});
        st.execute();
    }
    tr.rollback();
}

}  // namespace

// Each count must be at least 1; anything else ends the run before the database is made.
int main(int argc, char** argv) {
    ledra::bench::Argumentos args(
        argc, argv, "uso: db_bench [FILAS [INSERCIONES [LECTURAS]]]  (1000000 100000 7)\n");
    const int rows = static_cast<int>(args.posicional("FILAS", 1000000));
    const int inserts = static_cast<int>(args.posicional("INSERCIONES", 100000));
    const int readRuns = static_cast<int>(args.posicional("LECTURAS", 7));
    args.fin();
    // The folder is named after the process id, so runs at the same time don't share a database.
    auto dir =
        std::filesystem::temp_directory_path() / ("ledra-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "bench.fdb").string();
    try {
        db::Database::create(path, kParams);
        db::Database db(path, kParams);
        db.open();
        {
            db::Transaction tr(db);
            // FILAS is the source of the reads, DESTINO the target of the inserts.
            db::executeSql(db, tr,
                           "CREATE TABLE FILAS (ID INTEGER, NOMBRE VARCHAR(20), IMPORTE DOUBLE "
                           "PRECISION, FECHA DATE)");
            db::executeSql(db, tr,
                           "CREATE TABLE DESTINO (ID INTEGER, NOMBRE VARCHAR(20), IMPORTE DOUBLE "
                           "PRECISION, FECHA DATE)");
            // The tables are committed before the block fills FILAS with rows.
            tr.commit();
            db::executeSql(
                db, tr,
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(rows) +
                    ") DO BEGIN INSERT INTO FILAS VALUES (:I, 'Cuenta ' || :I, :I * 1.25, "
                    "DATEADD(MOD(:I, 365) DAY TO CAST('2022-01-01' AS DATE))); I = I + 1; END END");
            tr.commit();
        }
        // Written pages out before anything is timed: the engine's writer
        // must not run during the reads.
        db.close();
        db.open();
        // Bare attaches only after the reopen, next to the wrapper's connection.
        Bare bare(path);
        long long s1 = 0, s2 = 0;
        bareRead(bare);  // warm the page cache
        db::Transaction tr(db);
        // The query object lives through every run, so only its first run pays for a new query;
        // that run is timed alone as the cold figure.
        TkvIBQuery q(db, tr, "qFilas");
        q.setSelectSql(kSelect);
        std::size_t bytes = 0;
        double tCold = seconds([&] { s2 = wrapperRead(q, tr, &bytes); });
        std::vector<double> bareRuns, wrapRuns, pairRatios, bareCpu, wrapCpu, keepRuns, keepCpu;
        std::vector<unsigned char> store;
        for (int i = 0; i < readRuns; ++i) {
            double k = 0, kc = 0;
            k = seconds([&] { bareKeep(bare, store, static_cast<std::size_t>(rows)); }, &kc);
            keepRuns.push_back(k);
            keepCpu.push_back(kc);
            double b = 0, w = 0, bc = 0, wc = 0;
            auto runBare = [&] { b = seconds([&] { s1 = bareRead(bare); }, &bc); };
            auto runWrap = [&] { w = seconds([&] { s2 = wrapperRead(q, tr); }, &wc); };
            // The order alternates so neither side is always second: i = 0 runs bare then wrapper,
            // i = 1 wrapper then bare.
            if (i % 2)
                runWrap(), runBare();
            else
                runBare(), runWrap();
            bareRuns.push_back(b);
            wrapRuns.push_back(w);
            // The ratio of each pair is kept apart, so a slow stretch that hits both halves of a
            // pair cancels out in it.
            pairRatios.push_back(w / b);
            bareCpu.push_back(bc);
            wrapCpu.push_back(wc);
        }
        // Both checksums come from the last pair; they differ only if the two paths decode the
        // rows differently.
        if (s1 != s2)
            std::fprintf(stderr, "checksums differ: %lld %lld\n", s1, s2);
        double tBareRead = median(bareRuns), tWrapRead = median(wrapRuns);
        // The inserts are timed after every read, taking the best of three each, and each run
        // starts on an empty DESTINO because of the rollback.
        double tBareIns = best(3, [&] { bareInsert(bare, inserts); });
        double tWrapIns = best(3, [&] { wrapperInsert(db, inserts); });
        std::printf(
            "read %d rows x 4 columns, median of %d interleaved runs: bare fbclient %.3f s "
            "(%.3f us/row), query wrapper %.3f s, ratio %.3f (target <= 1.1); run ratios %.3f to "
            "%.3f, median %.3f\n",
            rows, readRuns, tBareRead, tBareRead * 1e6 / rows, tWrapRead, tWrapRead / tBareRead,
            *std::min_element(pairRatios.begin(), pairRatios.end()),
            *std::max_element(pairRatios.begin(), pairRatios.end()), median(pairRatios));
        std::printf("  CPU time, medians: bare %.3f s, query wrapper %.3f s, ratio %.3f\n",
                    median(bareCpu), median(wrapCpu), median(wrapCpu) / median(bareCpu));
        std::printf(
            "  bare loop keeping every row (fetched into its own place, as a dataset keeps "
            "them): median %.3f s, CPU %.3f s, ratio to the bare loop %.3f (CPU %.3f)\n",
            median(keepRuns), median(keepCpu), median(keepRuns) / tBareRead,
            median(keepCpu) / median(bareCpu));
        // The bytes figure comes from the cold run, the only one that asks for it.
        std::printf(
            "query wrapper, first run of a new query: %.3f s (%.2f x the bare median); the "
            "dataset holds %.1f bytes per row (%zu bytes)\n",
            tCold, tCold / tBareRead, rows ? static_cast<double>(bytes) / rows : 0.0, bytes);
        std::printf(
            "%d inserts in one transaction: bare prepared %.3f s, statement object %.3f s, ratio "
            "%.2f (target <= 1.2)\n",
            inserts, tBareIns, tWrapIns, tWrapIns / tBareIns);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "db_bench: %s\n", e.what());
        // The temporary folder is removed on failure as well.
        std::filesystem::remove_all(dir);
        return 1;
    }
    std::filesystem::remove_all(dir);
    return 0;
}
