/*
 * Drives the zel_inspect commands over small pairs of result files written by the InspectFiles
 * fixture, and compares their captured standard output, standard error and exit status with exact
 * text. groups_of reads a sound pair on its own, record by record, so that the seek and export
 * tests have an expectation that does not come from the inspector's walk. Within a test,
 * reset_test_state clears the captured streams before each further command, because every check
 * compares the whole of what was written. The SVG tests pick a picture apart with regular
 * expressions through svg_group and check its geometry: the frame, the count labels, the distance
 * ticks on bin edges and the angle scale.
 */
#include "inspect/inspect_commands.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "inspect/pair_statistics.h"
#include "inspect/result_pair.h"
#include "inspect/test_pairs.h"
#include "io/result_output.h"
#include "model/zel_reader.h"
#if ZEL_PROCESS_TESTS
#include "process_runner.h"
#endif
#include "search/neighbour_search.h"
#include "tests/test_state.h"

namespace {

// One neighbour entry: grid point i lists j at the distance with these bits.
using entry = std::tuple<std::int32_t, std::int32_t, std::uint32_t>;

// A plain reader of a sound pair, independent of the inspector's walk.
std::vector<std::vector<entry>> groups_of(const pair_bytes& p) {
  std::vector<std::vector<entry>> groups;
  // Record 2 of the index file holds NGP. Each group then starts at record 3 with its count,
  // followed by that many records, each holding the neighbour index in the index file and the
  // distance bits at the same record of the distance file.
  const auto ngp = static_cast<std::int32_t>(record_at(p.indices, 2));
  std::size_t r = 3;
  for (std::int32_t i = 1; i <= ngp; ++i) {
    auto& group = groups.emplace_back();
    // Only the index file's count is read, so this reader relies on the pair being sound; a count
    // that differs between the two files goes unnoticed here.
    const std::uint32_t count = record_at(p.indices, r++);
    // r moves past every entry, so that it ends on the next group's count.
    for (std::uint32_t k = 0; k < count; ++k, ++r) {
      group.emplace_back(i, static_cast<std::int32_t>(record_at(p.indices, r)),
                         record_at(p.distances, r));
    }
  }
  return groups;
}

class InspectCommands : public InspectFiles {
 protected:
  // Names the fixture's pair, so that each test sets only the fields its command uses.
  inspect_request request(const std::string& command) const {
    inspect_request r;
    r.command = command;
    r.distance_file = distance_name();
    r.index_file = index_name();
    return r;
  }
  int show(std::int64_t first, std::int64_t last) {
    inspect_request r = request("show");
    r.first = first;
    r.last = last;
    return run_show(r);
  }
  const std::string& out() const { return platform::fake().stdout_bytes; }
  const std::string& err() const { return platform::fake().stderr_bytes; }
};

TEST_F(InspectCommands, ShowListsNeighboursNearestFirst) {
  write_pair(four_points());
  // Grid point 1's neighbours come out ordered by distance, 0.25 before 0.375.
  EXPECT_EQ(status_ok, show(1, 1));
  EXPECT_EQ(
      "grid point 1: 2 neighbours\n"
      "  index  distance\n"
      "      3  0.25\n"
      "      4  0.375\n",
      out());

  // The captured streams hold everything written so far, so they are cleared before the second
  // command's output is compared.
  reset_test_state();
  // A range prints its groups with a blank line between them, and an empty group prints as 'no
  // neighbours' with no table.
  EXPECT_EQ(status_ok, show(2, 4));
  EXPECT_EQ(
      "grid point 2: no neighbours\n"
      "\n"
      "grid point 3: 1 neighbour\n"
      "  index  distance\n"
      "      1  0.25\n"
      "\n"
      "grid point 4: 1 neighbour\n"
      "  index  distance\n"
      "      1  0.375\n",
      out());
  EXPECT_EQ("", err());
}

TEST_F(InspectCommands, ShowRefusesGridPointsOutsideTheFiles) {
  write_pair(four_points());
  // 5 is past NGP 4, so the range is refused before anything is printed, grid point 3 included,
  // and the status is a usage error.
  EXPECT_EQ(status_usage, show(3, 5));
  EXPECT_EQ("zel_inspect: show: grid point 5 is not in 1..4\n", err());
  EXPECT_EQ("", out());
}

TEST_F(InspectCommands, ShowOfAnEarlyEndShowsTheWholeGroupsThenSaysSo) {
  pair_bytes p = five_points();
  // With 4-byte records, both files keep their first 9 records.
  p.distances.resize(4 * 9);  // grid point 3's group cut off after its first neighbour
  p.indices.resize(4 * 9);
  write_pair(p);
  // Grid point 2 is whole and is printed; grid point 3 is cut, so printing stops there and the
  // status reports an early end rather than a corrupt pair.
  EXPECT_EQ(status_incomplete, show(2, 5));
  EXPECT_EQ("grid point 2: no neighbours\n", out());
  EXPECT_EQ(
      "zel_inspect: show: incomplete: the run ended after grid point 2 of 5 (grid point 3's "
      "group is cut off after 1 of 2 neighbours)\nzel_inspect: hint: 'zel_inspect trim " +
          distance_name() + " " + index_name() +
          "' cuts both files back to the groups whole in both, a pair that every reader takes\n",
      err());
}

TEST_F(InspectCommands, ExportWritesEveryEntryOncePerLine) {
  write_pair(four_points());
  EXPECT_EQ(status_ok, run_export(request("export")));
  // Each pair appears twice, once from each end (1,3 and 3,1), in group order.
  EXPECT_EQ("i,j,distance\n1,3,0.25\n1,4,0.375\n3,1,0.25\n4,1,0.375\n", out());

  reset_test_state();
  inspect_request tsv = request("export");
  tsv.tsv = true;
  EXPECT_EQ(status_ok, run_export(tsv));
  EXPECT_EQ("i\tj\tdistance\n1\t3\t0.25\n1\t4\t0.375\n3\t1\t0.25\n4\t1\t0.375\n", out());
}

TEST_F(InspectCommands, ExportStopsAtTheFirstBrokenGroup) {
  pair_bytes p = five_points();
  // Record 7 of the distance file is grid point 2's count: grid point 1's count sits at record 3
  // and its three entries at records 4 to 6. Setting it to 1 against the index file's 0 breaks
  // group 2, so only group 1 is exported before the failure.
  set_record(p.distances, 7, word(1));
  write_pair(p);
  EXPECT_EQ(status_failed, run_export(request("export")));
  EXPECT_EQ("i,j,distance\n1,5,0.125\n1,3,0.25\n1,4,0.25\n", out());
  EXPECT_EQ(
      "zel_inspect: export: corrupt: grid point 2: identical counts: count 1 in the distance "
      "file, 0 in the index file\n",
      err());
}

// Starting the program itself needs the POSIX process tools.
#if ZEL_PROCESS_TESTS
TEST_F(InspectCommands, ExportOfARunReadsBackAsTheReferenceSearch) {
  // The program's search on 400 grid points of the example; the plain
  // exhaustive search on the same points, independently read back.
  std::ifstream sample(std::string(ZEL_SOURCE_DIR) + "/examples/sample.zel");
  std::string line;
  // The example's first line is its point count; it is skipped and replaced by 400, so that the
  // ZEL file holds just the next 400 lines.
  std::getline(sample, line);
  std::string zel = "400\n";
  for (int k = 0; k < 400 && std::getline(sample, line); ++k) zel += line + "\n";
  write(path("grid.zel"), zel);
  const run_result run = run_analyzer(dir_, "grid.zel", "0.6");
  ASSERT_TRUE(run.exited);
  ASSERT_EQ(0, run.status) << run.err;

  std::int32_t ngp = 0;
  grid_points points;
  // The points are read by the program's own reader, so the reference search numbers them as the
  // run did.
  ASSERT_FALSE(read_zel_file(path("grid.zel"), &ngp, &points).failed);
  result_file distances;
  result_file indices;
  ASSERT_NO_FATAL_FAILURE(
      open_result_pair(path("ref.ngdbin"), path("ref.ngibin"), 0.6f, ngp, &distances, &indices));
  search_output output{&distances, &indices};
  // The exhaustive search writes a pair of its own, which groups_of then reads back without the
  // inspector.
  reference_search(points, ngp, 0.6f, output);
  close_result_file(distances);
  close_result_file(indices);
  std::vector<entry> expected;
  for (const auto& group :
       groups_of({contents(path("ref.ngdbin")), contents(path("ref.ngibin"))})) {
    expected.insert(expected.end(), group.begin(), group.end());
  }
  // More than 1000 entries keeps the comparison from passing on a nearly empty result.
  ASSERT_GT(expected.size(), 1000u);

  reset_test_state();
  ASSERT_EQ(status_ok, run_export(request("export")));
  std::istringstream csv(out());
  std::getline(csv, line);
  EXPECT_EQ("i,j,distance", line);
  std::vector<entry> exported;
  while (std::getline(csv, line)) {
    std::int32_t i = 0;
    std::int32_t j = 0;
    float d = 0;
    const char* at = line.data();
    const char* end = line.data() + line.size();
    // from_chars stops at the comma; the + 1 steps over it to the next field.
    at = std::from_chars(at, end, i).ptr + 1;
    at = std::from_chars(at, end, j).ptr + 1;
    // The distance must parse to the end of the line and is compared by its bits, so export has to
    // print each float in a form that reads back exactly.
    ASSERT_EQ(end, std::from_chars(at, end, d).ptr) << line;
    exported.emplace_back(i, j, bits_of(d));
  }
  EXPECT_EQ(expected, exported);
}
#endif

TEST_F(InspectCommands, SeekFindsEveryGroupAcrossBlocks) {
  // Blocks of 16 bytes: almost every count falls outside the block held.
  pair_bytes p = five_points();
  // With 16-byte blocks, a block holds 4 records, so seeking a group has to reach counts that lie
  // in later blocks than the one held.
  write_pair(p);
  const auto groups = groups_of(p);
  for (std::int32_t target = 1; target <= 5; ++target) {
    SCOPED_TRACE(target);
    result_pair pair;
    pair_finding f;
    ASSERT_TRUE(open_pair(distance_name(), index_name(), &pair, &f));
    group_walk walk(pair, 16);
    ASSERT_TRUE(walk.seek_group(target));
    std::vector<entry> group;
    std::int32_t j = 0;
    std::uint32_t d = 0;
    while (walk.next_neighbour(&j, &d)) group.emplace_back(walk.point(), j, d);
    EXPECT_EQ(groups[static_cast<std::size_t>(target - 1)], group);
    close_pair(pair);
  }

  // With the usual blocks the whole walk costs one read of each file.
  result_pair pair;
  pair_finding f;
  ASSERT_TRUE(open_pair(distance_name(), index_name(), &pair, &f));
  // With the default blocks the whole five-point pair fits in one block, so reaching grid point 5
  // and reading its group takes one read per file, two in all.
  group_walk walk(pair);
  ASSERT_TRUE(walk.seek_group(5));
  std::int32_t j = 0;
  std::uint32_t d = 0;
  while (walk.next_neighbour(&j, &d)) {
  }
  EXPECT_EQ(2, walk.reads());
  close_pair(pair);
}

TEST_F(InspectCommands, CheckCountsInTheSingularWhereThereIsOne) {
  // Each row gives a record of the distance file and the matching record of the index file: the
  // threshold, NGP, and then each group's count followed by its entries.
  const pair_bytes one_point = make_pair_bytes({{bits_of(0.5f), bits_of(0.5f)}, {1, 1}, {0, 0}});
  const pair_bytes one_pair = make_pair_bytes({{bits_of(0.5f), bits_of(0.5f)},
                                               {2, 2},
                                               {1, 1},
                                               {bits_of(0.25f), 2},
                                               {1, 1},
                                               {bits_of(0.25f), 1}});
  const struct {
    pair_bytes files;
    const char* verdict;
  } cases[] = {
      {one_point, "sound: 1 grid point, 0 pairs, threshold 0.5\n"},
      {one_pair, "sound: 2 grid points, 1 pair, threshold 0.5\n"},
      {four_points(), "sound: 4 grid points, 2 pairs, threshold 0.5\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verdict);
    reset_test_state();
    write_pair(c.files);
    EXPECT_EQ(status_ok, run_check(request("check")));
    EXPECT_EQ(c.verdict, out());
  }
}

TEST_F(InspectCommands, FilesGivenTheWrongWayRoundStopEveryCommand) {
  // Their headers and counts agree, so only the first entry can tell.
  pair_bytes p = four_points();
  // After the swap, distance bits are read where indices should be: the first neighbour's
  // distance, 0.25, has the bits 1048576000, far outside 1..4.
  std::swap(p.distances, p.indices);
  write_pair(p);
  const std::string finding =
      "corrupt: grid point 1: index range: neighbour 1, grid point 1048576000, outside 1..4; the "
      "files may be given in the wrong order: the distance file comes first, then the index "
      "file\n";
  const struct {
    const char* command;
    std::function<int(inspect_request)> run;
    const char* output;
  } cases[] = {
      {"check", run_check, ""},
      {"show",
       [](inspect_request r) {
         r.first = r.last = 1;
         return run_show(r);
       },
       ""},
      {"export", run_export, "i,j,distance\n"},
      {"stats", run_stats, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    reset_test_state();
    EXPECT_EQ(status_failed, c.run(request(c.command)));
    // check gives its finding on standard output as its verdict; the other commands put it on
    // standard error, prefixed with the command's name.
    if (std::string(c.command) == "check") {
      EXPECT_EQ(finding, out());
    } else {
      EXPECT_EQ(c.output, out());
      EXPECT_EQ("zel_inspect: " + std::string(c.command) + ": " + finding, err());
    }
  }
}

TEST_F(InspectCommands, StatsShowsCountsAndDistances) {
  write_pair(four_points());
  inspect_request r = request("stats");
  // Four bins over [0, 0.5) are each 0.125 wide; the pairs at 0.25 and 0.375 land in the third and
  // fourth bins, since each bin includes its lower edge.
  r.bins = 4;
  r.svg_file = path("d.svg");
  EXPECT_EQ(status_ok, run_stats(r));
  // The counts per grid point are 2, 0, 1 and 1, which gives min 0, max 2 and mean 1.00.
  EXPECT_EQ(
      "grid points         4\n"
      "pairs               2\n"
      "threshold           0.5\n"
      "neighbours per grid point\n"
      "  min               0\n"
      "  max               2\n"
      "  mean              1.00\n"
      "  quantiles         10%: 0  25%: 0  50%: 1  75%: 1  90%: 2\n"
      "distances of the pairs over [0, 0.5)\n"
      "  [0, 0.125)     0\n"
      "  [0.125, 0.25)  0\n"
      "  [0.25, 0.375)  1  ########################################\n"
      "  [0.375, 0.5)   1  ########################################\n",
      out());

  const std::string svg = contents(path("d.svg"));
  EXPECT_EQ(0u, svg.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
  EXPECT_EQ(0u, svg.find(std::string(svg_opening) + "<svg "));
  EXPECT_EQ("</svg>\n", svg.substr(svg.size() - 7));
  std::size_t bars = 0;
  // Only the non-empty bins get a bar in this fill, two of them here.
  for (std::size_t at = 0; (at = svg.find("fill=\"#4a78a8\"", at)) != std::string::npos; ++at) {
    ++bars;
  }
  EXPECT_EQ(2u, bars);
  EXPECT_NE(std::string::npos, svg.find("<title>[0.25, 0.375): 1</title>"));
}

TEST_F(InspectCommands, SvgReplacesOnlyItsOwnPictures) {
  const std::string own = std::string(svg_opening) + "<svg/>\n";
  const std::string foreign_svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n";
  const std::string not_own = ": it is not an SVG picture written by zel_inspect";
  const std::string zel = "3\n10 20 30 40 0.5\n";
  const std::string empty;
  // The opening without its last byte: refusing it shows that the whole opening must match, not
  // just a prefix of it.
  const std::string cut_short = own.substr(0, svg_opening.size() - 1);
  // folder's text is never used; the cases are told apart by its address.
  const std::string folder = "/";
  const struct {
    const char* what;
    const char* name;
    const std::string* before;  // nullptr: no such file; &folder: a folder
    const char* refusal;        // nullptr: replaced; "": the system's words
  } cases[] = {
      {"a new name", "d.svg", nullptr, nullptr},
      {"an earlier picture", "d.svg", &own, nullptr},
      {"a ZEL file", "grid.zel", &zel, not_own.c_str()},
      {"the distance file itself", "run.ngdbin", nullptr, not_own.c_str()},
      {"an SVG from elsewhere", "d.svg", &foreign_svg, not_own.c_str()},
      {"an empty file", "d.svg", &empty, not_own.c_str()},
      {"a picture's first line alone", "d.svg", &cut_short, not_own.c_str()},
      {"a folder", "d.svg", &folder, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_test_state();
    write_pair(four_points());
    const std::string name = path(c.name);
    if (c.before == &folder) {
      std::filesystem::create_directory(name);
    } else if (c.before != nullptr) {
      write(name, *c.before);
    }
    // The old contents are kept only for a regular file, so that a refusal can be checked to leave
    // them unchanged.
    const bool file_before = std::filesystem::is_regular_file(name);
    const std::string old = file_before ? contents(name) : "";
    inspect_request r = request("stats");
    r.svg_file = name;
    if (c.refusal == nullptr) {
      EXPECT_EQ(status_ok, run_stats(r));
      EXPECT_EQ("", err());
      EXPECT_EQ(0u, contents(name).find(std::string(svg_opening) + "<svg "));
      EXPECT_NE(std::string::npos, contents(name).find("</svg>"));
    } else {
      EXPECT_EQ(status_failed, run_stats(r));
      const std::string start = "zel_inspect: stats: will not replace " + name + ": ";
      EXPECT_EQ(0u, err().find(start)) << err();
      // An empty refusal leaves the wording to the system, so only the start of the line is
      // checked.
      if (*c.refusal != '\0') {
        EXPECT_EQ(start.substr(0, start.size() - 2) + c.refusal + "\n", err());
      }
      // Every refusal is exactly one line on standard error.
      EXPECT_EQ(1, std::count(err().begin(), err().end(), '\n'));
      EXPECT_EQ("", out());
      if (file_before) {
        EXPECT_EQ(old, contents(name));
      }
    }
    // Neither a success nor a refusal may leave the temporary file behind.
    EXPECT_FALSE(std::filesystem::exists(svg_temporary_name(name)));
    // The same names are reused from case to case, so each case removes what it made, the folder
    // included.
    std::filesystem::remove_all(name);
  }
}

TEST_F(InspectCommands, AFailedSvgLeavesTheOldPictureAndNoTemporaryFile) {
  write_pair(four_points());
  const std::string name = path("d.svg");
  inspect_request r = request("stats");
  r.svg_file = name;
  expect_failed_writes_keep_old("stats", name,
                                std::string(svg_opening) + "<svg>the picture before</svg>\n", 100,
                                [&] { return run_stats(r); });
}

// The elements of one class="..." group of a picture, as (x, text) per
// line or label: a line's x1, a label's x and its text.
struct svg_mark {
  double x;
  // y is a line's y1 or a label's y; for a line, text holds only what follows its tag before the
  // next '<'.
  double y;
  std::string text;
};
std::vector<svg_mark> svg_group(const std::string& svg, const std::string& group) {
  // Only the first group of that class is read, up to the first closing </g> after it; a group
  // that is missing gives no marks.
  const std::size_t start = svg.find("<g class=\"" + group + "\"");
  if (start == std::string::npos) return {};
  const std::string body = svg.substr(start, svg.find("</g>", start) - start);
  std::vector<svg_mark> marks;
  // Matches x1 and y1 of a line, or x and y of a text, then the text up to the next tag; the
  // attributes must come in that order.
  const std::regex mark(R"re(<(?:line x1|text x)="([-0-9.]+)" y1?="([-0-9.]+)"[^>]*>([^<]*))re");
  for (auto m = std::sregex_iterator(body.begin(), body.end(), mark); m != std::sregex_iterator();
       ++m) {
    marks.push_back({std::stod((*m)[1]), std::stod((*m)[2]), (*m)[3]});
  }
  return marks;
}

TEST(InspectSvg, AxesFitTheirLabelsAndTicksStandOnBinEdges) {
  const struct {
    float threshold;
    int bins;
    std::int64_t most;
  } cases[] = {
      {0.3f, 10, 2852}, {0.3f, 400, 87}, {0.3f, 1000, 208657692},
      {2.0f, 10, 1},    {0.05f, 7, 0},   {1.7f, 50, 999999999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "t = " << c.threshold << ", " << c.bins << " bins, " << c.most);
    pair_statistics s;
    s.threshold = c.threshold;
    s.bins.assign(static_cast<std::size_t>(c.bins), 0);
    // Only the first and last bins are filled; the last one sets the top of the count axis.
    s.bins.back() = c.most;
    s.bins.front() = c.most / 3;
    const std::string svg = render_distance_svg(s, "run.ngdbin, run.ngibin");
    ASSERT_EQ(0u, svg.find(svg_opening));

    // The frame: M left top V base H right.
    std::smatch frame;
    ASSERT_TRUE(std::regex_search(
        svg, frame, std::regex(R"re(<path d="M([0-9.]+) ([0-9.]+)V([0-9.]+)H([0-9.]+)")re")));
    // left and right are the frame's x ends, against which the ticks and the angle labels are
    // measured.
    const double left = std::stod(frame[1]);
    const double right = std::stod(frame[4]);

    // Every count label, even one of nine digits, ends right of the title
    // "pairs" at a digit width of 0.6 of the font; the steps are 1, 2 or 5
    // times a power of ten, and the top one reaches the fullest bin.
    const auto counts = svg_group(svg, "y-labels");
    ASSERT_GE(counts.size(), 2u);
    std::vector<std::int64_t> values;
    for (const svg_mark& label : counts) {
      // The check takes a label's x as its right end, so x minus the label's estimated width is
      // where its text starts.
      EXPECT_GE(label.x - 0.6 * svg_font_size * static_cast<double>(label.text.size()),
                svg_count_title_right)
          << label.text;
      values.push_back(std::stoll(label.text));
    }
    EXPECT_EQ(0, values.front());
    EXPECT_GE(values.back(), c.most);
    const std::int64_t step = values[1] - values[0];
    std::int64_t mantissa = step;
    while (mantissa % 10 == 0) mantissa /= 10;
    EXPECT_TRUE(mantissa == 1 || mantissa == 2 || mantissa == 5) << step;
    for (std::size_t k = 1; k < values.size(); ++k) EXPECT_EQ(step, values[k] - values[k - 1]);
    EXPECT_LE(values.size(), 6u);

    // Distance ticks on bin edges, labelled with the edge's distance.
    const auto ticks = svg_group(svg, "x-ticks");
    const auto labels = svg_group(svg, "x-labels");
    ASSERT_EQ(ticks.size(), labels.size());
    // There must be at least three ticks, or every edge when there are fewer, and at most twelve.
    EXPECT_GE(ticks.size(), std::min(c.bins + 1, 3));
    EXPECT_LE(ticks.size(), 12u);
    for (std::size_t k = 0; k < ticks.size(); ++k) {
      // A tick's x, as a fraction of the frame times the bins, must be a whole bin: with 10 bins,
      // a tick three tenths across is edge 3, labelled 3 × t / 10, which is 0.09 for t = 0.3.
      const double bin = (ticks[k].x - left) / (right - left) * c.bins;
      EXPECT_NEAR(std::round(bin), bin, 0.01) << ticks[k].x;
      EXPECT_NEAR(labels[k].x, ticks[k].x, 0.01);
      EXPECT_NEAR(std::stod(labels[k].text), std::round(bin) * c.threshold / c.bins,
                  1e-4 * c.threshold)
          << labels[k].text;
    }
    EXPECT_EQ("0", labels.front().text);

    // The angle scale: θ = 2 asin(d/2), in degrees, where d falls.
    EXPECT_NE(std::string::npos, svg.find("in degrees</text>"));
    const auto angles = svg_group(svg, "angle-labels");
    EXPECT_GE(angles.size(), 3u);
    for (const svg_mark& label : angles) {
      // Each angle label ends in the degree entity &#176;, and stod reads the number before it.
      ASSERT_EQ("&#176;", label.text.substr(label.text.size() - 6));
      const double theta = std::stod(label.text) * std::numbers::pi / 180;
      // Inverting θ = 2 asin(d/2) gives d = 2 sin(θ/2), placed at d/t of the frame's width: 60°
      // gives d = 1, which is halfway across for t = 2.
      EXPECT_NEAR(left + (right - left) * 2 * std::sin(theta / 2) / c.threshold, label.x, 0.01)
          << label.text;
    }

    // Bars without a white outline, which at many bins would hide them.
    EXPECT_EQ(std::string::npos, svg.find("stroke=\"white\""));
  }
}

TEST(InspectSvg, NamesOnePairInTheSingular) {
  pair_statistics s;
  s.threshold = 0.5f;
  s.bins = {0, 1};
  // The title counts the sum of the bins: {0, 1} is 1 pair and {2, 1} is 3 pairs.
  EXPECT_NE(std::string::npos, render_distance_svg(s, "a").find(">Distances of 1 pair below"));
  s.bins = {2, 1};
  EXPECT_NE(std::string::npos, render_distance_svg(s, "a").find(">Distances of 3 pairs below"));
}

}  // namespace
