// zembra_similarity A B: the word similarity of two extracted texts, 2·LCS / (|A| + |B|) over
// their word sequences, printed with four decimals. Both texts are normalised to NFC, lower-cased,
// stripped of the markup characters #*_`|>[]()!~=- and split on white space. The LCS length comes
// from Myers' O((N+M)·D) difference algorithm (only its furthest-reaching paths are kept, so memory
// stays linear).

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

std::vector<int> words_of(const std::string& text, std::unordered_map<std::string, int>& ids) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  icu::UnicodeString normal = nfc->normalize(unicode, status);
  if (U_FAILURE(status)) normal = unicode;
  normal.toLower();
  std::vector<int> words;
  icu::UnicodeString word;
  auto flush = [&] {
    if (word.isEmpty()) return;
    std::string utf8;
    word.toUTF8String(utf8);
    const auto [it, inserted] = ids.emplace(utf8, static_cast<int>(ids.size()));
    words.push_back(it->second);
    word.remove();
  };
  static constexpr std::u16string_view kMarkup = u"#*_`|>[]()!~=-";
  for (int32_t i = 0; i < normal.length();) {
    const UChar32 c = normal.char32At(i);
    i += U16_LENGTH(c);
    if (u_isUWhiteSpace(c)) {
      flush();
    } else if (c < 0x80 && kMarkup.find(static_cast<char16_t>(c)) != std::u16string_view::npos) {
      continue;
    } else {
      word.append(c);
    }
  }
  flush();
  return words;
}

// Length of the shortest edit script (insertions plus deletions) between a and b.
std::size_t edit_distance(const std::vector<int>& a, const std::vector<int>& b) {
  const long n = static_cast<long>(a.size()), m = static_cast<long>(b.size());
  const long max = n + m;
  if (max == 0) return 0;
  std::vector<long> v(2 * static_cast<std::size_t>(max) + 2, 0);
  const long offset = max + 1;
  for (long d = 0; d <= max; ++d) {
    for (long k = -d; k <= d; k += 2) {
      long x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                              : v[offset + k - 1] + 1;
      long y = x - k;
      while (x < n && y < m && a[x] == b[y]) ++x, ++y;
      v[offset + k] = x;
      if (x >= n && y >= m) return static_cast<std::size_t>(d);
    }
  }
  return static_cast<std::size_t>(max);
}

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path);
    std::exit(2);
  }
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s A B\n", argv[0]);
    return 2;
  }
  std::unordered_map<std::string, int> ids;
  const std::vector<int> a = words_of(read_file(argv[1]), ids);
  const std::vector<int> b = words_of(read_file(argv[2]), ids);
  const std::size_t total = a.size() + b.size();
  if (total == 0) {
    std::printf("1.0000\n");
    return 0;
  }
  const std::size_t lcs = (total - edit_distance(a, b)) / 2;
  std::printf("%.4f\n", 2.0 * static_cast<double>(lcs) / static_cast<double>(total));
  return 0;
}
