// The SVG chart of one or two people, whole and handed on in pieces.
//
// The input gives the people (any code-page-437 codes for a name, any
// birth day the calendar counts), a first day, a number of days and today.
// The picture must be well-formed XML (read here strictly, from the
// standard's rules: one root, nesting, quoted attributes, entities, the
// characters XML allows) with nothing to fetch or run (no script, link,
// image or event attribute); its root an svg element of the SVG namespace;
// its title the names as their glyphs and the span's first and last ISO
// dates (by the tests' own calendar); each person's three curves in their
// colours, in order, each a path of evenly spaced points from the plot's
// left edge to its right (one day alone a short level mark in its middle),
// every point within rounding of 100 sin(2 pi days alive / length), worked
// out here in long double from the days alive whole; a dot on the zero line
// for every day a person's cycle crosses zero, and no other; the dates along
// the bottom the span's days at an even step from its first, each under its
// day, and the last; a line at today when it is one of the days. Handed on
// in pieces, the pieces up to a failed write are the picture's beginning.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "frontend/console/cp437.h"
#include "frontend/scripting/svg_chart.h"
#include "frontend/scripting/text_stream.h"
#include "fuzz_check.h"
#include "text_checks.h"
#include "typed_words.h"

namespace velquora::fuzz {
namespace {

constexpr int kLengths[] = {23, 28, 33};
constexpr std::string_view kCycleNames[] = {"physical", "emotional", "intellectual"};
constexpr double kLeft = 70, kHeight = 300;
constexpr std::string_view kColours[] = {"#d55e00", "#009e73", "#332288"};

// An XML element as read: its name, attributes, character data (entities
// decoded, children's left out) and children.
struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;
  std::vector<std::unique_ptr<Element>> children;
};

// XML 1.0 well-formedness, for what an SVG writer gives: a declaration,
// one root element, elements, attributes, character data, comments and
// the predefined and numeric entities; anything else is refused.
class XmlReader {
 public:
  explicit XmlReader(std::string_view text) : text_(text) {}

  std::unique_ptr<Element> ReadDocument() {
    if (!AllCharacters(text_)) return nullptr;
    if (text_.starts_with("<?xml ")) {
      const std::size_t end = text_.find("?>");
      if (end == std::string_view::npos) return nullptr;
      at_ = end + 2;
    }
    SkipMisc();
    std::unique_ptr<Element> root = ReadElement(0);
    SkipMisc();
    return root && at_ == text_.size() ? std::move(root) : nullptr;
  }

 private:
  static constexpr int kDeepest = 32;

  // The characters XML allows, in valid UTF-8.
  static bool AllCharacters(std::string_view text) {
    const std::optional<std::u32string> points = DecodeUtf8(text);
    if (!points) return false;
    for (const char32_t c : *points) {
      const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                           (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000;
      if (!allowed) return false;
    }
    return true;
  }
  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  static bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
  }
  static bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  }

