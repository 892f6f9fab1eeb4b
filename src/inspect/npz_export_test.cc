/*
 * Tests run_export_npz against a pair written into the fake platform by the fixture, with standard
 * output and error read back from the bytes the fake captured. Builds with npz support check four
 * things: the stored .npy entries and the trailing zip comment; which existing files the export
 * may replace; that a pair which stops the walks leaves no archive; and that failed writes keep
 * the old archive. Other builds check only the refusal. Every case also checks that no temporary
 * file is left beside m.npz.
 */
#include "inspect/npz_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "inspect/npy_header.h"
#include "inspect/test_pairs.h"
#include "tests/test_state.h"

namespace {

// request() asks for an export of the fixture's distance and index files to m.npz, the only output
// each test looks at.
class NpzExport : public InspectFiles {
 protected:
  inspect_request request() const {
    inspect_request r;
    r.command = "export";
    r.distance_file = distance_name();
    r.index_file = index_name();
    r.npz_file = path("m.npz");
    return r;
  }
  const std::string& out() const { return platform::fake().stdout_bytes; }
  const std::string& err() const { return platform::fake().stderr_bytes; }
};

#if ZEL_HAVE_NPZ

// Low word first, then high word, as '<i8' needs: 4 becomes le32(4) + le32(0).
std::string le64(std::uint64_t v) {
  return le32(static_cast<std::uint32_t>(v)) + le32(static_cast<std::uint32_t>(v >> 32));
}

// A .npy file's bytes: numpy's header, then the elements.
std::string npy(const char* descr, std::vector<std::int64_t> shape, const std::string& elements) {
  // An empty shape gives a 0-d array, used below for the scalar "csr" of format.npy.
  return npy_header(descr, shape) + elements;
}

// The entries are stored as they are, so each array's .npy bytes stand in
// the archive whole; the Python checks read it back through scipy.
TEST_F(NpzExport, StoresTheListsAsTheArraysOfACsrMatrix) {
  write_pair(four_points());
  ASSERT_EQ(status_ok, run_export_npz(request()));
  EXPECT_EQ("", out());
  EXPECT_EQ("", err());
  const std::string archive = contents(path("m.npz"));
  // Worked CSR example: indptr 0,2,2,3,4 gives row 1 two entries, row 2 none, and rows 3 and 4 one
  // each. Grid points 3 and 4 become columns 2 and 3, and grid point 1 becomes column 0. The
  // distances follow the same row order, nearest first.
  const struct {
    const char* name;
    std::string bytes;
  } arrays[] = {
      // Grid point 1 lists 3 and 4, grid point 2 none, 3 and 4 list 1.
      {"indptr.npy", npy("<i4", {5}, le32(0) + le32(2) + le32(2) + le32(3) + le32(4))},
      {"indices.npy", npy("<i4", {4}, le32(2) + le32(3) + le32(0) + le32(0))},
      {"data.npy", npy("<f4", {4},
                       le32(bits_of(0.25f)) + le32(bits_of(0.375f)) + le32(bits_of(0.25f)) +
                           le32(bits_of(0.375f)))},
      {"format.npy", npy("|S3", {}, "csr")},
      {"shape.npy", npy("<i8", {2}, le64(4) + le64(4))},
  };
  // Finding the name directly followed by the whole .npy bytes holds only when the entry is
  // stored, not compressed, with no extra field after its name.
  for (const auto& a : arrays) {
    SCOPED_TRACE(a.name);
    // The local header ends in the entry's name (no extra field), then its bytes.
    EXPECT_NE(std::string::npos, archive.find(std::string(a.name) + a.bytes));
  }
  // The zip comment ends the end-of-central-directory record, so an archive the inspector wrote
  // ends with npz_comment.
  EXPECT_EQ(std::string(npz_comment), archive.substr(archive.size() - npz_comment.size()));
  EXPECT_FALSE(std::filesystem::exists(svg_temporary_name(path("m.npz"))));
}

TEST_F(NpzExport, ReplacesOnlyItsOwnArchives) {
  write_pair(four_points());
  ASSERT_EQ(status_ok, run_export_npz(request()));
  const std::string own = contents(path("m.npz"));
  // Changing the final byte changes only the comment's last character, so the archive is still a
  // zip but with another comment.
  std::string other_comment = own;
  other_comment.back() = 'X';
  const std::string not_own = ": it is not a .npz file written by zel_inspect";
  // Dropping one byte also leaves the comment no longer matching npz_comment.
  const std::string cut_short = own.substr(0, own.size() - 1);
  const std::string empty;
  const std::string zel = "3\n10 20 30 40 0.5\n";
  const std::string folder = "/";
  // A null refusal means the export succeeds. An empty refusal checks only the message's start,
  // since the system's wording for a folder is not fixed.
  const struct {
    const char* what;
    const std::string* before;  // nullptr: no such file; &folder: a folder
    const char* refusal;        // nullptr: replaced; "": the system's words
  } cases[] = {
      {"a new name", nullptr, nullptr},
      {"an earlier export", &own, nullptr},
      {"a zip with another comment", &other_comment, not_own.c_str()},
      {"an export cut short", &cut_short, not_own.c_str()},
      {"an empty file", &empty, not_own.c_str()},
      {"a ZEL file", &zel, not_own.c_str()},
      {"a folder", &folder, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_test_state();
    const std::string name = path("m.npz");
    // remove_all, not remove, because the previous case may have left a folder under the name.
    std::filesystem::remove_all(name);
    if (c.before == &folder) {
      std::filesystem::create_directory(name);
    } else if (c.before != nullptr) {
      write(name, *c.before);
    }
    if (c.refusal == nullptr) {
      EXPECT_EQ(status_ok, run_export_npz(request()));
      EXPECT_EQ("", err());
      // Each replacement must yield the same bytes as the first export of the same pair.
      EXPECT_EQ(own, contents(name));
    } else {
      EXPECT_EQ(status_failed, run_export_npz(request()));
      const std::string start = "zel_inspect: export: will not replace " + name + ": ";
      EXPECT_EQ(0u, err().find(start)) << err();
      if (*c.refusal != '\0') {
        // start minus its trailing ": " is joined to a refusal that begins with ": ", giving the
        // whole single-line message.
        EXPECT_EQ(start.substr(0, start.size() - 2) + c.refusal + "\n", err());
      }
      // A folder has no contents to compare; only the refusal is checked.
      if (c.before != &folder) {
        EXPECT_EQ(*c.before, contents(name));
      }
    }
    EXPECT_FALSE(std::filesystem::exists(svg_temporary_name(name)));
  }
}

TEST_F(NpzExport, APairThatStopsTheWalksLeavesNoArchive) {
  pair_bytes incomplete = four_points();
  incomplete.distances.resize(4 * 8);  // grid point 4's group never written
  incomplete.indices.resize(4 * 8);
  pair_bytes swapped = four_points();
  // With the files swapped, the float bits of a distance are read as a grid point index, hence the
  // huge index in the expected message.
  std::swap(swapped.distances, swapped.indices);
  pair_bytes outside = four_points();
  set_record(outside.indices, 5, word(5));  // grid point 1 lists grid point 5 of 4
  set_record(outside.indices, 10, word(2));
  const struct {
    const char* what;
    pair_bytes files;
    int status;
    const char* message;
  } cases[] = {
      {"an incomplete pair", incomplete, status_incomplete,
       "export: incomplete: the run ended after grid point 3 of 4"},
      {"the files swapped", swapped, status_failed,
       "export: corrupt: grid point 1: index range: neighbour 1, grid point 1048576000"},
      {"an index outside the matrix", outside, status_failed,
       "export: corrupt: grid point 1: index range: neighbour 2, grid point 5, outside 1..4\n"},
  };
  const std::string name = path("m.npz");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_test_state();
    write_pair(c.files);
    EXPECT_EQ(c.status, run_export_npz(request()));
    // The message must stand at the very start of standard error.
    EXPECT_EQ(0u, err().find(std::string("zel_inspect: ") + c.message)) << err();
    // An incomplete pair's message is followed by the hint at trim.
    EXPECT_EQ(c.status == status_incomplete ? 2 : 1, std::count(err().begin(), err().end(), '\n'));
    EXPECT_FALSE(std::filesystem::exists(name));
    EXPECT_FALSE(std::filesystem::exists(svg_temporary_name(name)));
  }
}

TEST_F(NpzExport, AFailedWriteLeavesTheOldArchiveAndNoTemporaryFile) {
  write_pair(four_points());
  const std::string name = path("m.npz");
  ASSERT_EQ(status_ok, run_export_npz(request()));
  const std::string old = contents(name);
  // The pair is rewritten with five points, so a completed export would differ from old and a kept
  // archive is visible.
  write_pair(five_points());
  expect_failed_writes_keep_old("export", name, old, 300,
                                [&] { return run_export_npz(request()); });
}

#else

// Even with a valid pair, such a build refuses before writing anything.
TEST_F(NpzExport, ABuildWithoutMinizipSaysItCannotWriteNpzFiles) {
  write_pair(four_points());
  EXPECT_EQ(status_failed, run_export_npz(request()));
  EXPECT_EQ(
      "zel_inspect: export: this build of zel_inspect cannot write .npz files: it was built "
      "without minizip\n",
      err());
  EXPECT_FALSE(std::filesystem::exists(path("m.npz")));
}

#endif

}  // namespace
