#include "zembra/math/security_budget.hpp"

namespace zembra::extraction {
namespace {

using extractors::security::SecurityError;

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace

SecurityBudget SecurityBudget::from_limits(const extractors::security::SecurityLimits& limits) {
  SecurityBudget budget;
  budget.max_depth = limits.max_nesting_depth;
  budget.max_iterations = limits.max_iterations;
  budget.max_content_size = limits.max_content_size;
  budget.max_table_cells = limits.max_table_cells;
  budget.max_entity_length = limits.max_entity_length;
  return budget;
}

Status SecurityBudget::step_iteration() {
  iterations = saturating_add(iterations, 1);
  if (iterations > max_iterations) return SecurityError::too_many_iterations(iterations, max_iterations).into_error();
  // The engine turns Cancelled into Timeout when the deadline is what set the token.
  if (token && iterations % IterationBudget::kPollInterval == 0 && token->is_cancelled())
    return ZembraError::cancelled();
  return {};
}

Status SecurityBudget::step_in() {
  depth = saturating_add(depth, 1);
  if (depth > max_depth) return SecurityError::nesting_too_deep(depth, max_depth).into_error();
  return {};
}

Status SecurityBudget::take_text(std::uint64_t length) {
  if (length > max_entity_length) return SecurityError::entity_too_long(length, max_entity_length).into_error();
  return add_content(length);
}

Status SecurityBudget::add_content(std::uint64_t length) {
  content_size = saturating_add(content_size, length);
  if (content_size > max_content_size)
    return SecurityError::content_too_large(content_size, max_content_size).into_error();
  return {};
}

}  // namespace zembra::extraction
