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
#include "app/foundation/json_record.hpp"

namespace varnel::study::cards::questions {

// A rich card document held as read (any JSON value, null included). Two are equal when they
// are structurally equal: arrays element by element, objects by member name whatever the member
// order, texts byte for byte; an integer and a number written with a fraction or exponent differ
// even when numerically equal.
struct RichValue {
  json::Value json;

  RichValue() = default;
  RichValue(json::Value value) : json(std::move(value)) {}  // NOLINT: implicit by design
  friend bool operator==(const RichValue& a, const RichValue& b) {
    return json::structurally_equal(a.json, b.json, json::Equality::kUnordered);
  }
};
constexpr auto json_wrapper(json::Tag<RichValue>) { return json::wrapper("RichValue", &RichValue::json); }

using OptionalRich = std::optional<RichValue>;

// ---------------------------------------------------------------------------------------------
// Definition

enum class QuestionKind { kSingleChoice, kSelectAll, kTrueFalse, kMatching, kGrouping, kOrdering, kImageOcclusion };
inline constexpr std::string_view kQuestionKindTexts[] = {"single_choice", "select_all", "true_false", "matching",
                                                          "grouping",      "ordering",   "image_occlusion"};
constexpr auto json_enum(json::Tag<QuestionKind>) {
  return json::enumeration<QuestionKind>("QuestionKind", kQuestionKindTexts);
}
inline std::string_view kind_name(QuestionKind kind) { return json::text_of(kind); }

struct RichItem {
  std::string id;
  RichValue content;
  bool operator==(const RichItem&) const = default;
};
constexpr auto json_record(json::Tag<RichItem>) {
  using R = RichItem;
  return json::record<R>("RichItem", json::required("id", &R::id), json::required("content", &R::content));
}

struct ChoiceOption {
  std::string id;
  RichValue content;
  OptionalRich rationale;
  bool operator==(const ChoiceOption&) const = default;
};
constexpr auto json_record(json::Tag<ChoiceOption>) {
  using R = ChoiceOption;
  return json::record<R>("ChoiceOption", json::required("id", &R::id), json::required("content", &R::content),
                         json::optional("rationale", &R::rationale));
}

struct MatchingPair {
  RichItem left;
  RichItem right;  // the matching answer of left
  OptionalRich rationale;
  bool operator==(const MatchingPair&) const = default;
};
constexpr auto json_record(json::Tag<MatchingPair>) {
  using R = MatchingPair;
  return json::record<R>("MatchingPair", json::required("left", &R::left), json::required("right", &R::right),
                         json::optional("rationale", &R::rationale));
}

struct GroupedItem {
  RichItem item;
  std::string category_id;
  OptionalRich rationale;
  bool operator==(const GroupedItem&) const = default;
};
constexpr auto json_record(json::Tag<GroupedItem>) {
  using R = GroupedItem;
  return json::record<R>("GroupedItem", json::required("item", &R::item),
                         json::required("categoryId", &R::category_id), json::optional("rationale", &R::rationale));
}

// Fractions of the image's width and height, origin at the top left.
struct NormalizedRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const NormalizedRect&) const = default;
};
constexpr auto json_record(json::Tag<NormalizedRect>) {
  using R = NormalizedRect;
  return json::record<R>("NormalizedRect", json::required("x", &R::x), json::required("y", &R::y),
                         json::required("width", &R::width), json::required("height", &R::height));
}

struct ImageMask {
  std::string id;
  NormalizedRect rect;
  bool operator==(const ImageMask&) const = default;
};
constexpr auto json_record(json::Tag<ImageMask>) {
  using R = ImageMask;
  return json::record<R>("ImageMask", json::required("id", &R::id), json::required("rect", &R::rect));
}

enum class OcclusionMode { kHideTarget, kHideAll };
constexpr auto json_enum(json::Tag<OcclusionMode>) {
  return json::enumeration<OcclusionMode>("OcclusionMode", {"hide_target", "hide_all"});
}

