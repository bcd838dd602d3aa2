// One thin function per command of the core. Each attaches nothing but the argument shape: the
// library generation is added by invokeLibraryCommand. Argument and result records of commands
// whose screens are not here yet are plain JSON objects; those screens bring their own types.

import { getLibrarySession, getPlatformCapabilities, invokeLibraryCommand, setPlatformBackInterception } from './library';
import type { JsonObject } from './shell';
import type {
  AiProviderProfileSummary,
  AppInfo,
  AppSettings,
  DeckSummary,
  DiagnosticConfiguration,
  DiagnosticEventInput,
  HomeSummary,
  UiCheckpoint,
} from './types';

export { getLibrarySession, getPlatformCapabilities, setPlatformBackInterception };

// Diagnostics
export const recordWebviewDiagnostic = (input: { event: string; message: string; stack?: string }): Promise<unknown> =>
  invokeLibraryCommand('record_webview_diagnostic', { input });
export const recordWebviewDiagnosticBatch = (events: DiagnosticEventInput[]): Promise<unknown> =>
  invokeLibraryCommand('record_webview_diagnostic_batch', { input: { events } });
export const getDiagnosticConfiguration = (): Promise<DiagnosticConfiguration> =>
  invokeLibraryCommand<DiagnosticConfiguration>('get_diagnostic_configuration');
export const setDiagnosticFilter = (filter: string, expiresInSeconds: number | null): Promise<DiagnosticConfiguration> =>
  invokeLibraryCommand<DiagnosticConfiguration>('set_diagnostic_filter', { input: { filter, expiresInSeconds } });
export const flushDiagnostics = async (): Promise<boolean> => {
  try {
    return await invokeLibraryCommand<boolean>('flush_diagnostics');
  } catch {
    return false;
  }
};

// Settings, checkpoint and home
export const getSettings = (): Promise<AppSettings> => invokeLibraryCommand<AppSettings>('get_settings');
export const saveSettings = (settings: AppSettings): Promise<AppSettings> =>
  invokeLibraryCommand<AppSettings>('save_settings', {
    input: { ...settings, displayQuestionOnAnswer: settings.displayQuestionOnAnswer ?? true },
  });
export const getAppInfo = (): Promise<AppInfo> => invokeLibraryCommand<AppInfo>('get_app_info');
export const getUiCheckpoint = (): Promise<UiCheckpoint | null> => invokeLibraryCommand<UiCheckpoint | null>('get_ui_checkpoint');
export const saveUiCheckpoint = (input: UiCheckpoint): Promise<unknown> =>
  invokeLibraryCommand('save_ui_checkpoint', { input: input as unknown as JsonObject });
export const getHomeSummary = (): Promise<HomeSummary> => invokeLibraryCommand<HomeSummary>('get_home_summary');
export const getQuestionOfTheDay = (): Promise<unknown> => invokeLibraryCommand('get_question_of_the_day');
export const listDecks = (): Promise<DeckSummary[]> => invokeLibraryCommand<DeckSummary[]>('list_decks');
export const listAiProviderProfiles = (): Promise<AiProviderProfileSummary[]> =>
  invokeLibraryCommand<AiProviderProfileSummary[]>('list_ai_provider_profiles');

// Backup and restore
export const prepareLibraryBackupAsync = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('prepare_library_backup_async', { input });
export const prepareLibraryRestoreAsync = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('prepare_library_restore_async', { input });

// Decks and subjects
export const getDeck = (deckId: string): Promise<unknown> => invokeLibraryCommand('get_deck', { deckId });
export const createDeck = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('create_deck', { input });
export const updateDeck = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('update_deck', { input });
export const setDeckArchived = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('set_deck_archived', { input });
export const mergeDecks = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('merge_decks', { input });
export const deleteDeck = (deckId: string): Promise<unknown> => invokeLibraryCommand('delete_deck', { deckId });
export const saveSelectionAsDeck = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('save_selection_as_deck', { input });
export const prepareDeckExport = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('prepare_deck_export', { input });
export const importDeck = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('import_deck', { input });
export const importGeneratedFlashcards = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('import_generated_flashcards', { input });
export const getSubjectLibrary = (): Promise<unknown> => invokeLibraryCommand('get_subject_library');
export const createSubject = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('create_subject', { input });
export const renameSubject = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('rename_subject', { input });
export const moveSubject = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('move_subject', { input });
export const deleteSubject = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('delete_subject', { input });
export const moveDeckToSubject = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('move_deck_to_subject', { input });
export const moveDocumentToSubject = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('move_document_to_subject', { input });
export const setDocumentStudyRanges = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('set_document_study_ranges', { input });
export const setSubjectLeftOutDocuments = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('set_subject_left_out_documents', { input });
export const getSubjectFilingReviews = (): Promise<unknown> => invokeLibraryCommand('get_subject_filing_reviews');
export const dismissSubjectFilingReview = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('dismiss_subject_filing_review', { input });

