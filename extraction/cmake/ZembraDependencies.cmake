# Third-party libraries of the extraction library, all from Debian packages. Each module that
# needs one appends it here, so the standalone build, the whole project and the fuzz build agree.
set(ZEMBRA_DEPENDENCIES "")
set(ZEMBRA_TEST_DEPENDENCIES "")
# ICU: Unicode case mapping and UTF-8 checks.
pkg_check_modules(ZEMBRA_ICU REQUIRED IMPORTED_TARGET icu-uc)
list(APPEND ZEMBRA_DEPENDENCIES PkgConfig::ZEMBRA_ICU)
# ZIP packages: libzip inflates and checks entries over in-memory bytes (zip/).
pkg_check_modules(ZEMBRA_LIBZIP REQUIRED IMPORTED_TARGET libzip)
list(APPEND ZEMBRA_DEPENDENCIES PkgConfig::ZEMBRA_LIBZIP)
# Libraries only the tests, fuzz targets and benchmarks link (to build their inputs).
find_package(ZLIB REQUIRED)
list(APPEND ZEMBRA_TEST_DEPENDENCIES ZLIB::ZLIB)
# expat (libexpat1-dev): the XML reader's test oracle and benchmark peer, never the library's.
pkg_check_modules(ZEMBRA_EXPAT REQUIRED IMPORTED_TARGET expat)
list(APPEND ZEMBRA_TEST_DEPENDENCIES PkgConfig::ZEMBRA_EXPAT)
# RE2 (libre2-dev): the one regular-expression engine of the library (utils/regex).
pkg_check_modules(ZEMBRA_RE2 REQUIRED IMPORTED_TARGET re2)
list(APPEND ZEMBRA_DEPENDENCIES PkgConfig::ZEMBRA_RE2)
