# Card types, tags and duplicates: Unicode's full lower-case mapping (special casing and the
# final sigma included) comes from ICU.
if(NOT TARGET PkgConfig::VARNEL_ICU)
  pkg_check_modules(VARNEL_ICU REQUIRED IMPORTED_TARGET icu-uc)
endif()
target_link_libraries(${VARNEL_AREA_TARGET} PUBLIC PkgConfig::VARNEL_ICU)

if(VARNEL_BENCHMARKS AND EXISTS ${CMAKE_SOURCE_DIR}/bench/card_notes_bench.cpp AND NOT TARGET card_notes_bench)
  add_executable(card_notes_bench ${CMAKE_SOURCE_DIR}/bench/card_notes_bench.cpp)
  target_link_libraries(card_notes_bench PRIVATE ${VARNEL_AREA_TARGET} benchmark::benchmark)
endif()
