#pragma once

// The value types of interactive questions: the authored definition, the learner's response and
// answer, the evaluation with its per-component feedback, the display order and the answer-free
// public form. Each type has exactly one JSON form (compact, camelCase keys in declared order,
// tagged unions with "kind" first, absent optional values written as null), used alike for
// storage, command arguments and replies and the byte budgets.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/foundation/expected.hpp"
#include "app/foundation/json.hpp"

namespace varnel::study::cards::questions {

// Structural equality of rich JSON values: arrays element by element, objects by member name
// whatever the member order, texts byte for byte; an integer and a number written with a
// fraction or exponent differ even when numerically equal.
bool rich_equal(const json::Value& a, const json::Value& b);

// A rich card document held as read. Equality is rich_equal.
struct RichValue {
  json::Value json;

  RichValue() = default;
  RichValue(json::Value value) : json(std::move(value)) {}  // NOLINT: implicit by design
  friend bool operator==(const RichValue& a, const RichValue& b) { return rich_equal(a.json, b.json); }
};

using OptionalRich = std::optional<RichValue>;

// ---------------------------------------------------------------------------------------------
// Definition

enum class QuestionKind { kSingleChoice, kSelectAll, kTrueFalse, kMatching, kGrouping, kOrdering, kImageOcclusion };

std::string_view kind_name(QuestionKind kind);

struct RichItem {
  std::string id;
  RichValue content;
  bool operator==(const RichItem&) const = default;
};

struct ChoiceOption {
  std::string id;
  RichValue content;
  OptionalRich rationale;
  bool operator==(const ChoiceOption&) const = default;
};

struct MatchingPair {
  RichItem left;
  RichItem right;  // the matching answer of left
  OptionalRich rationale;
  bool operator==(const MatchingPair&) const = default;
};

struct GroupedItem {
  RichItem item;
  std::string category_id;
  OptionalRich rationale;
  bool operator==(const GroupedItem&) const = default;
};

// Fractions of the image's width and height, origin at the top left.
struct NormalizedRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const NormalizedRect&) const = default;
};

struct ImageMask {
  std::string id;
  NormalizedRect rect;
  bool operator==(const ImageMask&) const = default;
};

enum class OcclusionMode { kHideTarget, kHideAll };

struct OcclusionQuestion {
  std::string id;
  RichValue prompt;
  RichValue answer;
  OptionalRich explanation;
  std::vector<std::string> mask_ids;
  OcclusionMode mode = OcclusionMode::kHideTarget;
  bool operator==(const OcclusionQuestion&) const = default;
};

struct SingleChoiceQuestion {
  RichValue prompt;
  std::vector<ChoiceOption> options;
  std::string correct_option_id;
  OptionalRich explanation;
  bool operator==(const SingleChoiceQuestion&) const = default;
};

struct SelectAllQuestion {
  RichValue prompt;
  std::vector<ChoiceOption> options;
  std::vector<std::string> correct_option_ids;
  OptionalRich explanation;
  bool operator==(const SelectAllQuestion&) const = default;
};

struct TrueFalseQuestion {
  RichValue statement;
  bool correct = false;
  OptionalRich explanation;
  OptionalRich corrected_statement;
  bool operator==(const TrueFalseQuestion&) const = default;
};

struct MatchingQuestion {
  RichValue prompt;
  std::vector<MatchingPair> pairs;
  OptionalRich explanation;
  bool operator==(const MatchingQuestion&) const = default;
};

struct GroupingQuestion {
  RichValue prompt;
  std::vector<RichItem> categories;
  std::vector<GroupedItem> items;
  OptionalRich explanation;
  bool operator==(const GroupingQuestion&) const = default;
};

struct OrderingQuestion {
  RichValue prompt;
  std::vector<RichItem> items;  // in the correct order
  OptionalRich explanation;
  bool operator==(const OrderingQuestion&) const = default;
};

struct ImageOcclusionQuestion {
  std::string image_asset_id;
  std::vector<ImageMask> masks;
  std::vector<OcclusionQuestion> questions;
  bool operator==(const ImageOcclusionQuestion&) const = default;
};

// Alternatives in the order of QuestionKind.
using QuestionBody = std::variant<SingleChoiceQuestion, SelectAllQuestion, TrueFalseQuestion, MatchingQuestion,
                                  GroupingQuestion, OrderingQuestion, ImageOcclusionQuestion>;

QuestionKind kind_of(const QuestionBody& body);

