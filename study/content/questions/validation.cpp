// Validation of question definitions: structure, identities, references, rich fields and the
// byte budget, in the order the definition is read, the first failure ending it.

#include <cmath>
#include <utility>

#include "study/content/identifiers.hpp"
#include "study/content/questions/metadata.hpp"
#include "study/content/questions/validated_question.hpp"
#include "study/content/rich_content.hpp"

namespace varnel::study::cards::questions {
namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

Unexpected<CommandError> invalid(std::string message) { return fail("invalid_question", std::move(message)); }

constexpr std::string_view kItemCount = "The question has an unsupported number of items.";
constexpr std::string_view kUniqueReferences = "Question references must be unique and identify available items.";
constexpr std::string_view kUnknownReference = "A question reference does not identify an available item.";
constexpr std::string_view kSameSide = "Items on the same side must not have identical content.";
constexpr std::string_view kMatchingSides =
    "Matching requires unique content on each side. Use a grouping question when multiple items share the same "
    "answer.";
constexpr std::string_view kOverBudget = "The question data exceeds its byte budget.";

Result<void> count_in(std::size_t count, std::size_t low, std::size_t high) {
  if (count < low || count > high) return invalid(std::string(kItemCount));
  return {};
}

// The state carried through one definition's checks.
class Fields {
 public:
  Result<void> id(const std::string& identifier) {
    if (auto valid = validate_entity_id(identifier, "question item"); !valid) return valid;
    if (!ids_.insert(identifier).second) return invalid("Question item identities must be unique.");
    return {};
  }

  Result<void> rich(const RichValue& field, bool required) {
    if (auto shape = check_shape(field.json); !shape) return shape;
    if (auto valid = rich_content::validate_document(field.json); !valid) return valid;
    const std::uint64_t free = consumed_ >= kDefinitionBudget ? 0 : kDefinitionBudget - consumed_;
    auto size = json::bounded_size(field.json, std::min(kRichFieldBudget, free));
    if (!size) return invalid(std::string(kOverBudget));
    consumed_ += *size;
    auto assets = VARNEL_TRY(rich_content::collect_asset_ids(field.json));
    if (required && assets.empty() && !has_meaningful_text(field.json)) {
      return invalid("A required question field is empty.");
    }
    assets_.insert(assets.begin(), assets.end());
    return {};
  }

  Result<void> optional(const OptionalRich& field) {
    if (!field) return {};
    return rich(*field, false);
  }

  Result<void> choices(const RichValue& prompt, const std::vector<ChoiceOption>& options,
                       const OptionalRich& explanation) {
    if (auto r = count_in(options.size(), 2, 32); !r) return r;
    if (auto r = rich(prompt, true); !r) return r;
    std::vector<const RichValue*> contents;
    for (const auto& option : options) {
      if (auto r = id(option.id); !r) return r;
      if (auto r = rich(option.content, true); !r) return r;
      if (auto r = optional(option.rationale); !r) return r;
      contents.push_back(&option.content);
    }
    if (!distinct_content(contents)) return invalid(std::string(kSameSide));
    return optional(explanation);
  }

  void add_asset(const std::string& asset) { assets_.insert(asset); }
  std::vector<std::string> assets() const { return {assets_.begin(), assets_.end()}; }

 private:
  // Depth and value count with an explicit stack, before anything heavier reads the field.
  static Result<void> check_shape(const json::Value& value) {
    std::vector<std::pair<const json::Value*, std::size_t>> stack{{&value, 0}};
    std::size_t taken = 0;
    while (!stack.empty()) {
      const auto [node, depth] = stack.back();
      stack.pop_back();
      ++taken;
      if (depth > kMaxRichFieldDepth) return invalid("A question field is nested too deeply.");
      if (node->is_array() || node->is_object()) {
        const std::size_t used = taken + stack.size();
        const std::size_t room = used >= kMaxRichFieldValues ? 0 : kMaxRichFieldValues - used;
        if (node->size() > room) return invalid("A question field contains too many values.");
        for (const auto& child : *node) stack.emplace_back(&child, depth + 1);
      }
    }
    return {};
  }

  std::set<std::string> ids_;
  std::set<std::string> assets_;
  std::uint64_t consumed_ = 0;
};

Result<void> check_rect(const NormalizedRect& r) {
  const bool ok = std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height) &&
                  r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= 1.0 &&
                  r.y + r.height <= 1.0;
  if (ok) return {};
  return invalid("An image mask must be a finite, positive rectangle inside the image.");
}

