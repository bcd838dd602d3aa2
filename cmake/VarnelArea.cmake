# varnel_area(NAME DIR dir [EXCLUDE dirs...] [LINKS targets...])
#
# One static library per area (target varnel_NAME): every .cpp below DIR, except those under tests/, fuzz/
# and the EXCLUDE folders. The files under any tests/ folder of the area form one
# GoogleTest program, varnel_NAME_tests, registered with CTest. An area without
# sources yet defines an interface library so that others can already link it.
function(varnel_area name)
  cmake_parse_arguments(A "" "DIR" "EXCLUDE;LINKS" ${ARGN})
  set(target varnel_${name})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${A_DIR}/*.cpp ${CMAKE_SOURCE_DIR}/${A_DIR}/*.c)
  set(sources "")
  set(tests "")
  foreach(file IN LISTS all_sources)
    set(skip FALSE)
    foreach(ex IN LISTS A_EXCLUDE)
      if(file MATCHES "^${CMAKE_SOURCE_DIR}/${ex}/")
        set(skip TRUE)
      endif()
    endforeach()
    if(skip)
      continue()
    endif()
    if(file MATCHES "/tests/")
      list(APPEND tests ${file})
    elseif(file MATCHES "/fuzz/")
      # Fuzz entry points are built by their own targets.
    else()
      list(APPEND sources ${file})
    endif()
  endforeach()

  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${A_LINKS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${A_LINKS})
  endif()

  # An area adds its own packages, generated sources or extra targets in <dir>/area.cmake.
  set(VARNEL_AREA_TARGET ${target})
  if(EXISTS ${CMAKE_SOURCE_DIR}/${A_DIR}/area.cmake)
    include(${CMAKE_SOURCE_DIR}/${A_DIR}/area.cmake)
  endif()

  if(VARNEL_TESTS AND tests)
    add_executable(${target}_tests ${tests})
    target_link_libraries(${target}_tests PRIVATE ${target} GTest::gtest GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${target}_tests
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "VARNEL_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endif()
endfunction()
