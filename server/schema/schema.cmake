# The payroll schema, kept once in schema/sqlite.sql: the PostgreSQL form is derived from it at
# build time, and both are built into nm_server as resources (:/nmdulmo/schema/*.sql) and
# installed beside the program. Sets NM_SCHEMA_SOURCES for nm_server.
set(_nm_schema_sqlite ${CMAKE_CURRENT_SOURCE_DIR}/schema/sqlite.sql)
set(_nm_schema_postgres ${CMAKE_CURRENT_BINARY_DIR}/schema/postgres.sql)
add_custom_command(OUTPUT ${_nm_schema_postgres}
    COMMAND ${CMAKE_COMMAND} -D IN=${_nm_schema_sqlite} -D OUT=${_nm_schema_postgres}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/schema/postgres.cmake
    DEPENDS ${_nm_schema_sqlite} ${CMAKE_CURRENT_SOURCE_DIR}/schema/postgres.cmake
    COMMENT "PostgreSQL schema from schema/sqlite.sql"
    VERBATIM)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/schema/schema.qrc.in
               ${CMAKE_CURRENT_BINARY_DIR}/schema.qrc @ONLY)
qt_add_resources(NM_SCHEMA_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/schema.qrc)
install(FILES ${_nm_schema_sqlite} ${_nm_schema_postgres}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/nmdulmo/schema)
