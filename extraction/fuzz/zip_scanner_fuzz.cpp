// The ZIP layer over arbitrary bytes: the central-directory scan, libzip's opening, the archive
// accounting, and capped reads of every entry against one inflation budget.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zembra/cancellation.hpp"
#include "zembra/extractors/security.hpp"
#include "zembra/zip/archive.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zembra;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  IterationBudget budget(1'000'000);
  auto archive = zip::Archive::open(bytes, budget);
  if (!archive.ok()) return 0;
  extractors::security::SecurityLimits limits;
  limits.max_archive_size = 64 << 20;
  (void)extractors::security::ZipBombValidator(limits).validate(*archive);
  zip::InflationBudget inflated(16 << 20);
  for (std::size_t i = 0; i < archive->size(); ++i) {
    (void)archive->raw(i);
    (void)archive->read(i, {.cap = 1 << 20, .on_cap = zip::ReadLimit::OnCap::CutSilently}, inflated, budget);
    (void)archive->find(archive->entry(i).name);
  }
  return 0;
}
