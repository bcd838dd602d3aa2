#pragma once

// The record the codec fuzz targets read: every kind of value the tables support, a tagged union
// and a fieldless enumeration among them.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zembra/codec/codec.hpp"
#include "zembra/core/config/ocr.hpp"
#include "zembra/types/bounding_box.hpp"
#include "zembra/types/ocr_elements.hpp"

namespace zembra::fuzzing {

struct FuzzRecord {
  std::string name;
  std::optional<std::uint32_t> page;
  std::vector<types::BoundingBox> boxes;
  types::OcrElementLevel level = types::OcrElementLevel::Line;
  std::vector<std::uint8_t> data;
  utils::InsertionOrderedMap<std::string, codec::JsonValue> extra;
  std::optional<core::config::OcrStrategy> strategy;
  std::vector<std::pair<std::int64_t, double>> pairs;
};

}  // namespace zembra::fuzzing

template <>
inline constexpr auto zembra::codec::record_table<zembra::fuzzing::FuzzRecord> =
    zembra::codec::record<zembra::fuzzing::FuzzRecord>(
        "FuzzRecord", field("name", &fuzzing::FuzzRecord::name).alias("title"),
        field("page", &fuzzing::FuzzRecord::page).skip_if_absent(),
        field("boxes", &fuzzing::FuzzRecord::boxes).skip_if_empty().or_default_in_array(),
        field("level", &fuzzing::FuzzRecord::level).or_default(),
        field("data", &fuzzing::FuzzRecord::data).or_default(),
        field("extra", &fuzzing::FuzzRecord::extra).skip_if_empty().or_default_in_array(),
        field("strategy", &fuzzing::FuzzRecord::strategy).skip_if_absent().or_default_in_array(),
        field("pairs", &fuzzing::FuzzRecord::pairs).or_default_in_array());
