#pragma once

// Text that is either the caller's input, unchanged and not copied, or a new owned string. The
// helpers that usually leave their input alone return it, so the common case costs no copy.

#include <string>
#include <string_view>
#include <utility>

namespace zembra::utils {

class CowText {
 public:
  static CowText borrowed(std::string_view text) { return CowText(text, {}, false); }
  static CowText owned(std::string text) { return CowText({}, std::move(text), true); }

  std::string_view view() const { return owns_ ? std::string_view(owned_) : view_; }
  // True when the text is a new string rather than the input.
  bool is_owned() const { return owns_; }
  std::string into_string() && { return owns_ ? std::move(owned_) : std::string(view_); }

  bool operator==(std::string_view other) const { return view() == other; }

 private:
  CowText(std::string_view view, std::string owned, bool owns)
      : view_(view), owned_(std::move(owned)), owns_(owns) {}

  std::string_view view_;
  std::string owned_;
  bool owns_;
};

}  // namespace zembra::utils