struct OcclusionQuestion {
  std::string id;
  RichValue prompt;
  RichValue answer;
  OptionalRich explanation;
  std::vector<std::string> mask_ids;
  OcclusionMode mode = OcclusionMode::kHideTarget;
  bool operator==(const OcclusionQuestion&) const = default;
};
constexpr auto json_record(json::Tag<OcclusionQuestion>) {
  using R = OcclusionQuestion;
  return json::record<R>("OcclusionQuestion", json::required("id", &R::id), json::required("prompt", &R::prompt),
                         json::required("answer", &R::answer), json::optional("explanation", &R::explanation),
                         json::required("maskIds", &R::mask_ids), json::required("mode", &R::mode));
}

struct SingleChoiceQuestion {
  RichValue prompt;
  std::vector<ChoiceOption> options;
  std::string correct_option_id;
  OptionalRich explanation;
  bool operator==(const SingleChoiceQuestion&) const = default;
};
constexpr auto json_record(json::Tag<SingleChoiceQuestion>) {
  using R = SingleChoiceQuestion;
  return json::record<R>("SingleChoiceQuestion", json::required("prompt", &R::prompt),
                         json::required("options", &R::options),
                         json::required("correctOptionId", &R::correct_option_id),
                         json::optional("explanation", &R::explanation));
}

struct SelectAllQuestion {
  RichValue prompt;
  std::vector<ChoiceOption> options;
  std::vector<std::string> correct_option_ids;
  OptionalRich explanation;
  bool operator==(const SelectAllQuestion&) const = default;
};
constexpr auto json_record(json::Tag<SelectAllQuestion>) {
  using R = SelectAllQuestion;
  return json::record<R>("SelectAllQuestion", json::required("prompt", &R::prompt),
                         json::required("options", &R::options),
                         json::required("correctOptionIds", &R::correct_option_ids),
                         json::optional("explanation", &R::explanation));
}

struct TrueFalseQuestion {
  RichValue statement;
  bool correct = false;
  OptionalRich explanation;
  OptionalRich corrected_statement;
  bool operator==(const TrueFalseQuestion&) const = default;
};
constexpr auto json_record(json::Tag<TrueFalseQuestion>) {
  using R = TrueFalseQuestion;
  return json::record<R>("TrueFalseQuestion", json::required("statement", &R::statement),
                         json::required("correct", &R::correct), json::optional("explanation", &R::explanation),
                         json::optional("correctedStatement", &R::corrected_statement));
}

struct MatchingQuestion {
  RichValue prompt;
  std::vector<MatchingPair> pairs;
  OptionalRich explanation;
  bool operator==(const MatchingQuestion&) const = default;
};
constexpr auto json_record(json::Tag<MatchingQuestion>) {
  using R = MatchingQuestion;
  return json::record<R>("MatchingQuestion", json::required("prompt", &R::prompt), json::required("pairs", &R::pairs),
                         json::optional("explanation", &R::explanation));
}

struct GroupingQuestion {
  RichValue prompt;
  std::vector<RichItem> categories;
  std::vector<GroupedItem> items;
  OptionalRich explanation;
  bool operator==(const GroupingQuestion&) const = default;
};
constexpr auto json_record(json::Tag<GroupingQuestion>) {
  using R = GroupingQuestion;
  return json::record<R>("GroupingQuestion", json::required("prompt", &R::prompt),
                         json::required("categories", &R::categories), json::required("items", &R::items),
                         json::optional("explanation", &R::explanation));
}

struct OrderingQuestion {
  RichValue prompt;
  std::vector<RichItem> items;  // in the correct order
  OptionalRich explanation;
  bool operator==(const OrderingQuestion&) const = default;
};
constexpr auto json_record(json::Tag<OrderingQuestion>) {
  using R = OrderingQuestion;
  return json::record<R>("OrderingQuestion", json::required("prompt", &R::prompt), json::required("items", &R::items),
                         json::optional("explanation", &R::explanation));
}

struct ImageOcclusionQuestion {
  std::string image_asset_id;
  std::vector<ImageMask> masks;
  std::vector<OcclusionQuestion> questions;
  bool operator==(const ImageOcclusionQuestion&) const = default;
};
constexpr auto json_record(json::Tag<ImageOcclusionQuestion>) {
  using R = ImageOcclusionQuestion;
  return json::record<R>("ImageOcclusionQuestion", json::required("imageAssetId", &R::image_asset_id),
                         json::required("masks", &R::masks), json::required("questions", &R::questions));
}

