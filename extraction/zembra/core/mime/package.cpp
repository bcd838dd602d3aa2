#include "zembra/core/mime/package.hpp"

#include <algorithm>
#include <array>

#include <zip.h>

#include "zembra/core/io.hpp"
#include "zembra/core/little_endian.hpp"
#include "zembra/core/mime/package_reading.hpp"
#include "zembra/extractors/security.hpp"
#include "zembra/zip/archive.hpp"

namespace zembra::core::mime {
namespace {

constexpr std::string_view kEndSignature("PK\x05\x06", 4);
constexpr std::string_view kCentralSignature("PK\x01\x02", 4);
constexpr std::uint64_t kEndRecordSize = 22;
constexpr std::uint64_t kEndSearchSpan = 65'557;
constexpr std::uint64_t kCentralHeaderSize = 46;
constexpr std::uint64_t kMaxEntries = 10'000;
constexpr std::uint64_t kMaxDirectorySize = 104'857'600;
constexpr std::string_view kMimetypeEntry = "mimetype";
// The longest accepted "mimetype" content is 47 bytes; one byte more shows a longer one.
constexpr std::uint64_t kMimetypeReadCap = 48;

constexpr std::array<std::string_view, 3> kOpenDocumentTypes = {
    "application/vnd.oasis.opendocument.text",
    "application/vnd.oasis.opendocument.presentation",
    "application/vnd.oasis.opendocument.spreadsheet",
};

constexpr std::string_view kDocx = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
constexpr std::string_view kXlsx = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
constexpr std::string_view kPptx = "application/vnd.openxmlformats-officedocument.presentationml.presentation";
constexpr std::string_view kNumbers = "application/x-iwork-numbers-sffnumbers";
constexpr std::string_view kKeynote = "application/x-iwork-keynote-sffkey";
constexpr std::string_view kPages = "application/x-iwork-pages-sffpages";

bool is_slide_part(std::string_view name) {
  return name.size() >= 12 && (name.starts_with("Index/Slide-") || name.starts_with("Index/Slide_"));
}

// Reads a ZIP archive in memory through the ZIP layer.
class MemoryPackage final : public PackageEntries {
 public:
  explicit MemoryPackage(const zip::Archive& archive) : archive_(archive) {}

  std::size_t count() const override { return archive_.size(); }
  std::string_view name(std::size_t index) const override { return archive_.entry(index).name; }
  bool can_open(std::size_t index) const override { return archive_.entry(index).problem.empty(); }
  std::uint64_t declared_size(std::size_t index) const override { return archive_.entry(index).uncompressed_size; }
  std::optional<std::string> read(std::size_t index, std::uint64_t cap) const override {
    zip::InflationBudget inflated(cap);
    IterationBudget budget(extractors::security::SecurityLimits{}.max_iterations);
    auto content = archive_.read(index, zip::ReadLimit{cap, zip::ReadLimit::OnCap::Fail}, inflated, budget);
    if (!content.ok()) return std::nullopt;
    return std::move(content).value();
  }

