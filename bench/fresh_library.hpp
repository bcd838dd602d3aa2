#pragma once

// A new library file in a temporary folder for a benchmark, removed with its folder at the end.

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "library/database/database.hpp"

namespace varnel::bench {

struct FreshLibrary {
  std::filesystem::path dir;
  std::optional<library::Database> db;

  FreshLibrary() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnel-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    dir = pattern;
    auto opened = library::Database::open(dir / "library.sqlite3");
    if (!opened) throw std::runtime_error(opened.error());
    db.emplace(std::move(*opened));
  }
  ~FreshLibrary() {
    db.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  FreshLibrary(const FreshLibrary&) = delete;
  FreshLibrary& operator=(const FreshLibrary&) = delete;
};

}  // namespace varnel::bench
