#pragma once

// What each column position of a row holds, worked out once for all the rows of one shape, from the ids
// the walk gives the names.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "data/tables/short_number.h"
#include "data/tables/table_common.h"

namespace tmb {

// The ids of the column names of a row of `shape`, handed over by the walk at hand on this thread, one
// a column in order: from 1, the same for the same name throughout the walk, so that a reader tells a
// name it met before by a number rather than by its bytes. Nullptr for a row of any other walk, or of
// no shape.
const uint32_t* TMBRowNameIds(uint64_t shape);
// A shape's number holds its walk's, unique in the run, above its place in the walk (from 1).
inline constexpr unsigned kTMBShapePlaceBits = 24;
// The walk a row of `shape` came from, of those that give ids.
inline uint64_t TMBRowShapeWalk(uint64_t shape) {
  return shape >> kTMBShapePlaceBits;
}

// The columns of the shapes a row reader met. A file's rows mostly repeat one shape, or take turns
// between a few, so the reader works out each shape's columns once. A shape it has not met is worked
// out from the walk's name ids where the row has them: each name is told apart by its bytes once a
// walk, so that a file whose rows name their columns in ever other orders costs a look-up a column.
template <class Column, size_t N = 48>
class TMBColumnPlan {
 public:
  // The column of each position of the row, or nullptr when the row is to be read name by name (a row
  // of no shape, or one too wide for the plan).
  template <class ColumnOf>
  const Column* For(const TMBTableRow& row, ColumnOf&& columnOf) {
    if (row.shape() == 0 || row.size() > N) return nullptr;
    if (row.shape() != shapes_[at_].shape) {
      // A walk numbers its shapes in turn: a slot by the number keeps the shapes of the walk apart.
      at_ = static_cast<size_t>(row.shape() % kShapes);
      if (shapes_[at_].shape != row.shape()) Learn(shapes_[at_], row, columnOf);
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
  static constexpr size_t kShapes = 32;
  static constexpr size_t kIds = 256;  // the names of a walk told by id; those after them by bytes
  struct Shape {
    uint64_t shape = 0;
    std::array<Column, N> columns{};
    std::array<uint8_t, 256> places{};
    bool unique = false;
  };

  template <class ColumnOf>
  void Learn(Shape& s, const TMBTableRow& row, ColumnOf&& columnOf) {
    const uint32_t* ids = TMBRowNameIds(row.shape());
    if (ids != nullptr && TMBRowShapeWalk(row.shape()) != walk_) {
      walk_ = TMBRowShapeWalk(row.shape());
      known_.fill(false);
    }
    size_t k = 0;
    s.places.fill(0);
    s.unique = true;
    for (TMBTableAttribute a = row.first_attribute(); a; a = a.next_attribute(), ++k) {
      const uint32_t id = ids != nullptr ? ids[k] : 0;
      Column column;
      if (id != 0 && id < kIds) {
        if (!known_[id]) {
          byId_[id] = columnOf(TMBColumnName(a.name()));
          known_[id] = true;
        }
        column = byId_[id];
      } else {
        column = columnOf(TMBColumnName(a.name()));
      }
      s.columns[k] = column;
      if (column == Column{}) continue;
      uint8_t& place = s.places[static_cast<uint8_t>(column)];
      if (place != 0) s.unique = false;
      place = static_cast<uint8_t>(k + 1);
    }
    s.shape = row.shape();
  }

  std::array<Shape, kShapes> shapes_{};
  size_t at_ = 0;  // the shape For was last given
  // The column of each name id of walk `walk_`, where `known_`.
  uint64_t walk_ = 0;
  std::array<Column, kIds> byId_{};
  std::array<bool, kIds> known_{};
};

// The first column of `row` named `name`, as the document's element gives it, or an empty one.
inline TMBTableAttribute TMBNamedColumn(const TMBTableRow& row, const char* name) {
  for (TMBTableAttribute a = row.first_attribute(); a; a = a.next_attribute())
    if (std::strcmp(a.name(), name) == 0) return a;
  return {};
}

// A number column's value in its short form, or true with `value` as it was when the row has no such
// column; false for any other text, which the strict readers then take.
inline bool ShortOrAbsent(const TMBTableAttribute& a, int32_t& value) {
  return !a || table_parse::ShortInt32(a.value(), a.valueView().size(), value);
}

}  // namespace tmb
