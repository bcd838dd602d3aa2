#pragma once

// SharedBytes: an immutable byte buffer that copies share. A picture's encoded bytes are held this
// way, so copying a document never copies picture bytes; nothing writes into the buffer once it is
// made, and its sharing count is atomic, so copies may live on different threads.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace zembra::utils {

class SharedBytes {
 public:
  SharedBytes() = default;
  SharedBytes(std::vector<std::uint8_t> bytes)
      : bytes_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {}
  SharedBytes(std::initializer_list<std::uint8_t> bytes) : SharedBytes(std::vector<std::uint8_t>(bytes)) {}

  std::size_t size() const { return bytes_ ? bytes_->size() : 0; }
  bool empty() const { return size() == 0; }
  const std::uint8_t* data() const { return bytes_ ? bytes_->data() : nullptr; }
  const std::uint8_t* begin() const { return data(); }
  const std::uint8_t* end() const { return data() + size(); }
  std::span<const std::uint8_t> span() const { return {data(), size()}; }
  operator std::span<const std::uint8_t>() const { return span(); }

  // Whether two buffers are the same storage (not merely equal bytes).
  bool shares_with(const SharedBytes& other) const { return bytes_ && bytes_ == other.bytes_; }

  bool operator==(const SharedBytes& other) const {
    return size() == other.size() && (size() == 0 || std::equal(begin(), end(), other.begin()));
  }

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
};

}  // namespace zembra::utils
