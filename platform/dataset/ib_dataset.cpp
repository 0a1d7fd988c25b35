/*
 * Implements the editable SQL dataset's writes. Posts, deletes and re-reads run the statements the
 * owner set. Their parameters are bound by name from the record, from the values before the edit
 * (OLD_ prefix), or from the select's own parameters. Each statement is prepared on first use and
 * kept until its SQL is set again. A post runs inside a savepoint, so a failed write or re-read is
 * rolled back as a whole before the error is rethrown.
 */
#include "platform/dataset/ib_dataset.h"

#include <ibase.h>

#include "platform/db/error.h"

namespace ledra::data {

using db::Error;
using db::Value;

void IBDataSet::setGeneratorField(std::string field, std::string generator, int increment) {
    generatorField_ = std::move(field);
    generator_ = std::move(generator);
    increment_ = increment;
}

// The key is filled before the base runs onNewRecord, so the owner's handler and listeners already
// see it.
void IBDataSet::doOnNewRecord() {
    if (!generatorField_.empty()) {
        Field& f = fieldByName(generatorField_);
        f.setValue(db::generatorValue(database(), transaction(), generator_, increment_));
    }
    SqlDataSet::doOnNewRecord();
}

db::Statement& IBDataSet::statement(std::unique_ptr<db::Statement>& st, const std::string& sql,
                                    const char* what) {
    // An empty SQL fails only when that statement is needed: a dataset without a delete statement
    // can still insert and modify.
    if (sql.empty())
        throw Error("El conjunto de datos " + name() + " no tiene sentencia de " + what);
    if (!st)
        st = std::make_unique<db::Statement>(database(), transaction(), sql);
    return *st;
}

void IBDataSet::bind(db::Statement& st, const Record& record, const Record& old) {
    for (const std::string& p : st.paramNames()) {
        // rfind at position 0 tests for the prefix. :OLD_ID looks for field ID and, failing that,
        // for a field named OLD_ID.
        bool isOld = p.rfind("OLD_", 0) == 0;
        Field* f = findField(isOld ? p.substr(4) : p);
        if (!f && isOld)
            f = findField(p);  // a field whose own name begins with OLD_
        if (f) {
            // Only a field found by the stripped name takes the old value. A field whose own name
            // is OLD_ID has an upper-cased name equal to the parameter, so it gets its current
            // value.
            bool useOld = isOld && upperText(f->name()) != p;
            st.setParam(p, useOld ? old[f->index()] : record[f->index()]);
            continue;
        }
        // A parameter of the SELECT (a master key, say) keeps its value.
        if (hasParam(p)) {
            st.setParam(p, param(p));
            continue;
        }
        throw Error("El conjunto de datos " + name() + " no tiene el campo \"" + p +
                    "\" que pide la sentencia: " + st.sql());
    }
}

// Returns false, leaving the record as it is, when there is no refresh SQL or the statement finds
// no row. Both new and old are bound from the same record, so :OLD_ parameters see the current
// values.
bool IBDataSet::reread(Record& record) {
    if (refreshSql_.empty())
        return false;
    db::Statement& st = statement(ref_, refreshSql_, "refresco");
    bind(st, record, record);
    st.openCursor();
    if (!st.fetch())
        return false;
    const db::RowLayout& l = st.outputs();
    for (unsigned c = 0; c < l.size(); ++c) {
        if (Field* f = findField(l.column(c).name))
            record[f->index()] = st.value(c);
    }
    st.closeCursor();
    return true;
}

void IBDataSet::write(Record& record, const Record* old) {
    if (!old) {
        db::Statement& st = statement(ins_, insertSql_, "inserción");
        bind(st, record, record);
        st.execute();
    } else {
        db::Statement& st = statement(mod_, modifySql_, "modificación");
        bind(st, record, *old);
        st.execute();
        // Only an UPDATE statement's affected count is checked; a modify statement of another type
        // is not refused for reporting no rows.
        if (st.type() == isc_info_sql_stmt_update && st.affectedRows() == 0)
            throw Error(
                "El registro ha sido modificado o eliminado por otro usuario y no se ha "
                "guardado. Cancele los cambios y vuelva a leer los datos.");
    }
    // The re-read runs inside the caller's savepoint, so if it fails the write is rolled back too.
    reread(record);
}

void IBDataSet::internalPost(Record& record, const Record* old) {
    auto sentencia = [this](std::unique_ptr<db::Statement>& st, const char* sql) -> db::Statement& {
        if (!st)
            st = std::make_unique<db::Statement>(database(), transaction(), sql);
        return *st;
    };
    // The savepoint statements are prepared once and reused on every post.
    sentencia(marca_, "SAVEPOINT LEDRA_GRABAR").execute();
    try {
        write(record, old);
    } catch (...) {
        try {
            sentencia(deshacer_, "ROLLBACK TO SAVEPOINT LEDRA_GRABAR").execute();
        } catch (const std::exception&) {
            // The connection is gone: nothing of the post can be committed.
        }
        // The write's own error reaches the caller, not any error from the rollback.
        throw;
    }
    // The savepoint is released only after both the write and the re-read succeed.
    sentencia(liberar_, "RELEASE SAVEPOINT LEDRA_GRABAR").execute();
}

void IBDataSet::internalDelete(const Record& record) {
    db::Statement& st = statement(del_, deleteSql_, "borrado");
    bind(st, record, record);
    st.execute();
}

void IBDataSet::refreshRecord() {
    // Skips when there is nothing to read, and also in edit or insert state, where the current
    // record is the edit buffer.
    if (!active() || isEmpty() || editing())
        return;
    Record rec = currentRecord();
    if (reread(rec))
        replaceCurrent(std::move(rec));
}

}  // namespace ledra::data
