// Duplicate identity: the content of a question without any of its identifiers, with every
// order-insensitive list in canonical order, so that renumbered or reordered copies of the
// same question have the same identity and hash.

#include <algorithm>

#include "study/content/questions/metadata.hpp"
#include "study/content/questions/validated_question.hpp"

namespace varnel::study::cards::questions {
namespace {

constexpr int kIdentityVersion = 1;

Unexpected<CommandError> invalid(std::string message) { return fail("invalid_question", std::move(message)); }

json::Value rich(const OptionalRich& value) { return value ? value->json : json::Value(nullptr); }

json::Value array_of(std::vector<json::Value> values) {
  json::Value out = json::Value::array();
  for (auto& v : values) out.push_back(std::move(v));
  return out;
}

json::Value option_value(const ChoiceOption& option, bool correct) {
  json::Value out = json::Value::object();
  out["content"] = option.content.json;
  out["rationale"] = rich(option.rationale);
  out["correct"] = correct;
  return out;
}

Result<json::Value> content_of(const QuestionBody& body) {
  json::Value content = json::Value::object();
  if (const auto* q = std::get_if<SingleChoiceQuestion>(&body)) {
    std::vector<json::Value> options;
    for (const auto& o : q->options) options.push_back(option_value(o, o.id == q->correct_option_id));
    content["prompt"] = q->prompt.json;
    content["options"] = array_of(sorted(std::move(options)));
    content["explanation"] = rich(q->explanation);
  } else if (const auto* q = std::get_if<SelectAllQuestion>(&body)) {
    std::vector<json::Value> options;
    for (const auto& o : q->options) {
      const bool correct =
          std::find(q->correct_option_ids.begin(), q->correct_option_ids.end(), o.id) != q->correct_option_ids.end();
      options.push_back(option_value(o, correct));
    }
    content["prompt"] = q->prompt.json;
    content["options"] = array_of(sorted(std::move(options)));
    content["explanation"] = rich(q->explanation);
  } else if (const auto* q = std::get_if<TrueFalseQuestion>(&body)) {
    content["statement"] = q->statement.json;
    content["correct"] = q->correct;
    content["explanation"] = rich(q->explanation);
    content["correctedStatement"] = rich(q->corrected_statement);
  } else if (const auto* q = std::get_if<MatchingQuestion>(&body)) {
    std::vector<json::Value> pairs;
    for (const auto& p : q->pairs) {
      json::Value pair = json::Value::object();
      pair["left"] = p.left.content.json;
      pair["right"] = p.right.content.json;
      pair["rationale"] = rich(p.rationale);
      pairs.push_back(std::move(pair));
    }
    content["prompt"] = q->prompt.json;
    content["pairs"] = array_of(sorted(std::move(pairs)));
    content["explanation"] = rich(q->explanation);
  } else if (const auto* q = std::get_if<GroupingQuestion>(&body)) {
    std::vector<json::Value> categories;
    for (const auto& c : q->categories) categories.push_back(c.content.json);
    std::vector<json::Value> items;
    for (const auto& i : q->items) {
      auto category = std::find_if(q->categories.begin(), q->categories.end(),
                                   [&](const RichItem& c) { return c.id == i.category_id; });
      if (category == q->categories.end()) return invalid("A question category is unavailable.");
      json::Value item = json::Value::object();
      item["content"] = i.item.content.json;
      item["category"] = category->content.json;
      item["rationale"] = rich(i.rationale);
      items.push_back(std::move(item));
    }
    content["prompt"] = q->prompt.json;
    content["categories"] = array_of(sorted(std::move(categories)));
    content["items"] = array_of(sorted(std::move(items)));
    content["explanation"] = rich(q->explanation);
  } else if (const auto* q = std::get_if<OrderingQuestion>(&body)) {
    json::Value items = json::Value::array();
    for (const auto& i : q->items) items.push_back(i.content.json);  // the order is the answer
    content["prompt"] = q->prompt.json;
    content["items"] = std::move(items);
    content["explanation"] = rich(q->explanation);
  } else {
    const auto& occlusion = std::get<ImageOcclusionQuestion>(body);
    std::vector<json::Value> masks;
    for (const auto& m : occlusion.masks) masks.push_back(json::encode(m.rect));
    std::vector<json::Value> questions;
    for (const auto& o : occlusion.questions) {
      std::vector<json::Value> rectangles;
      for (const auto& id : o.mask_ids) {
        auto mask = std::find_if(occlusion.masks.begin(), occlusion.masks.end(), [&](const ImageMask& m) { return m.id == id; });
        if (mask == occlusion.masks.end()) return invalid("A question mask is unavailable.");
        rectangles.push_back(json::encode(mask->rect));
      }
      json::Value question = json::Value::object();
      question["prompt"] = o.prompt.json;
      question["answer"] = o.answer.json;
      question["explanation"] = rich(o.explanation);
      question["mode"] = json::encode(o.mode);
      question["rectangles"] = array_of(sorted(std::move(rectangles)));
      questions.push_back(std::move(question));
    }
    content["imageAssetId"] = occlusion.image_asset_id;
    content["masks"] = array_of(sorted(std::move(masks)));
    content["questions"] = array_of(sorted(std::move(questions)));
  }
  return content;
}

}  // namespace

Result<std::string> ValidatedQuestion::duplicate_identity() const {
  auto content = VARNEL_TRY(content_of(body()));
  json::Value identity = json::Value::object();
  identity["identityVersion"] = kIdentityVersion;
  identity["kind"] = std::string(kind_name(kind()));
  identity["content"] = std::move(content);
  auto text = json::to_compact(identity);
  if (!text) return invalid("The question identity could not be encoded.");
  return std::move(*text);
}

Result<std::string> ValidatedQuestion::duplicate_hash() const {
  auto identity = VARNEL_TRY(duplicate_identity());
  return json::sha256_hex(identity);
}

}  // namespace varnel::study::cards::questions