// Alternatives in the order of QuestionKind.
using QuestionBody = std::variant<SingleChoiceQuestion, SelectAllQuestion, TrueFalseQuestion, MatchingQuestion,
                                  GroupingQuestion, OrderingQuestion, ImageOcclusionQuestion>;

constexpr auto json_union(json::Tag<QuestionBody>) {
  return json::tagged_union<QuestionBody>("QuestionBody", "kind", kQuestionKindTexts);
}

QuestionKind kind_of(const QuestionBody& body);

struct QuestionDefinition {
  std::uint32_t schema_version = 1;
  QuestionBody question;
  bool operator==(const QuestionDefinition&) const = default;
};
constexpr auto json_record(json::Tag<QuestionDefinition>) {
  using R = QuestionDefinition;
  return json::record<R>("QuestionDefinition", json::required("schemaVersion", &R::schema_version),
                         json::required("question", &R::question));
}

// ---------------------------------------------------------------------------------------------
// Responses and answers

struct Assignment {
  std::string item_id;
  std::string target_id;
  bool operator==(const Assignment&) const = default;
};
constexpr auto json_record(json::Tag<Assignment>) {
  using R = Assignment;
  return json::record<R>("Assignment", json::required("itemId", &R::item_id),
                         json::required("targetId", &R::target_id));
}

struct SingleChoiceResponse {
  std::optional<std::string> selected_option_id;
  bool operator==(const SingleChoiceResponse&) const = default;
};
constexpr auto json_record(json::Tag<SingleChoiceResponse>) {
  using R = SingleChoiceResponse;
  return json::record<R>("SingleChoiceResponse", json::optional("selectedOptionId", &R::selected_option_id));
}
struct SelectAllResponse {
  std::vector<std::string> selected_option_ids;
  bool operator==(const SelectAllResponse&) const = default;
};
constexpr auto json_record(json::Tag<SelectAllResponse>) {
  using R = SelectAllResponse;
  return json::record<R>("SelectAllResponse", json::required("selectedOptionIds", &R::selected_option_ids));
}
struct TrueFalseResponse {
  std::optional<bool> selected;
  bool operator==(const TrueFalseResponse&) const = default;
};
constexpr auto json_record(json::Tag<TrueFalseResponse>) {
  using R = TrueFalseResponse;
  return json::record<R>("TrueFalseResponse", json::optional("selected", &R::selected));
}
struct MatchingResponse {
  std::vector<Assignment> assignments;
  bool operator==(const MatchingResponse&) const = default;
};
constexpr auto json_record(json::Tag<MatchingResponse>) {
  using R = MatchingResponse;
  return json::record<R>("MatchingResponse", json::required("assignments", &R::assignments));
}
struct GroupingResponse {
  std::vector<Assignment> assignments;
  bool operator==(const GroupingResponse&) const = default;
};
constexpr auto json_record(json::Tag<GroupingResponse>) {
  using R = GroupingResponse;
  return json::record<R>("GroupingResponse", json::required("assignments", &R::assignments));
}
struct OrderingResponse {
  std::vector<std::string> ordered_item_ids;
  bool operator==(const OrderingResponse&) const = default;
};
constexpr auto json_record(json::Tag<OrderingResponse>) {
  using R = OrderingResponse;
  return json::record<R>("OrderingResponse", json::required("orderedItemIds", &R::ordered_item_ids));
}

// No response form exists for image occlusion: the learner reveals and rates recall instead.
using QuestionResponse = std::variant<SingleChoiceResponse, SelectAllResponse, TrueFalseResponse, MatchingResponse,
                                      GroupingResponse, OrderingResponse>;

constexpr auto json_union(json::Tag<QuestionResponse>) {
  return json::tagged_union<QuestionResponse>(
      "QuestionResponse", "kind", {"single_choice", "select_all", "true_false", "matching", "grouping", "ordering"});
}

QuestionKind kind_of(const QuestionResponse& response);

