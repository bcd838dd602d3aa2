#include "app/platform/open_beneath.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "app/platform/tests/platform_test_support.hpp"

namespace varnel::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// What the first bytes of an opened file say, or the error number as text.
std::string outcome(const Expected<UniqueFd, int>& opened) {
  if (!opened) return "errno " + std::to_string(opened.error());
  char buffer[64] = {};
  const ssize_t count = ::read(opened->get(), buffer, sizeof buffer);
  return count < 0 ? "read failed" : std::string(buffer, static_cast<std::size_t>(count));
}

TEST(OpenBeneath, NoLinkBelowTheRootIsFollowed) {
  TempDir dir;
  const fs::path root = dir / "library";
  testing::write_file(root / "assets/images/kept.png", "inside");
  testing::write_file(dir / "outside/secret.txt", "secret");
  fs::create_symlink(dir / "outside", root / "assets/images/linked");
  fs::create_symlink(dir / "outside/secret.txt", root / "assets/images/link.png");
  fs::create_symlink(root / "assets", root / "assets-again");
  // The root itself may be reached through a link: it is the program's own folder.
  fs::create_symlink(root, dir / "root-link");

  struct Case {
    std::string relative;
    std::string expected;
  };
  const std::string eloop = "errno " + std::to_string(ELOOP);
  const std::string einval = "errno " + std::to_string(EINVAL);
  const Case cases[] = {
      {"assets/images/kept.png", "inside"},
      {"assets/images/linked/secret.txt", eloop},
      {"assets/images/link.png", eloop},
      {"assets-again/images/kept.png", eloop},
      {"assets/images/missing.png", "errno " + std::to_string(ENOENT)},
      {"assets/images/../../../outside/secret.txt", einval},
      {"assets/./images/kept.png", einval},
      {"assets//images/kept.png", einval},
      {"/assets/images/kept.png", einval},
      {"", einval},
      {std::string("assets/images/kept.png\0x", 24), einval},
  };
  using Open = std::function<Expected<UniqueFd, int>(const fs::path&, std::string_view, int)>;
  const std::pair<const char*, Open> ways[] = {{"openat2 or the walk", open_beneath},
                                               {"the walk", detail::open_beneath_by_walk}};
  for (const auto& [way, open] : ways) {
    for (const Case& c : cases) {
      EXPECT_EQ(outcome(open(root, c.relative, O_RDONLY)), c.expected) << way << ": " << c.relative;
    }
    EXPECT_EQ(outcome(open(dir / "root-link", "assets/images/kept.png", O_RDONLY)), "inside") << way;
  }
}

}  // namespace
}  // namespace varnel::platform