 private:
  const zip::Archive& archive_;
};

// Lets libzip read a file through our positioned reads, so that it reads only the parts it needs
// (the end record, the directory, one entry) and never opens the path itself.
class FileSource {
 public:
  explicit FileSource(const io::ReadOnlyFile& file) : file_(file) { zip_error_init(&error_); }
  ~FileSource() { zip_error_fini(&error_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    return static_cast<FileSource*>(state)->handle(data, length, command);
  }

 private:
  zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_OPEN:
        position_ = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        const std::uint64_t wanted = std::min<std::uint64_t>(length, file_.size() - std::min(position_, file_.size()));
        const auto got = file_.read_at(position_, {static_cast<std::uint8_t*>(data), static_cast<std::size_t>(wanted)});
        if (!got.ok()) {
          zip_error_set(&error_, ZIP_ER_READ, EIO);
          return -1;
        }
        position_ += *got;
        return static_cast<zip_int64_t>(*got);
      }
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_FREE:
        return 0;
      case ZIP_SOURCE_STAT: {
        if (length < sizeof(zip_stat_t)) {
          zip_error_set(&error_, ZIP_ER_INVAL, 0);
          return -1;
        }
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = file_.size();
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, length);
      case ZIP_SOURCE_SEEK: {
        const zip_int64_t target = zip_source_seek_compute_offset(position_, file_.size(), data, length, &error_);
        if (target < 0) return -1;
        position_ = static_cast<std::uint64_t>(target);
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(position_);
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, -1);
      default:
        zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  const io::ReadOnlyFile& file_;
  std::uint64_t position_ = 0;
  zip_error_t error_;
};

struct ZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// The entries of a ZIP file opened by libzip over a FileSource.
class FilePackage final : public PackageEntries {
 public:
  static std::unique_ptr<FilePackage> open(FileSource& source) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* zip_source = zip_source_function_create(&FileSource::callback, &source, &error);
    zip_t* archive = zip_source ? zip_open_from_source(zip_source, ZIP_RDONLY, &error) : nullptr;
    if (zip_source && !archive) zip_source_free(zip_source);
    zip_error_fini(&error);
    if (!archive) return nullptr;
    auto package = std::unique_ptr<FilePackage>(new FilePackage(archive));
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      Item item;
      zip_stat_t stat;
      zip_stat_init(&stat);
      const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_STRICT);
      if (name && zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) == 0) {
        item.name = name;
        item.size = stat.size;
        item.openable = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method == ZIP_EM_NONE &&
                        (stat.valid & ZIP_STAT_COMP_METHOD) && zip_compression_method_supported(stat.comp_method, 0);
      }
      package->items_.push_back(std::move(item));
    }
    return package;
  }

  std::size_t count() const override { return items_.size(); }
  std::string_view name(std::size_t index) const override { return items_[index].name; }
  bool can_open(std::size_t index) const override { return items_[index].openable; }
  std::uint64_t declared_size(std::size_t index) const override { return items_[index].size; }
  std::optional<std::string> read(std::size_t index, std::uint64_t cap) const override {
    std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(archive_.get(), index, 0));
    if (!file) return std::nullopt;
    // One byte past the declared size: a longer stream shows itself, and libzip reaches the end
    // and checks the CRC.
    const std::uint64_t wanted = std::min(cap, items_[index].size) + 1;
    std::string content(wanted, '\0');
    std::uint64_t got = 0;
    while (got < wanted) {
      const zip_int64_t n = zip_fread(file.get(), content.data() + got, wanted - got);
      if (n < 0) return std::nullopt;
      if (n == 0) break;
      got += static_cast<std::uint64_t>(n);
    }
    if (got != items_[index].size || got > cap) return std::nullopt;
    content.resize(got);
    return content;
  }

 private:
  struct Item {
    std::string name;
    std::uint64_t size = 0;
    bool openable = false;
  };
  explicit FilePackage(zip_t* archive) : archive_(archive) {}

  std::unique_ptr<zip_t, ZipDiscard> archive_;
  std::vector<Item> items_;
};

}  // namespace

bool central_directory_passes(std::uint64_t length, const FetchBytes& fetch) {
  if (length < kEndRecordSize || length > kMaxClassifiedPackageSize) return false;
  const std::uint64_t span = std::min(length, kEndSearchSpan);
  const std::optional<std::string_view> tail = fetch(length - span, span);
  if (!tail || tail->size() != span) return false;
  const std::size_t found = tail->rfind(kEndSignature);
  if (found == std::string_view::npos) return false;
  const std::uint64_t remaining = tail->size() - found;
  if (remaining < kEndRecordSize) return false;

  const std::uint16_t disk = read_u16le(*tail, found + 4);
  const std::uint16_t directory_disk = read_u16le(*tail, found + 6);
  const std::uint16_t entries_on_disk = read_u16le(*tail, found + 8);
  const std::uint16_t total_entries = read_u16le(*tail, found + 10);
  const std::uint32_t directory_size = read_u32le(*tail, found + 12);
  const std::uint32_t directory_offset = read_u32le(*tail, found + 16);
  const std::uint16_t comment_length = read_u16le(*tail, found + 20);
  if (total_entries > kMaxEntries || entries_on_disk != total_entries || disk != 0 || directory_disk != 0 ||
      remaining != kEndRecordSize + comment_length || directory_size > kMaxDirectorySize ||
      std::uint64_t{directory_offset} + directory_size > length)
    return false;
  if (total_entries == 0) return true;

  // Every entry must lie inside the declared directory, so the directory is all that is read.
  const std::optional<std::string_view> directory = fetch(directory_offset, directory_size);
  if (!directory || directory->size() != directory_size) return false;
  std::uint64_t at = 0;
  bool seen_mimetype = false;
  for (std::uint32_t i = 0; i < total_entries; ++i) {
    if (directory->size() - at < kCentralHeaderSize) return false;
    if (directory->substr(at, 4) != kCentralSignature) return false;
    const std::uint64_t name_length = read_u16le(*directory, at + 28);
    const std::uint64_t entry_size =
        kCentralHeaderSize + name_length + read_u16le(*directory, at + 30) + read_u16le(*directory, at + 32);
    if (entry_size > directory->size() - at) return false;
    if (directory->substr(at + kCentralHeaderSize, name_length) == kMimetypeEntry) {
      if (seen_mimetype) return false;
      seen_mimetype = true;
    }
    at += entry_size;
  }
  return true;
}