Result<void> check_body(const QuestionBody& body, Fields& fields) {
  return std::visit(
      Overloaded{
          [&](const SingleChoiceQuestion& q) -> Result<void> {
            if (auto r = fields.choices(q.prompt, q.options, q.explanation); !r) return r;
            if (auto r = member(q.correct_option_id, q.options); !r) return r;
            return {};
          },
          [&](const SelectAllQuestion& q) -> Result<void> {
            if (auto r = fields.choices(q.prompt, q.options, q.explanation); !r) return r;
            std::set<std::string> option_ids;
            for (const auto& o : q.options) option_ids.insert(o.id);
            return subset(q.correct_option_ids, option_ids);
          },
          [&](const TrueFalseQuestion& q) -> Result<void> {
            if (auto r = fields.rich(q.statement, true); !r) return r;
            if (auto r = fields.optional(q.explanation); !r) return r;
            return fields.optional(q.corrected_statement);
          },
          [&](const MatchingQuestion& q) -> Result<void> {
            if (auto r = count_in(q.pairs.size(), 2, 16); !r) return r;
            if (auto r = fields.rich(q.prompt, true); !r) return r;
            std::vector<const RichValue*> lefts;
            std::vector<const RichValue*> rights;
            for (const auto& pair : q.pairs) {
              if (auto r = fields.id(pair.left.id); !r) return r;
              if (auto r = fields.rich(pair.left.content, true); !r) return r;
              if (auto r = fields.id(pair.right.id); !r) return r;
              if (auto r = fields.rich(pair.right.content, true); !r) return r;
              if (auto r = fields.optional(pair.rationale); !r) return r;
              lefts.push_back(&pair.left.content);
              rights.push_back(&pair.right.content);
            }
            if (!distinct_content(lefts) || !distinct_content(rights)) return invalid(std::string(kMatchingSides));
            return fields.optional(q.explanation);
          },
          [&](const GroupingQuestion& q) -> Result<void> {
            if (auto r = count_in(q.categories.size(), 2, 8); !r) return r;
            if (auto r = count_in(q.items.size(), 2, 32); !r) return r;
            if (auto r = fields.rich(q.prompt, true); !r) return r;
            std::set<std::string> category_ids;
            std::vector<const RichValue*> category_contents;
            for (const auto& category : q.categories) {
              if (auto r = fields.id(category.id); !r) return r;
              if (auto r = fields.rich(category.content, true); !r) return r;
              category_ids.insert(category.id);
              category_contents.push_back(&category.content);
            }
            std::vector<const RichValue*> item_contents;
            for (const auto& item : q.items) {
              if (auto r = fields.id(item.item.id); !r) return r;
              if (auto r = fields.rich(item.item.content, true); !r) return r;
              if (category_ids.count(item.category_id) == 0) return invalid(std::string(kUnknownReference));
              if (auto r = fields.optional(item.rationale); !r) return r;
              item_contents.push_back(&item.item.content);
            }
            if (!distinct_content(category_contents) || !distinct_content(item_contents)) {
              return invalid(std::string(kSameSide));
            }
            return fields.optional(q.explanation);
          },
          [&](const OrderingQuestion& q) -> Result<void> {
            if (auto r = count_in(q.items.size(), 2, 32); !r) return r;
            if (auto r = fields.rich(q.prompt, true); !r) return r;
            std::vector<const RichValue*> contents;
            for (const auto& item : q.items) {
              if (auto r = fields.id(item.id); !r) return r;
              if (auto r = fields.rich(item.content, true); !r) return r;
              contents.push_back(&item.content);
            }
            if (!distinct_content(contents)) return invalid(std::string(kSameSide));
            return fields.optional(q.explanation);
          },
          [&](const ImageOcclusionQuestion& q) -> Result<void> {
            if (auto r = count_in(q.masks.size(), 1, 128); !r) return r;
            if (auto r = count_in(q.questions.size(), 1, 64); !r) return r;
            if (auto r = validate_entity_id(q.image_asset_id, "question image"); !r) return r;
            fields.add_asset(q.image_asset_id);
            std::set<std::string> mask_ids;
            for (const auto& mask : q.masks) {
              if (auto r = fields.id(mask.id); !r) return r;
              if (auto r = check_rect(mask.rect); !r) return r;
              mask_ids.insert(mask.id);
            }
            for (const auto& question : q.questions) {
              if (auto r = fields.id(question.id); !r) return r;
              if (auto r = count_in(question.mask_ids.size(), 1, q.masks.size()); !r) return r;
              if (auto r = subset(question.mask_ids, mask_ids); !r) return r;
              if (auto r = fields.rich(question.prompt, true); !r) return r;
              if (auto r = fields.rich(question.answer, true); !r) return r;
              if (auto r = fields.optional(question.explanation); !r) return r;
            }
            return {};
          },
      },
      body);
}

}  // namespace

Result<void> member(std::string_view id, const std::vector<ChoiceOption>& options) {
  for (const auto& option : options) {
    if (option.id == id) return {};
  }
  return invalid(std::string(kUnknownReference));
}

Result<void> subset(const std::vector<std::string>& references, const std::set<std::string>& available) {
  if (references.size() > available.size()) return invalid(std::string(kItemCount));
  std::set<std::string_view> seen;
  for (const auto& reference : references) {
    if (available.count(reference) == 0 || !seen.insert(reference).second) {
      return invalid(std::string(kUniqueReferences));
    }
  }
  return {};
}

bool distinct_content(const std::vector<const RichValue*>& contents) {
  for (std::size_t i = 1; i < contents.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (*contents[i] == *contents[j]) return false;
    }
  }
  return true;
}

Result<ValidatedQuestion> ValidatedQuestion::parse(std::string_view text) {
  if (text.size() > kMaxQuestionTextBytes) return invalid("The question exceeds its byte budget.");
  auto value = json::parse_strict(text, json::DecodeLimits{kMaxQuestionTextBytes, 512});
  if (!value) return invalid("The question has an unsupported or malformed structure.");
  auto definition = json::decode<QuestionDefinition>(*value);
  if (!definition) return invalid("The question has an unsupported or malformed structure.");
  return validate(std::move(*definition));
}

Result<ValidatedQuestion> ValidatedQuestion::validate(QuestionDefinition definition) {
  if (definition.schema_version != kQuestionSchemaVersion) {
    return fail("unsupported_question_version", "This question version is not supported.");
  }
  Fields fields;
  VARNEL_TRY(check_body(definition.question, fields));
  json::CountingSink counter(kDefinitionBudget);
  if (!json::write(definition, counter)) return invalid(std::string(kOverBudget));
  return ValidatedQuestion(std::move(definition), fields.assets());
}

Result<std::string> ValidatedQuestion::to_json() const {
  json::StringSink text;
  text.text.reserve(128);
  if (!json::write(definition_, text)) return invalid("The validated question could not be encoded.");
  return std::move(text.text);
}

}  // namespace varnel::study::cards::questions
