#include "zembra/zip/archive.hpp"

#include <zip.h>

#include <algorithm>
#include <array>
#include <unordered_map>

#include "zembra/extractors/security.hpp"

namespace zembra::zip {
namespace {

using extractors::security::SecurityError;

constexpr std::uint64_t kChunk = 64 * 1024;

struct ZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

std::string libzip_error_text(zip_error_t* error) {
  const char* text = zip_error_strerror(error);
  return text ? text : "unknown libzip error";
}

}  // namespace

Status InflationBudget::charge(std::uint64_t n) {
  used_ = n > UINT64_MAX - used_ ? UINT64_MAX : used_ + n;
  if (used_ > max_) return SecurityError::archive_too_large(used_, max_).into_error();
  return {};
}

struct Archive::State {
  std::string_view bytes;
  std::unique_ptr<zip_t, ZipDiscard> zip;
  CentralDirectory directory;
  std::unordered_map<std::string_view, std::size_t> by_name;
};

Archive::Archive(std::unique_ptr<State> state) : state_(std::move(state)) {}
Archive::Archive(Archive&&) noexcept = default;
Archive& Archive::operator=(Archive&&) noexcept = default;
Archive::~Archive() = default;

Result<Archive> Archive::open(std::string_view bytes, IterationBudget& budget) {
  auto state = std::make_unique<State>();
  state->bytes = bytes;
  state->directory = ZEMBRA_TRY(scan_central_directory(bytes, budget));

  ZEMBRA_TRY_VOID(budget.poll());
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    std::string text = libzip_error_text(&error);
    zip_error_fini(&error);
    return ZembraError::parsing("ZIP archive could not be opened: " + text);
  }
  zip_t* opened = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!opened) {
    zip_source_free(source);
    std::string text = libzip_error_text(&error);
    zip_error_fini(&error);
    return ZembraError::parsing("ZIP archive could not be opened: " + text);
  }
  zip_error_fini(&error);
  state->zip.reset(opened);
  ZEMBRA_TRY_VOID(budget.poll());

  std::vector<Entry>& entries = state->directory.entries;
  const zip_int64_t count = zip_get_num_entries(opened, 0);
  if (count < 0 || static_cast<std::uint64_t>(count) != entries.size())
    return ZembraError::parsing("ZIP archive is malformed: libzip reads " + std::to_string(count) +
                                " entries where the central directory declares " + std::to_string(entries.size()));
  state->by_name.reserve(entries.size());
  for (Entry& entry : entries) {
    ZEMBRA_TRY_VOID(budget.charge());
    // libzip must read the same directory as we do, or the checks would not cover what it inflates.
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(opened, entry.index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
      return ZembraError::parsing("ZIP archive entry " + std::to_string(entry.index) + " could not be read: " +
                                  libzip_error_text(zip_get_error(opened)));
    if (stat.size != entry.uncompressed_size || stat.comp_size != entry.compressed_size || stat.crc != entry.crc32 ||
        stat.comp_method != entry.method)
      return ZembraError::parsing("ZIP archive is malformed: libzip reads entry " + std::to_string(entry.index) +
                                  " differently from the central directory");
    const char* name = zip_get_name(opened, entry.index, ZIP_FL_ENC_STRICT);
    if (!name) return ZembraError::parsing("ZIP archive entry " + std::to_string(entry.index) + " has no readable name");
    entry.name = name;
  }
  // Names are checked again once decoded: a Unicode path field can replace a harmless stored
  // name. Two entries with one name would let a lookup and a listing see different data.
  for (Entry& entry : entries) {
    const auto [it, inserted] = state->by_name.emplace(entry.name, entry.index);
    if (!entry.problem.empty()) continue;
    if (std::string reason = unsafe_name_reason(entry.name); !reason.empty())
      entry.problem = std::move(reason);
    else if (!inserted)
      entry.problem = "its name repeats that of entry " + std::to_string(it->second);
  }
  return Archive(std::move(state));
}

