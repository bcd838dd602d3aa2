// Content sniffing over arbitrary bytes: the signature sniffer (compound files included), package
// classification, the XML vocabulary and the text rules. Every answer is either a refusal with the
// one known message or a supported type (or an image type); the package classification agrees
// with itself.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "zembra/core/mime/content.hpp"
#include "zembra/core/mime/mime.hpp"
#include "zembra/core/mime/package.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zembra::core::mime;
  const std::span<const std::uint8_t> bytes(data, size);
  const auto verdict = detect_mime_type_from_bytes(bytes);
  if (verdict.ok()) {
    if (!supported_mime_types().contains(*verdict) && !verdict->starts_with("image/")) std::abort();
  } else if (verdict.error().message() != "Could not determine MIME type from bytes") {
    std::abort();
  }
  if (detect_zip_package(bytes) != detect_zip_package(bytes)) std::abort();
  return 0;
}
