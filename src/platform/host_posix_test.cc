// The POSIX host's path rules.

#include <gtest/gtest.h>

#include <string>

#include "platform/host.h"
#include "platform/posix_paths.h"

namespace {

// The results come from the text alone, so no folder has to exist. A ".." above the root stays at
// the root, and a trailing slash on the name is kept.
TEST(HostPaths, AbsolutePathIsLexical) {
  static const struct {
    const char* directory;
    const char* name;
    const char* expected;
  } cases[] = {
      {"/w", "grid.zel", "/w/grid.zel"},
      {"/w/run", "../grid.zel", "/w/grid.zel"},
      {"/w", "./a//b/./c.zel", "/w/a/b/c.zel"},
      {"/w", "/abs/x.zel", "/abs/x.zel"},
      {"/", "../../x", "/x"},
      {"/w", "sub/", "/w/sub/"},
      {"/w", "", "/w"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.directory) + " + " + c.name);
    EXPECT_EQ(c.expected, platform::host::absolute_path(c.directory, c.name));
  }
}

}  // namespace
