#pragma once

// Text recognised by OCR with its place on the image: the element, its geometry (a rectangle or
// four corner points), the engine's confidences and rotation, and the element's layout level,
// which is also the lowest level the OCR element settings keep.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "zembra/codec/json_value.hpp"
#include "zembra/codec/record.hpp"
#include "zembra/utils/ordered_map.hpp"

namespace zembra::types {

enum class OcrElementLevel : std::uint8_t { Word, Line, Block, Page };

struct OcrBoundingGeometry {
  // In whole image pixels.
  struct Rectangle {
    std::uint32_t left;
    std::uint32_t top;
    std::uint32_t width;
    std::uint32_t height;
    bool operator==(const Rectangle&) const = default;
  };
  // Four corner points (x, y), in the producer's order.
  struct Quadrilateral {
    std::array<std::pair<std::uint32_t, std::uint32_t>, 4> points{};
    bool operator==(const Quadrilateral&) const = default;
  };
  std::variant<Rectangle, Quadrilateral> shape;

  bool operator==(const OcrBoundingGeometry&) const = default;
};

struct OcrConfidence {
  std::optional<double> detection;  // that text was found here
  double recognition = 0;           // in the recognised characters

  bool operator==(const OcrConfidence&) const = default;
};

struct OcrRotation {
  double angle_degrees = 0;
  std::optional<double> confidence;

  bool operator==(const OcrRotation&) const = default;
};

struct OcrElement {
  std::string text;
  OcrBoundingGeometry geometry;
  OcrConfidence confidence;
  OcrElementLevel level = OcrElementLevel::Line;
  std::optional<OcrRotation> rotation;
  std::uint32_t page_number = 1;
  std::optional<std::string> parent_id;
  utils::InsertionOrderedMap<std::string, codec::JsonValue> backend_metadata;  // further values of the engine

  bool operator==(const OcrElement&) const = default;
};

}  // namespace zembra::types

namespace zembra::codec {

template <>
inline constexpr auto enum_table<types::OcrElementLevel> =
    enumeration<types::OcrElementLevel>("OcrElementLevel", {"word", "line", "block", "page"});

template <>
inline constexpr auto record_table<types::OcrBoundingGeometry::Rectangle> =
    record<types::OcrBoundingGeometry::Rectangle>(
        "OcrBoundingGeometry::Rectangle", field("left", &types::OcrBoundingGeometry::Rectangle::left),
        field("top", &types::OcrBoundingGeometry::Rectangle::top),
        field("width", &types::OcrBoundingGeometry::Rectangle::width),
        field("height", &types::OcrBoundingGeometry::Rectangle::height))
        .variant();

template <>
inline constexpr auto record_table<types::OcrBoundingGeometry::Quadrilateral> =
    record<types::OcrBoundingGeometry::Quadrilateral>(
        "OcrBoundingGeometry::Quadrilateral", field("points", &types::OcrBoundingGeometry::Quadrilateral::points))
        .variant();

template <>
inline constexpr auto union_table<types::OcrBoundingGeometry> = tagged_union(
    "OcrBoundingGeometry", "type", &types::OcrBoundingGeometry::shape, {"rectangle", "quadrilateral"});

template <>
inline constexpr auto record_table<types::OcrConfidence> = record<types::OcrConfidence>(
    "OcrConfidence", field("detection", &types::OcrConfidence::detection).skip_if_absent().or_default_in_array(),
    field("recognition", &types::OcrConfidence::recognition));

template <>
inline constexpr auto record_table<types::OcrRotation> = record<types::OcrRotation>(
    "OcrRotation", field("angle_degrees", &types::OcrRotation::angle_degrees),
    field("confidence", &types::OcrRotation::confidence).skip_if_absent());

inline types::OcrElementLevel default_ocr_level() { return types::OcrElementLevel::Line; }
inline std::uint32_t first_page() { return 1; }

template <>
inline constexpr auto record_table<types::OcrElement> = record<types::OcrElement>(
    "OcrElement", field("text", &types::OcrElement::text), field("geometry", &types::OcrElement::geometry),
    field("confidence", &types::OcrElement::confidence),
    field("level", &types::OcrElement::level).or_default_in_array().or_default(&default_ocr_level),
    field("rotation", &types::OcrElement::rotation).skip_if_absent(),
    field("page_number", &types::OcrElement::page_number).or_default_in_array().or_default(&first_page),
    field("parent_id", &types::OcrElement::parent_id).skip_if_absent(),
    field("backend_metadata", &types::OcrElement::backend_metadata).skip_if_empty().or_default_in_array());

}  // namespace zembra::codec
