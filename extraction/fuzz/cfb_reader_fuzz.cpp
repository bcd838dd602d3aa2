// The compound-file reader over arbitrary bytes: the header, the sector tables, the directory
// tree and every stream.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zembra/cancellation.hpp"
#include "zembra/cfb/compound_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zembra;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  IterationBudget budget(1'000'000);
  auto file = cfb::CompoundFile::open(bytes, budget);
  if (!file.ok()) return 0;
  for (const cfb::DirectoryEntry& entry : file->entries()) {
    if (entry.type == cfb::EntryType::Stream) (void)file->read(entry, budget);
    (void)file->find(entry.path);
  }
  (void)file->refuse_encrypted_package();
  return 0;
}
