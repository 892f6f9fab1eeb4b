// The SVG elements, the page and the axis steps of the inspector's
// pictures.

#include "inspect/svg.h"

#include <cmath>

#include "inspect/number_text.h"

namespace svg {

// Measures always go out with two decimals; the tests expect 1e3 as "1000.00", -3.25 as "-3.25"
// and 0.006 as "0.01".
std::string number(double v) { return fixed_text(v, 2); }

// Only &, <, > and " are replaced; apostrophes and multi-byte UTF-8 pass through unchanged, and an
// empty view gives an empty string. An existing entity is escaped again ("&#963;" becomes
// "&amp;#963;"), so text must pass through here only once.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Replaces any earlier class; it is kept apart from attributes_ so that start() can write it
// first, whenever in_class was called.
element& element::in_class(std::string_view name) {
  class_ = name;
  return *this;
}

element& element::set(std::string_view attribute, double value) {
  return set(attribute, number(value));
}

// Each call appends, so setting one attribute twice writes it twice. Only the value is escaped;
// the attribute name is written as given.
element& element::set(std::string_view attribute, std::string_view value) {
  attributes_ += ' ';
  attributes_ += attribute;
  attributes_ += "=\"";
  attributes_ += escaped(value);
  attributes_ += '"';
  return *this;
}

// Leaves the tag open without ">" so that tag(), holding() and around() can close it their own
// way; an empty class, as from group(), writes no class attribute.
std::string element::start() const {
  std::string out = "<" + name_;
  if (!class_.empty()) out += " class=\"" + escaped(class_) + "\"";
  return out + attributes_;
}

std::string element::tag() const { return start() + "/>"; }

// content is not escaped, since it is markup such as a tooltip or "&#963;".
std::string element::holding(std::string_view content) const {
  return start() + ">" + std::string(content) + "</" + name_ + ">\n";
}

// The end tag follows lines directly, so each line must already end in a newline.
std::string element::around(std::string_view lines) const {
  return start() + ">\n" + std::string(lines) + "</" + name_ + ">\n";
}

// set returns an lvalue reference, so std::move turns the copy into a move of the built element.
element line(double x1, double y1, double x2, double y2) {
  return std::move(element("line").set("x1", x1).set("y1", y1).set("x2", x2).set("y2", y2));
}

element circle(double cx, double cy) {
  return std::move(element("circle").set("cx", cx).set("cy", cy));
}

element circle(double cx, double cy, double r) { return std::move(circle(cx, cy).set("r", r)); }

element rect(double x, double y) { return std::move(element("rect").set("x", x).set("y", y)); }

element rect(double x, double y, double width, double height) {
  return std::move(rect(x, y).set("width", width).set("height", height));
}

element text(double x, double y, std::string_view anchor) {
  return std::move(element("text").set("x", x).set("y", y).set("text-anchor", anchor));
}

element group(std::string_view cls) { return std::move(element("g").in_class(cls)); }

element path(std::string_view d) { return std::move(element("path").set("d", d)); }

// The text is not escaped here; callers pass markup.
std::string tooltip(std::string_view text) { return "<title>" + std::string(text) + "</title>"; }

// No separator is written between commands, giving for example "M1.00 2.00L3.00 4.00".
path_data& path_data::step(char command, double x, double y) {
  d_ += command + number(x) + " " + number(y);
  return *this;
}

path_data& path_data::vertical(double y) {
  d_ += "V" + number(y);
  return *this;
}

path_data& path_data::horizontal(double x) {
  d_ += "H" + number(x);
  return *this;
}

// Width and height are written as whole numbers, not through number(), and the same strings fill
// the viewBox. The output ends with the background rect; page_end() closes the svg element.
std::string page_start(std::string_view opening, page_size page, std::string_view title) {
  const std::string w = std::to_string(page.width);
  const std::string h = std::to_string(page.height);
  std::string out(opening);
  out += element("svg")
             .set("xmlns", "http://www.w3.org/2000/svg")
             .set("width", w)
             .set("height", h)
             .set("viewBox", "0 0 " + w + " " + h)
             .set("font-family", "sans-serif")
             .set("font-size", "12")
             .start() +
         ">\n";
  out += element("title").holding(escaped(title));
  out += element("rect")
             .set("x", "0")
             .set("y", "0")
             .set("width", w)
             .set("height", h)
             .set("fill", "white")
             .closed();
  return out;
}

std::string page_end() { return "</svg>\n"; }

// Tries 1, 2, 5 times 1, 10, 100 and so on until five steps cover most. For most = 251: 5, 10, 25,
// 50, 100 and 250 fall short, so 500 ≥ 251 returns 100. Any most of 5 or less gives 1.
std::int64_t count_step(std::int64_t most) {
  for (std::int64_t power = 1;; power *= 10) {
    for (std::int64_t m : {1, 2, 5}) {
      if (most <= 5 * m * power) return m * power;
    }
  }
}

// For raw = 25.7, power is 10: 10 and 20 are too small, and 50 is returned. The relative tolerance
// lets 2.0000000001 count as 2. If no multiple reaches raw, as for 7, the next power (10) is
// returned.
double round_step(double raw) {
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0}) {
    if (m * power >= raw * (1 - 1e-9)) return m * power;
  }
  return 10 * power;
}

}  // namespace svg