std::size_t Archive::size() const { return state_->directory.entries.size(); }
const Entry& Archive::entry(std::size_t index) const { return state_->directory.entries.at(index); }
const std::vector<Entry>& Archive::entries() const { return state_->directory.entries; }
bool Archive::zip64() const { return state_->directory.zip64; }
std::string_view Archive::bytes() const { return state_->bytes; }

std::optional<std::size_t> Archive::find(std::string_view name) const {
  const auto it = state_->by_name.find(name);
  if (it == state_->by_name.end()) return std::nullopt;
  return it->second;
}

Result<RawEntry> Archive::raw(std::size_t index) const {
  const Entry& entry = this->entry(index);
  if (!entry.problem.empty()) return SecurityError::unreadable_entry(index, entry.problem).into_error();
  return RawEntry{state_->bytes.substr(entry.data_offset, entry.compressed_size), entry.method, entry.flags,
                  entry.crc32, entry.uncompressed_size};
}

Status Archive::read_chunks(std::size_t index, ReadLimit limit, InflationBudget& inflated, IterationBudget& budget,
                            const std::function<Status(std::string_view)>& sink) const {
  const Entry& entry = this->entry(index);
  if (!entry.problem.empty()) return SecurityError::unreadable_entry(index, entry.problem).into_error();
  const std::uint64_t declared = entry.uncompressed_size;
  const bool cutting = limit.on_cap == ReadLimit::OnCap::CutSilently && declared > limit.cap;
  if (!cutting && declared > limit.cap) return SecurityError::content_too_large(declared, limit.cap).into_error();
  // Bytes wanted; while not cutting, one byte more is asked for so that a stream longer than
  // its declared size shows itself, and so that libzip reaches the end and checks the CRC.
  const std::uint64_t stop = cutting ? limit.cap : declared;

  ZEMBRA_TRY_VOID(budget.poll());
  std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(state_->zip.get(), index, 0));
  if (!file)
    return ZembraError::parsing("ZIP archive entry " + std::to_string(index) + " could not be opened: " +
                                libzip_error_text(zip_get_error(state_->zip.get())));
  std::array<char, kChunk> buffer;
  std::uint64_t got = 0;
  for (;;) {
    const std::uint64_t ask = std::min<std::uint64_t>(kChunk, stop - got + (cutting ? 0 : 1));
    if (ask == 0) break;  // cut at the cap: inflate no further
    ZEMBRA_TRY_VOID(budget.charge());
    ZEMBRA_TRY_VOID(budget.poll());
    const zip_int64_t n = zip_fread(file.get(), buffer.data(), ask);
    if (n < 0)
      return ZembraError::parsing("ZIP archive entry " + std::to_string(index) + " is damaged: " +
                                  libzip_error_text(zip_file_get_error(file.get())));
    if (n == 0) {
      if (got < declared && !cutting)
        return ZembraError::parsing("ZIP archive entry " + std::to_string(index) + " is damaged: it ends after " +
                                    std::to_string(got) + " of its " + std::to_string(declared) + " declared bytes");
      break;
    }
    if (got + static_cast<std::uint64_t>(n) > declared)
      return SecurityError::unreadable_entry(
                 index, "it inflates to more than its declared size of " + std::to_string(declared) + " bytes")
          .into_error();
    ZEMBRA_TRY_VOID(inflated.charge(static_cast<std::uint64_t>(n)));
    ZEMBRA_TRY_VOID(sink(std::string_view(buffer.data(), static_cast<std::size_t>(n))));
    got += static_cast<std::uint64_t>(n);
  }
  return {};
}

Result<std::string> Archive::read(std::size_t index, ReadLimit limit, InflationBudget& inflated,
                                  IterationBudget& budget) const {
  std::string out;
  ZEMBRA_TRY_VOID(read_chunks(index, limit, inflated, budget, [&](std::string_view piece) -> Status {
    out.append(piece);
    return {};
  }));
  return out;
}

}  // namespace zembra::zip
