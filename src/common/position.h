// Typed 1-based rows and columns, so that a row cannot go where a column
// belongs, nor the two change places. They also give sizes: a terminal of
// Row{25} rows has 25 as its last row.
#pragma once

#include <compare>
#include <cstddef>
#include <ostream>

namespace velquora {

template <typename Tag>
class Coordinate {
 public:
  constexpr explicit Coordinate(int value) : value_(value) {}

  constexpr int value() const { return value_; }
  // The 0-based index of the same cell in an array.
  constexpr std::size_t index() const { return static_cast<std::size_t>(value_ - 1); }

  constexpr auto operator<=>(const Coordinate&) const = default;
  constexpr Coordinate operator+(int count) const { return Coordinate(value_ + count); }
  constexpr Coordinate operator-(int count) const { return Coordinate(value_ - count); }
  // How many rows (columns) lie between the two.
  constexpr int operator-(Coordinate other) const { return value_ - other.value_; }
  constexpr Coordinate& operator++() {
    ++value_;
    return *this;
  }

 private:
  int value_;
};

// For test failures: the plain number.
template <typename Tag>
void PrintTo(const Coordinate<Tag>& coordinate, std::ostream* out) {
  *out << coordinate.value();
}

using Row = Coordinate<struct RowTag>;
using Col = Coordinate<struct ColTag>;

}  // namespace velquora
