#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "zembra/cancellation.hpp"
#include "zembra/extractors/security.hpp"
#include "zembra/zip/archive.hpp"
#include "zip_writer.hpp"

namespace zembra {
namespace {

using extractors::security::ContainerPathError;
using extractors::security::resolve_container_entry;
using extractors::security::SecurityError;
using extractors::security::SecurityErrorKind;
using extractors::security::SecurityLimits;
using extractors::security::ZipBombValidator;
using testing::build_zip;
using testing::deflated;
using testing::Member;
using testing::stored;
using zip::Archive;
using zip::InflationBudget;
using zip::ReadLimit;

IterationBudget budget() { return IterationBudget(10'000'000); }

// Text that deflate shrinks only a little, so honest entries stay far below the ratio limit.
std::string varied(std::size_t length, std::uint32_t seed = 7) {
  std::string out(length, '\0');
  for (char& c : out) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>('a' + (seed >> 16) % 26);
  }
  return out;
}

// The archive borrows `bytes`.
Archive open_ok(std::string&&) = delete;
Archive open_ok(const std::string& bytes) {
  IterationBudget iterations = budget();
  auto archive = Archive::open(bytes, iterations);
  EXPECT_TRUE(archive.ok()) << archive.error().to_string();
  return std::move(archive).value();
}

// The display text of validating the archive with the given limits; "ok" when it passes.
std::string validate_text(const std::string& bytes, SecurityLimits limits = {}) {
  IterationBudget iterations = budget();
  auto archive = Archive::open(bytes, iterations);
  if (!archive.ok()) return "open: " + archive.error().to_string();
  const Status status = ZipBombValidator(limits).validate(*archive);
  return status.ok() ? "ok" : status.error().to_string();
}

Result<std::string> read_entry(const Archive& archive, std::size_t index, ReadLimit limit = {},
                               std::uint64_t max_inflated = 524'288'000) {
  InflationBudget inflated(max_inflated);
  IterationBudget iterations = budget();
  return archive.read(index, limit, inflated, iterations);
}

// A member whose declared sizes are the given numbers; the data itself is a small stored body
// whose length matches the compressed size, so the archive's layout stays consistent.
Member claimed(std::string name, std::uint64_t compressed, std::uint64_t uncompressed) {
  Member m = stored(std::move(name), std::string(compressed, 'x'));
  m.method = 8;
  m.uncompressed_size = uncompressed;
  return m;
}

// An Info-ZIP Unicode Path extra field renaming the entry stored as `stored_name`.
std::string unicode_path_field(std::string_view stored_name, std::string_view name) {
  std::string field;
  testing::put16(field, 0x7075);
  testing::put16(field, static_cast<std::uint32_t>(5 + name.size()));
  field.push_back(1);
  testing::put32(field, testing::crc_of(stored_name));
  return field + std::string(name);
}

TEST(ZipArchive, ReadsStoredDeflatedZip64AndDescriptorEntriesWithTheirDetails) {
  const std::string text = "The quick brown fox jumps over the lazy dog. " + std::string(5000, 'z');
  Member with_descriptor = deflated("word/document.xml", text);
  with_descriptor.flags = 0x0008;
  Member big = deflated("media/big.bin", varied(70'000));
  big.zip64 = true;
  Member unix_file = stored("scripts/run.sh", "echo hi\n");
  unix_file.version_made_by = 0x0314;
  unix_file.external_attributes = 0100755u << 16;
  for (bool zip64_end : {false, true}) {
    SCOPED_TRACE(zip64_end);
    const std::string bytes = build_zip({stored("mimetype", "application/epub+zip"), with_descriptor, big,
                                         unix_file, stored("dir/", "")},
                                        testing::BuildOptions{.zip64_end = zip64_end, .comment = {}, .descriptors = true});
    const Archive archive = open_ok(bytes);
    ASSERT_EQ(archive.size(), 5u);
    EXPECT_EQ(archive.zip64(), zip64_end);
    EXPECT_EQ(validate_text(bytes), "ok");
    EXPECT_EQ(*read_entry(archive, 0), "application/epub+zip");
    EXPECT_EQ(*read_entry(archive, 1), text);
    EXPECT_EQ(*read_entry(archive, 2), varied(70'000));
    EXPECT_EQ(*read_entry(archive, 4), "");

    const zip::Entry& entry = archive.entry(1);
    EXPECT_EQ(entry.name, "word/document.xml");
    EXPECT_EQ(entry.method, 8);
    EXPECT_TRUE(entry.has_data_descriptor());
    EXPECT_EQ(entry.uncompressed_size, text.size());
    EXPECT_EQ(entry.crc32, testing::crc_of(text));
    EXPECT_TRUE(archive.entry(2).zip64);
    EXPECT_EQ(archive.entry(2).uncompressed_size, 70'000u);
    EXPECT_EQ(archive.entry(3).external_attributes >> 16, 0100755u);
    EXPECT_FALSE(archive.entry(3).is_symlink());
    EXPECT_TRUE(archive.entry(4).is_directory());
    EXPECT_EQ(archive.find("media/big.bin"), std::optional<std::size_t>(2));
    EXPECT_EQ(archive.find("MEDIA/big.bin"), std::nullopt);

    // The raw bytes are the entry's compressed stream, ready to be copied as they are.
    const auto raw = archive.raw(1);
    ASSERT_TRUE(raw.ok());
    EXPECT_EQ(raw->method, 8);
    EXPECT_EQ(raw->crc32, testing::crc_of(text));
    EXPECT_EQ(testing::raw_inflate(raw->compressed), text);
    EXPECT_EQ(archive.raw(0)->compressed, "application/epub+zip");
  }
}

TEST(ZipArchive, DecodesNamesByTheUtf8FlagCodePage437AndTheUnicodePathField) {
  Member utf8 = stored("caf\xc3\xa9.txt", "a");
  utf8.flags = 0x0800;
  Member cp437 = stored("caf\x82.txt", "b");  // 0x82 is é in code page 437
  Member unicode_path = stored("plain.txt", "c");
  unicode_path.central_extra = unicode_path_field("plain.txt", "\xc3\xbc" "ber.txt");
  const std::string bytes = build_zip({utf8, cp437, unicode_path});
  const Archive archive = open_ok(bytes);
  EXPECT_EQ(archive.entry(0).name, "caf\xc3\xa9.txt");
  EXPECT_EQ(archive.entry(1).name, "caf\xc3\xa9.txt");
  EXPECT_EQ(archive.entry(1).raw_name, "caf\x82.txt");
  EXPECT_EQ(archive.entry(2).name, "\xc3\xbc" "ber.txt");
  // The second é-name repeats the first once decoded.
  EXPECT_EQ(archive.entry(1).problem, "its name repeats that of entry 0");
}

// Cases of the archive accounting, each with the text it must end in.
TEST(ZipBombValidator, AccountsDeclaredSizesInOrder) {
  SecurityLimits small;
  small.max_files_in_archive = 3;
  SecurityLimits tight;
  tight.max_archive_size = 150'000;
  struct Row {
    const char* what;
    std::vector<Member> members;
    SecurityLimits limits;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"exactly the file limit", {stored("a", "1"), stored("b", "2"), stored("c", "3")}, small, "ok"},
      {"one file over the limit",
       {stored("a", "1"), stored("b", "2"), stored("c", "3"), stored("d", "4")},
       small,
       "Security violation: Archive has too many files: 4 (max: 3)"},
      {"ratio exactly 100", {claimed("a", 1000, 100'000)}, {}, "ok"},
      {"ratio 100.1",
       {claimed("a", 1000, 100'100)},
       {},
       "Security violation: Potential ZIP bomb detected: compressed 1000B -> uncompressed 100100B (ratio: "
       "100.1:1)"},
      {"ratio 250 prints one decimal",
       {claimed("a", 4, 1000)},
       {},
       "Security violation: Potential ZIP bomb detected: compressed 4B -> uncompressed 1000B (ratio: 250.0:1)"},
      {"compressed size 0 with data",
       {claimed("a", 0, 5)},
       {},
       "Security violation: Potential ZIP bomb detected: compressed 0B -> uncompressed 5B (ratio: inf:1)"},
      {"empty entry never a ratio failure", {claimed("a", 0, 0), stored("b", "")}, {}, "ok"},
      {"ratio reported before the total",
       {claimed("a", 1000, 200'000)},
       tight,
       "Security violation: Potential ZIP bomb detected: compressed 1000B -> uncompressed 200000B (ratio: "
       "200.0:1)"},
      {"total over the archive size",
       {claimed("a", 1000, 90'000), claimed("b", 1000, 90'000)},
       tight,
       "Security violation: Archive too large: 180000 bytes (max: 150000 bytes)"},
      {"total exactly the archive size", {claimed("a", 1000, 75'000), claimed("b", 1000, 75'000)}, tight, "ok"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(validate_text(build_zip(row.members), row.limits), row.expected);
  }
}

TEST(ZipBombValidator, CountsTenThousandEntriesAndRefusesOneMore) {
  std::vector<Member> members;
  for (int i = 0; i < 10'001; ++i) members.push_back(stored("f" + std::to_string(i), "x"));
  const std::string refused = build_zip(members);
  members.pop_back();
  EXPECT_EQ(validate_text(build_zip(members)), "ok");
  EXPECT_EQ(validate_text(refused), "Security violation: Archive has too many files: 10001 (max: 10000)");
  // The violation stays reachable with its numbers.
  IterationBudget iterations = budget();
  const Archive archive = *Archive::open(refused, iterations);
  const auto violation = ZipBombValidator({}).check(archive);
  ASSERT_TRUE(violation.has_value());
  EXPECT_EQ(violation->kind(), SecurityErrorKind::TooManyFiles);
  EXPECT_EQ(violation->first(), 10'001u);
}

std::string unreadable(int index, const std::string& reason) {
  return "Security violation: Archive entry " + std::to_string(index) +
         " could not be read for security accounting: " + reason;
}

// Entries that cannot be read safely, however small their sizes: each is refused at its turn,
// with its index and why, and a read of the entry refuses it the same way.
TEST(ZipBombValidator, RefusesEntriesThatCannotBeReadSafely) {
  auto with = [](Member m, auto change) {
    change(m);
    return m;
  };
  const Member ok = stored("ok.txt", "fine");
  struct Row {
    const char* what;
    std::vector<Member> members;
    std::string expected;
  };
  std::vector<Row> rows = {
      {"parent step out of the root", {ok, stored("../evil.txt", "x")},
       unreadable(1, "unsafe name (escapes the package root)")},
      {"nested parent step out of the root", {stored("a/../../evil.txt", "x")},
       unreadable(0, "unsafe name (escapes the package root)")},
      {"parent step inside the root", {stored("a/../b.txt", "x")}, unreadable(0, "unsafe name (path has a \"..\" segment)")},
      {"absolute name", {stored("/etc/passwd", "x")}, unreadable(0, "unsafe name (path is absolute)")},
      {"drive letter", {stored("C:/x.txt", "x")}, unreadable(0, "unsafe name (path carries a drive letter or UNC prefix)")},
      {"UNC prefix", {stored("//server/x.txt", "x")},
       unreadable(0, "unsafe name (path carries a drive letter or UNC prefix)")},
      {"NUL byte", {stored(std::string("a\0b.txt", 7), "x")}, unreadable(0, "unsafe name (path contains a NUL byte)")},
      {"backslash", {stored("word\\document.xml", "x")}, unreadable(0, "unsafe name (path contains a backslash)")},
      {"symbolic link", {with(stored("link", "/etc/passwd"), [](Member& m) {
         m.version_made_by = 0x0314;
         m.external_attributes = 0120777u << 16;
       })},
       unreadable(0, "the entry is a symbolic link")},
      {"bzip2", {with(ok, [](Member& m) { m.method = 12; })}, unreadable(0, "compression method 12 (bzip2) is not supported")},
      {"LZMA", {with(ok, [](Member& m) { m.method = 14; })}, unreadable(0, "compression method 14 (LZMA) is not supported")},
      {"encrypted", {ok, with(ok, [](Member& m) {
         m.name = "secret.txt";
         m.flags = 0x0001;
       })},
       unreadable(1, "the entry is encrypted")},
      {"local name differs", {with(ok, [](Member& m) { m.local_name = "other.txt"; })},
       unreadable(0, "its local header names a different entry than the central directory")},
      {"local method differs", {with(ok, [](Member& m) { m.local_method = 8; })},
       unreadable(0, "its local header gives compression method 8, the central directory 0")},
      {"local encryption differs", {with(ok, [](Member& m) { m.local_flags = 0x0001; })},
       unreadable(0, "its local header and the central directory disagree on encryption")},
      {"local size differs", {with(ok, [](Member& m) { m.local_uncompressed_size = 999; })},
       unreadable(0, "its local header gives other sizes or another CRC than the central directory")},
      {"local CRC differs", {with(ok, [](Member& m) { m.local_crc = 1; })},
       unreadable(0, "its local header gives other sizes or another CRC than the central directory")},
      {"stored with two sizes", {with(ok, [](Member& m) { m.uncompressed_size = 5; })},
       unreadable(0, "it is stored uncompressed but declares different compressed and uncompressed sizes")},
      {"repeated name", {ok, ok}, unreadable(1, "its name repeats that of entry 0")},
  };
  // A Unicode path field can rename a harmless stored name into an unsafe one.
  Member renamed = stored("plain.txt", "x");
  renamed.central_extra = unicode_path_field("plain.txt", "../up.txt");
  rows.push_back({"unsafe Unicode path", {renamed}, unreadable(0, "unsafe name (escapes the package root)")});

  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string bytes = build_zip(row.members);
    EXPECT_EQ(validate_text(bytes), row.expected);
    IterationBudget iterations = budget();
    auto archive = Archive::open(bytes, iterations);
    ASSERT_TRUE(archive.ok()) << archive.error().to_string();
    const std::size_t last = archive->size() - 1;
    const auto read = read_entry(*archive, last);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().to_string(), row.expected);
    EXPECT_FALSE(archive->raw(last).ok());
  }
}

TEST(ZipBombValidator, RefusesMissingLocalHeadersAndOverlappingEntries) {
  // The central directory points entry 1 at bytes that hold no local header.
  std::string bytes = build_zip({stored("a.txt", "aaaa"), stored("b.txt", "bbbb")});
  const std::size_t second = bytes.find("PK\x03\x04", 1);
  bytes[second + 2] = 'X';
  EXPECT_EQ(validate_text(bytes), unreadable(1, "no local header at offset " + std::to_string(second)));

  // Entry "outer" is stored, and its data holds the whole local record of entry "inner": both
  // central records are consistent with their local headers, but their ranges overlap.
  Member inner = deflated("inner.xml", std::string(10'000, 'a'));
  const std::string inner_record = testing::local_header(inner) + inner.compressed;
  Member outer = stored("outer.bin", inner_record);
  std::string overlapping = testing::local_header(outer);
  const std::uint64_t inner_offset = overlapping.size();
  overlapping += outer.compressed;
  const std::uint64_t directory = overlapping.size();
  overlapping += testing::central_header(outer, 0) + testing::central_header(inner, inner_offset);
  overlapping += testing::end_record(2, overlapping.size() - directory, directory);
  EXPECT_EQ(validate_text(overlapping), unreadable(0, "its local header and data overlap those of entry 1"));

  // Two central records for one local record.
  Member one = stored("one.txt", "1111");
  std::string twice = testing::local_header(one) + one.compressed;
  const std::uint64_t at = twice.size();
  Member again = one;
  twice += testing::central_header(one, 0) + testing::central_header(again, 0);
  twice += testing::end_record(2, twice.size() - at, at);
  const std::string text = validate_text(twice);
  EXPECT_EQ(text, unreadable(0, "its local header and data overlap those of entry 1")) << text;
}

TEST(ZipArchive, RefusesArchivesThatAreMalformedAsAWhole) {
  const std::string good = build_zip({stored("a.txt", "hello")});
  std::string no_end = good;
  no_end[no_end.size() - 22] = 'X';
  std::string directory_outside = good;
  directory_outside[directory_outside.size() - 3] = '\x7f';  // directory offset far beyond the end
  std::string too_many = good;
  too_many[too_many.size() - 12] = 2;  // two entries declared on disk and in total
  too_many[too_many.size() - 14] = 2;
  std::string multi_volume = good;
  multi_volume[multi_volume.size() - 18] = 1;
  const struct {
    const char* what;
    std::string bytes;
    std::string expected;
  } rows[] = {
      {"empty", "", "Parsing error: ZIP archive is malformed: it is too short to hold an end of central directory record"},
      {"no end record", no_end, "Parsing error: ZIP archive is malformed: no end of central directory record in its last 65,557 bytes"},
      {"directory outside", directory_outside, "Parsing error: ZIP archive is malformed: the central directory lies outside the archive"},
      {"more entries than the directory holds", too_many,
       "Parsing error: ZIP archive is malformed: the central directory is too small for the 2 entries it declares"},
      {"multi-volume", multi_volume, "Parsing error: ZIP archive is malformed: multi-volume archives are not supported"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    IterationBudget iterations = budget();
    const auto archive = Archive::open(row.bytes, iterations);
    ASSERT_FALSE(archive.ok());
    EXPECT_EQ(archive.error().to_string(), row.expected);
  }
  // A comment after the end record, even one holding a fake end record, is passed over.
  const std::string fake_end = testing::end_record(9, 0, 0);
  const std::string commented =
      build_zip({stored("a.txt", "hello")}, testing::BuildOptions{.zip64_end = false, .comment = "note " + fake_end,
                                                                  .descriptors = true});
  EXPECT_EQ(open_ok(commented).size(), 1u);
}

TEST(ZipArchive, ReadsRefuseLiesDamageAndCapsAsAsked) {
  const std::string text(3000, 'k');
  Member lying = deflated("lying.xml", text);
  lying.uncompressed_size = 1000;  // the stream gives 3000
  Member short_stream = deflated("short.xml", text);
  short_stream.uncompressed_size = 4000;
  Member bad_crc = deflated("crc.xml", text);
  bad_crc.crc ^= 1;
  const std::string bytes =
      build_zip({lying, short_stream, bad_crc, deflated("doc.xml", text), stored("s.txt", "stored body")});
  const Archive archive = open_ok(bytes);

  auto lie = read_entry(archive, 0);
  ASSERT_FALSE(lie.ok());
  EXPECT_EQ(lie.error().to_string(), unreadable(0, "it inflates to more than its declared size of 1000 bytes"));
  EXPECT_EQ(lie.error().source_as<SecurityError>()->kind(), SecurityErrorKind::UnreadableEntry);
  // A lie stays an error when the caller asks to cut silently: the cut applies only at the cap.
  EXPECT_FALSE(read_entry(archive, 0, {.cap = 2000, .on_cap = ReadLimit::OnCap::CutSilently}).ok());

  auto short_read = read_entry(archive, 1);
  ASSERT_FALSE(short_read.ok());
  EXPECT_EQ(short_read.error().to_string(),
            "Parsing error: ZIP archive entry 1 is damaged: it ends after 3000 of its 4000 declared bytes");
  auto crc = read_entry(archive, 2);
  ASSERT_FALSE(crc.ok());
  EXPECT_EQ(crc.error().to_string(), "Parsing error: ZIP archive entry 2 is damaged: CRC error");

  auto over_cap = read_entry(archive, 3, {.cap = 2999});
  ASSERT_FALSE(over_cap.ok());
  EXPECT_EQ(over_cap.error().to_string(), "Security violation: Content too large: 3000 bytes (max: 2999 bytes)");
  EXPECT_EQ(*read_entry(archive, 3, {.cap = 3000}), text);
  EXPECT_EQ(*read_entry(archive, 3, {.cap = 100, .on_cap = ReadLimit::OnCap::CutSilently}), std::string(100, 'k'));
  EXPECT_EQ(*read_entry(archive, 4, {.cap = 6, .on_cap = ReadLimit::OnCap::CutSilently}), "stored");

  // The chunked form hands the same bytes over, and a failing sink ends the read.
  std::string joined;
  InflationBudget inflated(1 << 20);
  IterationBudget iterations = budget();
  ASSERT_TRUE(archive.read_chunks(3, {}, inflated, iterations, [&](std::string_view piece) -> Status {
    joined.append(piece);
    return {};
  }).ok());
  EXPECT_EQ(joined, text);
  const Status stopped = archive.read_chunks(3, {}, inflated, iterations,
                                             [](std::string_view) -> Status { return ZembraError::other("enough"); });
  EXPECT_EQ(stopped.error().to_string(), "enough");
}

TEST(ZipArchive, OneInflationTotalSpansOpeningsAndEntries) {
  const std::string bytes = build_zip({deflated("a.xml", std::string(600, 'a')), deflated("b.xml", std::string(600, 'b'))});
  const Archive first = open_ok(bytes);
  const Archive second = open_ok(bytes);  // the package opened again, or an embedded copy
  InflationBudget inflated(1500);
  IterationBudget iterations = budget();
  ASSERT_TRUE(first.read(0, {}, inflated, iterations).ok());
  ASSERT_TRUE(first.read(1, {}, inflated, iterations).ok());
  EXPECT_EQ(inflated.used(), 1200u);
  const auto third = second.read(0, {}, inflated, iterations);
  ASSERT_FALSE(third.ok());
  EXPECT_EQ(third.error().to_string(), "Security violation: Archive too large: 1800 bytes (max: 1500 bytes)");
}

TEST(ZipArchive, ReadsStopWhenCancelled) {
  const std::string bytes = build_zip({deflated("a.xml", std::string(1 << 20, 'a'))});
  const Archive archive = open_ok(bytes);
  CancellationToken token;
  token.cancel();
  InflationBudget inflated(1 << 30);
  IterationBudget iterations(1'000'000, token);
  const auto read = archive.read(0, {}, inflated, iterations);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().kind(), ErrorKind::Cancelled);
  IterationBudget open_budget(1'000'000, token);
  EXPECT_EQ(Archive::open(bytes, open_budget).error().kind(), ErrorKind::Cancelled);
}

// A deflate stream of `gib` GiB of zeros, built from identical fully flushed blocks of 1 MiB so
// that it costs a few MB to hold rather than the gigabytes it inflates to.
std::string zeros_stream(std::uint64_t mib) {
  std::string zeros(1 << 20, '\0');
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  auto flushed = [&] {
    std::string out(1 << 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
    stream.avail_in = static_cast<uInt>(zeros.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FULL_FLUSH);
    out.resize(out.size() - stream.avail_out);
    return out;
  };
  const std::string block = flushed();
  EXPECT_EQ(flushed(), block);  // a full flush forgets the history: every block is the same
  deflateEnd(&stream);
  std::string out;
  out.reserve(block.size() * mib + 2);
  for (std::uint64_t i = 0; i < mib; ++i) out += block;
  out += std::string("\x03\x00", 2);  // a final, empty fixed-Huffman block
  return out;
}

std::uint64_t peak_rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6));
  return 0;
}

// Declared 1 KiB, inflates to 4 GiB: the declared sizes pass the accounting, the read refuses the
// entry as soon as it gives more than it declared, and memory stays small. Measured in a child
// process, whose peak is reset once the archive is built.
TEST(ZipArchive, ADeclaredKibibyteThatInflatesToFourGibibytesIsRefusedInLittleMemory) {
  const std::string stream = zeros_stream(4096);
  ASSERT_LT(stream.size(), 8u << 20);
  ASSERT_EQ(testing::raw_inflate(stream.substr(0, stream.size() / 4096)).size(), 1u << 20);
  Member bomb;
  bomb.name = "word/document.xml";
  bomb.method = 8;
  bomb.compressed = stream;
  bomb.compressed_size = stream.size();
  bomb.uncompressed_size = 1024;
  bomb.crc = 0;
  const std::string bytes = build_zip({bomb});

  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_fds[0]);
    {
      std::ofstream clear("/proc/self/clear_refs");
      clear << "5";  // resets the peak to the current resident size
    }
    const std::uint64_t before = peak_rss_kib();
    std::string text = validate_text(bytes) + "\n";
    IterationBudget iterations(10'000'000);
    auto archive = Archive::open(bytes, iterations);
    InflationBudget inflated(UINT64_MAX);
    auto read = archive->read(0, {}, inflated, iterations);
    text += (read.ok() ? "read " + std::to_string(read->size()) : read.error().to_string()) + "\n";
    text += std::to_string(before) + " " + std::to_string(peak_rss_kib()) + "\n";
    if (write(pipe_fds[1], text.data(), text.size()) < 0) _exit(2);
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string report;
  char buffer[512];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;

  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = report.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(report.substr(start, end - start));
  ASSERT_EQ(lines.size(), 3u) << report;
  EXPECT_EQ(lines[0], "ok");
  EXPECT_EQ(lines[1], unreadable(0, "it inflates to more than its declared size of 1024 bytes"));
  std::uint64_t before = 0, peak = 0;
  ASSERT_EQ(std::sscanf(lines[2].c_str(), "%lu %lu", &before, &peak), 2);
  std::printf("peak resident size while reading: %lu KiB (at the start %lu KiB)\n", peak, before);
  // The growth while reading: the process's own size at the start depends on the build (sanitizers
  // and the size of this test program), not on the reader.
  EXPECT_LT(peak - before, 64u * 1024) << "peak resident size " << peak << " KiB (at the start " << before << " KiB)";
}

TEST(ResolveContainerEntry, ResolvesReferencesAgainstTheirBase) {
  struct Row {
    std::string_view base;
    std::string_view reference;
    std::variant<std::string, ContainerPathError> expected;
  };
  const Row rows[] = {
      {"OEBPS/text", "../images/a.png", std::string("OEBPS/images/a.png")},
      {"OEBPS/text", "/META-INF/x.xml", std::string("META-INF/x.xml")},
      {"deep/er/base", "/META-INF/x.xml", std::string("META-INF/x.xml")},
      {"word", "..\\..\\..\\x.xml", ContainerPathError::EscapesRoot},
      {"word", "media\\image1.png", std::string("word/media/image1.png")},
      {"word", "C:/x.xml", ContainerPathError::DriveOrUncPrefix},
      {"word", "c:x.xml", ContainerPathError::DriveOrUncPrefix},
      {"word", "//server/share", ContainerPathError::DriveOrUncPrefix},
      {"word", "\\\\server\\share", ContainerPathError::DriveOrUncPrefix},
      {"", "./", ContainerPathError::NoResolvablePath},
      {"word", "", std::string("word")},
      {"", "", ContainerPathError::NoResolvablePath},
      {"word", std::string_view("a\0b", 3), ContainerPathError::NulByte},
      {"a//./b", "./c/./d//e", std::string("a/b/c/d/e")},
      {"a", "b/../../c", std::string("c")},
      {"", "..", ContainerPathError::EscapesRoot},
      {"Word", "Media/%20A.PNG", std::string("Word/Media/%20A.PNG")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.base) + " + " + std::string(row.reference));
    EXPECT_EQ(resolve_container_entry(row.base, row.reference), row.expected);
  }
}

}  // namespace
}  // namespace zembra
