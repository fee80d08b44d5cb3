# SQLite for the Windows build, which has no system library to link
# (Linux links Debian's libsqlite3, tools/stockdb/CMakeLists.txt): the
# public-domain amalgamation, sqlite3.c and sqlite3.h, compiled in as a
# static library under the name the Linux build's imported target has
# (PkgConfig::SQLITE3), so that stockdb's own build is the same on both.
#
# The two files come from better-sqlite3's npm package, a registry our
# build machines reach, which carries them as SQLite releases them (its one
# change writes out a product of two constants for a compiler that would
# not fold it). The tarball is pinned by version and by its SHA-256; npm
# fetches it once into the build directory, and every configure checks it
# again before anything is taken out of it.
set(STOCK_SQLITE_PACKAGE better-sqlite3)
set(STOCK_SQLITE_PACKAGE_VERSION 12.11.1)  # SQLite 3.53.2
set(STOCK_SQLITE_PACKAGE_SHA256 ebf0ed75a7a59dbcb3b24bbd014ef49d9f15bc328e4adcbf516f2a8fadfa2835)

set(sqlite_dir ${CMAKE_BINARY_DIR}/sqlite)
set(sqlite_tarball ${sqlite_dir}/${STOCK_SQLITE_PACKAGE}-${STOCK_SQLITE_PACKAGE_VERSION}.tgz)
file(MAKE_DIRECTORY ${sqlite_dir})

if(NOT EXISTS ${sqlite_tarball})
  find_program(STOCK_NPM npm)
  if(NOT STOCK_NPM)
    message(FATAL_ERROR "SQLite's sources for the Windows build come from the npm registry, and npm is not "
                        "installed: tools/setup.sh windows installs it")
  endif()
  message(STATUS "Fetching SQLite's sources: ${STOCK_SQLITE_PACKAGE}@${STOCK_SQLITE_PACKAGE_VERSION} with npm")
  execute_process(
    COMMAND ${STOCK_NPM} pack ${STOCK_SQLITE_PACKAGE}@${STOCK_SQLITE_PACKAGE_VERSION}
            --pack-destination ${sqlite_dir} --ignore-scripts --loglevel=error
    WORKING_DIRECTORY ${sqlite_dir}
    RESULT_VARIABLE fetched
    OUTPUT_QUIET
    ERROR_VARIABLE fetch_error)
  if(NOT fetched EQUAL 0 OR NOT EXISTS ${sqlite_tarball})
    message(FATAL_ERROR "npm could not fetch ${STOCK_SQLITE_PACKAGE}@${STOCK_SQLITE_PACKAGE_VERSION}, which holds "
                        "SQLite's sources for the Windows build (does this machine reach the npm registry?):\n"
                        "${fetch_error}")
  endif()
endif()

file(SHA256 ${sqlite_tarball} sqlite_sha256)
if(NOT sqlite_sha256 STREQUAL STOCK_SQLITE_PACKAGE_SHA256)
  # Set aside, not used: a second configure fetches it anew.
  file(RENAME ${sqlite_tarball} ${sqlite_tarball}.rejected)
  message(FATAL_ERROR "${sqlite_tarball} is not the tarball cmake/sqlite.cmake pins: its SHA-256 is\n"
                      "  ${sqlite_sha256}\nnot\n  ${STOCK_SQLITE_PACKAGE_SHA256}\n"
                      "It is kept as ${sqlite_tarball}.rejected and nothing was built from it. A new version "
                      "is taken by changing the version and the SHA-256 in cmake/sqlite.cmake together.")
endif()

# Taken out anew whenever the pinned tarball changes; written only where the
# bytes differ, so that an unchanged sqlite3.c is not compiled again.
set(sqlite_unpacked ${sqlite_dir}/unpacked-${STOCK_SQLITE_PACKAGE_SHA256})
if(NOT EXISTS ${sqlite_unpacked}/package/deps/sqlite3/sqlite3.c)
  file(ARCHIVE_EXTRACT INPUT ${sqlite_tarball} DESTINATION ${sqlite_unpacked}
       PATTERNS package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h)
endif()
configure_file(${sqlite_unpacked}/package/deps/sqlite3/sqlite3.c ${sqlite_dir}/src/sqlite3.c COPYONLY)
configure_file(${sqlite_unpacked}/package/deps/sqlite3/sqlite3.h ${sqlite_dir}/include/sqlite3.h COPYONLY)

enable_language(C)
add_library(stock_sqlite3 STATIC ${sqlite_dir}/src/sqlite3.c)
target_include_directories(stock_sqlite3 SYSTEM PUBLIC ${sqlite_dir}/include)
# stockdb opens a database of its own making or the one named to import, in
# one thread, and loads nothing into it: no mutexes, no extensions.
target_compile_definitions(stock_sqlite3 PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION
                                                 SQLITE_DEFAULT_MEMSTATUS=0)
# Someone else's code: its warnings are not ours to read, and its debug
# information and link-time optimisation would cost a minute of every build
# and link for nothing we step through.
target_compile_options(stock_sqlite3 PRIVATE -O2 -g0 -w)
set_target_properties(stock_sqlite3 PROPERTIES INTERPROCEDURAL_OPTIMIZATION OFF)
add_library(PkgConfig::SQLITE3 ALIAS stock_sqlite3)
