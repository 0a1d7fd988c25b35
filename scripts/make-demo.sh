#!/bin/bash
# Lays out a demo installation in DIR:
#   DIR/Administrador/   the program folder: AdministradorLedra7SQL.GDB and the
#                        two template databases
#   DIR/Datos/<CODE>/<YEAR>.FDB   the companies' accounting databases
# with three companies, two or three fiscal years each, a small Spanish chart
# of auxiliary accounts, balanced journal entries, VAT-book records, portfolio
# documents and three users besides SYSDBA.
#
# usage: make-demo.sh [--server HOST] [--force] DIR
#
#   (default)      embedded databases; EJERCICIOS.RUTA holds the absolute path.
#   --server HOST  everything goes through the Firebird server on HOST and RUTA
#                  holds HOST:/abs/path. DIR must lie in a folder the firebird
#                  user can write (e.g. under /var/tmp/ledra-fbdata). The
#                  password comes from ISC_PASSWORD or
#                  /etc/firebird/3.0/SYSDBA.password, never from the command line.
#                  DIR/registry.ini holds the installation's server setting
#                  ("Servidor", "CarpetaServidor"); start the program with
#                  LEDRA7_REGISTRY=DIR/registry.ini (or copy the section into
#                  /etc/ledra7/registry.ini) so that it opens the databases
#                  through the server.
#   --force        rebuild DIR when it already exists.
#
# The installation is built in a temporary folder beside DIR and renamed at the
# end, so DIR is either the old installation or the complete new one.
# The demo users get random passwords (USUARIOS.CLAVE_USU); no server logins
# are created for them.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ISQL=${ISQL:-isql-fb}

server=""
force=0
dir=""
while [ $# -gt 0 ]; do
  case "$1" in
    --server) [ $# -ge 2 ] || { echo "--server needs a host" >&2; exit 2; }; server=$2; shift 2 ;;
    --server=*) server=${1#--server=}; shift ;;
    --force) force=1; shift ;;
    -h|--help) sed -n '2,29p' "$0"; exit 0 ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) [ -z "$dir" ] || { echo "only one DIR" >&2; exit 2; }; dir=$1; shift ;;
  esac
done
[ -n "$dir" ] || { echo "usage: $0 [--server HOST] [--force] DIR" >&2; exit 2; }

parent=$(dirname "$dir")
mkdir -p "$parent"
parent=$(cd "$parent" && pwd)
name=$(basename "$dir")
dir="$parent/$name"

if [ -e "$dir" ] && [ "$force" != 1 ]; then
  echo "$dir already exists; use --force to rebuild it" >&2
  exit 1
fi

