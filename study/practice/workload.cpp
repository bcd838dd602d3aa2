#include "study/practice/workload.hpp"

namespace varnel::study::practice {

namespace sqlite = library::sqlite;

Result<CompletedToday> completed_today(sqlite::Connection& connection, const scheduling::StudyTimeContext& context) {
  scheduling::SqlParameters parameters;
  auto dates = VARNEL_TRY(context.review_study_dates_sql("a", context.today, context.today, parameters));
  auto statement = connection.prepare(
      "SELECT COALESCE(SUM(CASE WHEN r.state_before = 0 THEN 1 ELSE 0 END), 0), "
      "COALESCE(SUM(CASE WHEN r.state_before <> 0 THEN 1 ELSE 0 END), 0) "
      "FROM review_events r JOIN review_event_attributions a ON a.review_event_id = r.id WHERE " +
      dates);
  if (!statement) return fail(sqlite::database_error(statement.error()));
  VARNEL_TRY(scheduling::bind_parameters(*statement, parameters));
  VARNEL_TRY(statement->step());
  auto fresh = VARNEL_TRY(statement->integer(0));
  auto reviews = VARNEL_TRY(statement->integer(1));
  return CompletedToday{fresh, reviews};
}

}  // namespace varnel::study::practice
