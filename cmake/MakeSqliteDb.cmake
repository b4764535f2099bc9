# Builds an SQLite database from an SQL script, replacing any older one:
#   cmake -DSQLITE3=<sqlite3> -DSQL=<script> -DOUT=<database> -P MakeSqliteDb.cmake
get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
file(REMOVE "${OUT}.tmp")
execute_process(COMMAND "${SQLITE3}" -bail "${OUT}.tmp"
                INPUT_FILE "${SQL}"
                RESULT_VARIABLE rc
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR err)
  file(REMOVE "${OUT}.tmp")
  message(FATAL_ERROR "sqlite3 failed on ${SQL}: ${err}")
endif()
file(RENAME "${OUT}.tmp" "${OUT}")