export ISC_USER=SYSDBA
if [ -n "$server" ]; then
  if [ -z "${ISC_PASSWORD:-}" ] && [ -r /etc/firebird/3.0/SYSDBA.password ]; then
    ISC_PASSWORD=$(sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' /etc/firebird/3.0/SYSDBA.password | head -n 1)
  fi
  [ -n "${ISC_PASSWORD:-}" ] || { echo "no server password: set ISC_PASSWORD" >&2; exit 1; }
  export ISC_PASSWORD
else
  unset ISC_PASSWORD
fi

tmp="$parent/.$name.building.$$"
cleanup() { rm -rf "$tmp"; }
trap cleanup EXIT
mkdir -p "$tmp/Administrador" "$tmp/Datos"
if [ -n "$server" ]; then
  chgrp firebird "$tmp" "$tmp/Administrador" "$tmp/Datos" 2>/dev/null || true
  chmod 2775 "$tmp" "$tmp/Administrador" "$tmp/Datos"
fi

# connection string of a file of the installation being built
conn() { if [ -n "$server" ]; then echo "$server:$1"; else echo "$1"; fi; }
# RUTA as stored: the final location
ruta() { if [ -n "$server" ]; then echo "$server:$dir/$1"; else echo "$dir/$1"; fi; }

# run_sql DATABASE < script: runs a script, stopping at the first error
run_sql() {
  local out
  if ! out=$("$ISQL" -q -b -ch UTF8 "$(conn "$1")" 2>&1) || printf '%s' "$out" | grep -q "Statement failed"; then
    printf '%s\n' "$out" >&2
    echo "failed on $1" >&2
    exit 1
  fi
}

"$here/build-databases.sh" ${server:+--server "$server"} "$tmp/Administrador" >/dev/null
admin="$tmp/Administrador/AdministradorLedra7SQL.GDB"
template="$tmp/Administrador/PLANTILLALEDRA7SQL.FDB"

randpw() { LC_ALL=C tr -dc 'A-Za-z0-9' < /dev/urandom | head -c 10 || true; }

# Companies: code|name|tax id|folder|years (the last one is the active year)
companies=(
  "0001|Comercial Ibérica, S.L.|B28123456|Comercial Ibérica|2022 2023 2024"
  "0002|Talleres Núñez y Peña, S.A.|A46987654|Talleres Núñez|2023 2024"
  "0003|Asesoría Martín Gómez|12345678Z||2023 2024"
)
# Users: name|companies with access|menu profile (full or limited)
users=(
  "ANA|0001 0002 0003|full"
  "LUIS|0001|limited"
  "MARTA|0002 0003|full"
)
menu_items="10 101 102 103 104 105 106 107 108 109 110 111 112 113 114 115 116 117 118 119 120 121
20 201 202 203 204 205 206 207 208 209 210 211
30 301 302 303 304 305 306 307 308
40 401 402 403 404 405 406 407 408
50 501 502 503 504 505 506
60 601 602 603 604 605 606 607 608 609
70 701 702 703 704 705 706
80 801 802 803 804 805 806 807 808 809 810 811 812 813 814 815 816 817 818 819 820 821 822 823 824 825 826 827
90 901 902 903 904"

# ---- administrator database: users ----
{
  uid=1
  for u in "${users[@]}"; do
    IFS='|' read -r uname _ _ <<< "$u"
    uid=$((uid + 1))
    echo "INSERT INTO USUARIOS (IDUSUARIOS_USU, USUARIO_USU, FECHAALTA_USU, CLAVE_USU, OBSERVACIONES_USU, RECORDARCLAVE_USU, ACCESOAUDITORIASN)"
    echo "VALUES (GEN_ID(GENIDUSUARIOS, 1), \"$uname\", \"NOW\", \"$(randpw)\", \"Usuario de demostración\", 0, 1);"
  done
  # The shared update folder lies outside the installation, as on a site.
  echo "INSERT INTO ACTUALIZACIONCLIENTES (RUTA, GESTIONARNIFCOMUNESSN) VALUES (\"$dir-Actualizaciones\", 0);"
  echo "COMMIT;"
} | run_sql "$admin"

# journal line insert, with the new line's key in the named variable
line() { # var entry line account D|H contra amount date concept document
  local var=$1 entry=$2 num=$3 acc=$4 dh=$5 contra=$6 amount=$7 date=$8 concept=$9 doc=${10}
  local debe=0 haber=0
  if [ "$dh" = D ]; then debe=$amount; else haber=$amount; fi
  cat <<EOT
  INSERT INTO DIARIO (TIPOX_DIA, NUMASIENTOORIGINAL_DIA, NUMASIENTOREORDENADO_DIA, LINEA_DIA, FECHAALTA_DIA,
    ID_USUARIOALTA_DIA, CUENTA_DIA, DEBEHABER_DIA, CUENTACONTRAPARTIDA_DIA, CONCEPTOCODIGO_DIA, CONCEPTONOMBRE_DIA,
    DOCUMENTO_DIA, PUNTEO_DIA, ID_TIPODIARIO_DIA, FECHAASIENTO_DIA, IMPORTEDEBE_DIA, IMPORTEHABER_DIA, TIPOASIENTO_DIA)
  VALUES (0, $entry, $entry, $num, "NOW", 1, "$acc", "$dh", "$contra", "", "$concept", "$doc", 0, :TD, "$date", $debe, $haber, 0)
  RETURNING IDDIARIO_DIA INTO :$var;
EOT
}

# accounting_sql CODE NAME NIF YEAR FACTOR: the year's company record, users,
# accounts, journal, VAT book and portfolio
accounting_sql() {
  local code=$1 cname=$2 nif=$3 year=$4 f=$5
  cat <<EOT
UPDATE EMPRESAS SET NOMBRE_EMP = "$cname", NOMBREFISCAL_EMP = "$cname", DNI_EMP = "$nif",
  EJERCICIO_EMP = "$year", FECHAINICIO_EMP = "$year-01-01", FECHAFIN_EMP = "$year-12-31 23:59:59",
  MESINICIO_EMP = 1, DOMICILIO_SG_EMP = "CL", DOMICILIO_VIAPUBLICA_EMP = "Alcalá", DOMICILIO_NUMERO_EMP = 21,
  MUNICIPIO_EMP = "Madrid", CODIGOPOSTAL_EMP = "28014", PROVINCIA_EMP = "Madrid";
INSERT INTO CONCEPTOS (CODIGO_CON, NOMBRE_CON, APLICARNOMBRECUENTASN_CON) VALUES ("FV", "Factura de venta", 0);
INSERT INTO CONCEPTOS (CODIGO_CON, NOMBRE_CON, APLICARNOMBRECUENTASN_CON) VALUES ("FC", "Factura de compra", 0);
INSERT INTO CONCEPTOS (CODIGO_CON, NOMBRE_CON, APLICARNOMBRECUENTASN_CON) VALUES ("COB", "Cobro de cliente", 0);
INSERT INTO TIPOCARTERA (CODIGO_TCAR, NOMBRE_TCAR) VALUES ("TR", "Transferencia");
INSERT INTO TIPOCARTERA (CODIGO_TCAR, NOMBRE_TCAR) VALUES ("RE", "Recibo domiciliado");
INSERT INTO FORMASPAGO (CODIGO, NOMBRE, NUMEROVENCIMIENTOS, INTERVALOVENCIMIENTOS, DIASPRIMERVENCIMIENTO, ID_TIPOCARTERA, USAR_EN_COMPRAS_SN, USAR_EN_VENTAS_SN, FECHAALTA)
  VALUES ("30D", "Transferencia a 30 días", 1, 30, 30, 1, 1, 1, "NOW");
INSERT INTO TABLAIVA (CODIGO_IVA, NOMBRE_IVA, SOPOR_REPER_IVA, PORCENTAJEIVA_IVA, PORCENTAJERECARGO_IVA, CUENTAIVA_IVA, CUENTARECARGO_IVA, CLASEIVA_IVA, OPERACIONIVA_IVA, DEDUCIBLESN_IVA, RECARGOSN_IVA, FECHAALTA_IVA)
  VALUES ("1", "IVA general 21%", "R", 21, 5.2, "47700000", "47700000", 1, "N", 1, 0, "NOW");
INSERT INTO TABLAIVA (CODIGO_IVA, NOMBRE_IVA, SOPOR_REPER_IVA, PORCENTAJEIVA_IVA, PORCENTAJERECARGO_IVA, CUENTAIVA_IVA, CUENTARECARGO_IVA, CLASEIVA_IVA, OPERACIONIVA_IVA, DEDUCIBLESN_IVA, RECARGOSN_IVA, FECHAALTA_IVA)
  VALUES ("2", "IVA general 21%", "S", 21, 5.2, "47200000", "47200000", 1, "N", 1, 0, "NOW");
INSERT INTO BANCOS (CODIGO_BAN, NOMBRE_BAN, POBLACION_BAN, PROVINCIA_BAN, CUENTABANCO_BAN, CUENTASUCURSAL_BAN, CUENTADIGITOCONTROL_BAN, CUENTANUMERO_BAN, CUENTACONTABLE_BAN, RIESGO_BAN)
  VALUES ("B1", "Banco de Castilla", "Madrid", "Madrid", "0049", "1500", "05", "1234567890", "57200001", 0);
INSERT INTO CUENTASAUXILIARES (CODIGO_CTA, NOMBRE_CTA) VALUES ("10000000", "Capital social");
INSERT INTO CUENTASAUXILIARES (CODIGO_CTA, NOMBRE_CTA) VALUES ("40000001", "Distribuciones Ordóñez, S.L.");
INSERT INTO CUENTASAUXILIARES (CODIGO_CTA, NOMBRE_CTA) VALUES ("40000002", "Papelería La Montaña");
INSERT INTO CUENTASAUXILIARES (CODIGO_CTA, NOMBRE_CTA) VALUES ("43000001", "Hostelería Cantábrica, S.A.");
INSERT INTO CUENTASAUXILIARES (CODIGO_CTA, NOMBRE_CTA) VALUES ("43000002", "José María Peñalver");
INSERT INTO CUENTASAUXILIARES (CODIGO_CTA, NOMBRE_CTA) VALUES ("47200000", "H.P. IVA soportado");
INSERT INTO CUENTASAUXILIARES (CODIGO_CTA, NOMBRE_CTA) VALUES ("47700000", "H.P. IVA repercutido");
INSERT INTO CUENTASAUXILIARES (CODIGO_CTA, NOMBRE_CTA) VALUES ("57000000", "Caja, euros");
INSERT INTO CUENTASAUXILIARES (CODIGO_CTA, NOMBRE_CTA) VALUES ("57200001", "Banco de Castilla c/c");
INSERT INTO CUENTASAUXILIARES (CODIGO_CTA, NOMBRE_CTA) VALUES ("60000000", "Compras de mercaderías");
INSERT INTO CUENTASAUXILIARES (CODIGO_CTA, NOMBRE_CTA) VALUES ("62100000", "Arrendamientos");
INSERT INTO CUENTASAUXILIARES (CODIGO_CTA, NOMBRE_CTA) VALUES ("70000000", "Ventas de mercaderías");
INSERT INTO DATOSAUXILIARES (ID_CUENTASAUXILIARES_DAT, NIF_DAT, NOMBRE_DAT, DOMICILIO_SG_DAT, DOMICILIO_VIAPUBLICA_DAT, DOMICILIO_NUMERO_DAT, CODIGOPOSTAL_DAT, POBLACION_DAT, PROVINCIA_DAT, TELEFONO1_DAT, NUMEROVTOS_DAT, ID_TIPOCARTERA_DAT, CODIGOPAISIBAN_DAT, DCIBAN_DAT, CUENTAIBAN_DAT)
  SELECT IDCUENTASAUXILIARES_CTA, "B39111222", NOMBRE_CTA, "AV", "de los Castros", 4, "39005", "Santander", "Cantabria", "942000111", 1, 1, "ES", 91, "00491500051234567890"
  FROM CUENTASAUXILIARES WHERE CODIGO_CTA = "43000001";
INSERT INTO DATOSAUXILIARES (ID_CUENTASAUXILIARES_DAT, NIF_DAT, NOMBRE_DAT, DOMICILIO_SG_DAT, DOMICILIO_VIAPUBLICA_DAT, DOMICILIO_NUMERO_DAT, CODIGOPOSTAL_DAT, POBLACION_DAT, PROVINCIA_DAT, NUMEROVTOS_DAT, ID_TIPOCARTERA_DAT)
  SELECT IDCUENTASAUXILIARES_CTA, "50123456K", NOMBRE_CTA, "CL", "Mayor", 12, "50001", "Zaragoza", "Zaragoza", 1, 2
  FROM CUENTASAUXILIARES WHERE CODIGO_CTA = "43000002";
INSERT INTO DATOSAUXILIARES (ID_CUENTASAUXILIARES_DAT, NIF_DAT, NOMBRE_DAT, DOMICILIO_SG_DAT, DOMICILIO_VIAPUBLICA_DAT, DOMICILIO_NUMERO_DAT, CODIGOPOSTAL_DAT, POBLACION_DAT, PROVINCIA_DAT, NUMEROVTOS_DAT, ID_TIPOCARTERA_DAT)
  SELECT IDCUENTASAUXILIARES_CTA, "B41333444", NOMBRE_CTA, "PG", "Polígono Carretera Amarilla", 7, "41007", "Sevilla", "Sevilla", 1, 1
  FROM CUENTASAUXILIARES WHERE CODIGO_CTA = "40000001";
INSERT INTO DATOSAUXILIARES (ID_CUENTASAUXILIARES_DAT, NIF_DAT, NOMBRE_DAT, DOMICILIO_SG_DAT, DOMICILIO_VIAPUBLICA_DAT, DOMICILIO_NUMERO_DAT, CODIGOPOSTAL_DAT, POBLACION_DAT, PROVINCIA_DAT, NUMEROVTOS_DAT, ID_TIPOCARTERA_DAT)
  SELECT IDCUENTASAUXILIARES_CTA, "B24555666", NOMBRE_CTA, "CL", "Ancha", 3, "24003", "León", "León", 1, 1
  FROM CUENTASAUXILIARES WHERE CODIGO_CTA = "40000002";
COMMIT;
SET TERM ^ ;
EOT
  # Opening contribution, then sales and purchases through the year.
  local n=1 m day base vat total cli sup kind
  echo "EXECUTE BLOCK AS DECLARE VARIABLE TD INTEGER = 1; DECLARE VARIABLE L1 INTEGER; DECLARE VARIABLE L2 INTEGER; BEGIN"
  line L1 $n 1 57200001 D 10000000 "$(awk -v f="$f" 'BEGIN{printf "%.2f", 6000*f}')" "$year-01-02" "Aportación de los socios" "E-$year-1"
  line L2 $n 2 10000000 H 57200001 "$(awk -v f="$f" 'BEGIN{printf "%.2f", 6000*f}')" "$year-01-02" "Aportación de los socios" "E-$year-1"
  echo "END^"
  for m in 1 2 3 4 5 6 7 8 9 10 11 12; do
    day=$(printf '%s-%02d-%02d' "$year" "$m" $((5 + m)))
    if [ $((m % 3)) -ne 0 ]; then
      kind=R; cli=$([ $((m % 2)) -eq 1 ] && echo 43000001 || echo 43000002)
      base=$(awk -v f="$f" -v m="$m" 'BEGIN{printf "%.2f", (850 + 73.35*m)*f}')
    else
      kind=S; sup=$([ $((m % 2)) -eq 1 ] && echo 40000001 || echo 40000002)
      base=$(awk -v f="$f" -v m="$m" 'BEGIN{printf "%.2f", (410 + 37.10*m)*f}')
    fi
    vat=$(awk -v b="$base" 'BEGIN{v=b*0.21; printf "%.2f", (v>=0? int(v*100+0.5+1e-9) : -int(-v*100+0.5+1e-9))/100}')
    total=$(awk -v b="$base" -v v="$vat" 'BEGIN{printf "%.2f", b+v}')
    n=$((n + 1))
    echo "EXECUTE BLOCK AS DECLARE VARIABLE TD INTEGER = 1; DECLARE VARIABLE L1 INTEGER; DECLARE VARIABLE L2 INTEGER;"
    echo "  DECLARE VARIABLE L3 INTEGER; DECLARE VARIABLE LIVA INTEGER; DECLARE VARIABLE CTA INTEGER; DECLARE VARIABLE CAR INTEGER; BEGIN"
    if [ "$kind" = R ]; then
      local doc="F$year/$(printf '%03d' "$m")"
      line L1 $n 1 "$cli" D 70000000 "$total" "$day" "Factura de venta $doc" "$doc"
      line L2 $n 2 70000000 H "$cli" "$base" "$day" "Factura de venta $doc" "$doc"
      line L3 $n 3 47700000 H "$cli" "$vat" "$day" "Factura de venta $doc" "$doc"
      cat <<EOT
  UPDATE DIARIO SET DOCUMENTOENLAZADO_DIA = "X", SOPOR_REPER_DIA = "R", LINEAIVA_DIA = 1 WHERE IDDIARIO_DIA = :L1;
  SELECT IDCUENTASAUXILIARES_CTA FROM CUENTASAUXILIARES WHERE CODIGO_CTA = "$cli" INTO :CTA;
  INSERT INTO LIBROIVA (TIPOX_LIVA, SOPOR_REPER_LIVA, CONTRAPARTIDA_LIVA, CONTADOR_LIVA, DEFINITIVO_LIVA, SERIE_LIVA, NUMERO_LIVA,
      FECHAFACTURA_LIVA, PERIODOLIQUIDACION_LIVA, MODELO347SN_LIVA, ID_CUENTAAUXILIAR_LIVA, ID_DIARIO_LIVA, FECHAALTA_LIVA,
      ID_USUARIOALTA_LIVA, NOMBRECUENTA_LIVA, RECARGOSN_LIVA, DEDUCIBLESN_LIVA, NIF_LIVA, NOMBRE_LIVA)
    SELECT 0, "R", "70000000", $m, 0, "F", "$m", "$day", $(( (m - 1) / 3 + 1 )), 1, C.IDCUENTASAUXILIARES_CTA, :L1, "NOW",
      1, C.NOMBRE_CTA, 0, 1, D.NIF_DAT, D.NOMBRE_DAT
    FROM CUENTASAUXILIARES C LEFT JOIN DATOSAUXILIARES D ON D.ID_CUENTASAUXILIARES_DAT = C.IDCUENTASAUXILIARES_CTA
    WHERE C.IDCUENTASAUXILIARES_CTA = :CTA
    RETURNING IDLIBROIVA_LIVA INTO :LIVA;
  INSERT INTO BASESLIBROIVA (ID_LIBROIVA_BIVA, ID_TABLAIVA_BIVA, LINEA_BIVA, BASEIMPONIBLE_BIVA, PORCENTAJEIVA_BIVA,
      PORCENTAJERECARGO_BIVA, IMPORTEIVA_BIVA, IMPORTERECARGO_BIVA, CLASEIVA_BIVA, RECARGOSN_BIVA, CUENTAIVABASE_BIVA,
      INVERSIONSN_BIVA, FECHAALTA_BIVA, DEDUCIBLESN_BIVA, CONTRAPARTIDA_BIVA)
    VALUES (:LIVA, 1, 1, $base, 21, 0, $vat, 0, 1, 0, "47700000", 0, "NOW", 1, "70000000");
  INSERT INTO CARTERA (TIPOX_CAR, CARTERA_CAR, ID_USUARIOALTA_CAR, FECHAEMISION_CAR, FECHAALTA_CAR, IMPORTEFACTURA_CAR, ID_DIARIO_CAR, NUMEROVTO_CAR, CUENTA_CAR)
    VALUES (0, "C", 1, "$day", "NOW", $total, :L1, 1, "$cli") RETURNING IDCARTERA_CAR INTO :CAR;
  INSERT INTO VTOSCARTERA (ID_CARTERA_VTO, ID_TIPOCARTERA_VTO, FECHAVTO_VTO, IMPORTEVTO_VTO, ESTADO_VTO, LISTADOSN_VTO,
      CONCEPTOCODIGO_VTO, CONCEPTODESCRIPCION_VTO, FECHAALTA_VTO, CUENTABANCO_VTO)
    VALUES (:CAR, 1, DATEADD(30 DAY TO CAST("$day" AS TIMESTAMP)), $total, "$([ "$m" -le 9 ] && echo C || echo P)", 0, "FV", "Vencimiento factura $doc", "NOW", "57200001");
EOT
    else
      local doc="C$year/$(printf '%03d' "$m")"
      line L1 $n 1 60000000 D "$sup" "$base" "$day" "Factura de compra $doc" "$doc"
      line L2 $n 2 47200000 D "$sup" "$vat" "$day" "Factura de compra $doc" "$doc"
      line L3 $n 3 "$sup" H 60000000 "$total" "$day" "Factura de compra $doc" "$doc"
      cat <<EOT
  UPDATE DIARIO SET DOCUMENTOENLAZADO_DIA = "X", SOPOR_REPER_DIA = "S", LINEAIVA_DIA = 3 WHERE IDDIARIO_DIA = :L3;
  SELECT IDCUENTASAUXILIARES_CTA FROM CUENTASAUXILIARES WHERE CODIGO_CTA = "$sup" INTO :CTA;
  INSERT INTO LIBROIVA (TIPOX_LIVA, SOPOR_REPER_LIVA, CONTRAPARTIDA_LIVA, CONTADOR_LIVA, DEFINITIVO_LIVA, SERIE_LIVA, NUMERO_LIVA,
      FECHAFACTURA_LIVA, PERIODOLIQUIDACION_LIVA, MODELO347SN_LIVA, ID_CUENTAAUXILIAR_LIVA, ID_DIARIO_LIVA, FECHAALTA_LIVA,
      ID_USUARIOALTA_LIVA, NOMBRECUENTA_LIVA, RECARGOSN_LIVA, DEDUCIBLESN_LIVA, NIF_LIVA, NOMBRE_LIVA)
    SELECT 0, "S", "60000000", $m, 0, "", "A-$m", "$day", $(( (m - 1) / 3 + 1 )), 1, C.IDCUENTASAUXILIARES_CTA, :L3, "NOW",
      1, C.NOMBRE_CTA, 0, 1, D.NIF_DAT, D.NOMBRE_DAT
    FROM CUENTASAUXILIARES C LEFT JOIN DATOSAUXILIARES D ON D.ID_CUENTASAUXILIARES_DAT = C.IDCUENTASAUXILIARES_CTA
    WHERE C.IDCUENTASAUXILIARES_CTA = :CTA
    RETURNING IDLIBROIVA_LIVA INTO :LIVA;
  INSERT INTO BASESLIBROIVA (ID_LIBROIVA_BIVA, ID_TABLAIVA_BIVA, LINEA_BIVA, BASEIMPONIBLE_BIVA, PORCENTAJEIVA_BIVA,
      PORCENTAJERECARGO_BIVA, IMPORTEIVA_BIVA, IMPORTERECARGO_BIVA, CLASEIVA_BIVA, RECARGOSN_BIVA, CUENTAIVABASE_BIVA,
      INVERSIONSN_BIVA, FECHAALTA_BIVA, DEDUCIBLESN_BIVA, CONTRAPARTIDA_BIVA)
    VALUES (:LIVA, 2, 1, $base, 21, 0, $vat, 0, 1, 0, "47200000", 0, "NOW", 1, "60000000");
  INSERT INTO CARTERA (TIPOX_CAR, CARTERA_CAR, ID_USUARIOALTA_CAR, FECHAEMISION_CAR, FECHAALTA_CAR, IMPORTEFACTURA_CAR, ID_DIARIO_CAR, NUMEROVTO_CAR, CUENTA_CAR)
    VALUES (0, "P", 1, "$day", "NOW", $total, :L3, 1, "$sup") RETURNING IDCARTERA_CAR INTO :CAR;
  INSERT INTO VTOSCARTERA (ID_CARTERA_VTO, ID_TIPOCARTERA_VTO, FECHAVTO_VTO, IMPORTEVTO_VTO, ESTADO_VTO, LISTADOSN_VTO,
      CONCEPTOCODIGO_VTO, CONCEPTODESCRIPCION_VTO, FECHAALTA_VTO, CUENTABANCO_VTO)
    VALUES (:CAR, 1, DATEADD(30 DAY TO CAST("$day" AS TIMESTAMP)), $total, "P", 0, "FC", "Vencimiento factura $doc", "NOW", "57200001");
EOT
    fi
    echo "END^"
    # The month's rent, paid from the bank.
    n=$((n + 1))
    echo "EXECUTE BLOCK AS DECLARE VARIABLE TD INTEGER = 1; DECLARE VARIABLE L1 INTEGER; DECLARE VARIABLE L2 INTEGER; BEGIN"
    line L1 $n 1 62100000 D 57200001 "$(awk -v f="$f" 'BEGIN{printf "%.2f", 350*f}')" "$(printf '%s-%02d-01' "$year" "$m")" "Alquiler del local" "R-$m"
    line L2 $n 2 57200001 H 62100000 "$(awk -v f="$f" 'BEGIN{printf "%.2f", 350*f}')" "$(printf '%s-%02d-01' "$year" "$m")" "Alquiler del local" "R-$m"
    echo "END^"
  done
  cat <<EOT
SET TERM ; ^
EXECUTE PROCEDURE PRACTUALIZARCONTADORESEMPRESA;
COMMIT;
EOT
}

# ---- companies, years, accounting databases, access ----
created=()
cid=0
for c in "${companies[@]}"; do
  IFS='|' read -r code cname nif folder years <<< "$c"
  cid=$((cid + 1))
  mkdir -p "$tmp/Datos/$code"
  [ -n "$server" ] && { chgrp firebird "$tmp/Datos/$code"; chmod 2775 "$tmp/Datos/$code"; }
  {
    echo "INSERT INTO EMPRESAS (IDEMPRESAS, CODIGO, NOMBRE, FECHAALTA, OBSERVACIONES, CONSOLIDADA_SN, GDOCUMENTAL_NOMBRECARPETA)"
    echo "VALUES (GEN_ID(GENIDEMPRESAS, 1), \"$code\", \"$cname\", \"NOW\", \"Empresa de demostración\", 0, $([ -n "$folder" ] && echo "\"$folder\"" || echo NULL));"
    echo "COMMIT;"
  } | run_sql "$admin"
  f=1
  for y in $years; do
    db="$tmp/Datos/$code/$y.FDB"
    cp "$template" "$db"
    [ -n "$server" ] && { chown firebird:firebird "$db"; chmod 660 "$db"; }
    {
      echo "INSERT INTO EJERCICIOS (IDEJERCICIOS, ID_EMPRESAS, NOMBRE, RUTA, EJERCICIO, FECHAALTA, FECHAINICIO, FECHAFINAL, MESAPERTURA)"
      echo "VALUES (GEN_ID(GENIDEJERCICIOS, 1), $cid, \"$cname\", \"$(ruta "Datos/$code/$y.FDB")\", \"$y\", \"NOW\", \"$y-01-01\", \"$y-12-31 23:59:59\", 1);"
      echo "UPDATE EMPRESAS SET EJERCICIOACTIVO = GEN_ID(GENIDEJERCICIOS, 0) WHERE IDEMPRESAS = $cid;"
      echo "COMMIT;"
    } | run_sql "$admin"
    yid=$("$ISQL" -q -ch UTF8 "$(conn "$admin")" <<< 'SET HEADING OFF; SELECT GEN_ID(GENIDEJERCICIOS, 0) FROM RDB$DATABASE;' | tr -d ' \n')
    acc_sql=$(accounting_sql "$code" "$cname" "$nif" "$y" "$f")
    uid=1
    user_sql=""
    for u in "${users[@]}"; do
      IFS='|' read -r uname ucomp uprof <<< "$u"
      uid=$((uid + 1))
      case " $ucomp " in *" $code "*) ;; *) continue ;; esac
      user_sql+="INSERT INTO USUARIOS (IDUSUARIOS_USU, USUARIO_USU) VALUES ($uid, \"$uname\");"$'\n'
      {
        echo "INSERT INTO USUARIOSACCESO (ID_USUARIO_USUA, ID_EMPRESA_USUA, ID_EJERCICIO_USUA, FECHAALTA_USUA) VALUES ($uid, $cid, $yid, \"NOW\");"
        for item in $menu_items; do
          acc=1; typ=1
          if [ "$uprof" = limited ]; then
            case $item in 7|7?|70?) acc=0 ;; esac          # no year-end closing
            case $item in 8|8?|8??) typ=0 ;; esac          # utilities read only
          fi
          echo "INSERT INTO ACCESOMENUS (ID_USUARIO_ACM, ID_EMPRESA_ACM, ID_EJERCICIO_ACM, ELEMENTODELMENU_ACM, ACCESOALMENU_ACM, TIPOACCESOMENU_ACM) VALUES ($uid, $cid, $yid, $item, $acc, $typ);"
        done
        echo "COMMIT;"
      } | run_sql "$admin"
      if [ "$uprof" = limited ]; then
        user_sql+="INSERT INTO PERMUSUARIO_CTAS (CUENTA_PCTAS, TIPOPERMISO_PCTAS, ID_USUARIO_PCTAS) VALUES (\"572\", \"3\", $uid);"$'\n'
        user_sql+="INSERT INTO PERMUSUARIO_CTAS (CUENTA_PCTAS, TIPOPERMISO_PCTAS, ID_USUARIO_PCTAS) VALUES (\"57200001\", \"3\", $uid);"$'\n'
        user_sql+="INSERT INTO PERMUSUARIO_CTAS (CUENTA_PCTAS, TIPOPERMISO_PCTAS, ID_USUARIO_PCTAS) VALUES (\"430\", \"1\", $uid);"$'\n'
      fi
    done
    printf '%s\n%sCOMMIT;\n' "$acc_sql" "$user_sql" | run_sql "$db"
    created+=("$code  $y  $(ruta "Datos/$code/$y.FDB")")
    f=$(awk -v f="$f" 'BEGIN{printf "%.2f", f*1.15}')
  done
