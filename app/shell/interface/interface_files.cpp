#include "app/shell/interface/interface_files.hpp"

#include <brotli/decode.h>

#include <array>
#include <memory>

#include "app/foundation/logging.hpp"

namespace varnel::shell::interface_files {

Expected<std::string, std::string> brotli_decompress(std::span<const unsigned char> compressed) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return unexpected(std::string("The Brotli decoder could not be created."));
  std::string out;
  std::array<std::uint8_t, 4096> buffer{};
  std::size_t available_in = compressed.size();
  const std::uint8_t* next_in = compressed.data();
  for (;;) {
    std::size_t available_out = buffer.size();
    std::uint8_t* next_out = buffer.data();
    BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0) return unexpected(std::string("Bytes follow the end of the Brotli stream."));
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        return unexpected(std::string("The Brotli stream ends early."));
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return unexpected(std::string("The Brotli stream is damaged: ") +
                          BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
    }
  }
}

const EmbeddedFiles& EmbeddedFiles::interface() {
  static const EmbeddedFiles files(interface_table());
  return files;
}

const EmbeddedEntry* EmbeddedFiles::find(std::string_view key) const {
  const auto& slots = table_.slots;
  if (slots.empty()) return nullptr;
  const std::size_t mask = slots.size() - 1;
  std::size_t slot = static_cast<std::size_t>(fnv1a(key)) & mask;
  for (std::size_t probes = 0; probes < slots.size(); ++probes) {
    const std::int32_t index = slots[slot];
    if (index < 0) return nullptr;
    const EmbeddedEntry& entry = table_.entries[static_cast<std::size_t>(index)];
    if (entry.key == key) return &entry;
    slot = (slot + 1) & mask;
  }
  return nullptr;
}

std::optional<std::string> EmbeddedFiles::get(std::string_view key) const {
  const EmbeddedEntry* entry = find(key);
  if (!entry) return std::nullopt;
  auto bytes = brotli_decompress(entry->compressed);
  if (!bytes) {
    logging::emit(logging::LogLevel::Error, "shell.interface", "interface_file_damaged",
                  "An embedded interface file could not be decompressed.",
                  {{"key", std::string(key)}, {"error", bytes.error()}});
    return std::nullopt;
  }
  return std::move(*bytes);
}

std::vector<PolicyHash> EmbeddedFiles::hashes_for(std::string_view path) const {
  std::vector<PolicyHash> hashes;
  for (std::string_view hash : table_.script_hashes) {
    hashes.push_back({PolicyHash::Kind::Script, std::string(hash)});
  }
  for (const PageHashes& page : table_.pages) {
    if (page.page != path) continue;
    for (std::string_view hash : page.script_hashes) {
      hashes.push_back({PolicyHash::Kind::Script, std::string(hash)});
    }
  }
  return hashes;
}

void EmbeddedFiles::for_each(
    const std::function<void(std::string_view key, const std::string& bytes)>& visit) const {
  for (const EmbeddedEntry& entry : table_.entries) {
    if (auto bytes = get(entry.key)) visit(entry.key, *bytes);
  }
}

}  // namespace varnel::shell::interface_files
