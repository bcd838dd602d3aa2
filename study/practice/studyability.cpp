#include "study/practice/studyability.hpp"

#include <set>

#include "app/foundation/entity_id.hpp"

namespace varnel::study::practice {

std::string studyable_sql(std::string_view instant) {
  return "c.deleted_at IS NULL AND n.deleted_at IS NULL AND d.deleted_at IS NULL AND d.archived_at IS NULL"
         " AND c.suspended_at IS NULL AND c.archive_suspended_at IS NULL AND (c.buried_until IS NULL OR "
         "c.buried_until <= " +
         std::string(instant) + ")";
}

std::string studyable_due_sql(std::string_view instant) {
  return studyable_sql(instant) + " AND s.due_at <= " + std::string(instant);
}

std::size_t push_value(SqlParameters& parameters, std::string value) {
  parameters.emplace_back(std::move(value));
  return parameters.size();
}

void append_in_filter(std::vector<std::string>& conditions, SqlParameters& parameters, std::string_view column,
                      const std::vector<std::string>& ids) {
  if (ids.empty()) return;
  std::string list;
  for (const std::string& id : ids) {
    if (!list.empty()) list += ", ";
    list += "?" + std::to_string(push_value(parameters, id));
  }
  conditions.push_back(std::string(column) + " IN (" + list + ")");
}

std::vector<std::string> scoped_studyable_conditions(const WorkloadScope& scope, SqlParameters& parameters) {
  std::vector<std::string> conditions{studyable_sql("?1")};
  append_in_filter(conditions, parameters, "c.deck_id", scope.deck_ids);
  for (const std::string& tag : scope.tag_ids) {
    const std::size_t k = push_value(parameters, tag);
    conditions.push_back("EXISTS (SELECT 1 FROM note_tags filter_nt WHERE filter_nt.note_id = n.id AND "
                         "filter_nt.tag_id = ?" +
                         std::to_string(k) + ")");
  }
  return conditions;
}

Result<std::vector<std::string>> normalize_entity_ids(const std::vector<std::string>& ids, std::string_view label,
                                                      std::size_t maximum) {
  if (ids.size() > maximum) {
    return fail("too_many_ids", "Choose at most " + std::to_string(maximum) + " " + std::string(label) + "s.");
  }
  for (const std::string& id : ids) {
    VARNEL_TRY(validate_entity_id(id, label));
  }
  const std::set<std::string> ordered(ids.begin(), ids.end());
  return std::vector<std::string>(ordered.begin(), ordered.end());
}

}  // namespace varnel::study::practice
