// Fuzzing the inspector's readers: arbitrary pairs of result files through
// the record reader, the group walk, check and trim, with a plain second
// reader written here as the differential check.
//
// Input: a control byte, two bytes that say where the distance file is cut,
// two for the index file, then the payload. Bit 0 of the control byte
// takes the payload as the files' raw bytes, split in two; otherwise it
// builds a pair from it (a header of its own, then per grid point a count
// and entries of index and distance, the same counts in both files), so
// that most inputs get past the headers and into the groups, and then cuts
// each file where its two bytes say. Bit 1 puts a count near 2^31 into the
// first group. Checked on every input:
//   - check's verdict (sound, incomplete with K, corrupt) is the plain
//     reader's;
//   - trim refuses what check calls corrupt and leaves both files as they
//     were, changes nothing on a complete pair, and cuts an incomplete one
//     to the end of group K in both files, the bytes before it unchanged,
//     after which check calls it incomplete at K again.
// The memory of both stays bounded by the files' lengths whatever a count
// says: the harness runs with a small allocation limit (.ci/fuzz).

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "inspect/pair_check.h"
#include "inspect/pair_trim.h"
#include "platform/platform_fake.h"

namespace {

[[noreturn]] void fault(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

// ---- The plain reader --------------------------------------------------------

enum class verdict { sound, incomplete, corrupt };

struct plain_finding {
  verdict kind = verdict::sound;
  std::int64_t groups = -1;  // incomplete: K, -1 inside the headers
  std::int64_t records = 0;  // incomplete: the records up to the end of group K
};

struct words {
  std::vector<std::uint32_t> v;
  std::int64_t size() const { return static_cast<std::int64_t>(v.size()); }
  std::uint32_t at(std::int64_t r) const { return v[static_cast<std::size_t>(r - 1)]; }  // from 1
  std::int32_t integer(std::int64_t r) const { return static_cast<std::int32_t>(at(r)); }
  float real(std::int64_t r) const { return std::bit_cast<float>(at(r)); }
};

words words_of(const std::string& bytes) {
  words w;
  for (std::size_t k = 0; k + 4 <= bytes.size(); k += 4) {
    w.v.push_back(static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])) |
                  static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k + 1])) << 8 |
                  static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k + 2])) << 16 |
                  static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k + 3])) << 24);
  }
  return w;
}

plain_finding corrupt() { return {verdict::corrupt, 0, 0}; }

// The entries of one group that both files hold, from record r + 1 to
// shared: every property that needs both files.
bool shared_entries_sound(
    const words& d, const words& i, std::int64_t r, std::int32_t c, std::int64_t shared,
    std::int32_t p, std::int32_t ngp, float t,
    std::vector<std::tuple<std::int32_t, std::int32_t, std::uint32_t>>* pairs) {
  std::set<std::int32_t> seen;
  for (std::int32_t k = 1; k <= c && r + k <= shared; ++k) {
    const std::int32_t j = i.integer(r + k);
    const float dist = d.real(r + k);
    if (j < 1 || j > ngp || j == p || !(dist >= 0.0f && dist < t)) return false;
    if (k > 1) {
      const float prev = d.real(r + k - 1);
      if (dist < prev || (dist == prev && j <= i.integer(r + k - 1))) return false;
    }
    if (!seen.insert(j).second) return false;
    pairs->emplace_back(p, j, d.at(r + k));
  }
  return true;
}

// The longer file alone, from grid point p's count at record r to its end.
bool tail_sound(const words& f, bool distances, std::int64_t r, std::int32_t p, std::int32_t ngp,
                float t) {
  for (; r <= f.size(); ++p) {
    if (p > ngp) return false;
    const std::int32_t c = f.integer(r);
    if (c < 0 || c > ngp - 1) return false;
    std::set<std::int32_t> seen;
    for (std::int32_t k = 1; k <= c && r + k <= f.size(); ++k) {
      if (distances) {
        const float dist = f.real(r + k);
        if (!(dist >= 0.0f && dist < t)) return false;
        if (k > 1 && dist < f.real(r + k - 1)) return false;
      } else {
        const std::int32_t j = f.integer(r + k);
        if (j < 1 || j > ngp || j == p || !seen.insert(j).second) return false;
      }
    }
    r += std::int64_t{c} + 1;
  }
  return true;
}

