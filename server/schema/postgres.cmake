# The PostgreSQL form of the payroll schema, derived from the SQLite form at build time:
#   cmake -D IN=sqlite.sql -D OUT=postgres.sql -P postgres.cmake
# The two differ only in the binary column type (SQLite BLOB, PostgreSQL BYTEA); everything else
# is written once, in sqlite.sql.
file(READ "${IN}" text)
string(REGEX REPLACE "([ (,])BLOB([ ),\n])" "\\1BYTEA\\2" text "${text}")
string(REGEX MATCH "[ (,]BLOB[ ),\n]" left "${text}")
if(left)
    message(FATAL_ERROR "${IN}: a BLOB column was left unconverted")
endif()
file(WRITE "${OUT}.tmp"
    "-- Made by the build from server/schema/sqlite.sql (server/schema/postgres.cmake): edit that\n"
    "-- file, not this one.\n"
    "${text}")
file(RENAME "${OUT}.tmp" "${OUT}")
