#pragma once

// Embedding vectors a chunk may carry besides its dense vector: a sparse one (positions and
// values) and a multi-vector one (one vector per token, flattened).

#include <cstdint>
#include <vector>

#include "zembra/codec/record.hpp"

namespace zembra::types {

struct SparseEmbedding {
  std::vector<std::uint32_t> indices;  // positions of the non-zero components
  std::vector<float> values;           // in the same order

  bool operator==(const SparseEmbedding&) const = default;
};

struct MultiVectorEmbedding {
  std::uint32_t num_tokens = 0;
  std::uint32_t dim = 0;
  std::vector<float> data;  // num_tokens vectors of dim values, one after the other

  bool operator==(const MultiVectorEmbedding&) const = default;
};

}  // namespace zembra::types

namespace zembra::codec {

template <>
inline constexpr auto record_table<types::SparseEmbedding> = record<types::SparseEmbedding>(
    "SparseEmbedding", field("indices", &types::SparseEmbedding::indices),
    field("values", &types::SparseEmbedding::values));

template <>
inline constexpr auto record_table<types::MultiVectorEmbedding> = record<types::MultiVectorEmbedding>(
    "MultiVectorEmbedding", field("num_tokens", &types::MultiVectorEmbedding::num_tokens),
    field("dim", &types::MultiVectorEmbedding::dim), field("data", &types::MultiVectorEmbedding::data));

}  // namespace zembra::codec
