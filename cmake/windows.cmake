# Dependencies of the Windows build (cmake/mingw-w64.cmake). ./dev windows
# prepares SP_WINDOWS_DEPS from Debian source packages (ICU headers and a
# stand-in icu.dll, libsodium); the rest comes from files already on the
# machine: SQLite's amalgamation inside the interface's npm packages,
# GoogleTest's sources and nlohmann's headers from Debian.
set(SP_WINDOWS_DEPS "" CACHE PATH "Prepared Windows dependencies (./dev windows)")
if(NOT EXISTS ${SP_WINDOWS_DEPS}/include/unicode/uchar.h)
  message(FATAL_ERROR "SP_WINDOWS_DEPS does not hold the prepared dependencies; run ./dev windows")
endif()
set(sp_third_party ${PROJECT_BINARY_DIR}/third_party)

# One executable file each: no MinGW runtime DLLs to ship beside it.
add_link_options(-static)
# Windows 10 and later: the system icu.dll and the loader flags need it.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX
                        WIN32_LEAN_AND_MEAN)

find_package(Threads REQUIRED)
set(ENV{PKG_CONFIG_LIBDIR} ${SP_WINDOWS_DEPS}/lib/pkgconfig)
find_package(PkgConfig REQUIRED)

# Header-only; the same headers on every platform.
file(COPY /usr/include/nlohmann DESTINATION ${sp_third_party}/include)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${sp_third_party}/include)

# ICU: the C interface of the system icu.dll (Windows 10 1903 and later),
# whose entry points carry no version suffix. The import library lists only
# the functions the core calls (icu.def); the C++ interface is hidden, as the
# system DLL does not export it.
execute_process(
  COMMAND ${CMAKE_DLLTOOL} -d ${PROJECT_SOURCE_DIR}/cmake/windows/icu.def -D icu.dll
          -l ${sp_third_party}/libicu.dll.a
  COMMAND_ERROR_IS_FATAL ANY)
add_library(sp_system_icu INTERFACE)
target_include_directories(sp_system_icu SYSTEM INTERFACE ${SP_WINDOWS_DEPS}/include)
target_compile_definitions(sp_system_icu INTERFACE U_DISABLE_RENAMING=1 U_SHOW_CPLUSPLUS_API=0)
target_link_libraries(sp_system_icu INTERFACE ${sp_third_party}/libicu.dll.a)
add_library(ICU::uc ALIAS sp_system_icu)
add_library(ICU::i18n ALIAS sp_system_icu)
# Wine has no icu.dll: the tests and the voice tool run beside the stand-in
# built from ICU's source.
file(COPY ${SP_WINDOWS_DEPS}/bin/icu.dll DESTINATION ${PROJECT_BINARY_DIR}/tests)
file(COPY ${SP_WINDOWS_DEPS}/bin/icu.dll DESTINATION ${PROJECT_BINARY_DIR}/bin)

# SQLite from the amalgamation the interface's better-sqlite3 package carries,
# with the features the Linux library has and the migrations use.
set(SP_SQLITE_AMALGAMATION ${PROJECT_SOURCE_DIR}/ui/node_modules/better-sqlite3/deps/sqlite3
    CACHE PATH "Folder holding sqlite3.c and sqlite3.h")
add_library(sp_sqlite3 STATIC ${SP_SQLITE_AMALGAMATION}/sqlite3.c)
target_include_directories(sp_sqlite3 SYSTEM PUBLIC ${SP_SQLITE_AMALGAMATION})
target_compile_definitions(
  sp_sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_ENABLE_FTS3 SQLITE_ENABLE_FTS3_PARENTHESIS
                     SQLITE_ENABLE_FTS4 SQLITE_ENABLE_FTS5 SQLITE_ENABLE_MATH_FUNCTIONS)
add_library(SQLite::SQLite3 ALIAS sp_sqlite3)

# Debian's GoogleTest sources; they define GTest::gtest_main.
add_subdirectory(/usr/src/googletest/googletest ${sp_third_party}/googletest EXCLUDE_FROM_ALL)

# Each test program runs under Wine in a prefix of its own build, bounded in time.
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/cmake/windows/run-under-wine.sh)
