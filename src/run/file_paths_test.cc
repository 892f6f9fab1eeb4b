#include "run/file_paths.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(FilePaths, SplitOfAnOverlongPathShowsNothing) {
  std::string fits = "/" + std::string(254, 'a') + ".zel";  // 259 characters
  EXPECT_EQ(std::string(254, 'a') + ".zel", display_name(split_file_name(fits)));
  std::string too_long = "/" + std::string(255, 'a') + ".zel";  // 260 characters
  EXPECT_EQ("", display_name(split_file_name(too_long)));
}

TEST(FilePaths, LongPartsAreCutTo255) {
  std::string path = "/w/" + std::string(300, 'n');
  // Only the first 260 characters of a path are looked at at all.
  name_parts parts = split_file_name(path.substr(0, 259));
  EXPECT_EQ(255u, parts.name.size());
}

}  // namespace
