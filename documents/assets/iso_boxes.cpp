#include "documents/assets/iso_boxes.hpp"

#include "documents/assets/byte_order.hpp"

namespace varnel::documents::assets {
namespace {

constexpr std::size_t kHeader = 8;
constexpr std::size_t kLargeHeader = 16;

struct BoxAt {
  BoxView box;
  std::size_t next = 0;
};

// The box that starts at `offset` (< range.size()), or nothing when it does not fit the range.
std::optional<BoxAt> read_box(std::string_view range, std::size_t offset) {
  const std::size_t remaining = range.size() - offset;
  if (remaining < kHeader) return std::nullopt;
  const std::uint32_t size32 = bytes::u32_be(range, offset);
  std::size_t header = kHeader;
  std::uint64_t length = size32;
  if (size32 == 1) {
    if (remaining < kLargeHeader) return std::nullopt;
    header = kLargeHeader;
    length = bytes::u64_be(range, offset + kHeader);
  } else if (size32 == 0) {
    length = remaining;
  }
  if (length < header || length > remaining) return std::nullopt;
  const auto whole = static_cast<std::size_t>(length);
  return BoxAt{BoxView{range.substr(offset + 4, 4), range.substr(offset + header, whole - header)},
               offset + whole};
}

bool is_type(const BoxView& box, std::string_view type) { return box.type == type; }

}  // namespace

BoxList::iterator::iterator(std::string_view range, std::size_t offset) : range_(range), offset_(offset) { load(); }

void BoxList::iterator::load() {
  if (offset_ >= range_.size()) {
    offset_ = range_.size();
    return;
  }
  // The list was checked to tile the range, so every box is there.
  const std::optional<BoxAt> at = read_box(range_, offset_);
  current_ = at->box;
  next_ = at->next;
}

BoxList::iterator& BoxList::iterator::operator++() {
  offset_ = next_;
  load();
  return *this;
}

std::optional<BoxList> boxes(std::string_view range) {
  std::size_t count = 0;
  // Each box is at least 8 bytes long, so the walk ends within range.size() / 8 steps.
  for (std::size_t offset = 0; offset < range.size();) {
    const std::optional<BoxAt> at = read_box(range, offset);
    if (!at) return std::nullopt;
    offset = at->next;
    ++count;
  }
  return BoxList(range, count);
}

bool collect_sample_entries(std::string_view payload, int depth, std::vector<std::string_view>& codes) {
  if (depth > kMaxSampleEntryDepth) return false;
  const std::optional<BoxList> children = boxes(payload);
  if (!children) return false;
  for (const BoxView& box : *children) {
    if (is_type(box, "stsd")) {
      // Version and flags, then the entry count, then the entries.
      if (box.payload.size() < 8) return false;
      const std::uint32_t declared = bytes::u32_be(box.payload, 4);
      const std::optional<BoxList> entries = boxes(box.payload.substr(8));
      if (!entries || entries->size() != declared) return false;
      if (codes.size() + entries->size() > kMaxSampleEntries) return false;
      for (const BoxView& entry : *entries) codes.push_back(entry.type);
    } else if (is_type(box, "trak") || is_type(box, "mdia") || is_type(box, "minf") || is_type(box, "stbl")) {
      if (!collect_sample_entries(box.payload, depth + 1, codes)) return false;
    }
  }
  return true;
}

}  // namespace varnel::documents::assets
