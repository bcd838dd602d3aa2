# Third-party libraries of the extraction library, all from Debian packages. Each module that
# needs one appends it here, so the standalone build, the whole project and the fuzz build agree.
set(ZEMBRA_DEPENDENCIES "")
# ICU: Unicode case mapping and UTF-8 checks.
pkg_check_modules(ZEMBRA_ICU REQUIRED IMPORTED_TARGET icu-uc)
list(APPEND ZEMBRA_DEPENDENCIES PkgConfig::ZEMBRA_ICU)