// External files
export const streamSelectAndStageExternalImport = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('stream_select_and_stage_external_import', { input });
export const streamSelectAndStageExternalImports = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('stream_select_and_stage_external_imports', { input });
export const releaseStagedExternalImport = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('release_staged_external_import', { input });
export const streamPublishPreparedExport = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('stream_publish_prepared_export', { input });
export const sharePreparedExport = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('share_prepared_export', { input });
export const releasePreparedExport = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('release_prepared_export', { input });
export const listIncomingShares = (): Promise<unknown> => invokeLibraryCommand('list_incoming_shares');
export const stageIncomingShare = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('stage_incoming_share', { input });
export const dismissIncomingShare = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('dismiss_incoming_share', { input });
export const stageImageCollectionFileChunk = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('stage_image_collection_file_chunk', { input });

// Cards, templates and editor drafts
export const listTags = (): Promise<unknown> => invokeLibraryCommand('list_tags');
export const searchCards = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('search_cards', { input });
export const listMatchingCards = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('list_matching_cards', { input });
export const getCardNote = (noteId: string): Promise<unknown> => invokeLibraryCommand('get_card_note', { noteId });
export const createCardNote = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('create_card_note', { input });
export const updateCardNote = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('update_card_note', { input });
export const previewCardDraft = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('preview_card_draft', { input });
export const findDuplicateCards = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('find_duplicate_cards', { input });
export const analyzeBulkCards = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('analyze_bulk_cards', { input });
export const bulkCreateCards = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('bulk_create_cards', { input });
export const transferCards = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('transfer_cards', { input });
export const bulkTagCards = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('bulk_tag_cards', { input });
export const deleteCard = (noteId: string): Promise<unknown> => invokeLibraryCommand('delete_card', { noteId });
export const deleteCards = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('delete_cards', { input });
export const undoDeletion = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('undo_deletion', { input });
export const previewQuestionDraft = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('preview_question_draft', { input });
export const saveQuestionNote = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('save_question_note', { input });
export const getQuestionNote = (noteId: string): Promise<unknown> => invokeLibraryCommand('get_question_note', { noteId });
export const listCardTemplateSummaries = (): Promise<unknown> => invokeLibraryCommand('list_card_template_summaries');
export const getCardTemplate = (templateId: string): Promise<unknown> => invokeLibraryCommand('get_card_template', { templateId });
export const createCardTemplate = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('create_card_template', { input });
export const updateCardTemplate = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('update_card_template', { input });
export const deleteCardTemplate = (templateId: string): Promise<unknown> => invokeLibraryCommand('delete_card_template', { templateId });
export const previewTemplateCards = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('preview_template_cards', { input });
export const generateCardsFromTemplate = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('generate_cards_from_template', { input });
export const openEditorDraft = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('open_editor_draft', { input });
export const saveEditorDraft = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('save_editor_draft', { input });
export const discardEditorDraft = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('discard_editor_draft', { input });
export const commitEditorDraft = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('commit_editor_draft', { input });
export const prepareOcclusionImage = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('prepare_occlusion_image', { input });
export const previewOcclusionImage = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('preview_occlusion_image', { input });

// Managed assets
export const beginAssetDraft = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('begin_asset_draft', { input });
export const cancelAssetDraft = (draftId: string): Promise<unknown> => invokeLibraryCommand('cancel_asset_draft', { draftId });
export const syncAssetDraft = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('sync_asset_draft', { input });
export const importImage = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('import_image', { input });
export const importMedia = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('import_media', { input });
export const readMediaAsset = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('read_media_asset', { input });

// Practice
export const getPracticeWorkload = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_practice_workload', { input });
export const startSelectedPractice = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('start_selected_practice', { input });
export const startCardPractice = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('start_card_practice', { input });
export const resumePracticeSession = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('resume_practice_session', { input });
export const getPracticeCardWindow = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_practice_card_window', { input });
export const refreshPracticeAfterCardEdit = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('refresh_practice_after_card_edit', { input });
export const markPracticeCardViewed = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('mark_practice_card_viewed', { input });
export const markPracticeCardRevealed = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('mark_practice_card_revealed', { input });
export const submitPracticeReview = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('submit_practice_review', { input });
export const completePracticeSession = (sessionId: string): Promise<unknown> => invokeLibraryCommand('complete_practice_session', { sessionId });

