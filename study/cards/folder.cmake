# Card types, tags and duplicates: Unicode's full lower-case mapping (special casing and the
# final sigma included) comes from ICU.
if(NOT TARGET PkgConfig::VARNEL_ICU)
  pkg_check_modules(VARNEL_ICU REQUIRED IMPORTED_TARGET icu-uc)
endif()
target_link_libraries(${VARNEL_AREA_TARGET} PUBLIC PkgConfig::VARNEL_ICU)