struct LearnerAnswer {
  std::uint32_t schema_version = 1;
  std::string instance_id;
  QuestionResponse response;
  bool operator==(const LearnerAnswer&) const = default;
};
constexpr auto json_record(json::Tag<LearnerAnswer>) {
  using R = LearnerAnswer;
  return json::record<R>("LearnerAnswer", json::required("schemaVersion", &R::schema_version),
                         json::required("instanceId", &R::instance_id), json::required("response", &R::response));
}

// ---------------------------------------------------------------------------------------------
// Evaluation

enum class Verdict { kCorrect, kIncorrect, kIncomplete };
constexpr auto json_enum(json::Tag<Verdict>) {
  return json::enumeration<Verdict>("Verdict", {"correct", "incorrect", "incomplete"});
}
inline std::string_view verdict_name(Verdict verdict) { return json::text_of(verdict); }

struct ChoiceFeedback {
  std::string item_id;
  bool selected = false;
  bool expected = false;
  OptionalRich rationale;
  bool operator==(const ChoiceFeedback&) const = default;
};
constexpr auto json_record(json::Tag<ChoiceFeedback>) {
  using R = ChoiceFeedback;
  return json::record<R>("ChoiceFeedback", json::required("itemId", &R::item_id),
                         json::required("selected", &R::selected), json::required("expected", &R::expected),
                         json::optional("rationale", &R::rationale));
}
struct BooleanFeedback {
  std::optional<bool> selected;
  bool expected = false;
  OptionalRich corrected_statement;
  bool operator==(const BooleanFeedback&) const = default;
};
constexpr auto json_record(json::Tag<BooleanFeedback>) {
  using R = BooleanFeedback;
  return json::record<R>("BooleanFeedback", json::optional("selected", &R::selected),
                         json::required("expected", &R::expected),
                         json::optional("correctedStatement", &R::corrected_statement));
}
struct PlacementFeedback {
  std::string item_id;
  std::optional<std::string> selected_target_id;
  std::string expected_target_id;
  OptionalRich rationale;
  bool operator==(const PlacementFeedback&) const = default;
};
constexpr auto json_record(json::Tag<PlacementFeedback>) {
  using R = PlacementFeedback;
  return json::record<R>("PlacementFeedback", json::required("itemId", &R::item_id),
                         json::optional("selectedTargetId", &R::selected_target_id),
                         json::required("expectedTargetId", &R::expected_target_id),
                         json::optional("rationale", &R::rationale));
}
struct PositionFeedback {
  std::string item_id;
  std::optional<std::uint64_t> selected_position;
  std::uint64_t expected_position = 0;
  bool operator==(const PositionFeedback&) const = default;
};
constexpr auto json_record(json::Tag<PositionFeedback>) {
  using R = PositionFeedback;
  return json::record<R>("PositionFeedback", json::required("itemId", &R::item_id),
                         json::optional("selectedPosition", &R::selected_position),
                         json::required("expectedPosition", &R::expected_position));
}

using ComponentFeedback = std::variant<ChoiceFeedback, BooleanFeedback, PlacementFeedback, PositionFeedback>;
constexpr auto json_union(json::Tag<ComponentFeedback>) {
  return json::tagged_union<ComponentFeedback>("ComponentFeedback", "kind",
                                               {"choice", "boolean", "placement", "position"});
}

struct Evaluation {
  std::uint32_t grading_policy_version = 1;
  Verdict verdict = Verdict::kIncomplete;
  std::uint64_t matched_count = 0;
  std::uint64_t required_count = 0;
  std::vector<ComponentFeedback> components;
  OptionalRich explanation;
  bool operator==(const Evaluation&) const = default;
};
constexpr auto json_record(json::Tag<Evaluation>) {
  using R = Evaluation;
  return json::record<R>("Evaluation", json::required("gradingPolicyVersion", &R::grading_policy_version),
                         json::required("verdict", &R::verdict), json::required("matchedCount", &R::matched_count),
                         json::required("requiredCount", &R::required_count),
                         json::required("components", &R::components),
                         json::optional("explanation", &R::explanation));
}

// ---------------------------------------------------------------------------------------------
// Presentation

