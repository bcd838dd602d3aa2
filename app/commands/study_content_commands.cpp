#include "app/commands/study_content_commands.hpp"

#include <memory>

#include "app/commands/adapter.hpp"
#include "app/commands/declarations/study_content.hpp"
#include "app/platform/identifiers.hpp"
#include "app/platform/runtime.hpp"
#include "app/platform/study_zone.hpp"
#include "library/database/database.hpp"
#include "study/cards/card_notes.hpp"
#include "study/cards/duplicates.hpp"
#include "study/cards/presentation.hpp"
#include "study/cards/tags.hpp"
#include "study/drafts/editor_drafts.hpp"

namespace varnel::app::commands {
namespace {

using library::Database;
using platform::PlatformRuntime;
namespace decks = study::decks;
namespace deck_folders = study::deck_folders;

// The clock, the learner's zone and the identifier source of deck operations, from the platform.
decks::DeckEnvironment deck_environment(const PlatformRuntime& runtime) {
  return {runtime.clock, std::make_shared<platform::PlatformStudyZone>(runtime.time_zone), platform::generate_id};
}

// Adapts an operation that takes the library and the deck environment before its arguments.
template <class Operation>
auto with_environment(Operation operation) {
  return [operation](Database& database, PlatformRuntime& runtime, auto&&... arguments) {
    return operation(database, std::forward<decltype(arguments)>(arguments)..., deck_environment(runtime));
  };
}

}  // namespace

void register_study_content_commands(Router& router) {
  constexpr const auto& study = kStudyContentCommands;
  const auto database = state<Database>("database");
  const auto runtime = state<PlatformRuntime>("runtime");

  add<study, "list_decks">(
      router, [](Database& db, PlatformRuntime& rt) { return decks::list_decks(db, deck_environment(rt)); }, database,
      runtime);
  add<study, "get_deck">(
      router,
      [](Database& db, PlatformRuntime& rt, std::string deck_id) {
        return decks::get_deck(db, deck_id, deck_environment(rt));
      },
      database, runtime);
  add<study, "create_deck">(router, with_environment([](auto&&... a) { return decks::create_deck(a...); }), database,
                            runtime);
  add<study, "update_deck">(router, with_environment([](auto&&... a) { return decks::update_deck(a...); }), database,
                            runtime);
  add<study, "set_deck_archived">(
      router, with_environment([](auto&&... a) { return decks::set_deck_archived(a...); }), database, runtime);

  add<study, "get_deck_library_organization">(router, deck_folders::get_deck_library_organization, database);
  add<study, "create_deck_folder">(
      router, with_environment([](auto&&... a) { return deck_folders::create_deck_folder(a...); }), database,
      runtime);
  add<study, "update_deck_folder">(
      router, with_environment([](auto&&... a) { return deck_folders::update_deck_folder(a...); }), database,
      runtime);
  add<study, "delete_deck_folder">(
      router, with_environment([](auto&&... a) { return deck_folders::delete_deck_folder(a...); }), database,
      runtime);
  add<study, "move_deck_folder">(
      router, with_environment([](auto&&... a) { return deck_folders::move_deck_folder(a...); }), database, runtime);
  add<study, "move_deck_in_library">(
      router, with_environment([](auto&&... a) { return deck_folders::move_deck_in_library(a...); }), database,
      runtime);

  add<study, "create_card_note">(router, study::cards::create_card_note, database);
  add<study, "update_card_note">(router, study::cards::update_card_note, database);
  add<study, "get_card_note">(router, study::cards::get_card_note, database);
  add<study, "preview_card_draft">(router, study::cards::preview_card_draft);
  add<study, "open_editor_draft">(router, study::drafts::open_editor_draft, database);
  add<study, "save_editor_draft">(router, study::drafts::save_editor_draft, database);
  add<study, "commit_editor_draft">(router, study::drafts::commit_editor_draft, database);
  add<study, "discard_editor_draft">(router, study::drafts::discard_editor_draft, database);
  add<study, "list_editor_drafts">(router, study::drafts::list_editor_drafts, database);
  add<study, "find_duplicate_cards">(router, study::cards::find_duplicate_cards, database);
  add<study, "bulk_tag_cards">(router, study::cards::bulk_tag_cards, database);
}

}  // namespace varnel::app::commands
