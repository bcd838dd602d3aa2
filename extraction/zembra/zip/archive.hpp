#pragma once

// A ZIP archive over bytes in memory: our central-directory scan for the layout and the safety
// checks, libzip (over a borrowed buffer, never a path) for names, inflating and CRC checks.
//
// Reads never trust a declared size. Every read counts the bytes the stream actually gives and
// fails as soon as it gives more than the entry declares; each read also charges the
// extraction's InflationBudget, one running total for everything inflated during one
// extraction. Memory grows with the bytes that arrive, never with a declared number.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zembra/cancellation.hpp"
#include "zembra/result.hpp"
#include "zembra/zip/central_directory.hpp"

namespace zembra::zip {

using Entry = CentralEntry;

// The running total of inflated bytes of one extraction: both openings of a package, embedded
// archives at every level. The caller creates one per extraction, with the limit
// max_archive_size, and passes it to every read. Not thread-safe: an extraction runs on one
// thread.
class InflationBudget {
 public:
  explicit InflationBudget(std::uint64_t max_bytes) : max_(max_bytes) {}

  // Adds n bytes; fails with the ArchiveTooLarge security error once the total passes the limit.
  Status charge(std::uint64_t n);

  std::uint64_t used() const { return used_; }
  std::uint64_t max() const { return max_; }

 private:
  std::uint64_t max_;
  std::uint64_t used_ = 0;
};

// How much of one entry a read may give. With Fail a declared or actual size above `cap` is an
// error (ContentTooLarge); with CutSilently the read stops inflating at `cap` bytes and returns
// what it has (an entry cut this way is not CRC-checked, since its end is never reached).
struct ReadLimit {
  enum class OnCap : std::uint8_t { Fail, CutSilently };
  std::uint64_t cap = UINT64_MAX;
  OnCap on_cap = OnCap::Fail;
};

// An entry's stored bytes as they lie in the archive, for copying an entry without inflating it.
struct RawEntry {
  std::string_view compressed;
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t uncompressed_size = 0;  // declared
};

// Reads go through libzip's state, so one archive is read by one thread at a time.
class Archive {
 public:
  // Opens the archive over `bytes`, which must outlive it. Fails when the archive as a whole is
  // malformed; faults of single entries are left in their `problem` (see central_directory.hpp).
  static Result<Archive> open(std::string_view bytes, IterationBudget& budget);
  static Result<Archive> open(std::string&& bytes, IterationBudget& budget) = delete;  // would dangle

  Archive(Archive&&) noexcept;
  Archive& operator=(Archive&&) noexcept;
  ~Archive();

  std::size_t size() const;
  const Entry& entry(std::size_t index) const;
  const std::vector<Entry>& entries() const;
  // The index of the entry whose decoded name is exactly `name`.
  std::optional<std::size_t> find(std::string_view name) const;
  bool zip64() const;
  std::string_view bytes() const;

  // The entry's inflated bytes within `limit`, counted against `inflated` and `budget`.
  Result<std::string> read(std::size_t index, ReadLimit limit, InflationBudget& inflated,
                           IterationBudget& budget) const;
  // The same, handed to `sink` piece by piece as they are inflated (at most 64 KiB each). A
  // failure of the sink ends the read with that failure.
  Status read_chunks(std::size_t index, ReadLimit limit, InflationBudget& inflated, IterationBudget& budget,
                     const std::function<Status(std::string_view)>& sink) const;

  // The entry's compressed bytes, unread and uninflated.
  Result<RawEntry> raw(std::size_t index) const;

 private:
  struct State;
  explicit Archive(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace zembra::zip