  void SkipSpace() {
    while (at_ < text_.size() && IsSpace(text_[at_]))
      ++at_;
  }
  bool Take(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  // Blanks and comments between the parts of the document.
  void SkipMisc() {
    for (;;) {
      SkipSpace();
      if (!text_.substr(at_).starts_with("<!--") || !SkipComment()) return;
    }
  }
  bool SkipComment() {
    const std::size_t end = text_.find("--", at_ + 4);
    if (end == std::string_view::npos || text_.substr(end, 3) != "-->") return false;
    at_ = end + 3;
    return true;
  }
  std::optional<std::string> Name() {
    const std::size_t start = at_;
    if (at_ >= text_.size() || !IsNameStart(text_[at_])) return std::nullopt;
    while (at_ < text_.size() && IsNameChar(text_[at_]))
      ++at_;
    return std::string(text_.substr(start, at_ - start));
  }

  // After '&': a predefined or numeric entity, appended decoded.
  bool Entity(std::string& out) {
    static constexpr std::string_view kNames[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
    static constexpr char kChars[] = {'&', '<', '>', '"', '\''};
    for (std::size_t k = 0; k < std::size(kNames); ++k) {
      if (Take(kNames[k])) return out += kChars[k], true;
    }
    if (!Take("#")) return false;
    const bool hex = Take("x");
    const std::size_t end = text_.find(';', at_);
    if (end == std::string_view::npos || end == at_ || end - at_ > 8) return false;
    char32_t point = 0;
    for (const char c : text_.substr(at_, end - at_)) {
      const int digit = c >= '0' && c <= '9'          ? c - '0'
                        : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                      : -1;
      if (digit < 0) return false;
      point = point * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    at_ = end + 1;
    std::string bytes;
    PutUtf8(bytes, point);
    if (point > 0x10FFFF || !AllCharacters(bytes)) return false;
    out += bytes;
    return true;
  }

  bool Attribute(Element& element) {
    const std::optional<std::string> name = Name();
    SkipSpace();
    if (!name || !Take("=")) return false;
    SkipSpace();
    if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\'')) return false;
    const char quote = text_[at_++];
    std::string value;
    for (;;) {
      if (at_ >= text_.size() || text_[at_] == '<') return false;
      const char c = text_[at_++];
      if (c == quote) break;
      if (c == '&') {
        if (!Entity(value)) return false;
      } else {
        value += c;
      }
    }
    return element.attributes.emplace(*name, std::move(value)).second;
  }

  std::unique_ptr<Element> ReadElement(int depth) {
    if (depth > kDeepest || !Take("<")) return nullptr;
    auto element = std::make_unique<Element>();
    std::optional<std::string> name = Name();
    if (!name) return nullptr;
    element->name = std::move(*name);
    for (;;) {
      const std::size_t before = at_;
      SkipSpace();
      if (Take("/>")) return element;
      if (Take(">")) break;
      if (at_ == before || !Attribute(*element)) return nullptr;
    }
    for (;;) {
      if (at_ >= text_.size()) return nullptr;
      if (Take("</")) {
        const std::optional<std::string> end = Name();
        SkipSpace();
        if (!end || *end != element->name || !Take(">")) return nullptr;
        return element;
      }
      if (text_.substr(at_).starts_with("<!--")) {
        if (!SkipComment()) return nullptr;
      } else if (text_[at_] == '<') {
        std::unique_ptr<Element> child = ReadElement(depth + 1);
        if (!child) return nullptr;
        element->children.push_back(std::move(child));
      } else if (text_[at_] == '&') {
        ++at_;
        if (!Entity(element->text)) return nullptr;
      } else {
        if (text_.substr(at_).starts_with("]]>")) return nullptr;
        element->text += text_[at_++];
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

struct Input {
  std::vector<ChartPerson> people;
  std::int64_t first_day = 0;
  int days = 1;
  std::int64_t today = 0;
  int stop_after = 0;  // pieces handed on before a failed write, 0 for none
};

Input ReadInput(FuzzedDataProvider& input) {
  Input read;
  const int people = input.ConsumeBool() ? 2 : 1;
  for (int p = 0; p < people; ++p) {
    ChartPerson person;
    person.name = input.ConsumeRandomLengthString(255);
    if (person.name.empty()) person.name = "A";
    person.birth_day_number = input.ConsumeIntegralInRange<std::int64_t>(kFirstDay, kLastDay);
    read.people.push_back(std::move(person));
  }
  // Mostly short spans, where each day has its label and the most points;
  // at times long ones, where they thin out (each costs its points' time).
  const int range = input.ConsumeIntegralInRange(0, 63);
  read.days = range == 0  ? input.ConsumeIntegralInRange(1, 5000)
              : range < 4 ? input.ConsumeIntegralInRange(1, 800)
                          : input.ConsumeIntegralInRange(1, 120);
  read.first_day = input.ConsumeIntegralInRange<std::int64_t>(kFirstDay, kLastDay - read.days + 1);
  // Today mostly among the days or next to them.
  read.today = read.first_day + input.ConsumeIntegralInRange<std::int64_t>(-2, read.days + 1);
  read.stop_after = input.ConsumeIntegralInRange(0, 40);
  return read;
}

// What is written, gathered whole; or handed on at every chance, failing
// after `stop_after` pieces.
class Gathered : public TextStream {
 public:
  explicit Gathered(int stop_after = -1) : stop_after_(stop_after) {}
  std::string& out() override { return out_; }
  bool FlushIfFull() override {
    if (stop_after_ < 0) return true;
    handed_ += out_;
    out_.clear();
    return stop_after_ == 0 || ++pieces_ < stop_after_;
  }
  const std::string& handed() const { return handed_; }

 private:
  std::string out_, handed_;
  int stop_after_ = -1;
  int pieces_ = 0;
};

std::string Glyphs(std::string_view codes) {
  std::string utf8;
  for (const char code : codes)
    PutUtf8(utf8, Cp437ToUnicode(static_cast<std::uint8_t>(code)));
  return utf8;
}

std::string Describe(const Input& input) {
  std::string text = "first " + std::to_string(input.first_day) + " days " +
                     std::to_string(input.days) + " births";
  for (const ChartPerson& person : input.people)
    text += " " + std::to_string(person.birth_day_number);
  return text + " today " + std::to_string(input.today);
}

// An attribute's value, "" when it has none.
std::string AttributeOf(const Element& element, const std::string& name) {
  const auto found = element.attributes.find(name);
  return found == element.attributes.end() ? "" : found->second;
}

double NumberOf(const Element& element, const std::string& attribute, const std::string& what) {
  const auto found = element.attributes.find(attribute);
  FUZZ_CHECK(found != element.attributes.end(), what + ": no " + attribute);
  char* end = nullptr;
  const double value = std::strtod(found->second.c_str(), &end);
  FUZZ_CHECK(end != found->second.c_str() && *end == '\0', what + ": " + found->second);
  return value;
}

// Nothing to fetch or run, anywhere in the picture.
void CheckSelfContained(const Element& element, const std::string& what) {
  static constexpr std::string_view kRefused[] = {"script", "image",  "use",  "foreignObject",
                                                  "a",      "iframe", "style"};
  for (const std::string_view refused : kRefused)
    FUZZ_CHECK(element.name != refused, what + ": <" + element.name + ">");
  for (const auto& [name, value] : element.attributes) {
    FUZZ_CHECK(!name.starts_with("on") && name.find("href") == std::string::npos &&
                   value.find("url(") == std::string::npos,
               what + ": " + name + "=" + value);
  }
  for (const auto& child : element.children)
    CheckSelfContained(*child, what);
}

// A path's points: "M x y", then "L x y", divided by blanks.
std::vector<std::pair<double, double>> PointsOf(const std::string& data, const std::string& what) {
  std::vector<std::pair<double, double>> points;
  const char* at = data.c_str();
  for (;;) {
    while (*at == ' ' || *at == '\n')
      ++at;
    if (*at == '\0') return points;
    FUZZ_CHECK(*at == (points.empty() ? 'M' : 'L'), what + ": " + std::string(at).substr(0, 20));
    ++at;
    char* end = nullptr;
    const double x = std::strtod(at, &end);
    FUZZ_CHECK(end != at && *end == ' ', what);
    at = end;
    const double y = std::strtod(at, &end);
    FUZZ_CHECK(end != at, what);
    at = end;
    points.emplace_back(x, y);
  }
}

// Where the picture puts things: the plot's left edge and width, its top,
// and the x of each day (one day alone in the middle).
struct Plot {
  double width = 0, top = 0;
  int days = 1;
  double DayWidth() const { return width / std::max(days - 1, 1); }
  double XOf(long double day) const {
    if (days == 1) return kLeft + width / 2;
    return kLeft + static_cast<double>(day) * DayWidth();
  }
  double YOf(long double value) const {
    return top + (1 - static_cast<double>(value)) / 2 * kHeight;
  }
};

bool Near(double a, double b) {
  return std::fabs(a - b) <= 0.05 + 1e-6;
}

// One curve: evenly spaced from the left edge to the right, each point on
// the sine of the days alive at its place; one day alone a level mark
// across its middle.
void CheckCurve(const Element& path, std::int64_t alive_first, int length, const Plot& plot,
                const std::string& what) {
  const auto points = PointsOf(path.attributes.at("d"), what);
  auto value_at = [&](long double t) {
    return std::sin(2 * std::numbers::pi_v<long double> *
                    (static_cast<long double>(alive_first) + t) / length);
  };
  if (plot.days == 1) {
    const double y = plot.YOf(value_at(0));
    FUZZ_CHECK(points.size() == 2 && Near(points[0].second, y) && Near(points[1].second, y) &&
                   Near(points[0].first + points[1].first, 2 * plot.XOf(0)) &&
                   points[1].first - points[0].first >= 10,
               what + ": one day's mark");
    return;
  }
  const long steps = static_cast<long>(points.size()) - 1;
  const long spans = plot.days - 1;
  FUZZ_CHECK(steps >= spans && steps % spans == 0 && steps / spans <= 8, what);
  const long per_day = steps / spans;
  for (long k = 0; k <= steps; ++k) {
    const long double t = static_cast<long double>(k) / per_day;
    const double x = plot.XOf(t);
    const double y = plot.YOf(value_at(t));
    const auto& point = points[static_cast<std::size_t>(k)];
    FUZZ_CHECK(Near(point.first, x), what + ": x " + std::to_string(point.first) + " at step " +
                                         std::to_string(k) + ", not " + std::to_string(x));
    FUZZ_CHECK(Near(point.second, y), what + ": y " + std::to_string(point.second) + " at step " +
                                          std::to_string(k) + ", not " + std::to_string(y));
  }
}

// A zero of the curve, at a multiple of half its length, lies in the day
// from `alive` to `alive` + 1.
bool HasZeroWithin(std::int64_t alive, int length) {
  const std::int64_t first = (2 * alive + length - 1) / length;  // in half lengths
  return first * length < 2 * (alive + 1);
}

// Every element under `element` named `name`, in document order.
void Collect(const Element& element, std::string_view name, std::vector<const Element*>& found) {
  for (const auto& child : element.children) {
    if (child->name == name) found.push_back(child.get());
    Collect(*child, name, found);
  }
}

// The dots on the zero line: one for each person, cycle and day alive on
// which the cycle crosses zero, at that day's x.
void CheckDots(const Element& root, const Input& input, const Plot& plot, const std::string& what) {
  std::set<std::tuple<std::size_t, std::size_t, std::int64_t>> expected, drawn;
  for (std::size_t p = 0; p < input.people.size(); ++p) {
    for (int day = 0; day < input.days; ++day) {
      const std::int64_t alive = input.first_day + day - input.people[p].birth_day_number;
      for (std::size_t k = 0; alive >= 0 && k < 3; ++k) {
        if (HasZeroWithin(alive, kLengths[k])) expected.emplace(p, k, day);
      }
    }
  }
  std::vector<const Element*> circles;
  Collect(root, "circle", circles);
  for (const Element* circle : circles) {
    const std::string classes = AttributeOf(*circle, "class");
    std::size_t cycle = 3;
    for (std::size_t k = 0; k < 3; ++k) {
      if (classes == "critical " + std::string(kCycleNames[k])) cycle = k;
    }
    const std::string person = AttributeOf(*circle, "data-person");
    FUZZ_CHECK(cycle < 3 && (person == "1" || (person == "2" && input.people.size() == 2)),
               what + ": circle " + classes + " " + person);
    FUZZ_CHECK(Near(NumberOf(*circle, "cy", what), plot.YOf(0)), what + ": dot off zero");
    const double cx = NumberOf(*circle, "cx", what);
    const auto day = plot.days == 1 ? 0 : std::lround((cx - kLeft) / plot.DayWidth());
    FUZZ_CHECK(Near(cx, plot.XOf(day)), what + ": dot between days");
    FUZZ_CHECK(drawn.emplace(person == "1" ? 0 : 1, cycle, day).second, what + ": a dot twice");
  }
  FUZZ_CHECK(drawn == expected, what + ": " + std::to_string(drawn.size()) + " dots, not " +
                                    std::to_string(expected.size()));
}

// The dates along the bottom: every day while a label has room under it,
// else every week or every few weeks, as few as give it room; and the
// last, which one too close before it gives way to.
void CheckDateLabels(const Element& root, const Input& input, const Plot& plot,
                     const std::string& what) {
  std::vector<const Element*> texts, labels;
  Collect(root, "text", texts);
  for (const Element* text : texts) {
    if (text->attributes.contains("transform")) labels.push_back(text);
  }
  constexpr double kLabelRoom = 16;
  const double day_width = plot.DayWidth();
  const int every =
      day_width >= kLabelRoom ? 1 : 7 * static_cast<int>(std::ceil(kLabelRoom / (7 * day_width)));
  const int last = input.days - 1;
  std::vector<int> days;
  for (int day = 0; day <= last; day += every) {
    if (day == last || (last - day) * day_width >= kLabelRoom) days.push_back(day);
  }
  if (last % every != 0) days.push_back(last);
  FUZZ_CHECK(labels.size() == days.size(), what + ": " + std::to_string(labels.size()) +
                                               " labels, every " + std::to_string(every));
  for (std::size_t k = 0; k < labels.size(); ++k) {
    FUZZ_CHECK(Near(NumberOf(*labels[k], "x", what), plot.XOf(days[k])), what + ": label x");
    FUZZ_CHECK(labels[k]->text == IsoDateText(input.first_day + days[k]), what + ": label");
  }
}

void CheckPicture(const std::string& svg, const Input& input) {
  const std::string what = Describe(input);
  const std::unique_ptr<Element> root = XmlReader(svg).ReadDocument();
  FUZZ_CHECK(root != nullptr, what + ": not well-formed XML");
  FUZZ_CHECK(root->name == "svg" && AttributeOf(*root, "xmlns") == "http://www.w3.org/2000/svg",
             what);
  CheckSelfContained(*root, what);
  const std::int64_t last = input.first_day + input.days - 1;
  std::string title = "Biorhythm of " + Glyphs(input.people[0].name);
  if (input.people.size() == 2) title += " and " + Glyphs(input.people[1].name);
  title += ", " + IsoDateText(input.first_day);
  if (input.days > 1) title += " to " + IsoDateText(last);

  const Element* title_element = nullptr;
  std::vector<const Element*> paths, today_lines;
  Plot plot{.width = 0, .top = 0, .days = input.days};
  for (const auto& child : root->children) {
    if (child->name == "title") title_element = child.get();
    if (child->name == "path") paths.push_back(child.get());
    if (child->name == "line" && AttributeOf(*child, "class") == "today") {
      today_lines.push_back(child.get());
    }
    // The zero line runs across the plot, halfway down it.
    if (child->name == "line" && AttributeOf(*child, "stroke") == "#444444" &&
        AttributeOf(*child, "y1") == AttributeOf(*child, "y2")) {
      FUZZ_CHECK(NumberOf(*child, "x1", what) == kLeft, what);
      plot.width = NumberOf(*child, "x2", what) - kLeft;
      plot.top = NumberOf(*child, "y1", what) - kHeight / 2;
    }
  }
  FUZZ_CHECK(title_element && title_element->text == title, what + "\n" + title);
  FUZZ_CHECK(plot.width >= 720 - 0.05, what + ": plot " + std::to_string(plot.width));

  FUZZ_CHECK(paths.size() == 3 * input.people.size(), what);
  for (std::size_t k = 0; k < paths.size(); ++k) {
    const std::size_t person = k / 3, cycle = k % 3;
    const std::string curve = what + ", curve " + std::to_string(k);
    FUZZ_CHECK(AttributeOf(*paths[k], "stroke") == kColours[cycle] &&
                   AttributeOf(*paths[k], "class") == kCycleNames[cycle] &&
                   AttributeOf(*paths[k], "data-person") == std::to_string(person + 1) &&
                   AttributeOf(*paths[k], "fill") == "none" && paths[k]->attributes.contains("d"),
               curve);
    CheckCurve(*paths[k], input.first_day - input.people[person].birth_day_number, kLengths[cycle],
               plot, curve);
  }
  CheckDots(*root, input, plot, what);
  CheckDateLabels(*root, input, plot, what);

  const bool today_shown = input.today >= input.first_day && input.today <= last;
  FUZZ_CHECK(today_lines.size() == (today_shown ? 1U : 0U), what + ": today's line");
  if (today_shown) {
    FUZZ_CHECK(Near(NumberOf(*today_lines[0], "x1", what), plot.XOf(input.today - input.first_day)),
               what + ": today's line");
  }
}

}  // namespace
}  // namespace velquora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velquora;
  using namespace velquora::fuzz;
  FuzzedDataProvider provider(data, size);
  const Input input = ReadInput(provider);
  const ChartSpan span{input.people, input.first_day, input.days, input.today};
  Gathered whole;
  WriteSvgChart(span, SvgForm::kFile, whole);
  CheckPicture(whole.out(), input);

  // In pieces, the same beginning; once a write fails, nothing after it.
  Gathered pieces(input.stop_after);
  WriteSvgChart(span, SvgForm::kFile, pieces);
  FUZZ_CHECK(whole.out().starts_with(pieces.handed()), Describe(input));
  if (input.stop_after == 0) {
    FUZZ_CHECK(pieces.handed() + pieces.out() == whole.out(), Describe(input));
  }
  return 0;
}
