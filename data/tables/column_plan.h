#pragma once

// What each column position of a row holds, worked out once for all the rows of one shape.

#include <array>
#include <cstddef>
#include <cstdint>

#include "data/tables/table_common.h"

namespace tmb {

// The columns of the last shape a row reader met. A file's rows mostly repeat one shape, so the reader
// tells its columns apart by name only at the first row of each.
template <class Column, size_t N = 48>
class TMBColumnPlan {
 public:
  // The column of each position of the row, or nullptr when the row is to be read name by name (a row
  // of no shape, or one too wide for the plan).
  template <class ColumnOf>
  const Column* For(const TMBTableRow& row, ColumnOf&& columnOf) {
    if (row.shape() == 0 || row.size() > N) return nullptr;
    if (row.shape() != shape_) {
      size_t k = 0;
      for (TMBTableAttribute a = row.first_attribute(); a; a = a.next_attribute())
        columns_[k++] = columnOf(TMBColumnName(a.name()));
      shape_ = row.shape();
    }
    return columns_.data();
  }

 private:
  uint64_t shape_ = 0;
  std::array<Column, N> columns_{};
};

}  // namespace tmb
