#include "study/content/math/latex.hpp"

#include <array>

#include "study/content/text.hpp"

namespace varnel::study::cards::math {
namespace {

struct Delimiter {
  std::string_view open;
  std::string_view close;
  enum class Kind { kInline, kDisplay, kLegacy } kind;
};

// Tried in this order at every position.
constexpr std::array<Delimiter, 5> kDelimiters = {{
    {"\\(", "\\)", Delimiter::Kind::kInline},
    {"\\[", "\\]", Delimiter::Kind::kDisplay},
    {"[$$]", "[/$$]", Delimiter::Kind::kDisplay},
    {"[$]", "[/$]", Delimiter::Kind::kInline},
    {"[latex]", "[/latex]", Delimiter::Kind::kLegacy},
}};

// An odd number of backslashes directly before `at` escapes what starts there.
bool escaped(std::string_view text, std::size_t at) {
  std::size_t count = 0;
  while (at > count && text[at - count - 1] == '\\') ++count;
  return count % 2 == 1;
}

// The first unescaped occurrence of `close` at or after `from`, or npos.
std::size_t find_close(std::string_view text, std::string_view close, std::size_t from) {
  while (true) {
    const std::size_t at = text.find(close, from);
    if (at == std::string_view::npos || !escaped(text, at)) return at;
    from = at + close.size();
  }
}

}  // namespace

Expected<void, std::string> validate_latex(std::string_view source) {
  if (source.size() > kMaxFormulaBytes || text::trim_white_space(source).empty()) {
    return unexpected(std::string(kFormulaLengthMessage));
  }
  for (std::size_t i = 0; i < source.size();) {
    std::size_t length = 1;
    const char32_t c = text::decode_at(source, i, length);
    const bool allowed = c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && !(c >= 0x7F && c <= 0x9F));
    if (!allowed) return unexpected(std::string(kFormulaControlMessage));
    i += length;
  }
  return {};
}

Expected<SplitMathText, std::string> split_delimited_latex(std::string_view text) {
  SplitMathText out;
  std::size_t run_start = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Delimiter* found = nullptr;
    if (text.size() - pos >= 2) {
      for (const auto& d : kDelimiters) {
        if (text.size() - pos >= d.open.size() && text.substr(pos, d.open.size()) == d.open) {
          found = &d;
          break;
        }
      }
    }
    if (found == nullptr || escaped(text, pos)) {
      pos += text::char_length_at(text, pos);
      continue;
    }
    if (found->kind == Delimiter::Kind::kLegacy) out.has_legacy_latex_block = true;
    const std::size_t body_start = pos + found->open.size();
    const std::size_t close_at = find_close(text, found->close, body_start);
    if (close_at == std::string_view::npos) {
      out.has_unclosed_delimiter = true;
      if (run_start < text.size()) {
        out.fragments.push_back({MathFragment::Kind::kText, text.substr(run_start), false});
      }
      return out;
    }
    const std::size_t after = close_at + found->close.size();
    if (found->kind == Delimiter::Kind::kLegacy) {
      pos = after;  // the block stays inside the current text run
      continue;
    }
    const std::string_view source = text.substr(body_start, close_at - body_start);
    VARNEL_TRY(validate_latex(source));
    if (pos > run_start) {
      out.fragments.push_back({MathFragment::Kind::kText, text.substr(run_start, pos - run_start), false});
    }
    out.fragments.push_back({MathFragment::Kind::kFormula, source, found->kind == Delimiter::Kind::kDisplay});
    if (out.fragments.size() >= kMaxFragments) return unexpected(std::string(kTooManyFragmentsMessage));
    run_start = after;
    pos = after;
  }
  if (run_start < text.size()) {
    out.fragments.push_back({MathFragment::Kind::kText, text.substr(run_start), false});
  }
  return out;
}

}  // namespace varnel::study::cards::math
