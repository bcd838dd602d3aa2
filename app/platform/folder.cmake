# Platform ports: time-zone rules from the system tzdata through the date library, and the
# Secret Service through libsecret.
find_package(date CONFIG REQUIRED)
pkg_check_modules(VARNEL_LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
target_link_libraries(${VARNEL_AREA_TARGET} PRIVATE date::date-tz PkgConfig::VARNEL_LIBSECRET)
