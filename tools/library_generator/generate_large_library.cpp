// Writes the benchmark library to the path given (which must not exist yet).

#include <chrono>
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
  const auto start = std::chrono::steady_clock::now();
  auto made = varnel::tools::generate_large_library(path, {}, [&](std::string_view stage) {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "%7.1f s  %.*s\n", elapsed.count(), static_cast<int>(stage.size()), stage.data());
  });
  if (!made) {
    std::fprintf(stderr, "%s\n", made.error().c_str());
    return 1;
  }
  return 0;
}