// Progress
export const getProgressOverview = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_progress_overview', { input });
export const getProgressForecast = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_progress_forecast', { input });
export const getProgressCardStrength = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_progress_card_strength', { input });
export const getProgressActivity = (): Promise<unknown> => invokeLibraryCommand('get_progress_activity');
export const getProgressSubjects = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_progress_subjects', { input });
export const getProgressQuestionTypes = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_progress_question_types', { input });
export const getProgressSessions = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_progress_sessions', { input });
export const getProgressTopics = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_progress_topics', { input });
export const getProgressFilterOptions = (): Promise<unknown> => invokeLibraryCommand('get_progress_filter_options');
export const getReviewLog = (input: JsonObject, before?: unknown): Promise<unknown> =>
  invokeLibraryCommand('get_review_log', before === undefined ? { input } : { input, before });
export const getSessionSummary = (sessionId: string): Promise<unknown> => invokeLibraryCommand('get_session_summary', { sessionId });

// Documents
export const listDocuments = (): Promise<unknown> => invokeLibraryCommand('list_documents');
export const getDocumentGenerationProgress = (documentId: string): Promise<unknown> => invokeLibraryCommand('get_document_generation_progress', { documentId });
export const importDocument = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('import_document', { input });
export const startDocumentPreparation = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('start_document_preparation', { input });
export const startDocumentFlashcardGeneration = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('start_document_flashcard_generation', { input });
export const runDocumentFlashcardGeneration = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('run_document_flashcard_generation', { input });
export const generateMorePdfFlashcards = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('generate_more_pdf_flashcards', { input });
export const cancelDocumentFlashcardGeneration = (documentId: string): Promise<unknown> => invokeLibraryCommand('cancel_document_flashcard_generation', { documentId });
export const openDocumentSource = (documentId: string): Promise<unknown> => invokeLibraryCommand('open_document_source', { documentId });
export const renameDocument = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('rename_document', { input });
export const deleteDocument = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('delete_document', { input });
export const readDocumentSourceAsset = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('read_document_source_asset', { input });
export const importImageSet = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('import_image_set', { input });
export const getImageSet = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_image_set', { input });
export const prepareImageSet = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('prepare_image_set', { input });
export const getImageSetPreview = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_image_set_preview', { input });
export const amendImageSet = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('amend_image_set', { input });
export const listDeckSourceCitations = (deckId: string): Promise<unknown> => invokeLibraryCommand('list_deck_source_citations', { deckId });
export const getNoteSourceCitation = (noteId: string): Promise<unknown> => invokeLibraryCommand('get_note_source_citation', { noteId });

// Study guides and study targets
export const generateDocumentStudyGuide = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('generate_document_study_guide', { input });
export const cancelDocumentStudyGuideGeneration = (documentId: string): Promise<unknown> => invokeLibraryCommand('cancel_document_study_guide_generation', { documentId });
export const getDocumentStudyGuide = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_document_study_guide', { input });
export const listStudyGuidePage = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('list_study_guide_page', { input });
export const deleteDocumentStudyGuide = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('delete_document_study_guide', { input });
export const getDocumentLearningPlan = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_document_learning_plan', { input });
export const saveDocumentStudyGuideOverlay = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('save_document_study_guide_overlay', { input });
export const discardDocumentStudyGuideOverlay = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('discard_document_study_guide_overlay', { input });
export const getDocumentTopicCardProjection = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_document_topic_card_projection', { input });
export const getDocumentTopicCardIds = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_document_topic_card_ids', { input });
export const getDocumentStudyGuideCanvas = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_document_study_guide_canvas', { input });
export const openDocumentStudyGuidePdf = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('open_document_study_guide_pdf', { input });
export const prepareDocumentStudyGuidePdf = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('prepare_document_study_guide_pdf', { input });
export const listLatestDocumentStudyGuideJobs = (): Promise<unknown> => invokeLibraryCommand('list_latest_document_study_guide_jobs');
export const saveCollectionStudyGuideOverlay = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('save_collection_study_guide_overlay', { input });
export const discardCollectionStudyGuideOverlay = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('discard_collection_study_guide_overlay', { input });
export const prepareCollectionStudyGuidePdf = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('prepare_collection_study_guide_pdf', { input });
export const getCollectionStudyGuide = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_collection_study_guide', { input });
export const getStudyTargetBundle = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_study_target_bundle', { input });
export const beginStudyTargetBundle = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('begin_study_target_bundle', { input });
export const composeStudyTargetBundle = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('compose_study_target_bundle', { input });
export const cancelStudyTargetBundle = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('cancel_study_target_bundle', { input });

