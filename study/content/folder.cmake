# Card content: MathML is read with libxml2; occlusion images are decoded with libpng,
# libjpeg-turbo and libwebp (with its demuxer for animation and EXIF) and encoded with libpng.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(LibXml2 REQUIRED)
if(NOT TARGET PkgConfig::VARNEL_WEBP)
  pkg_check_modules(VARNEL_WEBP REQUIRED IMPORTED_TARGET libwebp libwebpdemux)
endif()
target_link_libraries(${VARNEL_AREA_TARGET} PUBLIC PNG::PNG JPEG::JPEG LibXml2::LibXml2 PkgConfig::VARNEL_WEBP)

# The content benchmark needs only this area; defining it here keeps it independent of the rest
# of the application.
if(VARNEL_BENCHMARKS AND EXISTS ${CMAKE_SOURCE_DIR}/bench/content_bench.cpp AND NOT TARGET content_bench)
  add_executable(content_bench ${CMAKE_SOURCE_DIR}/bench/content_bench.cpp)
  target_link_libraries(content_bench PRIVATE ${VARNEL_AREA_TARGET} benchmark::benchmark)
endif()
