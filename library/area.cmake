# The library area: the release schema scripts are compiled into varnel_library with the
# checksums the build computes; see library/schema/embed_release_scripts.cmake.

set(varnel_schema_dir ${CMAKE_SOURCE_DIR}/library/schema/release)
file(GLOB varnel_schema_scripts CONFIGURE_DEPENDS
  ${varnel_schema_dir}/baseline/*.sql ${varnel_schema_dir}/migrations/*.sql)
set(varnel_schema_cpp ${CMAKE_BINARY_DIR}/generated/library/release_scripts_data.cpp)
add_custom_command(
  OUTPUT ${varnel_schema_cpp}
  COMMAND ${CMAKE_COMMAND} -DSCHEMA_DIR=${varnel_schema_dir} -DOUTPUT=${varnel_schema_cpp}
          -P ${CMAKE_SOURCE_DIR}/library/schema/embed_release_scripts.cmake
  DEPENDS ${varnel_schema_scripts} ${CMAKE_SOURCE_DIR}/library/schema/embed_release_scripts.cmake
  COMMENT "Embedding the release schema scripts"
  VERBATIM)
target_sources(${VARNEL_AREA_TARGET} PRIVATE ${varnel_schema_cpp})

if(VARNEL_BENCHMARKS AND EXISTS ${CMAKE_SOURCE_DIR}/bench/database_open_bench.cpp)
  add_executable(database_open_bench ${CMAKE_SOURCE_DIR}/bench/database_open_bench.cpp)
  target_link_libraries(database_open_bench PRIVATE ${VARNEL_AREA_TARGET} benchmark::benchmark)
endif()
if(VARNEL_BENCHMARKS AND EXISTS ${CMAKE_SOURCE_DIR}/bench/release_validation_bench.cpp)
  add_executable(release_validation_bench ${CMAKE_SOURCE_DIR}/bench/release_validation_bench.cpp)
  target_link_libraries(release_validation_bench PRIVATE ${VARNEL_AREA_TARGET} benchmark::benchmark)
endif()
