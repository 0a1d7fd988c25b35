// The wrappers' transaction policy, record defaults, audit columns and field
// descriptors, on a real embedded database.
#include <gtest/gtest.h>

#include <deque>

#include "components/interaccion.h"
#include "components/kv_ib_dataset.h"
#include "components/kv_ib_query.h"
#include "components/kv_ib_stored_proc.h"
#include "components/kv_rx_memory_data.h"
#include "db_fixture.h"
#include "platform/db/error.h"

using namespace ledra;

namespace {

// Answers questions from a script and records what it was told.
class Guion : public Interaccion {
  public:
    // Scripted answers, taken from the front, one per question. Once the deque is empty, every
    // further question is answered yes.
    std::deque<bool> respuestas;
    std::vector<std::string> preguntas, mensajes;
    // Records the question and pops the first scripted answer. With respuestas = {false}, the next
    // question gets false and every later one gets true.
    bool preguntarSiNo(const std::string& t) override {
        preguntas.push_back(t);
        bool r = respuestas.empty() ? true : respuestas.front();
        if (!respuestas.empty())
            respuestas.pop_front();
        return r;
    }
    // Only records the text. The tests check how many messages arrived and how the first ones
    // begin.
    void mensaje(const std::string& t) override { mensajes.push_back(t); }
};

// Each test starts with a fresh CUENTAS table and GENIDCUENTAS generator on the embedded database.
// The names db, tr, path and exec come from test::EmbeddedDb.
class Wrappers : public test::EmbeddedDb {
  protected:
    void SetUp() override {
        EmbeddedDb::SetUp();
        exec(
            {"CREATE TABLE CUENTAS (ID INTEGER NOT NULL PRIMARY KEY, CODIGO VARCHAR(12) NOT NULL,"
             " DESCRIPCION VARCHAR(40), SALDO DOUBLE PRECISION, DEBE DOUBLE PRECISION,"
             " NIVEL SMALLINT, USUARIOALTA INTEGER, FECHAALTA DATE, USUARIOMODIFICACION INTEGER,"
             " FECHAMODIFICACION DATE)",
             "CREATE GENERATOR GENIDCUENTAS"});
    }

    // The settings of 40 of the 42 editable datasets of the program.
    std::unique_ptr<TkvIBDataSet> cuentas() {
        // Every dataset built here shares the fixture's connection db and transaction tr, so the
        // wrappers' commits and rollbacks act on tr itself.
        auto ds = std::make_unique<TkvIBDataSet>(*db, *tr, "tCuentas");
        ds->setSelectSql("SELECT * FROM CUENTAS ORDER BY CODIGO");
        ds->setInsertSql(
            "INSERT INTO CUENTAS (ID, CODIGO, DESCRIPCION, SALDO, DEBE, NIVEL, USUARIOALTA, "
            "FECHAALTA, USUARIOMODIFICACION, FECHAMODIFICACION) VALUES (:ID, :CODIGO, "
            ":DESCRIPCION, :SALDO, :DEBE, :NIVEL, :USUARIOALTA, :FECHAALTA, "
            ":USUARIOMODIFICACION, :FECHAMODIFICACION)");
        // The update writes only CODIGO, DESCRIPCION, SALDO and the modification audit columns.
        // DEBE, NIVEL and the insert audit columns therefore keep their inserted values after an
        // edit.
        ds->setModifySql(
            "UPDATE CUENTAS SET CODIGO = :CODIGO, DESCRIPCION = :DESCRIPCION, SALDO = :SALDO, "
            "USUARIOMODIFICACION = :USUARIOMODIFICACION, FECHAMODIFICACION = :FECHAMODIFICACION "
            "WHERE ID = :OLD_ID");
        ds->setDeleteSql("DELETE FROM CUENTAS WHERE ID = :OLD_ID");
        ds->setRefreshSql("SELECT * FROM CUENTAS WHERE ID = :ID");
        // ID is filled from GENIDCUENTAS, which is why add never sets it.
        ds->setGeneratorField("ID", "GENIDCUENTAS");
        // The chained assignment turns all three flags on. Individual tests then switch
        // CommitOnPost or ControlTransacciones off to leave work pending.
        ds->ControlTransacciones = ds->CommitOnPost = ds->CommitOnDelete = true;
        // guion is a fixture member, so it outlives any dataset a test body builds and can answer
        // confirmations and collect messages for it.
        ds->setInteraccion(&guion);
        return ds;
    }

