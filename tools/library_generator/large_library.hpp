#pragma once

// A large, realistic library for benchmarks: 40 subjects, 400 decks, 200,000 basic cards with
// their schedules (6 % new, 1 % in learning steps, the rest in review, a few per cent of those
// overdue), tags, a few thousand suspended and buried cards, and 3,000,000 review events
// over three years with their attributions, scheduler contexts and hourly roll-ups. Every value
// follows from the row numbers and a fixed seed, so two runs write the same library.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "app/foundation/expected.hpp"
#include "library/database/database.hpp"

namespace varnel::tools {

struct LargeLibraryShape {
  std::int64_t subjects = 40;
  std::int64_t decks = 400;
  std::int64_t cards = 200'000;
  std::int64_t reviews = 3'000'000;
  std::int64_t tags = 100;
  std::uint64_t seed = 0x5eed'2026;
};

// The instant the library is "now" for: 2026-06-01T10:00:00Z. Due times spread around it.
inline constexpr std::int64_t kLargeLibraryNow = 1'780'308'000'000;

// Creates the library at `path` (which must not exist) and fills it. `progress` hears each stage.
Expected<void, std::string> generate_large_library(const std::filesystem::path& path, const LargeLibraryShape& shape,
                                                   const std::function<void(std::string_view)>& progress = {});

// The file under `folder` (made by an earlier run, else generated now).
Expected<std::filesystem::path, std::string> cached_large_library(const std::filesystem::path& folder);

// That file opened, for a benchmark (saying on stderr that a first run generates it).
Expected<library::Database, std::string> open_cached_large_library(const std::filesystem::path& folder);

}  // namespace varnel::tools
