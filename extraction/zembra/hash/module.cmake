# BLAKE3: the reference C implementation that Debian's librust-blake3-dev installs in the c/
# folder of the blake3 crate's sources. It is compiled into zembra from that installed folder
# (nothing is copied into this tree): the portable code plus the SSE2, SSE4.1, AVX2 and AVX-512
# versions, each with its own instruction-set flags; blake3_dispatch.c picks one at run time
# from the processor's features.
file(GLOB ZEMBRA_BLAKE3_DIRS LIST_DIRECTORIES true /usr/share/cargo/registry/blake3-*/c)
set(ZEMBRA_BLAKE3_DIR "")
if(ZEMBRA_BLAKE3_DIRS)
  # The newest version when several are installed.
  list(SORT ZEMBRA_BLAKE3_DIRS COMPARE NATURAL ORDER DESCENDING)
  list(GET ZEMBRA_BLAKE3_DIRS 0 ZEMBRA_BLAKE3_DIR)
endif()
if(NOT ZEMBRA_BLAKE3_DIR OR NOT EXISTS "${ZEMBRA_BLAKE3_DIR}/blake3.h")
  message(FATAL_ERROR "The BLAKE3 C sources were not found under /usr/share/cargo/registry/blake3-*/c: "
                      "install the Debian package librust-blake3-dev (tools/setup/packages.txt)")
endif()
message(STATUS "zembra: BLAKE3 C sources from ${ZEMBRA_BLAKE3_DIR}")

set(ZEMBRA_BLAKE3_SOURCES ${ZEMBRA_BLAKE3_DIR}/blake3.c ${ZEMBRA_BLAKE3_DIR}/blake3_dispatch.c
                          ${ZEMBRA_BLAKE3_DIR}/blake3_portable.c)
# Third-party code: optimised even in Debug builds (the tests hash 100 MB) and not held to this
# project's warning set.
set(ZEMBRA_BLAKE3_COMMON_OPTIONS -O3 -w)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  list(APPEND ZEMBRA_BLAKE3_SOURCES ${ZEMBRA_BLAKE3_DIR}/blake3_sse2.c ${ZEMBRA_BLAKE3_DIR}/blake3_sse41.c
       ${ZEMBRA_BLAKE3_DIR}/blake3_avx2.c ${ZEMBRA_BLAKE3_DIR}/blake3_avx512.c)
  set_source_files_properties(${ZEMBRA_BLAKE3_DIR}/blake3_sse2.c PROPERTIES
    COMPILE_OPTIONS "${ZEMBRA_BLAKE3_COMMON_OPTIONS};-msse2")
  set_source_files_properties(${ZEMBRA_BLAKE3_DIR}/blake3_sse41.c PROPERTIES
    COMPILE_OPTIONS "${ZEMBRA_BLAKE3_COMMON_OPTIONS};-msse4.1")
  set_source_files_properties(${ZEMBRA_BLAKE3_DIR}/blake3_avx2.c PROPERTIES
    COMPILE_OPTIONS "${ZEMBRA_BLAKE3_COMMON_OPTIONS};-mavx2")
  set_source_files_properties(${ZEMBRA_BLAKE3_DIR}/blake3_avx512.c PROPERTIES
    COMPILE_OPTIONS "${ZEMBRA_BLAKE3_COMMON_OPTIONS};-mavx512f;-mavx512vl")
  set(ZEMBRA_BLAKE3_DEFINITIONS "")
else()
  # Elsewhere only the portable code (NEON is left to the library's own auto-detection).
  set(ZEMBRA_BLAKE3_DEFINITIONS BLAKE3_NO_SSE2 BLAKE3_NO_SSE41 BLAKE3_NO_AVX2 BLAKE3_NO_AVX512)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    list(APPEND ZEMBRA_BLAKE3_SOURCES ${ZEMBRA_BLAKE3_DIR}/blake3_neon.c)
  endif()
endif()
set_source_files_properties(${ZEMBRA_BLAKE3_DIR}/blake3.c ${ZEMBRA_BLAKE3_DIR}/blake3_dispatch.c
                            ${ZEMBRA_BLAKE3_DIR}/blake3_portable.c ${ZEMBRA_BLAKE3_DIR}/blake3_neon.c
  PROPERTIES COMPILE_OPTIONS "${ZEMBRA_BLAKE3_COMMON_OPTIONS}")
target_sources(zembra PRIVATE ${ZEMBRA_BLAKE3_SOURCES})
target_include_directories(zembra PRIVATE ${ZEMBRA_BLAKE3_DIR})
if(ZEMBRA_BLAKE3_DEFINITIONS)
  set_property(SOURCE ${ZEMBRA_BLAKE3_SOURCES} APPEND PROPERTY COMPILE_DEFINITIONS ${ZEMBRA_BLAKE3_DEFINITIONS})
endif()
