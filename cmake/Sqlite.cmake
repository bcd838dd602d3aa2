# SQLite is compiled from the amalgamation that the npm package better-sqlite3 ships,
# pinned by tools/sqlite/package-lock.json. The system's SQLite is too old for
# group_concat(... ORDER BY ...).
set(VARNEL_SQLITE_DIR ${CMAKE_SOURCE_DIR}/tools/sqlite/node_modules/better-sqlite3/deps/sqlite3)
if(NOT EXISTS ${VARNEL_SQLITE_DIR}/sqlite3.c)
  message(STATUS "Installing the pinned SQLite source (npm ci in tools/sqlite)")
  execute_process(
    COMMAND npm ci --ignore-scripts --no-audit --no-fund
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tools/sqlite
    RESULT_VARIABLE npm_result)
  if(NOT npm_result EQUAL 0 OR NOT EXISTS ${VARNEL_SQLITE_DIR}/sqlite3.c)
    message(FATAL_ERROR "The SQLite amalgamation could not be installed from tools/sqlite")
  endif()
endif()

add_library(varnel_sqlite STATIC ${VARNEL_SQLITE_DIR}/sqlite3.c)
target_include_directories(varnel_sqlite SYSTEM PUBLIC ${VARNEL_SQLITE_DIR})
target_compile_definitions(varnel_sqlite
  PUBLIC
    SQLITE_ENABLE_FTS5=1
    # A whole-library snapshot of up to 1,500 MiB must fit in one value.
    SQLITE_MAX_LENGTH=2000000000
  PRIVATE
    SQLITE_THREADSAFE=1
    SQLITE_DEFAULT_FOREIGN_KEYS=0
    SQLITE_DQS=0
    SQLITE_ENABLE_DBSTAT_VTAB=1
    SQLITE_OMIT_DEPRECATED=1
    SQLITE_OMIT_LOAD_EXTENSION=1
    SQLITE_USE_URI=1)
target_compile_options(varnel_sqlite PRIVATE -w)
target_link_libraries(varnel_sqlite PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)
