#pragma once

// The deck library organisation: folders (which are subjects) and the place of every live deck,
// guarded by the library organisation revision. Every changing command quotes the revision it
// last saw, changes the organisation in one immediate transaction, raises the revision by one and
// answers the whole organisation read after its commit.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/clock.hpp"
#include "app/foundation/error.hpp"
#include "app/foundation/json_record.hpp"
#include "study/decks/decks.hpp"
#include "study/decks/subjects.hpp"

namespace varnel::study::deck_folders {

inline constexpr std::size_t kMaxFolderNameCharacters = 120;

// A folder is a subject; the deck library names the same record its own way.
struct DeckFolderDto : subjects::SubjectDto {
  bool operator==(const DeckFolderDto&) const = default;
};
constexpr auto json_record(json::Tag<DeckFolderDto>) { return subjects::subject_record<DeckFolderDto>("DeckFolderDto"); }

struct DeckPlacementDto {
  std::string deck_id;
  std::optional<std::string> folder_id;
  std::int64_t sort_order = 0;
  bool operator==(const DeckPlacementDto&) const = default;
};
constexpr auto json_record(json::Tag<DeckPlacementDto>) {
  using R = DeckPlacementDto;
  return json::record<R>("DeckPlacementDto", json::required("deckId", &R::deck_id),
                         json::required("folderId", &R::folder_id), json::required("sortOrder", &R::sort_order));
}

struct DeckLibraryOrganizationDto {
  std::int64_t revision = 1;
  std::vector<DeckFolderDto> folders;
  std::vector<DeckPlacementDto> placements;
  bool operator==(const DeckLibraryOrganizationDto&) const = default;
};
constexpr auto json_record(json::Tag<DeckLibraryOrganizationDto>) {
  using R = DeckLibraryOrganizationDto;
  return json::record<R>("DeckLibraryOrganizationDto", json::required("revision", &R::revision),
                         json::required("folders", &R::folders), json::required("placements", &R::placements));
}

struct CreateDeckFolderInput {
  std::string name;
  std::int64_t expected_organization_revision = 0;
};
constexpr auto json_record(json::Tag<CreateDeckFolderInput>) {
  using R = CreateDeckFolderInput;
  return json::record<R>("CreateDeckFolderInput", json::required("name", &R::name),
                         json::required("expectedOrganizationRevision", &R::expected_organization_revision));
}

struct UpdateDeckFolderInput {
  std::string folder_id;
  std::string name;
  std::int64_t revision = 0;
  std::int64_t expected_organization_revision = 0;
};
constexpr auto json_record(json::Tag<UpdateDeckFolderInput>) {
  using R = UpdateDeckFolderInput;
  return json::record<R>("UpdateDeckFolderInput", json::required("folderId", &R::folder_id),
                         json::required("name", &R::name), json::required("revision", &R::revision),
                         json::required("expectedOrganizationRevision", &R::expected_organization_revision));
}

struct DeleteDeckFolderInput {
  std::string folder_id;
  std::int64_t revision = 0;
  std::int64_t expected_organization_revision = 0;
};
constexpr auto json_record(json::Tag<DeleteDeckFolderInput>) {
  using R = DeleteDeckFolderInput;
  return json::record<R>("DeleteDeckFolderInput", json::required("folderId", &R::folder_id),
                         json::required("revision", &R::revision),
                         json::required("expectedOrganizationRevision", &R::expected_organization_revision));
}

struct MoveDeckFolderInput {
  std::string folder_id;
  std::int64_t target_index = 0;
  std::int64_t expected_organization_revision = 0;
};
constexpr auto json_record(json::Tag<MoveDeckFolderInput>) {
  using R = MoveDeckFolderInput;
  return json::record<R>("MoveDeckFolderInput", json::required("folderId", &R::folder_id),
                         json::required("targetIndex", &R::target_index),
                         json::required("expectedOrganizationRevision", &R::expected_organization_revision));
}

struct MoveDeckInLibraryInput {
  std::string deck_id;
  std::optional<std::string> target_folder_id;
  std::int64_t target_index = 0;
  std::int64_t expected_organization_revision = 0;
};
constexpr auto json_record(json::Tag<MoveDeckInLibraryInput>) {
  using R = MoveDeckInLibraryInput;
  return json::record<R>("MoveDeckInLibraryInput", json::required("deckId", &R::deck_id),
                         json::optional("targetFolderId", &R::target_folder_id),
                         json::required("targetIndex", &R::target_index),
                         json::required("expectedOrganizationRevision", &R::expected_organization_revision));
}

// The trimmed folder name (1 to 120 characters) or "invalid_deck_folder_name".
Result<std::string> validate_folder_name(std::string_view name);

// The revision, every folder in folder order and the place of every live deck.
Result<DeckLibraryOrganizationDto> organization(library::sqlite::Connection& connection);

Result<DeckLibraryOrganizationDto> get_deck_library_organization(const library::Database& database);
Result<DeckLibraryOrganizationDto> create_deck_folder(const library::Database& database,
                                                      const CreateDeckFolderInput& input,
                                                      const decks::DeckEnvironment& env);
Result<DeckLibraryOrganizationDto> update_deck_folder(const library::Database& database,
                                                      const UpdateDeckFolderInput& input,
                                                      const decks::DeckEnvironment& env);
Result<DeckLibraryOrganizationDto> delete_deck_folder(const library::Database& database,
                                                      const DeleteDeckFolderInput& input,
                                                      const decks::DeckEnvironment& env);
Result<DeckLibraryOrganizationDto> move_deck_folder(const library::Database& database,
                                                    const MoveDeckFolderInput& input,
                                                    const decks::DeckEnvironment& env);
Result<DeckLibraryOrganizationDto> move_deck_in_library(const library::Database& database,
                                                        const MoveDeckInLibraryInput& input,
                                                        const decks::DeckEnvironment& env);

}  // namespace varnel::study::deck_folders
