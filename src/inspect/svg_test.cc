/*
 * These tests pin the exact bytes that the svg helpers write: elements and their attribute order,
 * escaping, and the page's start and end. They also check the values of both axis-step functions
 * at the edges of their ranges. Most cases are tables traced one row at a time, so a failure names
 * the case that broke.
 */
#include "inspect/svg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Each row pairs a built element with its expected bytes. Together they cover class-first order,
// two-decimal measures beside literal values, escaped attributes beside raw content, an empty
// group, and path commands.
TEST(SvgElement, WritesAttributesInOrderWithTheClassFirst) {
  const struct {
    std::string built;
    const char* bytes;
  } cases[] = {
      {svg::line(1, 2.5, -3.25, 1e3).closed(),
       "<line x1=\"1.00\" y1=\"2.50\" x2=\"-3.25\" y2=\"1000.00\"/>\n"},
      // The class set last still comes first; literal values are kept as
      // typed, measures get two decimals.
      {svg::circle(320, 350).set("r", "8").set("fill", "#555").in_class("own-s1").closed(),
       "<circle class=\"own-s1\" cx=\"320.00\" cy=\"350.00\" r=\"8\" fill=\"#555\"/>\n"},
      {svg::rect(0.004, 0.006, 14, 2.345).tag(),
       "<rect x=\"0.00\" y=\"0.01\" width=\"14.00\" height=\"2.35\"/>"},
      // Text content is markup: entities pass; attribute values are escaped.
      {svg::text(10, 20, "middle").set("data-name", "a&\"b<>").holding("&#963;1 <b>"),
       "<text x=\"10.00\" y=\"20.00\" text-anchor=\"middle\" data-name=\"a&amp;&quot;b&lt;&gt;\">"
       "&#963;1 <b></text>\n"},
      {svg::group("bars").set("stroke", "black").around("<a/>\n<b/>\n"),
       "<g class=\"bars\" stroke=\"black\">\n<a/>\n<b/>\n</g>\n"},
      {svg::group().around(""), "<g>\n</g>\n"},
      {svg::rect(1, 2).holding(svg::tooltip("[0, 0.1): 7")),
       "<rect x=\"1.00\" y=\"2.00\"><title>[0, 0.1): 7</title></rect>\n"},
      {svg::path(svg::path_data().to(1, 2).to(3, 4).move(5, 6).line(7, 8).text()).closed(),
       "<path d=\"M1.00 2.00L3.00 4.00M5.00 6.00L7.00 8.00\"/>\n"},
      {svg::path(svg::path_data().move(0, 1).vertical(9).horizontal(-2).text()).closed(),
       "<path d=\"M0.00 1.00V9.00H-2.00\"/>\n"},
  };
  for (const auto& c : cases) {
    // The expected text identifies the failing row.
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(c.bytes, c.built);
  }
}

// Apostrophes and UTF-8 bytes pass unchanged; text that looks like an entity is still escaped.
TEST(SvgElement, EscapesWhatWouldBreakTheMarkup) {
  EXPECT_EQ("a&amp;b &lt;c&gt; &quot;d&quot; 'e' \xcf\x83",
            svg::escaped("a&b <c> \"d\" 'e' \xcf\x83"));
  EXPECT_EQ("&amp;#963;", svg::escaped("&#963;"));  // a file named so is no entity
  EXPECT_EQ("", svg::escaped(""));
}

// The title is escaped, and the page sizes carry no decimals.
TEST(SvgPage, OpensWithTheMarkThenTheSizedPageAndClosesIt) {
  const std::string page = svg::page_start("<!-- mark -->\n", {640, 380}, "runs \"a\" & b");
  EXPECT_EQ(
      "<!-- mark -->\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"380\" viewBox=\"0 0 640 "
      "380\" font-family=\"sans-serif\" font-size=\"12\">\n"
      "<title>runs &quot;a&quot; &amp; b</title>\n"
      "<rect x=\"0\" y=\"0\" width=\"640\" height=\"380\" fill=\"white\"/>\n",
      page);
  EXPECT_EQ("</svg>\n", svg::page_end());
}

// The rows cover 0, the edges 5/6 and 250/251, and values beyond 32 bits.
TEST(SvgAxisSteps, AreOneTwoOrFiveTimesAPowerOfTen) {
  const struct {
    std::int64_t most, step;
  } counts[] = {
      {0, 1},    {1, 1},    {5, 1},     {6, 2},           {10, 2},
      {11, 5},   {25, 5},   {26, 10},   {50, 10},         {51, 20},
      {249, 50}, {250, 50}, {251, 100}, {999999, 200000}, {5000000000001, 2000000000000},
  };
  for (const auto& c : counts) {
    SCOPED_TRACE(c.most);
    EXPECT_EQ(c.step, svg::count_step(c.most));
    // Checks the documented property as well as the exact value.
    EXPECT_LE(c.most, 5 * c.step);  // at most five steps reach it
  }
  const struct {
    double raw, step;
  } reals[] = {
      {0.3, 0.5}, {1, 1},    {1.4, 2}, {2, 2},      {2.0000000001, 2},  // within rounding: 2
      {2.01, 5},  {5.5, 10}, {7, 10},  {0.07, 0.1}, {0.0123, 0.02},    {25.7, 50},
  };
  // Since power comes from pow and log10, the results are compared within a few ulps rather than
  // exactly.
  for (const auto& c : reals) {
    SCOPED_TRACE(c.raw);
    EXPECT_DOUBLE_EQ(c.step, svg::round_step(c.raw));
  }
}

}  // namespace
