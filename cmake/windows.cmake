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

# The folder scripts/windows-sources fills from Debian's source packages:
# SQLite's amalgamation and liborcus's parsers.
set(CORVANTA_WINDOWS_SOURCES "" CACHE PATH "Sources made by scripts/windows-sources")
if(NOT EXISTS "${CORVANTA_WINDOWS_SOURCES}/sqlite3.c"
   OR NOT EXISTS "${CORVANTA_WINDOWS_SOURCES}/orcus/src/parser/zip_archive.cpp")
  message(FATAL_ERROR "No sources in CORVANTA_WINDOWS_SOURCES (${CORVANTA_WINDOWS_SOURCES}): "
                      "build with `make windows`, which makes them")
endif()
set(sqlite_source ${CORVANTA_WINDOWS_SOURCES})
add_library(sqlite3_amalgamation STATIC ${sqlite_source}/sqlite3.c)
target_include_directories(sqlite3_amalgamation SYSTEM PUBLIC ${sqlite_source})
# SQLite's own code: its warnings are not ours to fix.
target_compile_options(sqlite3_amalgamation PRIVATE -w)
target_compile_definitions(sqlite3_amalgamation PRIVATE
  SQLITE_THREADSAFE=1          # the background read has a connection of its own
  SQLITE_OMIT_LOAD_EXTENSION   # a price list never loads code
  SQLITE_DEFAULT_MEMSTATUS=1   # the heap limit counts SQLite's memory
  SQLITE_WIN32_NO_ANSI)        # paths go to Windows as UTF-16 only
add_library(SQLite::SQLite3 ALIAS sqlite3_amalgamation)

# The import's spreadsheets: the same parsers of liborcus the Linux build
# links (its zip archive and XML parser), compiled from its source package,
# over zlib built for Windows (libz-mingw-w64-dev). They use a few header-
# only pieces of Boost (a string pool) and mdds: only those libraries' own
# folders are put on the include path, never the Linux system's headers
# around them. zlib is linked in: Windows has no zlib1.dll (Wine puts one in
# every prefix, which would hide a program that needs it).
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
set(orcus_source ${CORVANTA_WINDOWS_SOURCES}/orcus)
set(header_only ${CMAKE_BINARY_DIR}/header-only-libraries)
file(MAKE_DIRECTORY ${header_only})
foreach(library boost mdds-2.0/mdds)
  get_filename_component(name ${library} NAME)
  if(NOT EXISTS ${header_only}/${name})
    file(CREATE_LINK /usr/include/${library} ${header_only}/${name} SYMBOLIC)
  endif()
endforeach()
add_library(orcus_parser STATIC
  ${orcus_source}/src/parser/cell_buffer.cpp
  ${orcus_source}/src/parser/exception.cpp
  ${orcus_source}/src/parser/parser_base.cpp
  ${orcus_source}/src/parser/parser_global.cpp
  ${orcus_source}/src/parser/sax_parser_base.cpp
  ${orcus_source}/src/parser/string_pool.cpp
  ${orcus_source}/src/parser/utf8.cpp
  ${orcus_source}/src/parser/zip_archive.cpp
  ${orcus_source}/src/parser/zip_archive_stream.cpp
)
target_include_directories(orcus_parser SYSTEM PUBLIC ${orcus_source}/include)
target_include_directories(orcus_parser SYSTEM PRIVATE ${orcus_source}/src/include ${header_only})
# liborcus's own code: its warnings are not ours to fix.
target_compile_options(orcus_parser PRIVATE -w)
target_link_libraries(orcus_parser PUBLIC ZLIB::ZLIB)
add_library(PkgConfig::LIBORCUS ALIAS orcus_parser)

if(BUILD_TESTING)
  set(CORVANTA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${CORVANTA_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  enable_testing()
  include(GoogleTest)
endif()