    // What another connection sees: only committed work.
    std::int64_t committed(const std::string& where = "1 = 1") {
        // A separate attachment with its own transaction cannot see rows that tr has not
        // committed. The count is therefore committed work only, and the default condition "1 = 1"
        // counts every committed row.
        db::Database other(path, test::sysdbaParams());
        other.open();
        db::Transaction t(other);
        db::Statement q(other, t, "SELECT COUNT(*) FROM CUENTAS WHERE " + where);
        q.openCursor();
        q.fetch();
        return q.value(0u).asInt();
    }

    // Reads tr's current transaction number. The tests take an unchanged number to mean that no
    // commit took place in between.
    std::int64_t transactionId() {
        db::Statement q(*db, *tr, "SELECT CURRENT_TRANSACTION FROM RDB$DATABASE");
        q.openCursor();
        q.fetch();
        return q.value(0u).asInt();
    }

    // Sets only CODIGO and DESCRIPCION before posting. Whether the post also commits depends on
    // CommitOnPost.
    void add(TkvIBDataSet& ds, const std::string& codigo, const std::string& descripcion = "x") {
        ds.append();
        ds.fieldByName("CODIGO") = codigo;
        ds.fieldByName("DESCRIPCION") = descripcion;
        ds.post();
    }

    Guion guion;
};

// All three commit flags are on here. Each post, edit and delete must therefore be visible to
// another attachment straight away, while tr stays active.
TEST_F(Wrappers, EveryPostAndDeleteIsCommittedAtOnce) {
    auto ds = cuentas();
    ds->open();
    add(*ds, "43000001");
    EXPECT_EQ(committed(), 1);
    // A successful commit clears the modified state.
    EXPECT_FALSE(ds->GetEstadoModificado());
    EXPECT_TRUE(tr->active());  // retained
    ds->edit();
    ds->fieldByName("DESCRIPCION") = "Clientes";
    ds->post();
    EXPECT_EQ(committed("DESCRIPCION = 'Clientes'"), 1);
    ds->remove();
    EXPECT_EQ(committed(), 0);
}

TEST_F(Wrappers, EmptyTextIsStoredAsNullAndNewFloatsStartAtZero) {
    auto ds = cuentas();
    ds->onNewRecord = [](data::DataSet& d) { d.fieldByName("DEBE") = 7.5; };
    ds->open();
    ds->append();
    EXPECT_EQ(ds->fieldByName("SALDO").value(), db::Value(0.0));
    EXPECT_DOUBLE_EQ(ds->fieldByName("DEBE").asFloat(), 7.5);  // the handler runs after
    EXPECT_TRUE(ds->fieldByName("NIVEL").isNull());            // not a floating-point field
    ds->fieldByName("CODIGO") = "57000000";
    // An empty string posts as NULL, both in the record and in the table.
    ds->fieldByName("DESCRIPCION") = "";
    ds->post();
    EXPECT_TRUE(ds->fieldByName("DESCRIPCION").isNull());
    EXPECT_EQ(committed("DESCRIPCION IS NULL AND SALDO = 0 AND DEBE = 7.5"), 1);
}

// With nothing modified, Commit(false) returns true and tr's transaction number stays the same.
TEST_F(Wrappers, CommitWithNothingModifiedTouchesNothing) {
    auto ds = cuentas();
    ds->open();
    auto before = transactionId();
    EXPECT_TRUE(ds->Commit(false));
    EXPECT_EQ(transactionId(), before);
    // Nor does it without transaction control, whatever is pending.
    ds->ControlTransacciones = false;
    add(*ds, "1");
    // With ControlTransacciones off, Commit reports true and commits nothing, and Rollback reports
    // false in the same state.
    EXPECT_TRUE(ds->Commit(false));
    EXPECT_EQ(committed(), 0);
    EXPECT_FALSE(ds->Rollback(false));
}

// With AvisoCommit on, each commit first asks TextoAvisoCommit through guion. The first add gets
// the default yes, and the second gets the scripted no. That no rolls back, drops the appended
// record and clears the modified state, leaving one row in the dataset and in the table.
TEST_F(Wrappers, DeclinedConfirmationRollsBackAndRemovesTheNewRecord) {
    auto ds = cuentas();
    ds->AvisoCommit = true;
    ds->TextoAvisoCommit = "¿Guardar los cambios?";
    ds->open();
    add(*ds, "43000001");  // answered yes
    guion.respuestas = {false};
    add(*ds, "43000002");
    EXPECT_EQ(guion.preguntas.size(), 2u);
    EXPECT_EQ(ds->recordCount(), 1u);
    EXPECT_EQ(ds->fieldByName("CODIGO").asString(), "43000001");
    EXPECT_EQ(committed(), 1);
    EXPECT_EQ(ds->EstadoAnterior(), 1);
    EXPECT_FALSE(ds->GetEstadoModificado());
    // And on the transaction itself nothing of it is left to commit.
    tr->commit();
    EXPECT_EQ(committed(), 1);
}

// A rollback or commit the server refuses (another attachment dropped the
// connection) is a failure: false, and the user is told; never a success.
TEST_F(Wrappers, ARefusedRollbackOrCommitIsToldAndNeverTakenForSuccess) {
    auto ds = cuentas();
    // With CommitOnPost off, the add leaves an uncommitted insert and a modified state behind.
    ds->CommitOnPost = false;
    ds->open();
    add(*ds, "43000001");  // posted, not committed
    ASSERT_TRUE(ds->GetEstadoModificado());
    {
        // From a second attachment, this deletes every other attachment, including the dataset's
        // connection. The block closes the second attachment before the wrapper is called.
        db::Database other(path, test::sysdbaParams());
        other.open();
        db::Transaction t(other);
        db::executeSql(other, t,
                       "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
        t.commit();
    }
    // Each refused operation produces exactly one message. rfind(prefix, 0) == 0 checks that the
    // message starts with the fixed prefix, which is followed by the server's text.
    EXPECT_FALSE(ds->Rollback(false));
    ASSERT_EQ(guion.mensajes.size(), 1u);
    EXPECT_EQ(guion.mensajes[0].rfind("No se pudieron deshacer los cambios: ", 0), 0u)
        << guion.mensajes[0];
    EXPECT_FALSE(ds->Commit(false));
    ASSERT_EQ(guion.mensajes.size(), 2u);
    EXPECT_EQ(guion.mensajes[1].rfind("No se pudieron guardar los cambios: ", 0), 0u)
        << guion.mensajes[1];
    // committed opens a new attachment of its own, so the dropped connection does not affect the
    // count.
    EXPECT_EQ(committed(), 0);
}

TEST_F(Wrappers, DeleteDuringAnEditCancelsItCommitsAndDeletes) {
    auto ds = cuentas();
    ds->open();
    add(*ds, "1000", "antes");
    add(*ds, "2000");
    // The two adds were already committed under CommitOnPost, so only the edit of 2000 stays
    // pending.
    ds->CommitOnPost = false;  // leave an uncommitted change pending
    ASSERT_TRUE(ds->locate("CODIGO", {"2000"}));
    ds->edit();
    ds->fieldByName("DESCRIPCION") = "pendiente";
    ds->post();
    EXPECT_EQ(committed("DESCRIPCION = 'pendiente'"), 0);
    ASSERT_TRUE(ds->locate("CODIGO", {"1000"}));
    ds->edit();
    ds->fieldByName("DESCRIPCION") = "abandonado";
    // Removing while an edit is open cancels the edit, so "abandonado" never reaches the table.
    // The pending edit is committed first, and the delete is committed after it.
    ds->remove();
    EXPECT_EQ(committed("DESCRIPCION = 'pendiente'"), 1);  // committed before the delete
    EXPECT_EQ(committed("CODIGO = '1000'"), 0);            // the delete, committed after
    EXPECT_EQ(committed("DESCRIPCION = 'abandonado'"), 0);
    EXPECT_EQ(ds->recordCount(), 1u);
}

TEST_F(Wrappers, OpeningAQueryCommitsPendingWork) {
    auto ds = cuentas();
    ds->CommitOnPost = false;
    ds->open();
    add(*ds, "43000001");
    EXPECT_EQ(committed(), 0);
    // The query shares tr. Opening it commits the dataset's pending insert, so both the query and
    // another attachment count 1.
    TkvIBQuery q(*db, *tr, "qCuentas");
    q.setSelectSql("SELECT COUNT(*) AS N FROM CUENTAS");
    q.open();
    EXPECT_EQ(q.fieldByName("N").asInteger(), 1);
    EXPECT_EQ(committed(), 1);
    // A query that cannot be prepared shows the error and its open fails.
    TkvIBQuery mala(*db, *tr, "qMala");
    // With guion as its interaction, a query that fails to prepare both reports a message naming
    // the table and throws db::Error.
    mala.setInteraccion(&guion);
    mala.setSelectSql("SELECT * FROM NINGUNA");
    EXPECT_THROW(mala.open(), db::Error);
    ASSERT_FALSE(guion.mensajes.empty());
    EXPECT_NE(guion.mensajes.back().find("NINGUNA"), std::string::npos);
}

TEST_F(Wrappers, AuditColumnsOnInsertAndEdit) {
    auto ds = cuentas();
    // With ControlAuditoria on, IdUsuarioActivo is the user written into the audit columns.
    ds->ControlAuditoria = true;
    ds->IdUsuarioActivo = 7;
    ds->open();
    // Returns true for this table, which has all four audit columns.
    EXPECT_TRUE(ds->ExistenCamposAuditoria());
    add(*ds, "1");
    EXPECT_EQ(ds->fieldByName("USUARIOALTA").asInteger(), 7);
    EXPECT_FALSE(ds->fieldByName("FECHAALTA").isNull());
    // An insert fills only the insert columns. The modification columns stay NULL until an edit.
    EXPECT_TRUE(ds->fieldByName("USUARIOMODIFICACION").isNull());
    ds->IdUsuarioActivo = 8;
    ds->edit();
    // An edit posted without changing any field still writes USUARIOMODIFICACION with the user
    // active at the time (8) and a FECHAMODIFICACION. The insert user 7 stays.
    ds->post();
    EXPECT_EQ(
        committed("USUARIOALTA = 7 AND USUARIOMODIFICACION = 8 AND FECHAMODIFICACION IS NOT NULL"),
        1);
}

TEST_F(Wrappers, FieldDescriptorsAndAccessLevels) {
    auto ds = cuentas();
    // The descriptors are built on open: none before, one per field after. They default to level 4
    // and the hidden text "*".
    EXPECT_TRUE(ds->ListaCampos().empty());
    ds->open();
    ASSERT_EQ(ds->ListaCampos().size(), ds->fieldCount());
    TkvCampo* c = ds->GetkvCampo(ds->fieldByName("SALDO"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->AccesoVisualizacion, 4);
    EXPECT_EQ(c->TextoNoAccesoVisualizacion, "*");
    // The name match ignores case, and an unknown name is rejected.
    EXPECT_TRUE(ds->EsCampoValido("saldo"));
    EXPECT_FALSE(ds->EsCampoValido("SALDOS"));

    // Each case gives a tipo, the thousands flag, the decimals and the mask expected after
    // SetkvCampo. For example, tipo 1 with thousands and 2 decimals gives "#,##0.00", and tipo 5
    // gives an empty mask.
    struct Caso {
        int tipo;
        bool miles;
        int decimales;
        const char* mascara;
    };
    for (Caso k : {Caso{2, false, 0, "#0"}, Caso{1, true, 2, "#,##0.00"}, Caso{3, true, 0, "#,##0"},
                   Caso{5, true, 2, ""}}) {
        // The mask is cleared first so that a mask left by the previous case cannot pass the
        // check.
        c->MascaraVisualizacion.clear();
        ds->SetkvCampo(ds->fieldByName("SALDO"), k.tipo, -1, "*", 0, k.decimales, k.miles, "", "",
                       false);
        EXPECT_EQ(c->MascaraVisualizacion, k.mascara) << k.tipo;
        EXPECT_EQ(c->AccesoVisualizacion, 4);  // -1 leaves the level alone
    }

    // A list installed for the process is taken on the first open only.
    auto lista = std::make_shared<TListaAccesoCampos>();
    // The key is the dataset name followed by the field name in lower case, "tCuentas2" + "saldo",
    // at level 1. CODIGO has no entry, so it keeps the default 4.
    lista->Anadir("tCuentas2saldo", 1);
    TListaAccesoCampos::Instalar(lista);
    auto otro = cuentas();
    otro->setName("tCuentas2");
    otro->open();
    EXPECT_EQ(otro->GetkvCampo(otro->fieldByName("SALDO"))->AccesoVisualizacion, 1);
    EXPECT_EQ(otro->GetkvCampo(otro->fieldByName("CODIGO"))->AccesoVisualizacion, 4);
    // Given a field of another dataset, GetkvCampo returns nullptr.
    EXPECT_EQ(otro->GetkvCampo(ds->fieldByName("SALDO")), nullptr);  // another dataset's field
    // Removes the process-wide list so it cannot reach later tests.
    TListaAccesoCampos::Instalar(nullptr);
}

// The procedure inserts a row and returns the row count. Ejecutar must leave N = 1, commit the
// insert and leave the procedure unprepared. Executing a procedure that does not exist throws
// db::Error.
TEST_F(Wrappers, StoredProcedureCommitsAndKeepsItsOutputs) {
    exec(
        {"CREATE PROCEDURE PRCONTAR RETURNS (N INTEGER) AS BEGIN "
         "INSERT INTO CUENTAS (ID, CODIGO) VALUES (GEN_ID(GENIDCUENTAS, 1), 'P'); "
         "SELECT COUNT(*) FROM CUENTAS INTO :N; END"});
    TkvIBStoredProc p(*db, *tr, "PRCONTAR");
    p.Preparar();
    p.Ejecutar();
    EXPECT_EQ(p.output("N").asInt(), 1);
    EXPECT_EQ(committed(), 1);
    EXPECT_FALSE(p.prepared());
    TkvIBStoredProc falta(*db, *tr, "PRNOEXISTE");
    EXPECT_THROW(falta.Ejecutar(), db::Error);
}

// Unlike the database wrapper, this one zeroes Float and SmallInt fields after onNewRecord,
// overriding the handler's 3.0 and 1. The Integer ID keeps the 9 the handler set.
TEST(MemoryWrapper, NewRecordZeroesFloatsAndSmallIntsAfterTheHandler) {
    TkvRxMemoryData m("RxDatosCopiar");
    m.addField("CODIGO", data::FieldKind::Text, 10);
    m.addField("IMPORTE", data::FieldKind::Float);
    m.addField("MARCA", data::FieldKind::SmallInt);
    m.addField("ID", data::FieldKind::Integer);
    m.onNewRecord = [](data::DataSet& d) {
        d.fieldByName("IMPORTE") = 3.0;
        d.fieldByName("MARCA") = 1;
        d.fieldByName("ID") = 9;
    };
    m.open();
    EXPECT_EQ(m.ListaCampos().size(), 4u);
    m.append();
    EXPECT_EQ(m.fieldByName("IMPORTE").asFloat(), 0.0);
    EXPECT_EQ(m.fieldByName("MARCA").asInteger(), 0);
    EXPECT_EQ(m.fieldByName("ID").asInteger(), 9);
    m.post();
    EXPECT_EQ(m.EstadoAnterior(), 1);
    // With tipo 6, the mask is "dd/mm/yyyy" even on an integer field.
    m.SetkvCampo(m.fieldByName("ID"), 6, -1, "*", 0, 0, false, "", "", false);
    EXPECT_EQ(m.GetkvCampo(m.fieldByName("ID"))->MascaraVisualizacion, "dd/mm/yyyy");
    m.edit();
    m.remove();  // cancels the edit, then deletes
    EXPECT_TRUE(m.isEmpty());
}

}  // namespace
