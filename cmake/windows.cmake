# The Windows build (cmake/mingw-w64-x86_64.cmake): SQLite compiled in from
# Debian's source package, GoogleTest from Debian's sources, every program
# linked statically (one .exe, no DLL to ship).
enable_language(C)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00
                        WINVER=0x0A00)
add_link_options(-static)
# GCC 12 warns of overlapping copies inside std::string at -O3 that cannot
# happen (its bug 105329); the Linux build, at -O2, never meets it.
add_compile_options(-Wno-restrict)

set(CORVANTA_SQLITE_SOURCE "" CACHE PATH
    "Folder holding sqlite3.c and sqlite3.h, made from Debian's sqlite3 source package")
if(NOT EXISTS "${CORVANTA_SQLITE_SOURCE}/sqlite3.c")
  message(FATAL_ERROR "No sqlite3.c in CORVANTA_SQLITE_SOURCE (${CORVANTA_SQLITE_SOURCE}): "
                      "build with `make windows`, which makes it")
endif()
add_library(sqlite3_amalgamation STATIC ${CORVANTA_SQLITE_SOURCE}/sqlite3.c)
target_include_directories(sqlite3_amalgamation SYSTEM PUBLIC ${CORVANTA_SQLITE_SOURCE})
# SQLite's own code: its warnings are not ours to fix.
target_compile_options(sqlite3_amalgamation PRIVATE -w)
target_compile_definitions(sqlite3_amalgamation PRIVATE
  SQLITE_THREADSAFE=1          # the background read has a connection of its own
  SQLITE_OMIT_LOAD_EXTENSION   # a price list never loads code
  SQLITE_DEFAULT_MEMSTATUS=1   # the heap limit counts SQLite's memory
  SQLITE_WIN32_NO_ANSI)        # paths go to Windows as UTF-16 only
add_library(SQLite::SQLite3 ALIAS sqlite3_amalgamation)

if(BUILD_TESTING)
  set(CORVANTA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${CORVANTA_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  enable_testing()
  include(GoogleTest)
endif()