// Each entry (i, j, bits) among grid points 1..limit matched by (j, i, bits).
bool symmetric(const std::vector<std::tuple<std::int32_t, std::int32_t, std::uint32_t>>& pairs,
               std::int64_t limit) {
  std::map<std::tuple<std::int32_t, std::int32_t, std::uint32_t>, std::int64_t> balance;
  for (const auto& [a, b, bits] : pairs) {
    if (a > limit || b > limit) continue;
    balance[{std::min(a, b), std::max(a, b), bits}] += a < b ? 1 : -1;
  }
  for (const auto& [key, n] : balance) {
    if (n != 0) return false;
  }
  return true;
}

plain_finding plain_check(const std::string& distance_bytes, const std::string& index_bytes) {
  if (distance_bytes.size() % 4 != 0 || index_bytes.size() % 4 != 0) return corrupt();
  const words d = words_of(distance_bytes);
  const words i = words_of(index_bytes);
  const std::int64_t shared = std::min(d.size(), i.size());
  for (std::int64_t r = 1; r <= std::min<std::int64_t>(shared, 2); ++r) {
    if (d.at(r) != i.at(r)) return corrupt();
  }
  if (shared < 2) return {verdict::incomplete, -1, shared};
  const float t = d.real(1);
  if (!(t > 0.0f && t <= 2.0f)) return corrupt();
  const std::int32_t ngp = d.integer(2);
  const words* longer = d.size() > i.size() ? &d : i.size() > d.size() ? &i : nullptr;

  std::vector<std::tuple<std::int32_t, std::int32_t, std::uint32_t>> pairs;
  std::int64_t r = 3;
  for (std::int32_t p = 1; p <= ngp; ++p) {
    std::int32_t c = 0;
    if (r <= shared) {
      if (d.at(r) != i.at(r)) return corrupt();
      c = i.integer(r);
      if (c < 0 || c > ngp - 1) return corrupt();
      if (!shared_entries_sound(d, i, r, c, shared, p, ngp, t, &pairs)) return corrupt();
    }
    if (r > shared || r + c > shared) {
      // Grid point p's group is not whole in both files.
      if (longer != nullptr && !tail_sound(*longer, longer == &d, r, p, ngp, t)) return corrupt();
      if (!symmetric(pairs, p - 1)) return corrupt();
      return {verdict::incomplete, p - 1, r - 1};
    }
    r += std::int64_t{c} + 1;
  }
  if (shared >= r || longer != nullptr) return corrupt();
  return symmetric(pairs, ngp) ? plain_finding{} : corrupt();
}

// ---- The input ---------------------------------------------------------------

// A pair built from the payload: NGP from its first byte, then per grid
// point a count (0..3) and that many entries of an index (0..NGP+1) and a
// distance (one of a few values, NaN and t among them).
void build_pair(const std::uint8_t* data, std::size_t size, bool huge_count, std::string* d,
                std::string* i) {
  static const float distances[] = {0.0f, 0.125f, 0.25f, 0.25f, 0.375f, 0.5f, -0.0f, NAN};
  const std::int32_t ngp = size > 0 ? data[0] % 9 : 0;
  *d = le32(std::bit_cast<std::uint32_t>(0.5f)) + le32(static_cast<std::uint32_t>(ngp));
  *i = *d;
  std::size_t at = 1;
  for (std::int32_t p = 1; p <= ngp && at < size; ++p) {
    std::uint32_t c = data[at++] % 4;
    if (huge_count && p == 1) c = 0x7fffffffu - (data[at - 1] & 3u);
    *d += le32(c);
    *i += le32(c);
    for (std::uint32_t k = 0; k < c && at + 1 < size; ++k, at += 2) {
      *i += le32(static_cast<std::uint32_t>(data[at] % (ngp + 2)));
      *d += le32(std::bit_cast<std::uint32_t>(distances[data[at + 1] % 8]));
    }
  }
}

