#include "run/file_paths.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

TEST(FilePaths, SplitGivesNameAndExtension) {
  static const struct {
    const char* path;
    const char* name;
    const char* extension;
    const char* shown;
  } cases[] = {
      {"/w/run2/sample.zel", "sample", ".zel", "sample.zel"},
      {"/w/a.b.zel", "a.b", ".zel", "a.b.zel"},      // the last dot starts the extension
      {"/w/my.dir/sample", "sample", "", "sample"},  // a dot in a folder does not count
      {"/w/.zel", "", ".zel", ".zel"},
      {"/w/run .zel", "run ", ".zel", "run.zel"},         // the name loses its trailing blank
      {"/w/grid.zel      ", "grid", ".zel", "grid.zel"},  // blank padding is no part
      {"/w/dos\\style.zel", "style", ".zel", "style.zel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    name_parts parts = split_file_name(c.path);
    EXPECT_EQ(c.name, parts.name);
    EXPECT_EQ(c.extension, parts.extension);
    EXPECT_EQ(c.shown, display_name(parts));
  }
}

// The root folder in the platform's own form ("/", or a drive's "Z:\\"), so
// that a path's full form has the length the test gives it.
std::string root_folder() {
  std::string root;
  EXPECT_TRUE(platform::full_path_name("/", &root));
  return root;
}

TEST(FilePaths, SplitOfAnOverlongPathShowsNothing) {
  const std::string root = root_folder();
  const std::string fitting_name(259 - root.size() - 4, 'a');
  EXPECT_EQ(fitting_name + ".zel", display_name(split_file_name(root + fitting_name + ".zel")));
  const std::string long_name(260 - root.size() - 4, 'a');
  EXPECT_EQ("", display_name(split_file_name(root + long_name + ".zel")));
}

TEST(FilePaths, LongPartsAreCutTo255) {
  // Only the first 260 characters of a path are looked at at all.
  const std::string root = root_folder();
  name_parts parts = split_file_name(root + std::string(259 - root.size(), 'n'));
  EXPECT_EQ(255u, parts.name.size());
}

}  // namespace