// Annotations, notebooks and ink
export const getDocumentAnnotations = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_document_annotations', { input });
export const applyDocumentAnnotationChanges = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('apply_document_annotation_changes', { input });
export const renderDocumentPageTile = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('render_document_page_tile', { input });
export const getDocumentPageText = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_document_page_text', { input });
export const prepareAnnotatedPdf = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('prepare_annotated_pdf', { input });
export const linkCardNoteToAnnotation = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('link_card_note_to_annotation', { input });
export const getDocumentMarkedCards = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_document_marked_cards', { input });
export const getCardMarkSource = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_card_mark_source', { input });
export const draftMarkQuestion = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('draft_mark_question', { input });
export const listNotebooks = (): Promise<unknown> => invokeLibraryCommand('list_notebooks');
export const createNotebook = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('create_notebook', { input });
export const getNotebook = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_notebook', { input });
export const renameNotebook = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('rename_notebook', { input });
export const moveNotebookToSubject = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('move_notebook_to_subject', { input });
export const deleteNotebook = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('delete_notebook', { input });
export const listNoteFolders = (): Promise<unknown> => invokeLibraryCommand('list_note_folders');
export const createNoteFolder = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('create_note_folder', { input });
export const renameNoteFolder = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('rename_note_folder', { input });
export const deleteNoteFolder = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('delete_note_folder', { input });
export const putNotebookInFolder = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('put_notebook_in_folder', { input });
export const pinNotebook = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('pin_notebook', { input });
export const addNotebookPage = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('add_notebook_page', { input });
export const deleteNotebookPage = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('delete_notebook_page', { input });
export const moveNotebookPage = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('move_notebook_page', { input });
export const applyNotebookItemChanges = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('apply_notebook_item_changes', { input });
export const prepareNotebookPdf = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('prepare_notebook_pdf', { input });
export const stageDocumentClip = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('stage_document_clip', { input });
export const listDocumentClips = (documentId: string): Promise<unknown> => invokeLibraryCommand('list_document_clips', { documentId });
export const getMaterialInk = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_material_ink', { input });
export const applyMaterialInkChanges = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('apply_material_ink_changes', { input });
export const writeSourceNotes = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('write_source_notes', { input });

// Lessons, lectures and podcasts
export const listSubjectLessons = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('list_subject_lessons', { input });
export const getLesson = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_lesson', { input });
export const getLessonLecture = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_lesson_lecture', { input });
export const getLessonSlideDesigns = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_lesson_slide_designs', { input });
export const prepareLessonLecturePptx = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('prepare_lesson_lecture_pptx', { input });
export const saveLessonProgress = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('save_lesson_progress', { input });
export const answerLessonCheck = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('answer_lesson_check', { input });
export const updateLessonFromSources = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('update_lesson_from_sources', { input });
export const writeSubjectCourse = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('write_subject_course', { input });
export const getSubjectCourseWritingProgress = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_subject_course_writing_progress', { input });
export const cancelSubjectCourseWriting = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('cancel_subject_course_writing', { input });
export const narrateLessonStep = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('narrate_lesson_step', { input });
export const getLessonLectureScript = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_lesson_lecture_script', { input });
export const writeLessonLectureScript = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('write_lesson_lecture_script', { input });
export const answerLectureQuestion = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('answer_lecture_question', { input });
export const narrateLecturePart = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('narrate_lecture_part', { input });
export const listSubjectPodcasts = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('list_subject_podcasts', { input });
export const getPodcast = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_podcast', { input });
export const deletePodcast = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('delete_podcast', { input });
export const writePodcast = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('write_podcast', { input });
export const narratePodcastTurn = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('narrate_podcast_turn', { input });

// Speech
export const getSpeechSettings = (): Promise<unknown> => invokeLibraryCommand('get_speech_settings');
export const saveSpeechSettings = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('save_speech_settings', { input });
export const trySpeechVoice = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('try_speech_voice', { input });
export const keepSpeechVoice = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('keep_speech_voice', { input });
export const renameSpeechVoice = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('rename_speech_voice', { input });
export const removeSpeechVoice = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('remove_speech_voice', { input });
export const getDeviceVoices = (): Promise<unknown> => invokeLibraryCommand('get_device_voices');
export const installDeviceVoice = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('install_device_voice', { input });

