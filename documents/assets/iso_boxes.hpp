#pragma once

// Boxes of the ISO base-media file format (the MP4 family), read over a borrowed byte range.
//
// A range is accepted only when it is exactly a sequence of boxes. The check walks the range once
// and keeps nothing; iterating reads the headers again. A box list therefore costs the same
// memory whether the range holds two boxes or millions of empty ones.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

namespace varnel::documents::assets {

// One box: its 4-byte type as stored and its payload (the bytes after the header).
struct BoxView {
  std::string_view type;
  std::string_view payload;
};

// The boxes that tile a range, in order. Only boxes() makes one, after checking the tiling.
class BoxList {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = BoxView;
    using difference_type = std::ptrdiff_t;
    using pointer = const BoxView*;
    using reference = const BoxView&;

    iterator() = default;
    const BoxView& operator*() const { return current_; }
    const BoxView* operator->() const { return &current_; }
    iterator& operator++();
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator& other) const { return offset_ == other.offset_; }

   private:
    friend class BoxList;
    iterator(std::string_view range, std::size_t offset);
    void load();

    std::string_view range_;
    std::size_t offset_ = 0;  // start of the current box; range_.size() at the end
    std::size_t next_ = 0;    // start of the box after it
    BoxView current_;
  };

  iterator begin() const { return iterator(range_, 0); }
  iterator end() const { return iterator(range_, range_.size()); }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

 private:
  friend std::optional<BoxList> boxes(std::string_view range);
  BoxList(std::string_view range, std::size_t count) : range_(range), count_(count) {}

  std::string_view range_;
  std::size_t count_;
};

// The boxes of a range, or nothing when the range is not exactly a sequence of boxes: a header
// cut short, a size smaller than its header or beyond the range, or trailing bytes. Size 1 takes
// a 64-bit size after the type; size 0 runs to the end of the range. An empty range has no boxes.
std::optional<BoxList> boxes(std::string_view range);

// At most this many sample-entry codes are collected from one file.
inline constexpr std::size_t kMaxSampleEntries = 64;
// Container nesting deeper than this fails.
inline constexpr int kMaxSampleEntryDepth = 8;

// Walks the box tree of a payload ("trak", "mdia", "minf" and "stbl" are descended) and appends the
// type of every entry of each "stsd" box to `codes`. False when a level does not tile, an "stsd"
// is short or its entry count differs from its boxes, the codes would exceed kMaxSampleEntries, or
// the nesting is deeper than kMaxSampleEntryDepth.
bool collect_sample_entries(std::string_view payload, int depth, std::vector<std::string_view>& codes);

}  // namespace varnel::documents::assets
