/*
 * Runs a stored procedure by its name. prepare() reads the procedure's input parameter names from
 * RDB$PROCEDURE_PARAMETERS in declared order, builds an EXECUTE PROCEDURE statement with one named
 * placeholder for each input, and prepares it. setParam() stores values by name, matched without
 * regard to case, and execProc() binds them all again before each run, then copies every output
 * column into outputs_ for output() to look up. unprepare() drops the statement and the input
 * names but leaves the stored values.
 */
#include "platform/dataset/stored_proc.h"

#include "platform/dataset/dataset.h"
#include "platform/db/error.h"
#include "platform/db/master.h"

namespace ledra::data {

using db::Error;

StoredProc::StoredProc(db::Database& db, db::Transaction& tr, std::string procedure)
    : db_(db), tr_(tr), name_(std::move(procedure)) {}

void StoredProc::setProcedureName(std::string name) {
    // The same name keeps the prepared statement; a new name drops it, and the next use prepares
    // against that name.
    if (name == name_)
        return;
    unprepare();
    name_ = std::move(name);
}

void StoredProc::unprepare() {
    st_.reset();
    inputs_.clear();
}

void StoredProc::prepare() {
    if (prepared())
        return;
    // The name goes straight into the SQL text, so it has to pass db::isIdentifier first.
    if (!db::isIdentifier(name_))
        throw Error("Nombre de procedimiento almacenado no válido: \"" + name_ + "\"");
    std::vector<std::string> inputs;
    {
        // Parameter type 0 selects the inputs, and TRIM strips the blank padding from the stored
        // names.
        db::Statement q(db_, tr_,
                        "SELECT TRIM(RDB$PARAMETER_NAME) FROM RDB$PROCEDURE_PARAMETERS "
                        "WHERE RDB$PROCEDURE_NAME = :NAME AND RDB$PARAMETER_TYPE = 0 "
                        "ORDER BY RDB$PARAMETER_NUMBER");
        q.setParam("NAME", name_);
        q.openCursor();
        while (q.fetch())
            inputs.push_back(q.value(0u).asString());
    }
    std::string sql = "EXECUTE PROCEDURE " + name_;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!db::isIdentifier(inputs[i]))
            throw Error("Parámetro no admitido en " + name_ + ": " + inputs[i]);
        // Inputs A and B give "EXECUTE PROCEDURE P :A, :B"; a procedure with no inputs gives just
        // "EXECUTE PROCEDURE P".
        sql += (i == 0 ? " :" : ", :") + inputs[i];
    }
    auto st = std::make_unique<db::Statement>(db_, tr_, sql);
    st->prepare();
    // st_ and inputs_ are set only after prepare succeeds, so a failure leaves the object
    // unprepared.
    st_ = std::move(st);
    inputs_ = std::move(inputs);
}

const std::vector<std::string>& StoredProc::inputNames() {
    prepare();
    return inputs_;
}

void StoredProc::setParam(const std::string& name, const db::Value& v) {
    prepare();
    if (!st_->hasParam(name))
        throw Error("El procedimiento " + name_ + " no tiene el parámetro de entrada \"" + name +
                    "\"");
    for (auto& p : values_) {
        if (data::upperText(p.first) == data::upperText(name)) {
            p.second = v;
            return;
        }
    }
    values_.emplace_back(name, v);
}

void StoredProc::execProc() {
    prepare();
    // Every stored value is bound again here, so a value set before an earlier call is sent once
    // more.
    st_->clearParams();
    for (const auto& [n, v] : values_)
        st_->setParam(n, v);
    // Outputs are cleared before the run, so a failing execute leaves none behind.
    outputs_.clear();
    st_->execute();
    const db::RowLayout& out = st_->outputs();
    for (unsigned i = 0; i < out.size(); ++i)
        outputs_.emplace_back(out.column(i).name, st_->output(i));
}

db::Value StoredProc::output(const std::string& name) const {
    for (const auto& [n, v] : outputs_)
        if (data::upperText(n) == data::upperText(name))
            return v;
    // With no outputs held, the error reports a call that has not run; otherwise it reports an
    // unknown name.
    if (outputs_.empty())
        throw Error("El procedimiento " + name_ + " no se ha ejecutado");
    throw Error("El procedimiento " + name_ + " no devuelve \"" + name + "\"");
}

}  // namespace ledra::data
