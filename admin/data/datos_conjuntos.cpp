// The statements and row defaults of the data module's datasets.
#include <chrono>

#include "admin/data/datos.h"
#include "admin/data/fechas_datos.h"
#include "admin/data/valores_nuevos.h"

namespace ledra {

namespace {

// Splits a local time into a db::DateTime. Whole days give year, month and day through
// year_month_day, and the remainder gives the time of day: a remainder of 47100 seconds gives
// 13:05:00. The seventh field is always 0.
db::DateTime aFecha(std::chrono::local_seconds t) {
    auto dias = std::chrono::floor<std::chrono::days>(t);
    std::chrono::year_month_day ymd{dias};
    std::chrono::hh_mm_ss hms{t - dias};
    return {static_cast<int>(ymd.year()),
            static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day())),
            static_cast<int>(hms.hours().count()),
            static_cast<int>(hms.minutes().count()),
            static_cast<int>(hms.seconds().count()),
            0};
}

// The reverse of aFecha for the current db::DateTime: days from its civil date plus its hours,
// minutes and seconds. Anything finer than seconds is not carried over.
std::chrono::local_seconds ahora() {
    db::DateTime n = db::DateTime::now();
    using namespace std::chrono;
    return local_days{year{n.year} / n.month / n.day} + hours{n.hour} + minutes{n.minute} +
           seconds{n.second};
}

// "now" into a date field; the text of FiltrarFecha when the field refuses it.
void ponerAhora(data::Field& f) {
    // The fallback writes text, not a DateTime, so the field must take a string in the "mm/dd/yyyy
    // hh:mm" form of FiltrarFecha. Only std::exception is caught; any other throw leaves this
    // function.
    try {
        f.setValue(db::DateTime::now());
    } catch (const std::exception&) {
        f.setValue(FiltrarFecha());
    }
}

// One chained assignment, evaluated right to left, sets ControlTransacciones, CommitOnPost and
// CommitOnDelete all to true.
void comoVentana(TkvIBDataSet& ds) {
    ds.ControlTransacciones = ds.CommitOnPost = ds.CommitOnDelete = true;
}

}  // namespace

