// Writes the benchmark library to the path given (which must not exist yet).

#include <cstdio>
#include <filesystem>

#include "tools/library_generator/large_library.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <new library file>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path path = argv[1];
  if (std::filesystem::exists(path)) {
    std::fprintf(stderr, "%s exists already\n", path.c_str());
    return 2;
  }
  auto made = varnel::tools::generate_large_library(path, {}, [](std::string_view stage) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(stage.size()), stage.data());
  });
  if (!made) {
    std::fprintf(stderr, "%s\n", made.error().c_str());
    return 1;
  }
  return 0;
}
