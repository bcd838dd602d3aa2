#pragma once

// The study-content commands: cards, notes, templates, editor drafts, decks, deck folders,
// subjects, scheduling and practice.
// Commands whose records are not described yet take JsonObject arguments and return json::Value.

#include <string>
#include <vector>

#include "app/commands/declaration.hpp"
#include "study/cards/card_notes.hpp"
#include "study/cards/duplicates.hpp"
#include "study/cards/presentation.hpp"
#include "study/cards/tags.hpp"
#include "study/decks/deck_folders.hpp"
#include "study/decks/decks.hpp"
#include "study/drafts/editor_drafts.hpp"

namespace varnel::app::commands {

inline constexpr auto kStudyContentCommands = declare(Owner::kStudyContent,
    command("analyze_bulk_cards").takes(arg<JsonObject>("input")),
    command("apply_schedule_action"),
    command("bulk_create_cards").takes(arg<JsonObject>("input")),
    command("bulk_tag_cards")
        .takes(arg<study::cards::BulkTagCardsInput>("input"))
        .returns<study::cards::BulkActionResultDto>(),
    command("check_practice_question_answer"),
    command("commit_editor_draft").takes(arg<study::drafts::CommitEditorDraftInput>("input")).returns<void>(),
    command("complete_practice_session").takes(arg<std::string>("sessionId")),
    command("create_card_note").takes(arg<study::cards::CreateCardNoteInput>("input")).returns<study::cards::CardNoteDto>(),
    command("create_card_template").takes(arg<JsonObject>("input")),
    command("create_deck").takes(arg<study::decks::CreateDeckInput>("input")).returns<study::decks::DeckSummaryDto>(),
    command("create_deck_folder")
        .takes(arg<study::deck_folders::CreateDeckFolderInput>("input"))
        .returns<study::deck_folders::DeckLibraryOrganizationDto>(),
    command("create_subject").takes(arg<JsonObject>("input")),
    command("delete_card_template").takes(arg<std::string>("templateId")),
    command("delete_deck_folder")
        .takes(arg<study::deck_folders::DeleteDeckFolderInput>("input"))
        .returns<study::deck_folders::DeckLibraryOrganizationDto>(),
    command("delete_subject").takes(arg<JsonObject>("input")),
    command("discard_editor_draft").takes(arg<study::drafts::DiscardEditorDraftInput>("input")).returns<void>(),
    command("dismiss_subject_filing_review").takes(arg<JsonObject>("input")),
    command("find_duplicate_cards")
        .takes(arg<study::cards::DuplicateCheckInput>("input"))
        .returns<std::vector<study::cards::DuplicateCardDto>>(),
    command("generate_cards_from_template").takes(arg<JsonObject>("input")),
    command("get_card_mark_source").takes(arg<JsonObject>("input")),
    command("get_card_note").takes(arg<std::string>("noteId")).returns<study::cards::CardNoteDto>(),
    command("get_card_template").takes(arg<std::string>("templateId")),
    command("get_deck").takes(arg<std::string>("deckId")).returns<study::decks::DeckSummaryDto>(),
    command("get_deck_library_organization").takes().returns<study::deck_folders::DeckLibraryOrganizationDto>(),
    command("get_document_marked_cards").takes(arg<JsonObject>("input")),
    command("get_practice_card_window").takes(arg<JsonObject>("input")),
    command("get_practice_question_attempt"),
    command("get_practice_workload").takes(arg<JsonObject>("input")),
    command("get_question_note").takes(arg<std::string>("noteId")),
    command("get_question_of_the_day").takes(),
    command("get_subject_filing_reviews").takes(),
    command("get_subject_library").takes(),
    command("link_card_note_to_annotation").takes(arg<JsonObject>("input")),
    command("list_card_template_summaries").takes(),
    command("list_deck_card_summaries"),
    command("list_decks").takes().returns<std::vector<study::decks::DeckSummaryDto>>(),
    command("list_editor_drafts").takes().returns<std::vector<study::drafts::EditorDraftDto>>(),
    command("list_matching_cards").takes(arg<JsonObject>("input")),
    command("list_tags").takes(),
    command("mark_practice_card_revealed").takes(arg<JsonObject>("input")),
    command("mark_practice_card_viewed").takes(arg<JsonObject>("input")),
    command("merge_decks").takes(arg<JsonObject>("input")),
    command("move_deck_folder")
        .takes(arg<study::deck_folders::MoveDeckFolderInput>("input"))
        .returns<study::deck_folders::DeckLibraryOrganizationDto>(),
    command("move_deck_in_library")
        .takes(arg<study::deck_folders::MoveDeckInLibraryInput>("input"))
        .returns<study::deck_folders::DeckLibraryOrganizationDto>(),
    command("move_deck_to_subject").takes(arg<JsonObject>("input")),
    command("move_document_to_subject").takes(arg<JsonObject>("input")),
    command("move_subject").takes(arg<JsonObject>("input")),
    command("open_editor_draft").takes(arg<study::drafts::OpenEditorDraftInput>("input")).returns<study::drafts::EditorDraftDto>(),
    command("preview_card_draft")
        .takes(arg<study::cards::PreviewCardDraftInput>("input"))
        .returns<std::vector<study::cards::CardDraftPreviewDto>>(),
    command("preview_question_draft").takes(arg<JsonObject>("input")),
    command("preview_template_cards").takes(arg<JsonObject>("input")),
    command("read_practice_occlusion_image").asynchronous(),
    command("refresh_practice_after_card_edit").takes(arg<JsonObject>("input")),
    command("remediate_practice_question"),
    command("rename_subject").takes(arg<JsonObject>("input")),
    command("resume_practice_session").takes(arg<JsonObject>("input")),
    command("reveal_practice_question_answer"),
    command("save_editor_draft").takes(arg<study::drafts::SaveEditorDraftInput>("input")).returns<study::drafts::EditorDraftDto>(),
    command("save_practice_question_answer"),
    command("save_question_note").takes(arg<JsonObject>("input")),
    command("save_selection_as_deck").takes(arg<JsonObject>("input")),
    command("search_cards").takes(arg<JsonObject>("input")),
    command("set_deck_archived")
        .takes(arg<study::decks::SetDeckArchivedInput>("input"))
        .returns<study::decks::DeckSummaryDto>(),
    command("set_document_study_ranges").takes(arg<JsonObject>("input")),
    command("set_subject_left_out_documents").takes(arg<JsonObject>("input")),
    command("start_card_practice").takes(arg<JsonObject>("input")),
    command("start_selected_practice").takes(arg<JsonObject>("input")),
    command("submit_practice_question_review"),
    command("submit_practice_review").takes(arg<JsonObject>("input")),
    command("transfer_cards").takes(arg<JsonObject>("input")),
    command("update_card_note").takes(arg<study::cards::UpdateCardNoteInput>("input")).returns<study::cards::CardNoteDto>(),
    command("update_card_template").takes(arg<JsonObject>("input")),
    command("update_deck").takes(arg<study::decks::UpdateDeckInput>("input")).returns<study::decks::DeckSummaryDto>(),
    command("update_deck_folder")
        .takes(arg<study::deck_folders::UpdateDeckFolderInput>("input"))
        .returns<study::deck_folders::DeckLibraryOrganizationDto>());

}  // namespace varnel::app::commands
