# Builds the initialised database from the schema and seed scripts:
#   cmake -DSQLITE3=... -DSCHEMA=... -DSEED=... -DOUTPUT=... -P make_database.cmake
# The file is made beside the target and moved into place only when complete, so an
# interrupted build never leaves a half-made database.
set(tmp "${OUTPUT}.tmp")
file(REMOVE "${tmp}")
get_filename_component(dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
foreach(script "${SCHEMA}" "${SEED}")
  execute_process(COMMAND "${SQLITE3}" -bail "${tmp}" ".read ${script}"
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    file(REMOVE "${tmp}")
    message(FATAL_ERROR "cannot build ${OUTPUT} from ${script}: ${err}")
  endif()
endforeach()
file(RENAME "${tmp}" "${OUTPUT}")