done

# ---- the server setting of the installation ----
if [ -n "$server" ]; then
  {
    echo "; Ledra7 machine-wide settings of the demo installation in $dir"
    echo "[Software\\Vantor\\Ledra7 SQL]"
    echo "\"Servidor\"=\"$server\""
    echo "\"CarpetaServidor\"=\"$dir\""
  } > "$tmp/registry.ini"
fi

# ---- put it in place ----
if [ -e "$dir" ]; then
  old="$parent/.$name.old.$$"
  mv "$dir" "$old"
  mv "$tmp" "$dir"
  rm -rf "$old"
else
  mv "$tmp" "$dir"
fi
trap - EXIT

echo "Demo installation in $dir"
echo "  program folder: $dir/Administrador (AdministradorLedra7SQL.GDB, PLANTILLALEDRA7SQL.FDB, PLANTILLALEDRA7SQL_2007.FDB)"
echo "  fiscal years:"
for l in "${created[@]}"; do echo "    $l"; done
if [ -n "$server" ]; then
  echo "  server setting: $dir/registry.ini; start the program with"
  echo "    LEDRA7_REGISTRY=$dir/registry.ini AdministradorLedra7_XE --installation $dir/Administrador"
fi
echo "  users: SYSDBA and $(for u in "${users[@]}"; do printf '%s ' "${u%%|*}"; done)(random passwords, no server logins)"
