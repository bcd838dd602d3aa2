#include "app/foundation/base64.hpp"

#include <openssl/evp.h>

#include <array>
#include <cstdint>

namespace varnel {
namespace {

constexpr std::uint8_t kNotInAlphabet = 0xFF;

constexpr std::array<std::uint8_t, 256> make_decode_table() {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = kNotInAlphabet;
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kDecodeTable = make_decode_table();

std::uint8_t sextet(char c) { return kDecodeTable[static_cast<unsigned char>(c)]; }

}  // namespace

std::string encode_base64(std::string_view bytes) {
  std::string out;
  // EVP_EncodeBlock takes an int length: encode in slices of whole 3-byte groups.
  constexpr std::size_t kSlice = 3 * (1u << 20);
  for (std::size_t at = 0; at < bytes.size(); at += kSlice) {
    const std::string_view slice = bytes.substr(at, kSlice);
    const std::size_t start = out.size();
    out.resize(start + 4 * ((slice.size() + 2) / 3) + 1);
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + start),
                                        reinterpret_cast<const unsigned char*>(slice.data()),
                                        static_cast<int>(slice.size()));
    out.resize(start + static_cast<std::size_t>(written));
  }
  return out;
}

std::optional<std::string> decode_base64_strict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  if (text.empty()) return out;

  // Only the last group may carry padding: one "=" (two bytes) or two (one byte).
  const std::size_t last = text.size() - 4;
  std::size_t padding = 0;
  if (text[last + 3] == '=') padding = text[last + 2] == '=' ? 2 : 1;

  out.resize(text.size() / 4 * 3 - padding);
  std::size_t written = 0;
  for (std::size_t at = 0; at < last; at += 4) {
    const std::uint8_t a = sextet(text[at]), b = sextet(text[at + 1]);
    const std::uint8_t c = sextet(text[at + 2]), d = sextet(text[at + 3]);
    if (((a | b | c | d) & 0xC0) != 0) return std::nullopt;  // a character outside the alphabet
    out[written++] = static_cast<char>((a << 2) | (b >> 4));
    out[written++] = static_cast<char>(((b & 0x0F) << 4) | (c >> 2));
    out[written++] = static_cast<char>(((c & 0x03) << 6) | d);
  }

  const std::uint8_t a = sextet(text[last]), b = sextet(text[last + 1]);
  const std::uint8_t c = padding == 2 ? 0 : sextet(text[last + 2]);
  const std::uint8_t d = padding >= 1 ? 0 : sextet(text[last + 3]);
  if (((a | b | c | d) & 0xC0) != 0) return std::nullopt;
  // The bits that a padded group does not use must be zero, so that the text is the one
  // encoding of its bytes.
  if (padding == 2 && (b & 0x0F) != 0) return std::nullopt;
  if (padding == 1 && (c & 0x03) != 0) return std::nullopt;
  out[written++] = static_cast<char>((a << 2) | (b >> 4));
  if (padding < 2) out[written++] = static_cast<char>(((b & 0x0F) << 4) | (c >> 2));
  if (padding < 1) out[written++] = static_cast<char>(((c & 0x03) << 6) | d);
  return out;
}

}  // namespace varnel
