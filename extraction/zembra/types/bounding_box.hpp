#pragma once

// An axis-aligned rectangle given by two opposite corners, in the page coordinates of whatever
// produced it. A plain value: no normalisation, no validation.

#include "zembra/codec/record.hpp"

namespace zembra::types {

struct BoundingBox {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;

  bool operator==(const BoundingBox&) const = default;
};

}  // namespace zembra::types

template <>
inline constexpr auto zembra::codec::record_table<zembra::types::BoundingBox> =
    zembra::codec::record<zembra::types::BoundingBox>(
        "BoundingBox", field("x0", &types::BoundingBox::x0), field("y0", &types::BoundingBox::y0),
        field("x1", &types::BoundingBox::x1), field("y1", &types::BoundingBox::y1));