struct DisplayOrder {
  std::vector<std::string> item_ids;
  std::vector<std::string> target_ids;
  bool operator==(const DisplayOrder&) const = default;
};
constexpr auto json_record(json::Tag<DisplayOrder>) {
  using R = DisplayOrder;
  return json::record<R>("DisplayOrder", json::required("itemIds", &R::item_ids),
                         json::required("targetIds", &R::target_ids));
}

struct PublicChoiceQuestion {  // single_choice and select_all
  QuestionKind kind = QuestionKind::kSingleChoice;
  RichValue prompt;
  std::vector<RichItem> options;
  bool operator==(const PublicChoiceQuestion&) const = default;
};
constexpr auto json_record(json::Tag<PublicChoiceQuestion>) {
  using R = PublicChoiceQuestion;
  return json::record<R>("PublicChoiceQuestion", json::required("kind", &R::kind),
                         json::required("prompt", &R::prompt), json::required("options", &R::options));
}
struct PublicTrueFalseQuestion {
  RichValue statement;
  bool operator==(const PublicTrueFalseQuestion&) const = default;
};
constexpr auto json_record(json::Tag<PublicTrueFalseQuestion>) {
  using R = PublicTrueFalseQuestion;
  return json::record<R>("PublicTrueFalseQuestion", json::required("statement", &R::statement));
}
struct PublicMatchingQuestion {
  RichValue prompt;
  std::vector<RichItem> items;
  std::vector<RichItem> targets;
  bool operator==(const PublicMatchingQuestion&) const = default;
};
constexpr auto json_record(json::Tag<PublicMatchingQuestion>) {
  using R = PublicMatchingQuestion;
  return json::record<R>("PublicMatchingQuestion", json::required("prompt", &R::prompt),
                         json::required("items", &R::items), json::required("targets", &R::targets));
}
struct PublicGroupingQuestion {
  RichValue prompt;
  std::vector<RichItem> items;
  std::vector<RichItem> categories;
  bool operator==(const PublicGroupingQuestion&) const = default;
};
constexpr auto json_record(json::Tag<PublicGroupingQuestion>) {
  using R = PublicGroupingQuestion;
  return json::record<R>("PublicGroupingQuestion", json::required("prompt", &R::prompt),
                         json::required("items", &R::items), json::required("categories", &R::categories));
}
struct PublicOrderingQuestion {
  RichValue prompt;
  std::vector<RichItem> items;
  bool operator==(const PublicOrderingQuestion&) const = default;
};
constexpr auto json_record(json::Tag<PublicOrderingQuestion>) {
  using R = PublicOrderingQuestion;
  return json::record<R>("PublicOrderingQuestion", json::required("prompt", &R::prompt),
                         json::required("items", &R::items));
}
struct PublicOcclusionQuestion {
  RichValue prompt;
  std::vector<NormalizedRect> target_rectangles;
  bool operator==(const PublicOcclusionQuestion&) const = default;
};
constexpr auto json_record(json::Tag<PublicOcclusionQuestion>) {
  using R = PublicOcclusionQuestion;
  return json::record<R>("PublicOcclusionQuestion", json::required("prompt", &R::prompt),
                         json::required("targetRectangles", &R::target_rectangles));
}

using PublicQuestion = std::variant<PublicChoiceQuestion, PublicTrueFalseQuestion, PublicMatchingQuestion,
                                    PublicGroupingQuestion, PublicOrderingQuestion, PublicOcclusionQuestion>;

// A choice question holds its own kind (single_choice or select_all).
constexpr auto json_union(json::Tag<PublicQuestion>) {
  return json::tagged_union<PublicQuestion>("PublicQuestion", "kind",
                                            {"", "true_false", "matching", "grouping", "ordering", "image_occlusion"});
}

QuestionKind kind_of(const PublicQuestion& question);

// ---------------------------------------------------------------------------------------------
// JSON forms: the record codec (json::decode, json::encode, json::write) with the descriptions
// above. Decoders refuse undeclared, repeated (by the strict reader) and missing required keys,
// wrong types and out-of-range numbers, accept "kind" anywhere, and take a missing optional key
// and null alike as absent. Their error text is for the diagnostic log only. json::write streams
// a definition's compact JSON into a sink (the byte budgets count it) without copying its rich
// values into a new JSON tree.

}  // namespace varnel::study::cards::questions