// Tutor and semantic material
export const listTutorProjects = (): Promise<unknown> => invokeLibraryCommand('list_tutor_projects');
export const createTutorProject = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('create_tutor_project', { input });
export const updateTutorProject = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('update_tutor_project', { input });
export const setTutorProjectArchived = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('set_tutor_project_archived', { input });
export const deleteTutorProject = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('delete_tutor_project', { input });
export const listTutorConversations = (): Promise<unknown> => invokeLibraryCommand('list_tutor_conversations');
export const createTutorConversation = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('create_tutor_conversation', { input });
export const createTutorProjectConversation = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('create_tutor_project_conversation', { input });
export const renameTutorConversation = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('rename_tutor_conversation', { input });
export const moveTutorConversation = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('move_tutor_conversation', { input });
export const setTutorConversationArchived = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('set_tutor_conversation_archived', { input });
export const getTutorFigure = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_tutor_figure', { input });
export const getTutorImageInput = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_tutor_image_input', { input });
export const getTutorConversation = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_tutor_conversation', { input });
export const deleteTutorConversation = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('delete_tutor_conversation', { input });
export const sendTutorTurn = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('send_tutor_turn', { input });
export const speakTutorReply = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('speak_tutor_reply', { input });
export const draftTutorAnswerCards = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('draft_tutor_answer_cards', { input });
export const listSemanticScopeChoices = (): Promise<unknown> => invokeLibraryCommand('list_semantic_scope_choices');
export const previewSemanticPreparation = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('preview_semantic_preparation', { input });
export const prepareSemanticMaterial = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('prepare_semantic_material', { input });
export const getSemanticPreparation = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_semantic_preparation', { input });
export const getLearningTaskProgress = (operationId: string): Promise<unknown> => invokeLibraryCommand('get_learning_task_progress', { operationId });
export const cancelLearningTask = (operationId: string): Promise<unknown> => invokeLibraryCommand('cancel_learning_task', { operationId });
export const getSemanticSourceCitation = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('get_semantic_source_citation', { input });

// AI providers
export const getAiProviderCatalog = (): Promise<unknown> => invokeLibraryCommand('get_ai_provider_catalog');
export const getAiProviderProfile = (profileId: string): Promise<unknown> => invokeLibraryCommand('get_ai_provider_profile', { profileId });
export const createAiProviderProfile = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('create_ai_provider_profile', { input });
export const updateAiProviderProfile = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('update_ai_provider_profile', { input });
export const deleteAiProviderProfile = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('delete_ai_provider_profile', { input });
export const setAiProviderCredential = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('set_ai_provider_credential', { input });
export const startOpenrouterSignIn = (): Promise<unknown> => invokeLibraryCommand('start_openrouter_sign_in');
export const waitForOpenrouterSignIn = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('wait_for_openrouter_sign_in', { input });
export const saveOpenrouterSignIn = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('save_openrouter_sign_in', { input });
export const cancelOpenrouterSignIn = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('cancel_openrouter_sign_in', { input });
export const clearAiProviderCredential = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('clear_ai_provider_credential', { input });
export const getAiTaskDefaults = (): Promise<unknown> => invokeLibraryCommand('get_ai_task_defaults');
export const listAiProviderModels = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('list_ai_provider_models', { input });
export const testAiProviderProfile = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('test_ai_provider_profile', { input });
export const getAiProviderProbeResult = (profileId: string): Promise<unknown> => invokeLibraryCommand('get_ai_provider_probe_result', { profileId });

// Device sync
export const getDeviceSyncState = (): Promise<unknown> => invokeLibraryCommand('get_device_sync_state');
export const getPendingUsbSyncRequest = (): Promise<unknown> => invokeLibraryCommand('get_pending_usb_sync_request');
export const updateDeviceSyncName = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('update_device_sync_name', { input });
export const startDevicePairing = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('start_device_pairing', { input });
export const joinDevicePairing = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('join_device_pairing', { input });
export const cancelDeviceSyncSession = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('cancel_device_sync_session', { input });
export const scanDevicePairingQrAsync = (): Promise<unknown> => invokeLibraryCommand('scan_device_pairing_qr_async');
export const removeDeviceSyncPeer = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('remove_device_sync_peer', { input });
export const resolveDeviceSyncConflict = (input: JsonObject): Promise<unknown> => invokeLibraryCommand('resolve_device_sync_conflict', { input });

