// What the fuzz targets of the scripting commands check every text they
// write against: UTF-8 that a terminal shows and never obeys, JSON that any
// reader takes, and a name as each output shows it. Written here from the
// standards and the code page's glyph table, not from the code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "frontend/console/cp437.h"

namespace velquora::fuzz {

// The code points of valid UTF-8 (shortest forms, no surrogates, at most
// U+10FFFF), or nothing for any other bytes.
inline std::optional<std::u32string> DecodeUtf8(std::string_view text) {
  std::u32string points;
  for (std::size_t k = 0; k < text.size();) {
    const auto lead = static_cast<unsigned char>(text[k]);
    const int extra = lead < 0x80                   ? 0
                      : lead >= 0xC2 && lead < 0xE0 ? 1
                      : lead >= 0xE0 && lead < 0xF0 ? 2
                      : lead >= 0xF0 && lead < 0xF5 ? 3
                                                    : -1;
    if (extra < 0 || k + static_cast<std::size_t>(extra) >= text.size()) return std::nullopt;
    char32_t point = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int m = 1; m <= extra; ++m) {
      const auto next = static_cast<unsigned char>(text[k + static_cast<std::size_t>(m)]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      point = point << 6 | (next & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (point < kLeast[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
      return std::nullopt;
    }
    points += point;
    k += 1 + static_cast<std::size_t>(extra);
  }
  return points;
}

// Whether a terminal shows every character of the text and takes none as a
// command: valid UTF-8 without C0 controls (tab aside when allowed), DEL,
// C1 controls or the invisible format characters.
inline bool IsShowable(std::string_view text, bool tab_allowed = false) {
  const std::optional<std::u32string> points = DecodeUtf8(text);
  if (!points) return false;
  for (const char32_t point : *points) {
    if (point == U'\t' && tab_allowed) continue;
    if (point < 0x20 || (point >= 0x7F && point < 0xA0)) return false;
    // Shown as nothing, or as a line break where none is seen.
    if (point == 0xAD || (point >= 0x200B && point <= 0x200D) || point == 0x2028 ||
        point == 0x2029 || point == 0xFEFF)
      return false;
  }
  return true;
}

// The UTF-8 bytes of a code point.
inline void PutUtf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | point >> 6);
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | point >> 12);
    out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | point >> 18);
    out += static_cast<char>(0x80 | (point >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

// The parts of a text between the dividers, empty ones included.
inline std::vector<std::string_view> Split(std::string_view text, char divider) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(divider, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// A JSON value (RFC 8259), read strictly: what the writer must give.
struct Json {
  using Object = std::map<std::string, Json>;
  using Array = std::vector<Json>;
  std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<Array>,
               std::shared_ptr<Object>>
      value;
  // The number's text as written, to tell integers from fractions.
  std::string number_text;

  const std::string* String() const { return std::get_if<std::string>(&value); }
  const double* Number() const { return std::get_if<double>(&value); }
  const Array* AsArray() const {
    const auto* array = std::get_if<std::shared_ptr<Array>>(&value);
    return array ? array->get() : nullptr;
  }
  const Object* AsObject() const {
    const auto* object = std::get_if<std::shared_ptr<Object>>(&value);
    return object ? object->get() : nullptr;
  }
  // The member `name` of an object, or nullptr.
  const Json* operator[](const std::string& name) const {
    const Object* object = AsObject();
    if (object == nullptr) return nullptr;
    const auto found = object->find(name);
    return found == object->end() ? nullptr : &found->second;
  }
};

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // The one value the whole text holds (blanks around it allowed).
  std::optional<Json> ReadWhole() {
    std::optional<Json> value = Value(0);
    SkipBlanks();
    if (!value || at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  static constexpr int kDeepest = 64;

  void SkipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }
  bool Take(char c) {
    SkipBlanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool TakeWord(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  std::optional<Json> Value(int depth) {
    if (depth > kDeepest) return std::nullopt;
    SkipBlanks();
    if (at_ >= text_.size()) return std::nullopt;
    Json json;
    const char c = text_[at_];
    if (c == '{') return ObjectValue(depth);
    if (c == '[') return ArrayValue(depth);
    if (c == '"') {
      std::optional<std::string> text = StringValue();
      if (!text) return std::nullopt;
      json.value = std::move(*text);
      return json;
    }
    if (TakeWord("true")) return json.value = true, json;
    if (TakeWord("false")) return json.value = false, json;
    if (TakeWord("null")) return json.value = nullptr, json;
    return NumberValue();
  }

  std::optional<Json> ObjectValue(int depth) {
    auto object = std::make_shared<Json::Object>();
    ++at_;
    if (!Take('}')) {
      do {
        SkipBlanks();
        if (at_ >= text_.size() || text_[at_] != '"') return std::nullopt;
        std::optional<std::string> name = StringValue();
        if (!name || !Take(':')) return std::nullopt;
        std::optional<Json> member = Value(depth + 1);
        if (!member || !object->emplace(std::move(*name), std::move(*member)).second) {
          return std::nullopt;  // a name twice is legal JSON, but never ours
        }
      } while (Take(','));
      if (!Take('}')) return std::nullopt;
    }
    Json json;
    json.value = std::move(object);
    return json;
  }

  std::optional<Json> ArrayValue(int depth) {
    auto array = std::make_shared<Json::Array>();
    ++at_;
    if (!Take(']')) {
      do {
        std::optional<Json> element = Value(depth + 1);
        if (!element) return std::nullopt;
        array->push_back(std::move(*element));
      } while (Take(','));
      if (!Take(']')) return std::nullopt;
    }
    Json json;
    json.value = std::move(array);
    return json;
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  std::optional<Json> NumberValue() {
    const std::size_t start = at_;
    auto digits = [&] {
      const std::size_t from = at_;
      while (at_ < text_.size() && IsDigit(text_[at_]))
        ++at_;
      return at_ > from;
    };
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    if (at_ < text_.size() && text_[at_] == '0') {
      ++at_;
    } else if (!digits()) {
      return std::nullopt;
    }
    if (at_ < text_.size() && text_[at_] == '.' && (++at_, !digits())) return std::nullopt;
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (!digits()) return std::nullopt;
    }
    Json json;
    json.number_text = std::string(text_.substr(start, at_ - start));
    json.value = std::stod(json.number_text);
    return json;
  }

  std::optional<unsigned> Hex4() {
    if (at_ + 4 > text_.size()) return std::nullopt;
    unsigned value = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text_[at_++];
      const int digit = IsDigit(c)             ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
  }

  // The string's text, its escapes decoded; its raw bytes must be valid
  // UTF-8 without control characters.
  std::optional<std::string> StringValue() {
    ++at_;
    std::string out;
    std::size_t raw_from = at_;
    auto flush_raw = [&] {
      const std::string_view raw = text_.substr(raw_from, at_ - raw_from);
      if (!DecodeUtf8(raw)) return false;
      out += raw;
      return true;
    };
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c == '"') {
        if (!flush_raw()) return std::nullopt;
        ++at_;
        return out;
      }
      if (c != '\\') {
        ++at_;
        continue;
      }
      if (!flush_raw() || ++at_ >= text_.size()) return std::nullopt;
      const char escape = text_[at_++];
      static constexpr std::string_view kFrom = "\"\\/bfnrt", kTo = "\"\\/\b\f\n\r\t";
      if (const std::size_t simple = kFrom.find(escape); simple != std::string_view::npos) {
        out += kTo[simple];
      } else if (escape == 'u') {
        std::optional<unsigned> unit = Hex4();
        if (!unit) return std::nullopt;
        char32_t point = *unit;
        if (point >= 0xD800 && point <= 0xDBFF) {
          if (!TakeWord("\\u")) return std::nullopt;
          const std::optional<unsigned> low = Hex4();
          if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
          point = 0x10000 + ((point - 0xD800) << 10) + (*low - 0xDC00);
        } else if (point >= 0xDC00 && point <= 0xDFFF) {
          return std::nullopt;
        }
        PutUtf8(out, point);
      } else {
        return std::nullopt;
      }
      raw_from = at_;
    }
    return std::nullopt;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// Names as the scripting commands give them back, worked out from the code
// points given rather than through the program's converter.

// The control code 1-31 or 127 whose glyph on the PC screen this is.
inline std::optional<char32_t> ControlOfGlyph(char32_t point) {
  for (unsigned code = 1; code < 128; code = code == 31 ? 127 : code + 1) {
    if (Cp437ToUnicode(static_cast<std::uint8_t>(code)) == point) return code;
  }
  return std::nullopt;
}

inline std::string Utf8Of(const std::u32string& points) {
  std::string out;
  for (const char32_t point : points)
    PutUtf8(out, point);
  return out;
}

// How standard output shows a name given as `field`: each control as the
// glyph the screen draws for it (a blank for 0), everything else as given.
inline std::string ShownName(std::string_view field) {
  std::u32string points = DecodeUtf8(field).value_or(U"");
  for (char32_t& point : points) {
    if (point < 0x20 || point == 0x7F) point = Cp437ToUnicode(static_cast<std::uint8_t>(point));
  }
  return Utf8Of(points);
}

// What JSON holds of it: the codes as the printer gets them, a glyph that
// stands for a control as that control.
inline std::string JsonName(std::string_view field) {
  std::u32string points = DecodeUtf8(field).value_or(U"");
  for (char32_t& point : points) {
    if (const std::optional<char32_t> control = ControlOfGlyph(point)) point = *control;
  }
  return Utf8Of(points);
}

}  // namespace velquora::fuzz
