// Checks that a MessagePack input announcing a huge length next to a few bytes fails without any
// allocation sized from the announced length. The global allocation functions are replaced here
// to record the largest single request made while the inputs are read.
//
// Exits 0 when every input fails with the end-of-input error and no request exceeded 1 MiB.

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "zembra/codec/codec.hpp"
#include "zembra/types/document_forms.hpp"

namespace {

std::size_t largest_request = 0;
bool recording = false;

void* allocate(std::size_t size) {
  if (recording && size > largest_request) largest_request = size;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

int main() {
  using Bytes = std::vector<std::uint8_t>;
  // Each announces 4 GiB - 1 (or 65535) items or bytes and holds a handful.
  const std::vector<Bytes> inputs = {
      {0xDD, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0x03},  // array 32
      {0xDF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0x03},  // map 32
      {0xDB, 0xFF, 0xFF, 0xFF, 0xFF, 0x61, 0x62},        // str 32
      {0xC6, 0xFF, 0xFF, 0xFF, 0xFF, 0x61, 0x62},        // bin 32
      {0xDC, 0xFF, 0xFF, 0x01},                          // array 16
      {0x91, 0xDD, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},        // nested inside a list
  };
  int failures = 0;
  for (const Bytes& input : inputs) {
    recording = true;
    const auto list = zembra::codec::from_msgpack<std::vector<std::vector<std::uint64_t>>>(input);
    const auto value = zembra::codec::from_msgpack<zembra::codec::JsonValue>(input);
    const auto bytes = zembra::codec::from_msgpack<std::vector<std::uint8_t>>(input);
    recording = false;
    for (const auto* error : {&list.error(), &value.error(), &bytes.error()}) {
      if (error->message() != "unexpected end of input") {
        std::fprintf(stderr, "unexpected error: %s\n", error->message().c_str());
        ++failures;
      }
    }
  }
  // Extracted documents cut short after a 4 GiB length: the content, the tables, an image's bytes,
  // and the array form itself.
  const std::vector<Bytes> documents = {
      {0x85, 0xA7, 'c', 'o', 'n', 't', 'e', 'n', 't', 0xDB, 0xFF, 0xFF, 0xFF, 0xFF, 0x61},
      {0x85, 0xA6, 't', 'a', 'b', 'l', 'e', 's', 0xDD, 0xFF, 0xFF, 0xFF, 0xFF, 0x90},
      {0x81, 0xA6, 'i', 'm', 'a', 'g', 'e', 's', 0x91, 0x81, 0xA4, 'd', 'a', 't', 'a', 0xC6, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
      {0xDD, 0xFF, 0xFF, 0xFF, 0xFF, 0xA1, 0x63},
  };
  for (const Bytes& input : documents) {
    recording = true;
    const auto document = zembra::types::document_from_msgpack(input);
    recording = false;
    if (document.ok() || document.error().message() != "unexpected end of input") {
      std::fprintf(stderr, "a truncated document did not fail with the end-of-input error\n");
      ++failures;
    }
  }
  std::printf("largest allocation while reading: %zu bytes\n", largest_request);
  if (largest_request > (1u << 20)) {
    std::fprintf(stderr, "an allocation followed the announced length\n");
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
