#include "study/practice/workload.hpp"

namespace varnel::study::practice {

namespace sqlite = library::sqlite;

Result<CompletedToday> completed_today(sqlite::Connection& connection, const scheduling::StudyTimeContext& context) {
  scheduling::SqlParameters parameters;
  auto dates = context.review_study_dates_sql("a", context.today, context.today, parameters);
  if (!dates) return fail(dates.error());
  auto statement = connection.prepare(
      "SELECT COALESCE(SUM(CASE WHEN r.state_before = 0 THEN 1 ELSE 0 END), 0), "
      "COALESCE(SUM(CASE WHEN r.state_before <> 0 THEN 1 ELSE 0 END), 0) "
      "FROM review_events r JOIN review_event_attributions a ON a.review_event_id = r.id WHERE " +
      *dates);
  if (!statement) return fail(sqlite::database_error(statement.error()));
  if (auto bound = scheduling::bind_parameters(*statement, parameters); !bound) {
    return fail(sqlite::database_error(bound.error()));
  }
  auto row = statement->step();
  if (!row) return fail(sqlite::database_error(row.error()));
  auto fresh = statement->integer(0);
  if (!fresh) return fail(sqlite::database_error(fresh.error()));
  auto reviews = statement->integer(1);
  if (!reviews) return fail(sqlite::database_error(reviews.error()));
  return CompletedToday{*fresh, *reviews};
}

}  // namespace varnel::study::practice