std::string folder() {
  static const std::string dir = make_fuzz_folder("zel_fuzz_pair");
  return dir;
}

const char* verdict_name(verdict v) {
  return v == verdict::sound ? "sound" : v == verdict::incomplete ? "incomplete" : "corrupt";
}

verdict kind_of(const pair_finding& f) {
  switch (f.state) {
    case pair_state::sound:
      return verdict::sound;
    case pair_state::incomplete:
      return verdict::incomplete;
    case pair_state::corrupt:
      return verdict::corrupt;
    case pair_state::unreadable:
      break;
  }
  fault("a pair in memory is unreadable", describe(f));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const unsigned control = data[0];
  const std::size_t cut_d = data[1] | static_cast<std::size_t>(data[2]) << 8;
  const std::size_t cut_i = data[3] | static_cast<std::size_t>(data[4]) << 8;
  data += 5;
  size -= 5;
  std::string d;
  std::string i;
  if ((control & 1) != 0) {
    const std::size_t split = std::min(size, cut_d);
    d.assign(reinterpret_cast<const char*>(data), split);
    i.assign(reinterpret_cast<const char*>(data) + split, size - split);
  } else {
    build_pair(data, size, (control & 2) != 0, &d, &i);
    // 0xffff keeps a file whole; other values cut it there, in bytes.
    if (cut_d != 0xffff) d.resize(std::min(d.size(), cut_d));
    if (cut_i != 0xffff) i.resize(std::min(i.size(), cut_i));
  }

  platform::reset_fake();
  const std::string dn = folder() + "/run.ngdbin";
  const std::string in = folder() + "/run.ngibin";
  write_file_bytes(dn, d);
  write_file_bytes(in, i);

  const plain_finding expected = plain_check(d, i);
  pair_summary summary;
  const pair_finding found = check_pair(dn, in, &summary);
  const verdict got = kind_of(found);
  if (got != expected.kind ||
      (got == verdict::incomplete &&
       (found.complete_groups != expected.groups || found.whole_records != expected.records))) {
    fault("check and the plain reader differ", describe(found) + " / " +
                                                   verdict_name(expected.kind) + " K " +
                                                   std::to_string(expected.groups));
  }

  const trim_outcome trimmed = trim_pair(dn, in);
  const std::string d_after = read_file_bytes(dn);
  const std::string i_after = read_file_bytes(in);
  switch (expected.kind) {
    case verdict::corrupt:
    case verdict::sound:
      if (trimmed.result !=
          (expected.kind == verdict::sound ? trim_result::unchanged : trim_result::refused)) {
        fault("trim of a sound or corrupt pair", trimmed.text);
      }
      if (d_after != d || i_after != i) fault("trim changed a pair it had to leave", trimmed.text);
      break;
    case verdict::incomplete: {
      const auto kept = static_cast<std::size_t>(4 * expected.records);
      if (trimmed.result != trim_result::trimmed && trimmed.result != trim_result::unchanged) {
        fault("trim of an incomplete pair", trimmed.text);
      }
      if (d_after != d.substr(0, kept) || i_after != i.substr(0, kept)) {
        fault("trim did not cut both files to group K", trimmed.text);
      }
      const pair_finding again = check_pair(dn, in, &summary);
      if (again.state != pair_state::incomplete || again.complete_groups != expected.groups) {
        fault("a trimmed pair is not incomplete at K", describe(again));
      }
      break;
    }
  }
  return 0;
}