// Gives every dataset and query below ui_, and gives each dataset its statements and, for some,
// row defaults. In the statements, :NAME is the current row's field, :OLD_NAME is its value before
// editing, and :Par... or :PAR... are parameters the caller fills in before opening.
void TDatos::PrepararConjuntos() {
    // A dataset that is left off this list gets neither the commit flags nor ui_.
    for (TkvIBDataSet* ds :
         {&tEmpresas, &tEjercicios, &tusuarios, &tUsuariosAcceso, &tAccesoMenusUsuarios,
          &tRutaActualizacion, &tRutaBDGestionDocumental}) {
        comoVentana(*ds);
        ds->setInteraccion(&ui_);
    }
    for (TkvIBQuery* q : {&qAccesoUsuarios, &qSeleccionAccesoUsuarios, &qAccesoTotalUsuario,
                          &qTipoAccesoMenu, &qConsulta, &qAccesos})
        q->setInteraccion(&ui_);

    // Shared by the select and refresh statements, so a refreshed row carries the same columns the
    // dataset loaded. EJERCICIO and RUTA come from the join on the company's active year.
    const char* columnasEmpresas =
        "EMPRESAS.CODIGO, EMPRESAS.NOMBRE, EMPRESAS.IDEMPRESAS, EMPRESAS.FECHAALTA, "
        "EMPRESAS.FECHAMODIFICACION, EMPRESAS.OBSERVACIONES, EMPRESAS.EJERCICIOACTIVO, "
        "EMPRESAS.CONSOLIDADA_SN, EMPRESAS.IDEMPRESACONSOLIDADA, EJERCICIOS.EJERCICIO, "
        "EJERCICIOS.RUTA, EMPRESAS.GDOCUMENTAL_NOMBRECARPETA";
    // The outer join keeps a company whose EJERCICIOACTIVO matches no year, with EJERCICIO and
    // RUTA null. Rows are sorted by CODIGO, then NOMBRE.
    tEmpresas.setSelectSql(std::string("SELECT ") + columnasEmpresas +
                           " FROM EMPRESAS LEFT OUTER JOIN EJERCICIOS ON (EMPRESAS.IDEMPRESAS = "
                           "EJERCICIOS.ID_EMPRESAS AND EMPRESAS.EJERCICIOACTIVO = "
                           "EJERCICIOS.IDEJERCICIOS) ORDER BY EMPRESAS.CODIGO, EMPRESAS.NOMBRE");
    // This refresh uses an inner join, so it returns the row only while the company's active year
    // exists in EJERCICIOS.
    tEmpresas.setRefreshSql(std::string("SELECT ") + columnasEmpresas +
                            " FROM EMPRESAS INNER JOIN EJERCICIOS ON (EMPRESAS.IDEMPRESAS = "
                            "EJERCICIOS.ID_EMPRESAS AND EMPRESAS.EJERCICIOACTIVO = "
                            "EJERCICIOS.IDEJERCICIOS) WHERE EMPRESAS.IDEMPRESAS = :IDEMPRESAS");
    tEmpresas.setInsertSql(
        "INSERT INTO EMPRESAS (CODIGO, EJERCICIOACTIVO, FECHAALTA, FECHAMODIFICACION, IDEMPRESAS, "
        "NOMBRE, OBSERVACIONES, CONSOLIDADA_SN, IDEMPRESACONSOLIDADA, GDOCUMENTAL_NOMBRECARPETA) "
        "VALUES (:CODIGO, :EJERCICIOACTIVO, :FECHAALTA, :FECHAMODIFICACION, :IDEMPRESAS, :NOMBRE, "
        ":OBSERVACIONES, :CONSOLIDADA_SN, :IDEMPRESACONSOLIDADA, :GDOCUMENTAL_NOMBRECARPETA)");
    // The row is found by :OLD_IDEMPRESAS, and IDEMPRESAS is not in the SET list, so an edit
    // cannot change the key.
    tEmpresas.setModifySql(
        "UPDATE EMPRESAS SET CODIGO = :CODIGO, EJERCICIOACTIVO = :EJERCICIOACTIVO, FECHAALTA = "
        ":FECHAALTA, FECHAMODIFICACION = :FECHAMODIFICACION, NOMBRE = :NOMBRE, OBSERVACIONES = "
        ":OBSERVACIONES, CONSOLIDADA_SN = :CONSOLIDADA_SN, IDEMPRESACONSOLIDADA = "
        ":IDEMPRESACONSOLIDADA, GDOCUMENTAL_NOMBRECARPETA = :GDOCUMENTAL_NOMBRECARPETA WHERE "
        "IDEMPRESAS = :OLD_IDEMPRESAS");
    tEmpresas.setDeleteSql("DELETE FROM EMPRESAS WHERE IDEMPRESAS = :OLD_IDEMPRESAS");
    // Ties the key IDEMPRESAS to the database generator GENIDEMPRESAS. The insert sends whatever
    // IDEMPRESAS holds as :IDEMPRESAS.
    tEmpresas.setGeneratorField("IDEMPRESAS", "GENIDEMPRESAS");
    // FECHAALTA is stamped now. Of ValoresNuevaEmpresa's result, only consolidadaSN is used here.
    tEmpresas.onNewRecord = [](data::DataSet& ds) {
        NuevaEmpresa v = ValoresNuevaEmpresa(ahora());
        ponerAhora(ds.fieldByName("FECHAALTA"));
        ds.fieldByName("CONSOLIDADA_SN") = v.consolidadaSN;
    };
    // Stamps FECHAMODIFICACION with the current moment, with the same fallback to text as
    // FECHAALTA.
    tEmpresas.afterEdit = [](data::DataSet& ds) {
        ponerAhora(ds.fieldByName("FECHAMODIFICACION"));
    };

    const char* columnasEjercicios =
        "IDEJERCICIOS, ID_EMPRESAS, NOMBRE, RUTA, EJERCICIO, FECHAALTA, FECHAMODIFICACION, "
        "FECHAINICIO, FECHAFINAL, MESAPERTURA";
    // Filtered by :ParIdEmpresa, so only one company's years load, ordered by EJERCICIO.
    std::string selectEjercicios = std::string("SELECT ") + columnasEjercicios +
                                   " FROM EJERCICIOS WHERE ID_EMPRESAS = :ParIdEmpresa ORDER BY "
                                   "EJERCICIO";
    tEjercicios.setSelectSql(selectEjercicios);
    tEjercicios.setRefreshSql(std::string("SELECT ") + columnasEjercicios +
                              " FROM EJERCICIOS WHERE IDEJERCICIOS = :IDEJERCICIOS");
    tEjercicios.setInsertSql(
        "INSERT INTO EJERCICIOS (IDEJERCICIOS, ID_EMPRESAS, NOMBRE, RUTA, EJERCICIO, FECHAALTA, "
        "FECHAMODIFICACION, FECHAINICIO, FECHAFINAL, MESAPERTURA) VALUES (:IDEJERCICIOS, "
        ":ID_EMPRESAS, :NOMBRE, :RUTA, :EJERCICIO, :FECHAALTA, :FECHAMODIFICACION, :FECHAINICIO, "
        ":FECHAFINAL, :MESAPERTURA)");
    // IDEJERCICIOS stays out of SET and is matched through :OLD_IDEJERCICIOS. ID_EMPRESAS may be
    // rewritten, which moves the year to another company.
    tEjercicios.setModifySql(
        "UPDATE EJERCICIOS SET ID_EMPRESAS = :ID_EMPRESAS, NOMBRE = :NOMBRE, RUTA = :RUTA, "
        "EJERCICIO = :EJERCICIO, FECHAALTA = :FECHAALTA, FECHAMODIFICACION = :FECHAMODIFICACION, "
        "FECHAINICIO = :FECHAINICIO, FECHAFINAL = :FECHAFINAL, MESAPERTURA = :MESAPERTURA WHERE "
        "IDEJERCICIOS = :OLD_IDEJERCICIOS");
    tEjercicios.setDeleteSql("DELETE FROM EJERCICIOS WHERE IDEJERCICIOS = :OLD_IDEJERCICIOS");
    tEjercicios.setGeneratorField("IDEJERCICIOS", "GENIDEJERCICIOS");
    // Number, start and end dates and opening month all come from ValoresNuevoEjercicio for the
    // current moment. The two dates pass through aFecha. ID_EMPRESAS is not set here.
    tEjercicios.onNewRecord = [](data::DataSet& ds) {
        NuevoEjercicio v = ValoresNuevoEjercicio(ahora());
        ponerAhora(ds.fieldByName("FECHAALTA"));
        ds.fieldByName("EJERCICIO") = v.ejercicio;
        ds.fieldByName("FECHAINICIO") = aFecha(v.fechaInicio);
        ds.fieldByName("FECHAFINAL") = aFecha(v.fechaFinal);
        ds.fieldByName("MESAPERTURA") = v.mesApertura;
    };
    tEjercicios.afterEdit = [](data::DataSet& ds) {
        ponerAhora(ds.fieldByName("FECHAMODIFICACION"));
    };

    const char* columnasUsuarios =
        "IDUSUARIOS_USU, USUARIO_USU, FECHAALTA_USU, FECHAMODIFICACION_USU, CLAVE_USU, "
        "OBSERVACIONES_USU, RECORDARCLAVE_USU, ACCESOAUDITORIASN";
    // No WHERE and no ORDER BY: every user is loaded, in whatever order the server returns them.
    tusuarios.setSelectSql(std::string("SELECT ") + columnasUsuarios + " FROM USUARIOS");
    tusuarios.setRefreshSql(std::string("SELECT ") + columnasUsuarios +
                            " FROM USUARIOS WHERE IDUSUARIOS_USU = :IDUSUARIOS_USU");
    tusuarios.setInsertSql(
        "INSERT INTO USUARIOS (IDUSUARIOS_USU, USUARIO_USU, FECHAALTA_USU, FECHAMODIFICACION_USU, "
        "CLAVE_USU, OBSERVACIONES_USU, RECORDARCLAVE_USU, ACCESOAUDITORIASN) VALUES "
        "(:IDUSUARIOS_USU, :USUARIO_USU, :FECHAALTA_USU, :FECHAMODIFICACION_USU, :CLAVE_USU, "
        ":OBSERVACIONES_USU, :RECORDARCLAVE_USU, :ACCESOAUDITORIASN)");
    tusuarios.setModifySql(
        "UPDATE USUARIOS SET USUARIO_USU = :USUARIO_USU, FECHAALTA_USU = :FECHAALTA_USU, "
        "FECHAMODIFICACION_USU = :FECHAMODIFICACION_USU, CLAVE_USU = :CLAVE_USU, "
        "OBSERVACIONES_USU = :OBSERVACIONES_USU, RECORDARCLAVE_USU = :RECORDARCLAVE_USU, "
        "ACCESOAUDITORIASN = :ACCESOAUDITORIASN WHERE IDUSUARIOS_USU = :OLD_IDUSUARIOS_USU");
    tusuarios.setDeleteSql("DELETE FROM USUARIOS WHERE IDUSUARIOS_USU = :OLD_IDUSUARIOS_USU");
    tusuarios.setGeneratorField("IDUSUARIOS_USU", "GENIDUSUARIOS");
    // Among these datasets, only users and user access have ControlAuditoria switched on.
    tusuarios.ControlAuditoria = true;

    // The three :PAR parameters pick one user's access row for one company and year. The refresh
    // below uses the row's own fields instead.
    tUsuariosAcceso.setSelectSql(
        "SELECT ID_USUARIO_USUA, ID_EMPRESA_USUA, ID_EJERCICIO_USUA, FECHAALTA_USUA, "
        "FECHAULTIMOACCESO_USUA FROM USUARIOSACCESO WHERE ID_USUARIO_USUA = :PARIDUSUARIO AND "
        "ID_EMPRESA_USUA = :PARIDEMPRESA AND ID_EJERCICIO_USUA = :PARIDEJERCICIO");
    tUsuariosAcceso.setInsertSql(
        "INSERT INTO USUARIOSACCESO (ID_USUARIO_USUA, ID_EMPRESA_USUA, ID_EJERCICIO_USUA, "
        "FECHAALTA_USUA, FECHAULTIMOACCESO_USUA) VALUES (:ID_USUARIO_USUA, :ID_EMPRESA_USUA, "
        ":ID_EJERCICIO_USUA, :FECHAALTA_USUA, :FECHAULTIMOACCESO_USUA)");
    // The key is all three ids. They may be rewritten, and the row is matched by their :OLD_
    // values, so changing the company or year moves the existing row.
    tUsuariosAcceso.setModifySql(
        "UPDATE USUARIOSACCESO SET FECHAULTIMOACCESO_USUA = :FECHAULTIMOACCESO_USUA, "
        "ID_USUARIO_USUA = :ID_USUARIO_USUA, ID_EMPRESA_USUA = :ID_EMPRESA_USUA, "
        "ID_EJERCICIO_USUA = :ID_EJERCICIO_USUA WHERE ID_USUARIO_USUA = :OLD_ID_USUARIO_USUA AND "
        "ID_EMPRESA_USUA = :OLD_ID_EMPRESA_USUA AND ID_EJERCICIO_USUA = :OLD_ID_EJERCICIO_USUA");
    tUsuariosAcceso.setDeleteSql(
        "DELETE FROM USUARIOSACCESO WHERE ID_USUARIO_USUA = :OLD_ID_USUARIO_USUA AND "
        "ID_EMPRESA_USUA = :OLD_ID_EMPRESA_USUA AND ID_EJERCICIO_USUA = :OLD_ID_EJERCICIO_USUA");
    tUsuariosAcceso.setRefreshSql(
        "SELECT ID_USUARIO_USUA, ID_EMPRESA_USUA, ID_EJERCICIO_USUA, FECHAALTA_USUA, "
        "FECHAULTIMOACCESO_USUA FROM USUARIOSACCESO WHERE ID_USUARIO_USUA = :ID_USUARIO_USUA AND "
        "ID_EMPRESA_USUA = :ID_EMPRESA_USUA AND ID_EJERCICIO_USUA = :ID_EJERCICIO_USUA");
    tUsuariosAcceso.ControlAuditoria = true;

    const char* columnasMenus =
        "ID_USUARIO_ACM, ID_EMPRESA_ACM, ID_EJERCICIO_ACM, ELEMENTODELMENU_ACM, ACCESOALMENU_ACM, "
        "TIPOACCESOMENU_ACM";
    // Loads every menu row of one user, company and year. Rows are told apart by
    // ELEMENTODELMENU_ACM, which refresh, modify and delete add to the three ids.
    tAccesoMenusUsuarios.setSelectSql(
        std::string("SELECT ") + columnasMenus +
        " FROM ACCESOMENUS WHERE ID_USUARIO_ACM = :ParIdUsuario AND ID_EMPRESA_ACM = :ParIdEmpresa "
        "AND ID_EJERCICIO_ACM = :ParIdEjercicio");
    tAccesoMenusUsuarios.setRefreshSql(
        std::string("SELECT ") + columnasMenus +
        " FROM ACCESOMENUS WHERE ID_USUARIO_ACM = :ID_USUARIO_ACM AND ID_EMPRESA_ACM = "
        ":ID_EMPRESA_ACM AND ID_EJERCICIO_ACM = :ID_EJERCICIO_ACM AND ELEMENTODELMENU_ACM = "
        ":ELEMENTODELMENU_ACM");
    tAccesoMenusUsuarios.setInsertSql(
        "INSERT INTO ACCESOMENUS (ID_USUARIO_ACM, ID_EMPRESA_ACM, ID_EJERCICIO_ACM, "
        "ELEMENTODELMENU_ACM, ACCESOALMENU_ACM, TIPOACCESOMENU_ACM) VALUES (:ID_USUARIO_ACM, "
        ":ID_EMPRESA_ACM, :ID_EJERCICIO_ACM, :ELEMENTODELMENU_ACM, :ACCESOALMENU_ACM, "
        ":TIPOACCESOMENU_ACM)");
    // ELEMENTODELMENU_ACM may be rewritten and is matched by its old value. The three ids stay
    // fixed because they are not in SET.
    tAccesoMenusUsuarios.setModifySql(
        "UPDATE ACCESOMENUS SET ACCESOALMENU_ACM = :ACCESOALMENU_ACM, ELEMENTODELMENU_ACM = "
        ":ELEMENTODELMENU_ACM, TIPOACCESOMENU_ACM = :TIPOACCESOMENU_ACM WHERE ID_USUARIO_ACM = "
        ":OLD_ID_USUARIO_ACM AND ID_EMPRESA_ACM = :OLD_ID_EMPRESA_ACM AND ID_EJERCICIO_ACM = "
        ":OLD_ID_EJERCICIO_ACM AND ELEMENTODELMENU_ACM = :OLD_ELEMENTODELMENU_ACM");
    // Keyed by the menu element too: the three ids alone would delete every
    // menu row of the user's year.
    tAccesoMenusUsuarios.setDeleteSql(
        "DELETE FROM ACCESOMENUS WHERE ID_USUARIO_ACM = :OLD_ID_USUARIO_ACM AND ID_EMPRESA_ACM = "
        ":OLD_ID_EMPRESA_ACM AND ID_EJERCICIO_ACM = :OLD_ID_EJERCICIO_ACM AND "
        "ELEMENTODELMENU_ACM = :OLD_ELEMENTODELMENU_ACM");

    // The whole table is loaded, and RUTA alone identifies a row in the statements below.
    tRutaActualizacion.setSelectSql(
        "SELECT RUTA, GESTIONARNIFCOMUNESSN FROM ACTUALIZACIONCLIENTES");
    tRutaActualizacion.setInsertSql(
        "INSERT INTO ACTUALIZACIONCLIENTES (RUTA, GESTIONARNIFCOMUNESSN) VALUES (:RUTA, "
        ":GESTIONARNIFCOMUNESSN)");
    // Uses the same NULL-matching comparison as the delete below. Every row whose RUTA equals the
    // old value is updated together.
    tRutaActualizacion.setModifySql(
        "UPDATE ACTUALIZACIONCLIENTES SET RUTA = :RUTA, GESTIONARNIFCOMUNESSN = "
        ":GESTIONARNIFCOMUNESSN WHERE RUTA IS NOT DISTINCT FROM :OLD_RUTA");
    // RUTA is the key and may be NULL (an empty text is stored as NULL):
    // compared so that NULL finds NULL.
    tRutaActualizacion.setDeleteSql(
        "DELETE FROM ACTUALIZACIONCLIENTES WHERE RUTA IS NOT DISTINCT FROM :OLD_RUTA");
    tRutaActualizacion.setRefreshSql(
        "SELECT RUTA, GESTIONARNIFCOMUNESSN FROM ACTUALIZACIONCLIENTES WHERE RUTA IS NOT "
        "DISTINCT FROM :RUTA");
    tRutaActualizacion.onNewRecord = [](data::DataSet& ds) {
        ds.fieldByName("GESTIONARNIFCOMUNESSN") = 0;
    };

    // Same shape as tRutaActualizacion with RUTA only, but with no refresh statement and no row
    // defaults.
    tRutaBDGestionDocumental.setSelectSql("SELECT RUTA FROM RUTAGESTIONDOCUMENTAL");
    tRutaBDGestionDocumental.setInsertSql(
        "INSERT INTO RUTAGESTIONDOCUMENTAL (RUTA) VALUES (:RUTA)");
    tRutaBDGestionDocumental.setModifySql(
        "UPDATE RUTAGESTIONDOCUMENTAL SET RUTA = :RUTA WHERE RUTA IS NOT DISTINCT FROM "
        ":OLD_RUTA");
    tRutaBDGestionDocumental.setDeleteSql(
        "DELETE FROM RUTAGESTIONDOCUMENTAL WHERE RUTA IS NOT DISTINCT FROM :OLD_RUTA");

    // The WHERE on USUARIOSACCESO columns keeps only users with an access row for :ParIdEmpresa
    // and :ParIdEjercicio. Each row pairs the user with that access row's dates.
    qAccesoUsuarios.setSelectSql(
        "SELECT USUARIOS.IDUSUARIOS_USU, USUARIOS.USUARIO_USU, USUARIOS.FECHAALTA_USU, "
        "USUARIOS.FECHAMODIFICACION_USU, USUARIOS.CLAVE_USU, USUARIOS.OBSERVACIONES_USU, "
        "USUARIOS.RECORDARCLAVE_USU, USUARIOSACCESO.FECHAALTA_USUA, "
        "USUARIOSACCESO.FECHAULTIMOACCESO_USUA FROM USUARIOS LEFT OUTER JOIN USUARIOSACCESO ON "
        "(USUARIOS.IDUSUARIOS_USU = USUARIOSACCESO.ID_USUARIO_USUA) WHERE "
        "USUARIOSACCESO.ID_EMPRESA_USUA = :ParIdEmpresa AND USUARIOSACCESO.ID_EJERCICIO_USUA = "
        ":ParIdEjercicio");
    // Users with access to at least one company other than :ParIdEmpresa. DISTINCT lists each user
    // once, sorted by name.
    qSeleccionAccesoUsuarios.setSelectSql(
        "SELECT DISTINCT USUARIOS.IDUSUARIOS_USU, USUARIOS.USUARIO_USU FROM USUARIOS INNER JOIN "
        "USUARIOSACCESO ON (USUARIOS.IDUSUARIOS_USU = USUARIOSACCESO.ID_USUARIO_USUA) WHERE "
        "USUARIOSACCESO.ID_EMPRESA_USUA <> :ParIdEmpresa ORDER BY USUARIOS.USUARIO_USU");
    // For one user, the id, company and RUTA of each year holding an access row for that user,
    // ordered by EJERCICIO.
    qAccesoTotalUsuario.setSelectSql(
        "SELECT EJERCICIOS.IDEJERCICIOS, EJERCICIOS.ID_EMPRESAS, EJERCICIOS.RUTA FROM EJERCICIOS "
        "LEFT OUTER JOIN USUARIOSACCESO ON (EJERCICIOS.IDEJERCICIOS = "
        "USUARIOSACCESO.ID_EJERCICIO_USUA) WHERE USUARIOSACCESO.ID_USUARIO_USUA = :ParIdUsuario "
        "ORDER BY EJERCICIOS.EJERCICIO");
    // The ACCESOMENUS rows of one user, company, year and menu element, with their access flag and
    // type.
    qTipoAccesoMenu.setSelectSql(
        "SELECT ID_USUARIO_ACM, ID_EMPRESA_ACM, ID_EJERCICIO_ACM, ELEMENTODELMENU_ACM, "
        "ACCESOALMENU_ACM, TIPOACCESOMENU_ACM FROM ACCESOMENUS WHERE ID_USUARIO_ACM = "
        ":ParIdUsuario "
        "AND ID_EMPRESA_ACM = :ParIdEmpresa AND ID_EJERCICIO_ACM = :ParIdEjercicio AND "
        "ELEMENTODELMENU_ACM = :ParElementoMenu");
}

}  // namespace ledra
