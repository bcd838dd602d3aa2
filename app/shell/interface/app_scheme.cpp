#include "app/shell/interface/app_scheme.hpp"

#include "app/foundation/redaction.hpp"
#include "app/shell/interface/content_type.hpp"

namespace varnel::shell::app_scheme {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hex_value(text[i + 1]);
      int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

bool is_own_origin(std::string_view url) {
  if (url.substr(0, kOrigin.size()) != kOrigin) return false;
  if (url.size() == kOrigin.size()) return true;
  char next = url[kOrigin.size()];
  return next == '/' || next == '?' || next == '#';
}

std::string request_path(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  std::string_view path;
  if (is_own_origin(url)) path = url.substr(kOrigin.size());
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = logging::valid_utf8(percent_decode(path));
  if (!decoded.empty() && decoded.front() == '/') decoded.erase(0, 1);
  if (decoded.empty()) return "index.html";
  return decoded;
}

Response answer(const interface_files::EmbeddedFiles& files, std::string_view url, const csp::NonceSource& nonces) {
  const std::string path = request_path(url);
  std::string key = "/" + path;
  if (!files.contains(key)) key = "/" + path + ".html";
  if (!files.contains(key)) key = "/" + path + "/index.html";
  if (!files.contains(key)) key = "/index.html";

  Response response;
  response.key = key;
  response.allow_origin = std::string(kOrigin);
  auto bytes = files.get(key);
  if (!bytes) {
    // Only a damaged build gets here: the entry page itself is missing or unreadable.
    response.status = 500;
    response.content_type = "text/plain";
    response.body = "The interface files of this build are damaged.";
    return response;
  }
  response.content_type = interface_files::content_type_for(key, *bytes);
  if (ends_with(key, ".html")) {
    auto hashes = files.hashes_for(key);
    auto completed = csp::complete(std::move(*bytes), hashes, nonces);
    response.body = std::move(completed.page);
    response.content_security_policy = std::move(completed.policy);
  } else {
    response.body = std::move(*bytes);
  }
  return response;
}

}  // namespace varnel::shell::app_scheme
