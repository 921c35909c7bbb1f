#pragma once

// What each column position of a row holds, worked out once for all the rows of one shape.

#include <array>
#include <cstddef>
#include <cstdint>

#include "data/tables/short_number.h"
#include "data/tables/table_common.h"

namespace tmb {

// The columns of the last shapes a row reader met. A file's rows mostly repeat one shape, or take turns
// between a few, so the reader tells its columns apart by name only at the first row of each.
template <class Column, size_t N = 48>
class TMBColumnPlan {
 public:
  // The column of each position of the row, or nullptr when the row is to be read name by name (a row
  // of no shape, or one too wide for the plan).
  template <class ColumnOf>
  const Column* For(const TMBTableRow& row, ColumnOf&& columnOf) {
    if (row.shape() == 0 || row.size() > N) return nullptr;
    if (row.shape() != shapes_[at_].shape) {
      size_t found = shapes_.size();
      for (size_t i = 0; i < shapes_.size(); ++i)
        if (shapes_[i].shape == row.shape()) found = i;
      if (found == shapes_.size()) {
        found = next_++ % shapes_.size();
        shapes_[found].Learn(row, columnOf);
      }
      at_ = found;
    }
    return shapes_[at_].columns.data();
  }

  // True when the shape For was last given names each column (but the first, unknown, kind) at most
  // once: each is then found at its place, without the walk over the row's attributes.
  bool Unique() const { return shapes_[at_].unique; }
  // The attribute of `column` in `row`, a row of the shape For was last given (that call returned the
  // columns), or an empty one when the shape has no such column.
  TMBTableAttribute Of(const TMBTableRow& row, Column column) const {
    const uint8_t place = shapes_[at_].places[static_cast<uint8_t>(column)];
    return place != 0 ? row.attribute(place - 1u) : TMBTableAttribute();
  }
  // The place of `column` in the shape, from 1, or 0 when it has none.
  size_t PlaceOf(Column column) const { return shapes_[at_].places[static_cast<uint8_t>(column)]; }

 private:
  static_assert(N < 256 && sizeof(Column) == 1, "places are kept in bytes");
  struct Shape {
    uint64_t shape = 0;
    std::array<Column, N> columns{};
    std::array<uint8_t, 256> places{};
    bool unique = false;

    template <class ColumnOf>
    void Learn(const TMBTableRow& row, ColumnOf&& columnOf) {
      size_t k = 0;
      places.fill(0);
      unique = true;
      for (TMBTableAttribute a = row.first_attribute(); a; a = a.next_attribute(), ++k) {
        const Column column = columnOf(TMBColumnName(a.name()));
        columns[k] = column;
        if (column == Column{}) continue;
        uint8_t& place = places[static_cast<uint8_t>(column)];
        if (place != 0) unique = false;
        place = static_cast<uint8_t>(k + 1);
      }
      shape = row.shape();
    }
  };
  std::array<Shape, 4> shapes_{};
  size_t at_ = 0;  // the shape For was last given
  size_t next_ = 0;
};

// A number column's value in its short form, or true with `value` as it was when the row has no such
// column; false for any other text, which the strict readers then take.
inline bool ShortOrAbsent(const TMBTableAttribute& a, int32_t& value) {
  return !a || table_parse::ShortInt32(a.value(), a.valueView().size(), value);
}

}  // namespace tmb