std::optional<std::string_view> classify_package_entries(const PackageEntries& entries) {
  // The "mimetype" entry names an OpenDocument package when it holds exactly one of its types.
  std::optional<std::size_t> mimetype;
  bool walk_complete = true;
  for (std::size_t i = 0; i < entries.count(); ++i) {
    if (!entries.can_open(i)) {
      walk_complete = false;
      break;
    }
    if (entries.name(i) != kMimetypeEntry) continue;
    if (mimetype) {
      walk_complete = false;
      break;
    }
    mimetype = i;
  }
  if (walk_complete && mimetype && entries.declared_size(*mimetype) <= kMimetypeReadCap - 1) {
    if (const auto content = entries.read(*mimetype, kMimetypeReadCap))
      for (std::string_view type : kOpenDocumentTypes)
        if (*content == type) return type;
  }

  auto has = [&](std::string_view part) {
    for (std::size_t i = 0; i < entries.count(); ++i)
      if (entries.name(i) == part) return true;
    return false;
  };
  if (has("word/document.xml")) return kDocx;
  if (has("xl/workbook.xml")) return kXlsx;
  if (has("ppt/presentation.xml")) return kPptx;
  if (has("Index/CalculationEngine.iwa")) return kNumbers;
  if (has("Index/Presentation.iwa")) return kKeynote;
  for (std::size_t i = 0; i < entries.count(); ++i)
    if (is_slide_part(entries.name(i))) return kKeynote;
  if (has("Index/Document.iwa")) return kPages;
  return std::nullopt;
}

std::optional<std::string_view> detect_zip_package(std::span<const std::uint8_t> bytes) {
  const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const FetchBytes fetch = [&](std::uint64_t offset, std::uint64_t length) -> std::optional<std::string_view> {
    if (offset > data.size() || length > data.size() - offset) return std::nullopt;
    return data.substr(offset, length);
  };
  if (!central_directory_passes(data.size(), fetch)) return std::nullopt;
  IterationBudget budget(extractors::security::SecurityLimits{}.max_iterations);
  const Result<zip::Archive> archive = zip::Archive::open(data, budget);
  if (!archive.ok()) return std::nullopt;
  return classify_package_entries(MemoryPackage(*archive));
}

std::optional<std::string_view> detect_zip_package_in_file(const io::ReadOnlyFile& file) {
  std::string buffer;
  const FetchBytes fetch = [&](std::uint64_t offset, std::uint64_t length) -> std::optional<std::string_view> {
    buffer.resize(length);
    const auto got = file.read_at(offset, {reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size()});
    if (!got.ok() || *got != length) return std::nullopt;
    return std::string_view(buffer);
  };
  if (!central_directory_passes(file.size(), fetch)) return std::nullopt;
  buffer = std::string();
  FileSource source(file);
  const auto package = FilePackage::open(source);
  if (!package) return std::nullopt;
  return classify_package_entries(*package);
}

std::optional<std::string_view> package_marker_type(std::span<const std::uint8_t> bytes) {
  struct Marker {
    std::string_view text;
    std::string_view type;
  };
  static constexpr Marker kMarkers[] = {
      {"Index/CalculationEngine.iwa", kNumbers}, {"Index/Presentation.iwa", kKeynote},
      {"Index/Slide-", kKeynote},                {"Index/Slide_", kKeynote},
      {"Index/Document.iwa", kPages},            {"word/document.xml", kDocx},
      {"xl/workbook.xml", kXlsx},                {"ppt/presentation.xml", kPptx},
  };
  const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (const Marker& marker : kMarkers)
    if (data.find(marker.text) != std::string_view::npos) return marker.type;
  return std::nullopt;
}

}  // namespace zembra::core::mime
