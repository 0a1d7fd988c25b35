/* Administrator database: delivered rows.
   The server's administrator login is user 1 here and in every template
   accounting database (USUARIOS there holds the same id). Its password is
   never stored: the program authenticates against the server. */
INSERT INTO USUARIOS (IDUSUARIOS_USU, USUARIO_USU, FECHAALTA_USU, CLAVE_USU,
                      OBSERVACIONES_USU, RECORDARCLAVE_USU)
VALUES (1, "SYSDBA", "NOW", "", "Administrador del servidor", 0);
SET GENERATOR GENIDUSUARIOS TO 1;
COMMIT;
