/* Administrator database, older form: rights (the settings table is opened
   to PUBLIC by the start-up structure update). */
GRANT SELECT ON EMPRESAS TO PUBLIC;
GRANT SELECT ON EJERCICIOS TO PUBLIC;
GRANT SELECT, UPDATE ON USUARIOSACCESO TO PUBLIC;
GRANT SELECT ON ACCESOMENUS TO PUBLIC;
COMMIT;
