// The decoders of the WHATWG Encoding Standard, one small state machine per encoding family,
// driven byte by byte (with a fast path for runs of ASCII). Each handles one byte, or the end of
// the input, and either continues, emits code points, reports an error (the driver then emits
// U+FFFD and records where) or finishes. Bytes a decoder gives back are read again before the
// rest of the input, which is how a byte that cannot continue a sequence starts the next one.

#include <algorithm>
#include <cassert>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "zembra/encoding/encoding.hpp"
#include "zembra/encoding/tables.hpp"

namespace zembra::encoding {
namespace {

using State = detail::DecoderState;

enum class Step : std::uint8_t { Continue, Error, Finished };
constexpr int kEnd = -1;  // the end of the input

bool in_range(int b, int low, int high) { return b >= low && b <= high; }
bool is_ascii(int b) { return b >= 0 && b <= 0x7F; }

// Gives bytes back to be read again, in reading order.
void give_back(State& state, std::initializer_list<std::uint8_t> bytes) {
  assert(state.pending_count + bytes.size() <= sizeof state.pending);
  for (auto it = bytes.end(); it != bytes.begin();) state.pending[state.pending_count++] = *--it;
}

// UTF-8 written into a string that grows as needed.
class Output {
 public:
  Output(std::string& text, std::size_t expected) : text_(text) {
    const std::size_t used = text_.size();
    text_.resize(used + expected + 64);
    cur_ = text_.data() + used;
    end_ = text_.data() + text_.size();
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() { text_.resize(static_cast<std::size_t>(cur_ - text_.data())); }

  void put(std::uint32_t cp) {
    if (end_ - cur_ < 4) grow(4);
    if (cp < 0x80) {
      *cur_++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
      *cur_++ = static_cast<char>(0xC0 | (cp >> 6));
      *cur_++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *cur_++ = static_cast<char>(0xE0 | (cp >> 12));
      *cur_++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *cur_++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *cur_++ = static_cast<char>(0xF0 | (cp >> 18));
      *cur_++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *cur_++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *cur_++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  void append(const std::uint8_t* bytes, std::size_t n) {
    if (static_cast<std::size_t>(end_ - cur_) < n) grow(n);
    std::memcpy(cur_, bytes, n);
    cur_ += n;
  }

 private:
  void grow(std::size_t need) {
    const std::size_t used = static_cast<std::size_t>(cur_ - text_.data());
    text_.resize(std::max(text_.size() * 2, used + need + 64));
    cur_ = text_.data() + used;
    end_ = text_.data() + text_.size();
  }

  std::string& text_;
  char* cur_;
  char* end_;
};

// Writes the index's code point; false when the index has none there.
template <class T>
bool put_indexed(T cp, Output& out) {
  if (cp == 0) return false;
  out.put(cp);
  return true;
}

// A trail byte that forms no character with its lead: the pair is one error, and an ASCII byte
// is read again on its own.
Step reject_trail(State& s, int b) {
  if (is_ascii(b)) give_back(s, {static_cast<std::uint8_t>(b)});
  return Step::Error;
}

// The end of the input: clean, unless a lead byte waits for its trail byte.
Step end_after_lead(State& s) {
  if (s.lead == 0) return Step::Finished;
  s.lead = 0;
  s.flag = false;
  return Step::Error;
}

bool put_ascii(int b, Output& out) {
  if (!is_ascii(b)) return false;
  out.put(static_cast<std::uint32_t>(b));
  return true;
}

// ---- UTF-8 ----------------------------------------------------------------------------------

struct Utf8 {
  static constexpr bool kAsciiFast = true;
  bool idle(const State& s) const { return s.needed == 0; }

  Step step(State& s, int b, Output& out) const {
    if (b == kEnd) {
      if (s.needed == 0) return Step::Finished;
      s.code_point = s.needed = s.seen = 0;
      s.lower = 0x80;
      s.upper = 0xBF;
      return Step::Error;
    }
    if (s.needed == 0) {
      if (b <= 0x7F) {
        out.put(static_cast<std::uint32_t>(b));
      } else if (in_range(b, 0xC2, 0xDF)) {
        s.needed = 1;
        s.code_point = static_cast<std::uint32_t>(b & 0x1F);
      } else if (in_range(b, 0xE0, 0xEF)) {
        if (b == 0xE0) s.lower = 0xA0;
        if (b == 0xED) s.upper = 0x9F;
        s.needed = 2;
        s.code_point = static_cast<std::uint32_t>(b & 0x0F);
      } else if (in_range(b, 0xF0, 0xF4)) {
        if (b == 0xF0) s.lower = 0x90;
        if (b == 0xF4) s.upper = 0x8F;
        s.needed = 3;
        s.code_point = static_cast<std::uint32_t>(b & 0x07);
      } else {
        return Step::Error;
      }
      return Step::Continue;
    }
    if (!in_range(b, s.lower, s.upper)) {
      s.code_point = s.needed = s.seen = 0;
      s.lower = 0x80;
      s.upper = 0xBF;
      give_back(s, {static_cast<std::uint8_t>(b)});
      return Step::Error;
    }
    s.lower = 0x80;
    s.upper = 0xBF;
    s.code_point = (s.code_point << 6) | static_cast<std::uint32_t>(b & 0x3F);
    if (++s.seen != s.needed) return Step::Continue;
    out.put(s.code_point);
    s.code_point = s.needed = s.seen = 0;
    return Step::Continue;
  }
};

// ---- Single-byte encodings ------------------------------------------------------------------

struct SingleByte {
  static constexpr bool kAsciiFast = true;
  const std::uint16_t* table;  // bytes 0x80 to 0xFF; 0 where unmapped
  bool idle(const State&) const { return true; }

  Step step(State&, int b, Output& out) const {
    if (b == kEnd) return Step::Finished;
    if (b < 0x80) {
      out.put(static_cast<std::uint32_t>(b));
      return Step::Continue;
    }
    const std::uint16_t cp = table[b - 0x80];
    if (cp == 0) return Step::Error;
    out.put(cp);
    return Step::Continue;
  }
};

// ---- gb18030 (and GBK, which decodes the same way) ------------------------------------------

std::optional<std::uint32_t> gb18030_ranges_code_point(std::uint32_t pointer) {
  if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return std::nullopt;
  if (pointer == 7457) return 0xE7C7;
  // The last range starting at or before the pointer (the first starts at 0).
  const auto* ranges = tables::kGb18030Ranges;
  const auto* it = std::upper_bound(ranges, ranges + std::size(tables::kGb18030Ranges), pointer,
                                    [](std::uint32_t p, const tables::Gb18030Range& r) { return p < r.pointer; });
  --it;
  return it->code_point + pointer - it->pointer;
}

struct Gb18030 {
  static constexpr bool kAsciiFast = true;
  bool idle(const State& s) const { return s.lead == 0; }

  Step step(State& s, int b, Output& out) const {
    if (b == kEnd) {
      if (s.lead == 0 && s.second == 0 && s.third == 0) return Step::Finished;
      s.lead = s.second = s.third = 0;
      return Step::Error;
    }
    if (s.third != 0) {
      std::optional<std::uint32_t> cp;
      if (in_range(b, 0x30, 0x39))
        cp = gb18030_ranges_code_point(
            static_cast<std::uint32_t>((((s.lead - 0x81) * 10 + s.second - 0x30) * 126 + s.third - 0x81) * 10 + b - 0x30));
      const std::uint8_t second = s.second, third = s.third;
      s.lead = s.second = s.third = 0;
      if (!cp) {
        give_back(s, {second, third, static_cast<std::uint8_t>(b)});
        return Step::Error;
      }
      out.put(*cp);
      return Step::Continue;
    }
    if (s.second != 0) {
      if (in_range(b, 0x81, 0xFE)) {
        s.third = static_cast<std::uint8_t>(b);
        return Step::Continue;
      }
      give_back(s, {s.second, static_cast<std::uint8_t>(b)});
      s.lead = s.second = 0;
      return Step::Error;
    }
    if (s.lead != 0) {
      if (in_range(b, 0x30, 0x39)) {
        s.second = static_cast<std::uint8_t>(b);
        return Step::Continue;
      }
      const int lead = s.lead;
      s.lead = 0;
      if (in_range(b, 0x40, 0x7E) || in_range(b, 0x80, 0xFE)) {
        const int pointer = (lead - 0x81) * 190 + (b - (b < 0x7F ? 0x40 : 0x41));
        if (put_indexed(tables::kGb18030[pointer], out)) return Step::Continue;
      }
      return reject_trail(s, b);
    }
    if (put_ascii(b, out)) return Step::Continue;
    if (b == 0x80) {
      out.put(0x20AC);
      return Step::Continue;
    }
    if (in_range(b, 0x81, 0xFE)) {
      s.lead = static_cast<std::uint8_t>(b);
      return Step::Continue;
    }
    return Step::Error;
  }
};

// ---- EUC-JP ---------------------------------------------------------------------------------

struct EucJp {
  static constexpr bool kAsciiFast = true;
  bool idle(const State& s) const { return s.lead == 0; }

  Step step(State& s, int b, Output& out) const {
    if (b == kEnd) return end_after_lead(s);
    if (s.lead == 0x8E && in_range(b, 0xA1, 0xDF)) {
      s.lead = 0;
      out.put(static_cast<std::uint32_t>(0xFF61 - 0xA1 + b));
      return Step::Continue;
    }
    if (s.lead == 0x8F && in_range(b, 0xA1, 0xFE)) {
      s.flag = true;  // the next pair is JIS X 0212
      s.lead = static_cast<std::uint8_t>(b);
      return Step::Continue;
    }
    if (s.lead != 0) {
      const int lead = s.lead;
      s.lead = 0;
      std::uint16_t cp = 0;
      if (in_range(lead, 0xA1, 0xFE) && in_range(b, 0xA1, 0xFE)) {
        const int pointer = (lead - 0xA1) * 94 + b - 0xA1;
        cp = s.flag ? tables::kJis0212[pointer] : tables::kJis0208[pointer];
      }
      s.flag = false;
      return put_indexed(cp, out) ? Step::Continue : reject_trail(s, b);
    }
    if (put_ascii(b, out)) return Step::Continue;
    if (b == 0x8E || b == 0x8F || in_range(b, 0xA1, 0xFE)) {
      s.lead = static_cast<std::uint8_t>(b);
      return Step::Continue;
    }
    return Step::Error;
  }
};

// ---- ISO-2022-JP ----------------------------------------------------------------------------

struct Iso2022Jp {
  enum Mode : std::uint8_t { Ascii, Roman, Katakana, LeadByte, TrailByte, EscapeStart, Escape };
  static constexpr bool kAsciiFast = false;
  bool idle(const State&) const { return false; }

  // The states that read text end the input cleanly and start an escape on ESC.
  Step step(State& s, int b, Output& out) const {
    switch (s.mode) {
      case Ascii:
      case Roman:
      case Katakana:
      case LeadByte:
        if (b == 0x1B) {
          s.mode = EscapeStart;
          return Step::Continue;
        }
        if (b == kEnd) return Step::Finished;
        s.flag = false;
        return text(s, b, out);
      case TrailByte:
        if (b == 0x1B) {
          s.mode = EscapeStart;
          return Step::Error;
        }
        s.mode = LeadByte;
        if (in_range(b, 0x21, 0x7E)) {
          const std::uint16_t cp = tables::kJis0208[(s.lead - 0x21) * 94 + b - 0x21];
          if (cp == 0) return Step::Error;
          out.put(cp);
          return Step::Continue;
        }
        return Step::Error;  // at the end too: the lead byte stands alone
      case EscapeStart:
        if (b == 0x24 || b == 0x28) {
          s.lead = static_cast<std::uint8_t>(b);
          s.mode = Escape;
          return Step::Continue;
        }
        if (b != kEnd) give_back(s, {static_cast<std::uint8_t>(b)});
        s.flag = false;
        s.mode = s.output_mode;
        return Step::Error;
      case Escape: {
        const std::uint8_t lead = s.lead;
        s.lead = 0;
        int mode = -1;
        if (lead == 0x28 && b == 0x42) mode = Ascii;
        if (lead == 0x28 && b == 0x4A) mode = Roman;
        if (lead == 0x28 && b == 0x49) mode = Katakana;
        if (lead == 0x24 && (b == 0x40 || b == 0x42)) mode = LeadByte;
        if (mode >= 0) {
          s.mode = s.output_mode = static_cast<std::uint8_t>(mode);
          // Two escapes in a row with no text between them are an error.
          const bool repeated = s.flag;
          s.flag = true;
          return repeated ? Step::Error : Step::Continue;
        }
        if (b == kEnd) give_back(s, {lead});
        else give_back(s, {lead, static_cast<std::uint8_t>(b)});
        s.flag = false;
        s.mode = s.output_mode;
        return Step::Error;
      }
      default:
        return Step::Error;
    }
  }

  // A byte other than ESC in one of the text states.
  static Step text(State& s, int b, Output& out) {
    switch (s.mode) {
      case Ascii:
        if (is_ascii(b) && b != 0x0E && b != 0x0F) {
          out.put(static_cast<std::uint32_t>(b));
          return Step::Continue;
        }
        return Step::Error;
      case Roman:
        if (b == 0x5C) out.put(0x00A5);
        else if (b == 0x7E) out.put(0x203E);
        else if (is_ascii(b) && b != 0x0E && b != 0x0F) out.put(static_cast<std::uint32_t>(b));
        else return Step::Error;
        return Step::Continue;
      case Katakana:
        if (in_range(b, 0x21, 0x5F)) {
          out.put(static_cast<std::uint32_t>(0xFF61 - 0x21 + b));
          return Step::Continue;
        }
        return Step::Error;
      default:  // LeadByte
        if (in_range(b, 0x21, 0x7E)) {
          s.lead = static_cast<std::uint8_t>(b);
          s.mode = TrailByte;
          return Step::Continue;
        }
        return Step::Error;
    }
  }
};

// ---- Big5, Shift_JIS and EUC-KR: a lead byte and a trail byte ---------------------------

// The family of encodings whose characters are single bytes or a lead byte with a trail byte.
// When a pair maps to nothing, the pair is one error and an ASCII trail byte is read again.
template <class Pairs>
struct DoubleByte {
  static constexpr bool kAsciiFast = true;
  bool idle(const State& s) const { return s.lead == 0; }

  Step step(State& s, int b, Output& out) const {
    if (b == kEnd) return end_after_lead(s);
    if (s.lead != 0) {
      const int lead = s.lead;
      s.lead = 0;
      if (Pairs::pair(lead, b, out)) return Step::Continue;
      return reject_trail(s, b);
    }
    if (Pairs::single(b, out)) return Step::Continue;
    if (Pairs::is_lead(b)) {
      s.lead = static_cast<std::uint8_t>(b);
      return Step::Continue;
    }
    return Step::Error;
  }
};

struct Big5Pairs {
  static bool single(int b, Output& out) { return put_ascii(b, out); }
  static bool is_lead(int b) { return in_range(b, 0x81, 0xFE); }
  static bool pair(int lead, int b, Output& out) {
    if (!in_range(b, 0x40, 0x7E) && !in_range(b, 0xA1, 0xFE)) return false;
    const int pointer = (lead - 0x81) * 157 + (b - (b < 0x7F ? 0x40 : 0x62));
    // Four pointers stand for a letter with a combining mark.
    switch (pointer) {
      case 1133: out.put(0x00CA); out.put(0x0304); return true;
      case 1135: out.put(0x00CA); out.put(0x030C); return true;
      case 1164: out.put(0x00EA); out.put(0x0304); return true;
      case 1166: out.put(0x00EA); out.put(0x030C); return true;
      default: return put_indexed(tables::kBig5[pointer], out);
    }
  }
};

struct ShiftJisPairs {
  static bool single(int b, Output& out) {
    if (is_ascii(b) || b == 0x80) out.put(static_cast<std::uint32_t>(b));
    else if (in_range(b, 0xA1, 0xDF)) out.put(static_cast<std::uint32_t>(0xFF61 - 0xA1 + b));  // half-width katakana
    else return false;
    return true;
  }
  static bool is_lead(int b) { return in_range(b, 0x81, 0x9F) || in_range(b, 0xE0, 0xFC); }
  static bool pair(int lead, int b, Output& out) {
    if (!in_range(b, 0x40, 0x7E) && !in_range(b, 0x80, 0xFC)) return false;
    const int pointer = (lead - (lead < 0xA0 ? 0x81 : 0xC1)) * 188 + b - (b < 0x7F ? 0x40 : 0x41);
    if (in_range(pointer, 8836, 10715)) {  // the user-defined area
      out.put(static_cast<std::uint32_t>(0xE000 - 8836 + pointer));
      return true;
    }
    return put_indexed(tables::kJis0208[pointer], out);
  }
};

struct EucKrPairs {
  static bool single(int b, Output& out) { return put_ascii(b, out); }
  static bool is_lead(int b) { return in_range(b, 0x81, 0xFE); }
  static bool pair(int lead, int b, Output& out) {
    return in_range(b, 0x41, 0xFE) && put_indexed(tables::kEucKr[(lead - 0x81) * 190 + (b - 0x41)], out);
  }
};

// ---- UTF-16BE and UTF-16LE ------------------------------------------------------------------

struct Utf16 {
  static constexpr bool kAsciiFast = false;
  bool big_endian;
  bool idle(const State&) const { return false; }

  Step step(State& s, int b, Output& out) const {
    if (b == kEnd) {
      if (s.lead_byte < 0 && s.lead_surrogate == 0) return Step::Finished;
      s.lead_byte = -1;
      s.lead_surrogate = 0;
      return Step::Error;
    }
    if (s.lead_byte < 0) {
      s.lead_byte = static_cast<std::int16_t>(b);
      return Step::Continue;
    }
    const int unit = big_endian ? (s.lead_byte << 8) + b : (b << 8) + s.lead_byte;
    s.lead_byte = -1;
    if (s.lead_surrogate != 0) {
      const int lead = s.lead_surrogate;
      s.lead_surrogate = 0;
      if (in_range(unit, 0xDC00, 0xDFFF)) {
        out.put(static_cast<std::uint32_t>(0x10000 + (lead - 0xD800) * 0x400 + (unit - 0xDC00)));
        return Step::Continue;
      }
      // The unit after a lone high surrogate is read again on its own.
      const auto high = static_cast<std::uint8_t>(unit >> 8), low = static_cast<std::uint8_t>(unit & 0xFF);
      if (big_endian) give_back(s, {high, low});
      else give_back(s, {low, high});
      return Step::Error;
    }
    if (in_range(unit, 0xD800, 0xDBFF)) {
      s.lead_surrogate = static_cast<std::uint16_t>(unit);
      return Step::Continue;
    }
    if (in_range(unit, 0xDC00, 0xDFFF)) return Step::Error;
    out.put(static_cast<std::uint32_t>(unit));
    return Step::Continue;
  }
};

// ---- x-user-defined and replacement ---------------------------------------------------------

struct XUserDefined {
  static constexpr bool kAsciiFast = true;
  bool idle(const State&) const { return true; }

  Step step(State&, int b, Output& out) const {
    if (b == kEnd) return Step::Finished;
    out.put(b < 0x80 ? static_cast<std::uint32_t>(b) : static_cast<std::uint32_t>(0xF780 + b - 0x80));
    return Step::Continue;
  }
};

// The encodings whose use is unsafe (ISO-2022-KR, ISO-2022-CN, HZ): any input is one error.
struct Replacement {
  static constexpr bool kAsciiFast = false;
  bool idle(const State&) const { return false; }

  Step step(State& s, int b, Output&) const {
    if (b == kEnd || s.flag) return Step::Finished;
    s.flag = true;
    return Step::Error;
  }
};

}  // namespace

Decoder::Decoder(Encoding encoding) : encoding_(encoding) {}

std::optional<std::uint64_t> Decoder::first_error() const {
  if (error_count_ == 0) return std::nullopt;
  return first_error_;
}

void Decoder::reset() {
  state_ = {};
  consumed_ = 0;
  error_count_ = 0;
  first_error_ = 0;
}

void Decoder::record_error(std::uint64_t offset) {
  if (error_count_++ == 0) first_error_ = offset;
  if (error_offsets_ != nullptr) error_offsets_->push_back(offset);
}

template <class Family>
void Decoder::run(const Family& family, std::span<const std::uint8_t> piece, bool last, std::string& text) {
  State& s = state_;
  Output out(text, piece.size());
  const std::uint8_t* in = piece.data();
  const std::size_t n = piece.size();
  const std::uint64_t base = consumed_;
  std::size_t i = 0;
  // Handles one byte, or the end of the input (kEnd), with the driver's part of the outcome.
  const auto handle = [&](int b) {
    const Step step = family.step(s, b, out);
    if (step == Step::Error) {
      out.put(0xFFFD);
      record_error(base + i - s.pending_count);
    } else if (step == Step::Finished) {
      if (b != kEnd) s.done = true;
      return false;
    }
    return true;
  };
  while (!s.done) {
    if (s.pending_count > 0) {
      handle(s.pending[--s.pending_count]);
    } else if (i < n) {
      if constexpr (Family::kAsciiFast) {
        if (in[i] < 0x80 && family.idle(s)) {
          std::size_t j = i + 1;
          while (j < n && in[j] < 0x80) ++j;
          out.append(in + i, j - i);
          i = j;
          continue;
        }
      }
      handle(in[i++]);
    } else {
      break;
    }
  }
  i = n;
  consumed_ = base + n;
  if (!last) return;
  while (!s.done) {
    if (s.pending_count > 0) {
      handle(s.pending[--s.pending_count]);
    } else if (!handle(kEnd)) {
      break;
    }
  }
  s = {};
}

void Decoder::decode(std::span<const std::uint8_t> piece, bool last, std::string& out) {
  if (encoding_ == Encoding::Utf8) return run(Utf8{}, piece, last, out);
  const auto index = static_cast<int>(encoding_);
  if (index >= static_cast<int>(Encoding::Ibm866) && index <= static_cast<int>(Encoding::XMacCyrillic))
    return run(SingleByte{tables::kSingleByte[index - static_cast<int>(Encoding::Ibm866)]}, piece, last, out);
  switch (encoding_) {
    case Encoding::Gbk:
    case Encoding::Gb18030: return run(Gb18030{}, piece, last, out);
    case Encoding::Big5: return run(DoubleByte<Big5Pairs>{}, piece, last, out);
    case Encoding::EucJp: return run(EucJp{}, piece, last, out);
    case Encoding::Iso2022Jp: return run(Iso2022Jp{}, piece, last, out);
    case Encoding::ShiftJis: return run(DoubleByte<ShiftJisPairs>{}, piece, last, out);
    case Encoding::EucKr: return run(DoubleByte<EucKrPairs>{}, piece, last, out);
    case Encoding::Replacement: return run(Replacement{}, piece, last, out);
    case Encoding::Utf16Be: return run(Utf16{true}, piece, last, out);
    case Encoding::Utf16Le: return run(Utf16{false}, piece, last, out);
    case Encoding::XUserDefined: return run(XUserDefined{}, piece, last, out);
    default: return run(Utf8{}, piece, last, out);
  }
}

}  // namespace zembra::encoding
