// The one way the inspector writes SVG: elements with their attributes in
// the order given, escaping, the page around them, and the round steps of
// an axis. Every picture writes its measures with two decimals, so that
// the same picture is the same bytes on every run and every system.

#ifndef ZEL_INSPECT_SVG_H
#define ZEL_INSPECT_SVG_H

#include <cstdint>
#include <string>
#include <string_view>

namespace svg {

// A measure as the pictures write it: two decimals ("320.00", "-0.50").
std::string number(double v);

// text with &, <, > and " written as XML entities: for text that comes
// from the user, a file name. The pictures' own text is markup already and
// may hold entities such as "&#963;".
std::string escaped(std::string_view text);

// One element, its attributes written in the order they are set; the
// class, when given, comes first whenever it is set, as a reader of the
// picture looks for it there.
class element {
 public:
  explicit element(std::string_view name) : name_(name) {}

  element& in_class(std::string_view name);
  element& set(std::string_view attribute, double value);  // two decimals
  element& set(std::string_view attribute, std::string_view value);

  // <name ...>, for an element whose end is written far below it (the
  // page's).
  std::string start() const;
  // <name .../>, alone and as a line of the picture.
  std::string tag() const;
  std::string closed() const { return tag() + "\n"; }
  // <name ...>content</name> on one line.
  std::string holding(std::string_view content) const;
  // <name ...>, the lines, </name>: a group and its members.
  std::string around(std::string_view lines) const;

 private:
  std::string name_;
  std::string class_;
  std::string attributes_;
};

element line(double x1, double y1, double x2, double y2);
element circle(double cx, double cy);  // its r to set
element circle(double cx, double cy, double r);
element rect(double x, double y);  // its width and height to set
element rect(double x, double y, double width, double height);
// A text element anchored at (x, y): "start", "middle" or "end".
element text(double x, double y, std::string_view anchor);
element group(std::string_view cls = "");  // <g>, in class cls when given
element path(std::string_view d);

// The tooltip of a shape: <title>text</title>, inside it.
std::string tooltip(std::string_view text);

// The d of a path: moves, lines, and vertical and horizontal lines.
class path_data {
 public:
  path_data& move(double x, double y) { return step('M', x, y); }
  path_data& line(double x, double y) { return step('L', x, y); }
  // A line to (x, y) that moves when the path is still empty.
  path_data& to(double x, double y) { return step(d_.empty() ? 'M' : 'L', x, y); }
  path_data& vertical(double y);
  path_data& horizontal(double x);
  const std::string& text() const { return d_; }

 private:
  path_data& step(char command, double x, double y);
  std::string d_;
};

// A page's size in pixels.
struct page_size {
  int width = 0;
  int height = 0;
};

// The start of one of the inspector's pictures: opening (the lines that
// mark it as the inspector's), the svg element of the page's size with the
// labels' font, its title (escaped here) and a white background.
std::string page_start(std::string_view opening, page_size page, std::string_view title);
std::string page_end();

// The steps of an axis: 1, 2 or 5 times a power of ten. count_step is the
// smallest that reaches most in at most five steps, in whole numbers;
// round_step the smallest not below raw.
std::int64_t count_step(std::int64_t most);
double round_step(double raw);

}  // namespace svg

#endif  // ZEL_INSPECT_SVG_H
