#include "study/decks/deck_folders.hpp"

#include "app/foundation/entity_id.hpp"
#include "library/database/database.hpp"
#include "library/database/sqlite.hpp"
#include "study/content/text.hpp"
#include "study/decks/subjects.hpp"

namespace varnel::study::deck_folders {
namespace {

using library::sqlite::Connection;
using library::sqlite::ImmediateTransaction;
using subjects::RevisionKind;
using subjects::RowOutcome;

constexpr std::string_view kFolderLabel = "deck folder";
constexpr std::string_view kDeckLabel = "deck";

CommandError organization_changed() {
  return CommandError("library_organization_changed",
                      "The deck library organization changed. Reload it and try again.");
}
CommandError folder_changed() {
  return CommandError("deck_folder_changed", "This folder changed in another window. Reload it and try again.");
}
CommandError folder_not_found() { return CommandError("deck_folder_not_found", "That deck folder no longer exists."); }
CommandError invalid_target() {
  return CommandError("invalid_library_target", "The requested library position is no longer available.");
}

Result<void> check_organization_revision(std::int64_t revision) {
  if (revision < 1) return fail("invalid_revision", "The library organization revision is invalid.");
  return {};
}
Result<void> check_folder_revision(std::int64_t revision) {
  if (revision < 1) return fail("invalid_revision", "The deck folder revision is invalid.");
  return {};
}
Result<void> check_target_index(std::int64_t index) {
  if (index < 0) return fail(invalid_target());
  return {};
}

// A row operation's outcome as this module's answer: applied passes, a missing row answers
// `missing`, any other outcome `otherwise`.
Result<void> require(RowOutcome outcome, CommandError missing, CommandError otherwise) {
  if (outcome == RowOutcome::kApplied) return {};
  return fail(outcome == RowOutcome::kMissing ? std::move(missing) : std::move(otherwise));
}

Result<void> bump_organization(Connection& connection, std::int64_t expected, std::int64_t now) {
  if (!VARNEL_TRY(subjects::bump(connection, RevisionKind::kLibrary, expected, now))) {
    return fail(organization_changed());
  }
  return {};
}

// The frame every changing command shares, once its input has been checked: the clock, one
// immediate transaction that compares the quoted revision, makes the change and raises the
// revision, and the organisation read after the commit.
template <class Change>
Result<DeckLibraryOrganizationDto> change_organization(const library::Database& database,
                                                       const decks::DeckEnvironment& env, std::int64_t expected,
                                                       Change&& change) {
  const std::int64_t now = VARNEL_TRY(read_clock(env.clock));
  return database.with_connection([&](Connection& connection) -> Result<DeckLibraryOrganizationDto> {
    auto transaction = VARNEL_TRY(ImmediateTransaction::begin(connection));
    if (VARNEL_TRY(subjects::revision(connection, RevisionKind::kLibrary)) != expected) {
      return fail(organization_changed());
    }
    VARNEL_TRY(change(connection, now));
    VARNEL_TRY(bump_organization(connection, expected, now));
    VARNEL_TRY(transaction.commit());
    return organization(connection);
  });
}

}  // namespace

Result<std::string> validate_folder_name(std::string_view name) {
  const std::string_view trimmed = cards::text::trim_white_space(name);
  if (trimmed.empty()) return fail("invalid_deck_folder_name", "Enter a name for the folder.");
  if (cards::text::char_count_exceeds(trimmed, kMaxFolderNameCharacters)) {
    return fail("invalid_deck_folder_name", "Folder names cannot exceed " +
                                                std::to_string(kMaxFolderNameCharacters) + " characters.");
  }
  return std::string(trimmed);
}

Result<DeckLibraryOrganizationDto> organization(Connection& connection) {
  DeckLibraryOrganizationDto out;
  out.revision = VARNEL_TRY(subjects::revision(connection, RevisionKind::kLibrary));
  for (auto& subject : VARNEL_TRY(subjects::list_subjects(connection))) {
    out.folders.push_back(DeckFolderDto{std::move(subject)});
  }
  for (auto& placement : VARNEL_TRY(subjects::deck_placements(connection))) {
    out.placements.push_back({std::move(placement.deck_id), std::move(placement.subject_id), placement.sort_order});
  }
  return out;
}

Result<DeckLibraryOrganizationDto> get_deck_library_organization(const library::Database& database) {
  return database.with_connection([](Connection& connection) { return organization(connection); });
}

Result<DeckLibraryOrganizationDto> create_deck_folder(const library::Database& database,
                                                      const CreateDeckFolderInput& input,
                                                      const decks::DeckEnvironment& env) {
  const std::string name = VARNEL_TRY(validate_folder_name(input.name));
  VARNEL_TRY(check_organization_revision(input.expected_organization_revision));
  return change_organization(database, env, input.expected_organization_revision,
                             [&](Connection& connection, std::int64_t now) -> Result<void> {
                               VARNEL_TRY(subjects::insert_subject(connection, name, now, env.ids));
                               return {};
                             });
}

Result<DeckLibraryOrganizationDto> update_deck_folder(const library::Database& database,
                                                      const UpdateDeckFolderInput& input,
                                                      const decks::DeckEnvironment& env) {
  VARNEL_TRY(validate_entity_id(input.folder_id, kFolderLabel));
  const std::string name = VARNEL_TRY(validate_folder_name(input.name));
  VARNEL_TRY(check_folder_revision(input.revision));
  VARNEL_TRY(check_organization_revision(input.expected_organization_revision));
  return change_organization(
      database, env, input.expected_organization_revision,
      [&](Connection& connection, std::int64_t now) -> Result<void> {
        // A folder that is gone reads as changed here: the window that renames it holds a stale copy.
        return require(
            VARNEL_TRY(subjects::rename_subject_row(connection, input.folder_id, name, input.revision, now)),
            folder_changed(), folder_changed());
      });
}

Result<DeckLibraryOrganizationDto> delete_deck_folder(const library::Database& database,
                                                      const DeleteDeckFolderInput& input,
                                                      const decks::DeckEnvironment& env) {
  VARNEL_TRY(validate_entity_id(input.folder_id, kFolderLabel));
  VARNEL_TRY(check_folder_revision(input.revision));
  VARNEL_TRY(check_organization_revision(input.expected_organization_revision));
  return change_organization(
      database, env, input.expected_organization_revision,
      [&](Connection& connection, std::int64_t now) -> Result<void> {
        const auto stored = VARNEL_TRY(subjects::subject_revision(connection, input.folder_id));
        if (!stored) return fail(folder_not_found());
        if (*stored != input.revision) return fail(folder_changed());
        if (VARNEL_TRY(subjects::subject_holds_documents(connection, input.folder_id))) {
          return fail("deck_folder_holds_documents",
                      "This folder also holds documents or study materials. Delete it from Documents instead.");
        }
        return require(VARNEL_TRY(subjects::delete_subject_row(connection, input.folder_id, input.revision, now)),
                       folder_not_found(), folder_changed());
      });
}

Result<DeckLibraryOrganizationDto> move_deck_folder(const library::Database& database,
                                                    const MoveDeckFolderInput& input,
                                                    const decks::DeckEnvironment& env) {
  VARNEL_TRY(validate_entity_id(input.folder_id, kFolderLabel));
  VARNEL_TRY(check_organization_revision(input.expected_organization_revision));
  VARNEL_TRY(check_target_index(input.target_index));
  return change_organization(
      database, env, input.expected_organization_revision,
      [&](Connection& connection, std::int64_t now) -> Result<void> {
        return require(VARNEL_TRY(subjects::move_subject_row(connection, input.folder_id, input.target_index, now)),
                       folder_not_found(), invalid_target());
      });
}

Result<DeckLibraryOrganizationDto> move_deck_in_library(const library::Database& database,
                                                        const MoveDeckInLibraryInput& input,
                                                        const decks::DeckEnvironment& env) {
  VARNEL_TRY(validate_entity_id(input.deck_id, kDeckLabel));
  if (input.target_folder_id) VARNEL_TRY(validate_entity_id(*input.target_folder_id, kFolderLabel));
  VARNEL_TRY(check_organization_revision(input.expected_organization_revision));
  VARNEL_TRY(check_target_index(input.target_index));
  return change_organization(
      database, env, input.expected_organization_revision,
      [&](Connection& connection, std::int64_t now) -> Result<void> {
        if (input.target_folder_id && !VARNEL_TRY(subjects::subject_exists(connection, *input.target_folder_id))) {
          return fail(folder_not_found());
        }
        return require(VARNEL_TRY(subjects::file_deck(connection, input.deck_id, input.target_folder_id,
                                                      input.target_index, now)),
                       CommandError("deck_not_found", "That deck no longer exists."), invalid_target());
      });
}

}  // namespace varnel::study::deck_folders