struct QuestionDefinition {
  std::uint32_t schema_version = 1;
  QuestionBody question;
  bool operator==(const QuestionDefinition&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Responses and answers

struct Assignment {
  std::string item_id;
  std::string target_id;
  bool operator==(const Assignment&) const = default;
};

struct SingleChoiceResponse {
  std::optional<std::string> selected_option_id;
  bool operator==(const SingleChoiceResponse&) const = default;
};
struct SelectAllResponse {
  std::vector<std::string> selected_option_ids;
  bool operator==(const SelectAllResponse&) const = default;
};
struct TrueFalseResponse {
  std::optional<bool> selected;
  bool operator==(const TrueFalseResponse&) const = default;
};
struct MatchingResponse {
  std::vector<Assignment> assignments;
  bool operator==(const MatchingResponse&) const = default;
};
struct GroupingResponse {
  std::vector<Assignment> assignments;
  bool operator==(const GroupingResponse&) const = default;
};
struct OrderingResponse {
  std::vector<std::string> ordered_item_ids;
  bool operator==(const OrderingResponse&) const = default;
};

// No response form exists for image occlusion: the learner reveals and rates recall instead.
using QuestionResponse = std::variant<SingleChoiceResponse, SelectAllResponse, TrueFalseResponse, MatchingResponse,
                                      GroupingResponse, OrderingResponse>;

QuestionKind kind_of(const QuestionResponse& response);

struct LearnerAnswer {
  std::uint32_t schema_version = 1;
  std::string instance_id;
  QuestionResponse response;
  bool operator==(const LearnerAnswer&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Evaluation

enum class Verdict { kCorrect, kIncorrect, kIncomplete };

std::string_view verdict_name(Verdict verdict);

struct ChoiceFeedback {
  std::string item_id;
  bool selected = false;
  bool expected = false;
  OptionalRich rationale;
  bool operator==(const ChoiceFeedback&) const = default;
};
struct BooleanFeedback {
  std::optional<bool> selected;
  bool expected = false;
  OptionalRich corrected_statement;
  bool operator==(const BooleanFeedback&) const = default;
};
struct PlacementFeedback {
  std::string item_id;
  std::optional<std::string> selected_target_id;
  std::string expected_target_id;
  OptionalRich rationale;
  bool operator==(const PlacementFeedback&) const = default;
};
struct PositionFeedback {
  std::string item_id;
  std::optional<std::uint64_t> selected_position;
  std::uint64_t expected_position = 0;
  bool operator==(const PositionFeedback&) const = default;
};

using ComponentFeedback = std::variant<ChoiceFeedback, BooleanFeedback, PlacementFeedback, PositionFeedback>;

struct Evaluation {
  std::uint32_t grading_policy_version = 1;
  Verdict verdict = Verdict::kIncomplete;
  std::uint64_t matched_count = 0;
  std::uint64_t required_count = 0;
  std::vector<ComponentFeedback> components;
  OptionalRich explanation;
  bool operator==(const Evaluation&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Presentation

struct DisplayOrder {
  std::vector<std::string> item_ids;
  std::vector<std::string> target_ids;
  bool operator==(const DisplayOrder&) const = default;
};

struct PublicChoiceQuestion {  // single_choice and select_all
  QuestionKind kind = QuestionKind::kSingleChoice;
  RichValue prompt;
  std::vector<RichItem> options;
  bool operator==(const PublicChoiceQuestion&) const = default;
};
struct PublicTrueFalseQuestion {
  RichValue statement;
  bool operator==(const PublicTrueFalseQuestion&) const = default;
};
struct PublicMatchingQuestion {
  RichValue prompt;
  std::vector<RichItem> items;
  std::vector<RichItem> targets;
  bool operator==(const PublicMatchingQuestion&) const = default;
};
struct PublicGroupingQuestion {
  RichValue prompt;
  std::vector<RichItem> items;
  std::vector<RichItem> categories;
  bool operator==(const PublicGroupingQuestion&) const = default;
};
struct PublicOrderingQuestion {
  RichValue prompt;
  std::vector<RichItem> items;
  bool operator==(const PublicOrderingQuestion&) const = default;
};
struct PublicOcclusionQuestion {
  RichValue prompt;
  std::vector<NormalizedRect> target_rectangles;
  bool operator==(const PublicOcclusionQuestion&) const = default;
};

using PublicQuestion = std::variant<PublicChoiceQuestion, PublicTrueFalseQuestion, PublicMatchingQuestion,
                                    PublicGroupingQuestion, PublicOrderingQuestion, PublicOcclusionQuestion>;

QuestionKind kind_of(const PublicQuestion& question);

// ---------------------------------------------------------------------------------------------
// JSON forms. Decoders refuse undeclared, repeated (by the strict reader) and missing required
// keys, wrong types and out-of-range numbers, accept "kind" anywhere, and take a missing
// optional key and null alike as absent. Their error text is for the diagnostic log only.

json::Value to_json(const RichItem& item);
json::Value to_json(const NormalizedRect& rect);
json::Value to_json(const QuestionBody& body);
json::Value to_json(const QuestionDefinition& definition);
json::Value to_json(const QuestionResponse& response);
json::Value to_json(const LearnerAnswer& answer);
json::Value to_json(const ComponentFeedback& component);
json::Value to_json(const Evaluation& evaluation);
json::Value to_json(const DisplayOrder& order);
json::Value to_json(const PublicQuestion& question);

// Writes the definition's compact JSON straight into a sink, exactly as to_json(definition)
// would be written, without copying its rich values into a new JSON tree.
Expected<void, json::WriteError> write_definition(const QuestionDefinition& definition, json::Sink& sink);

Expected<QuestionDefinition, std::string> decode_definition(const json::Value& value);
Expected<QuestionResponse, std::string> decode_response(const json::Value& value);
Expected<LearnerAnswer, std::string> decode_answer(const json::Value& value);
Expected<Evaluation, std::string> decode_evaluation(const json::Value& value);
Expected<DisplayOrder, std::string> decode_display_order(const json::Value& value);

}  // namespace varnel::study::cards::questions
