// Test fixtures of the inspector's tests: result files written byte by byte
// into a fresh temporary folder (the pairs are in test_pair_bytes.h).

#ifndef ZEL_INSPECT_TEST_PAIRS_H
#define ZEL_INSPECT_TEST_PAIRS_H

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "inspect/inspect_commands.h"
#include "inspect/output_file.h"
#include "inspect/test_pair_bytes.h"
#include "tests/test_bytes.h"
#include "tests/test_fixtures.h"

// A fresh folder per test, and the fake standard streams cleared.
class InspectFiles : public TestFolder {
 protected:
  std::string distance_name() const { return path("run.ngdbin"); }
  std::string index_name() const { return path("run.ngibin"); }

  void write(const std::string& name, const std::string& bytes) const {
    write_file_bytes(name, bytes);
  }
  void write_pair(const pair_bytes& p) const {
    write(distance_name(), p.distances);
    write(index_name(), p.indices);
  }
  static std::string contents(const std::string& name) { return read_file_bytes(name); }
  // five_points(), changed by damage and then cut to these lengths in
  // records; returns the pair as written.
  pair_bytes write_cut(std::size_t distance_records, std::size_t index_records,
                       const std::function<void(pair_bytes&)>& damage = {}) const {
    pair_bytes p = five_points();
    if (damage) damage(p);
    p = cut_pair(p, distance_records, index_records);
    write_pair(p);
    return p;
  }

  // Both files hold the first records records of five_points().
  void expect_first_records(std::size_t records) const {
    const pair_bytes kept = cut_pair(five_points(), records, records);
    EXPECT_EQ(kept.distances, contents(distance_name()));
    EXPECT_EQ(kept.indices, contents(index_name()));
  }

  // A command that replaces name through its temporary file, run by run,
  // failing each way a write can fail: a full disk from full_disk_from
  // bytes on, a failed close, the temporary name taken by a file that is
  // not the inspector's. Each must end with status 1 and one complaint
  // "<command>: cannot write NAME: ..." naming the reason, and leave name
  // holding old and no temporary file but the stranger's.
  void expect_failed_writes_keep_old(const std::string& command, const std::string& name,
                                     const std::string& old, std::uint64_t full_disk_from,
                                     const std::function<int()>& run) const {
    const std::string temporary = output_temporary_name(name);
    const struct {
      const char* what;
      platform::fake_file_faults faults;
      bool stale_temporary;  // a file of the temporary name is there already
      const char* reason;
    } cases[] = {
        {"a full disk", {.refuse_writes_from = full_disk_from}, false, "No space left on device"},
        {"a failed close", {.refuse_close = true}, false, "Input/output error"},
        {"the temporary name taken", {}, true, "cannot create "},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      reset_test_state();
      write(name, old);
      if (c.stale_temporary) write(temporary, "not the inspector's");
      platform::fake().file_faults[temporary] = c.faults;
      EXPECT_EQ(status_failed, run());
      const std::string& err = platform::fake().stderr_bytes;
      EXPECT_EQ(0u, err.find("zel_inspect: " + command + ": cannot write " + name + ": ")) << err;
      EXPECT_NE(std::string::npos, err.find(c.reason)) << err;
      EXPECT_EQ(old, contents(name));
      if (c.stale_temporary) {
        // Not the inspector's file: it stays.
        EXPECT_EQ("not the inspector's", contents(temporary));
        std::filesystem::remove(temporary);
      } else {
        EXPECT_FALSE(std::filesystem::exists(temporary));
      }
    }
  }
};

#endif  // ZEL_INSPECT_TEST_PAIRS_H
