#pragma once

// Writes ZIP archives byte by byte for the tests, including archives no honest writer makes:
// lying sizes, disagreeing local headers, overlapping entries, odd methods and attributes.

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zembra::testing {

inline void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
inline void put64(std::string& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}

inline std::uint32_t crc_of(std::string_view data) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Raw deflate (no zlib header), as ZIP stores it.
inline std::string raw_deflate(std::string_view data, int level = 6) {
  z_stream stream{};
  deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, data.size()) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

inline std::string raw_inflate(std::string_view data) {
  z_stream stream{};
  inflateInit2(&stream, -15);
  std::string out;
  char buffer[65536];
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  return out;
}

struct Member {
  std::string name;
  std::string compressed;  // the stored data bytes
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint32_t external_attributes = 0;
  std::uint16_t version_made_by = 20;
  std::string central_extra;
  bool zip64 = false;  // sizes (and offset) through ZIP64 extra fields
  // Local header fields that differ from the central ones, when set.
  std::optional<std::string> local_name;
  std::optional<std::uint16_t> local_method;
  std::optional<std::uint16_t> local_flags;
  std::optional<std::uint32_t> local_crc;
  std::optional<std::uint64_t> local_uncompressed_size;
};

inline Member stored(std::string name, std::string data) {
  Member m;
  m.name = std::move(name);
  m.crc = crc_of(data);
  m.compressed_size = m.uncompressed_size = data.size();
  m.compressed = std::move(data);
  return m;
}

inline Member deflated(std::string name, std::string_view data) {
  Member m;
  m.name = std::move(name);
  m.method = 8;
  m.crc = crc_of(data);
  m.uncompressed_size = data.size();
  m.compressed = raw_deflate(data);
  m.compressed_size = m.compressed.size();
  return m;
}

inline std::string local_header(const Member& m) {
  std::string out;
  const std::string& name = m.local_name ? *m.local_name : m.name;
  const std::uint64_t uncompressed = m.local_uncompressed_size.value_or(m.uncompressed_size);
  const bool deferred = ((m.local_flags ? *m.local_flags : m.flags) & 0x0008) != 0;
  put32(out, 0x04034b50);
  put16(out, m.zip64 ? 45 : 20);
  put16(out, m.local_flags.value_or(m.flags));
  put16(out, m.local_method.value_or(m.method));
  put16(out, 0);
  put16(out, 0x21);
  put32(out, deferred ? 0 : m.local_crc.value_or(m.crc));
  std::string extra;
  if (m.zip64) {
    put32(out, 0xFFFFFFFF);
    put32(out, 0xFFFFFFFF);
    put16(extra, 0x0001);
    put16(extra, 16);
    put64(extra, deferred ? 0 : uncompressed);
    put64(extra, deferred ? 0 : m.compressed_size);
  } else {
    put32(out, deferred ? 0 : static_cast<std::uint32_t>(m.compressed_size));
    put32(out, deferred ? 0 : static_cast<std::uint32_t>(uncompressed));
  }
  put16(out, static_cast<std::uint32_t>(name.size()));
  put16(out, static_cast<std::uint32_t>(extra.size()));
  return out + name + extra;
}

inline std::string central_header(const Member& m, std::uint64_t offset) {
  std::string out;
  std::string extra;
  if (m.zip64) {
    put16(extra, 0x0001);
    put16(extra, 24);
    put64(extra, m.uncompressed_size);
    put64(extra, m.compressed_size);
    put64(extra, offset);
  }
  extra += m.central_extra;
  put32(out, 0x02014b50);
  put16(out, m.version_made_by);
  put16(out, m.zip64 ? 45 : 20);
  put16(out, m.flags);
  put16(out, m.method);
  put16(out, 0);
  put16(out, 0x21);
  put32(out, m.crc);
  put32(out, m.zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(m.compressed_size));
  put32(out, m.zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(m.uncompressed_size));
  put16(out, static_cast<std::uint32_t>(m.name.size()));
  put16(out, static_cast<std::uint32_t>(extra.size()));
  put16(out, 0);  // comment
  put16(out, 0);  // disk
  put16(out, 0);  // internal attributes
  put32(out, m.external_attributes);
  put32(out, m.zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(offset));
  return out + m.name + extra;
}

inline std::string end_record(std::uint64_t count, std::uint64_t size, std::uint64_t offset,
                              std::string_view comment = {}) {
  std::string out;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(count));
  put16(out, static_cast<std::uint32_t>(count));
  put32(out, static_cast<std::uint32_t>(size));
  put32(out, static_cast<std::uint32_t>(offset));
  put16(out, static_cast<std::uint32_t>(comment.size()));
  return out + std::string(comment);
}

// The ZIP64 end record and its locator, followed by a classic end record whose fields say
// "see ZIP64".
inline std::string zip64_end_records(std::uint64_t count, std::uint64_t size, std::uint64_t offset,
                                     std::uint64_t at) {
  std::string out;
  put32(out, 0x06064b50);
  put64(out, 44);
  put16(out, 45);
  put16(out, 45);
  put32(out, 0);
  put32(out, 0);
  put64(out, count);
  put64(out, count);
  put64(out, size);
  put64(out, offset);
  put32(out, 0x07064b50);
  put32(out, 0);
  put64(out, at);
  put32(out, 1);
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, 0xFFFF);
  put16(out, 0xFFFF);
  put32(out, 0xFFFFFFFF);
  put32(out, 0xFFFFFFFF);
  put16(out, 0);
  return out;
}

struct BuildOptions {
  bool zip64_end = false;
  std::string comment;
  // Data descriptors after the data, for members whose flags have bit 3.
  bool descriptors = true;
};

inline std::string build_zip(const std::vector<Member>& members, BuildOptions options = {}) {
  std::string out;
  std::vector<std::uint64_t> offsets;
  for (const Member& m : members) {
    offsets.push_back(out.size());
    out += local_header(m);
    out += m.compressed;
    if ((m.flags & 0x0008) && options.descriptors) {
      put32(out, 0x08074b50);
      put32(out, m.crc);
      put32(out, static_cast<std::uint32_t>(m.compressed_size));
      put32(out, static_cast<std::uint32_t>(m.uncompressed_size));
    }
  }
  const std::uint64_t directory = out.size();
  for (std::size_t i = 0; i < members.size(); ++i) out += central_header(members[i], offsets[i]);
  const std::uint64_t size = out.size() - directory;
  if (options.zip64_end)
    out += zip64_end_records(members.size(), size, directory, out.size());
  else
    out += end_record(members.size(), size, directory, options.comment);
  return out;
}

}  // namespace zembra::testing
