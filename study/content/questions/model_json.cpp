#include <algorithm>
#include <cstdint>
#include <limits>

#include "study/content/questions/json_read.hpp"
#include "study/content/questions/model.hpp"

namespace varnel::study::cards::questions {
namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

json::Value to_json(const ChoiceOption& option);
json::Value to_json(const MatchingPair& pair);
json::Value to_json(const GroupedItem& item);
json::Value to_json(const ImageMask& mask);
json::Value to_json(const OcclusionQuestion& question);
json::Value to_json(const Assignment& assignment);

json::Value optional_rich(const OptionalRich& value) { return value ? value->json : json::Value(nullptr); }

json::Value string_list(const std::vector<std::string>& values) {
  json::Value out = json::Value::array();
  for (const auto& v : values) out.push_back(v);
  return out;
}

template <class T>
json::Value list(const std::vector<T>& values) {
  json::Value out = json::Value::array();
  for (const auto& v : values) out.push_back(to_json(v));
  return out;
}

json::Value to_json(const ChoiceOption& option) {
  json::Value out = json::Value::object();
  out["id"] = option.id;
  out["content"] = option.content.json;
  out["rationale"] = optional_rich(option.rationale);
  return out;
}

json::Value to_json(const MatchingPair& pair) {
  json::Value out = json::Value::object();
  out["left"] = to_json(pair.left);
  out["right"] = to_json(pair.right);
  out["rationale"] = optional_rich(pair.rationale);
  return out;
}

json::Value to_json(const GroupedItem& item) {
  json::Value out = json::Value::object();
  out["item"] = to_json(item.item);
  out["categoryId"] = item.category_id;
  out["rationale"] = optional_rich(item.rationale);
  return out;
}

json::Value to_json(const ImageMask& mask) {
  json::Value out = json::Value::object();
  out["id"] = mask.id;
  out["rect"] = to_json(mask.rect);
  return out;
}

json::Value to_json(const OcclusionQuestion& question) {
  json::Value out = json::Value::object();
  out["id"] = question.id;
  out["prompt"] = question.prompt.json;
  out["answer"] = question.answer.json;
  out["explanation"] = optional_rich(question.explanation);
  out["maskIds"] = string_list(question.mask_ids);
  out["mode"] = question.mode == OcclusionMode::kHideAll ? "hide_all" : "hide_target";
  return out;
}

json::Value to_json(const Assignment& assignment) {
  json::Value out = json::Value::object();
  out["itemId"] = assignment.item_id;
  out["targetId"] = assignment.target_id;
  return out;
}

json::Value tagged(QuestionKind kind) {
  json::Value out = json::Value::object();
  out["kind"] = std::string(kind_name(kind));
  return out;
}

// ---------------------------------------------------------------------------------------------
// Streaming the canonical definition

// Writes compact JSON tokens to a sink, stopping at the first refusal. Scalars and strings go
// through the JSON core's writer so that the bytes are those of the canonical writer.
class Stream {
 public:
  explicit Stream(json::Sink& sink) : sink_(sink) {}

  Expected<void, json::WriteError> result() const {
    if (failed_) return unexpected(error_);
    return {};
  }

  Stream& raw(std::string_view bytes) {
    if (!failed_ && !sink_.write(bytes)) fail(json::WriteError::kSinkRefused);
    return *this;
  }
  Stream& value(const json::Value& v) {
    if (failed_) return *this;
    if (auto written = json::write_compact(v, sink_); !written) fail(written.error());
    return *this;
  }
  Stream& text(const std::string& s) { return value(json::Value(s)); }
  Stream& key(std::string_view name, bool first = false) {
    if (!first) raw(",");
    std::string quoted;
    json::append_quoted(quoted, name);
    return raw(quoted).raw(":");
  }
  Stream& rich(const OptionalRich& v) { return v ? value(v->json) : raw("null"); }
  Stream& texts(const std::vector<std::string>& list) {
    raw("[");
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i > 0) raw(",");
      text(list[i]);
    }
    return raw("]");
  }
  template <class T, class Each>
  Stream& list(const std::vector<T>& items, Each each) {
    raw("[");
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i > 0) raw(",");
      each(*this, items[i]);
    }
    return raw("]");
  }

 private:
  void fail(json::WriteError error) {
    failed_ = true;
    error_ = error;
  }
  json::Sink& sink_;
  bool failed_ = false;
  json::WriteError error_ = json::WriteError::kSinkRefused;
};

void stream_item(Stream& out, const RichItem& item) {
  out.raw("{").key("id", true).text(item.id).key("content").value(item.content.json).raw("}");
}

void stream_body(Stream& out, const QuestionBody& body) {
  out.raw("{").key("kind", true).text(std::string(kind_name(kind_of(body))));
  auto option = [](Stream& o, const ChoiceOption& c) {
    o.raw("{").key("id", true).text(c.id).key("content").value(c.content.json).key("rationale").rich(c.rationale);
    o.raw("}");
  };
  std::visit(Overloaded{
                 [&](const SingleChoiceQuestion& q) {
                   out.key("prompt").value(q.prompt.json).key("options").list(q.options, option);
                   out.key("correctOptionId").text(q.correct_option_id).key("explanation").rich(q.explanation);
                 },
                 [&](const SelectAllQuestion& q) {
                   out.key("prompt").value(q.prompt.json).key("options").list(q.options, option);
                   out.key("correctOptionIds").texts(q.correct_option_ids).key("explanation").rich(q.explanation);
                 },
                 [&](const TrueFalseQuestion& q) {
                   out.key("statement").value(q.statement.json).key("correct").raw(q.correct ? "true" : "false");
                   out.key("explanation").rich(q.explanation).key("correctedStatement").rich(q.corrected_statement);
                 },
                 [&](const MatchingQuestion& q) {
                   out.key("prompt").value(q.prompt.json).key("pairs").list(q.pairs, [](Stream& o, const MatchingPair& p) {
                     o.raw("{").key("left", true);
                     stream_item(o, p.left);
                     o.key("right");
                     stream_item(o, p.right);
                     o.key("rationale").rich(p.rationale).raw("}");
                   });
                   out.key("explanation").rich(q.explanation);
                 },
                 [&](const GroupingQuestion& q) {
                   out.key("prompt").value(q.prompt.json).key("categories").list(q.categories, stream_item);
                   out.key("items").list(q.items, [](Stream& o, const GroupedItem& g) {
                     o.raw("{").key("item", true);
                     stream_item(o, g.item);
                     o.key("categoryId").text(g.category_id).key("rationale").rich(g.rationale).raw("}");
                   });
                   out.key("explanation").rich(q.explanation);
                 },
                 [&](const OrderingQuestion& q) {
                   out.key("prompt").value(q.prompt.json).key("items").list(q.items, stream_item);
                   out.key("explanation").rich(q.explanation);
                 },
                 [&](const ImageOcclusionQuestion& q) {
                   out.key("imageAssetId").text(q.image_asset_id);
                   out.key("masks").list(q.masks, [](Stream& o, const ImageMask& m) {
                     o.raw("{").key("id", true).text(m.id).key("rect").value(to_json(m.rect)).raw("}");
                   });
                   out.key("questions").list(q.questions, [](Stream& o, const OcclusionQuestion& oq) {
                     o.raw("{").key("id", true).text(oq.id).key("prompt").value(oq.prompt.json);
                     o.key("answer").value(oq.answer.json).key("explanation").rich(oq.explanation);
                     o.key("maskIds").texts(oq.mask_ids);
                     o.key("mode").text(oq.mode == OcclusionMode::kHideAll ? "hide_all" : "hide_target").raw("}");
                   });
                 },
             },
             body);
  out.raw("}");
}

// ---------------------------------------------------------------------------------------------
// Decoding

class Reader {
 public:
  Reader(const json::Value& value, std::string what) : reader_(value, std::move(what)) {}

  bool ok() const { return reader_.ok(); }
  const std::string& error() const { return reader_.error(); }
  bool fail(std::string message) { return reader_.fail(std::move(message)); }
  bool done() { return reader_.no_other_keys(); }

  bool text(std::string_view key, std::string& out) { return reader_.required(key, out); }
  bool boolean(std::string_view key, bool& out) { return reader_.required(key, out); }
  bool i64(std::string_view key, std::int64_t& out) { return reader_.required(key, out); }
  bool u64(std::string_view key, std::uint64_t& out) { return detail::read_u64(reader_, key, out); }
  bool number(std::string_view key, double& out) { return reader_.required(key, out); }
  bool u32(std::string_view key, std::uint32_t& out) { return detail::read_u32(reader_, key, out); }
  // A required rich value: any JSON value, null included; the question validator judges it.
  bool rich(std::string_view key, RichValue& out) {
    if (!ok()) return false;
    const json::Value* m = reader_.find(key);
    if (m == nullptr) return fail(std::string(key) + " is missing");
    out = RichValue(*m);
    return true;
  }
  bool optional_rich(std::string_view key, OptionalRich& out) {
    if (!ok()) return false;
    const json::Value* m = reader_.find(key);
    if (m == nullptr || m->is_null()) {
      out.reset();
    } else {
      out = RichValue(*m);
    }
    return true;
  }
  bool optional_text(std::string_view key, std::optional<std::string>& out) { return reader_.optional(key, out); }
  bool optional_bool(std::string_view key, std::optional<bool>& out) { return reader_.optional(key, out); }
  bool optional_u64(std::string_view key, std::optional<std::uint64_t>& out) {
    return detail::read_optional_u64(reader_, key, out);
  }
  bool texts(std::string_view key, std::vector<std::string>& out) {
    const json::Value* m = array(key);
    if (m == nullptr) return false;
    out.clear();
    out.reserve(m->size());
    for (const auto& element : *m) {
      if (!element.is_string()) return fail(std::string(key) + " holds a value that is not a string");
      out.push_back(element.get<std::string>());
    }
    return true;
  }
  // A required list whose elements are decoded by `decode`.
  template <class T, class Decode>
  bool records(std::string_view key, std::vector<T>& out, Decode decode) {
    const json::Value* m = array(key);
    if (m == nullptr) return false;
    out.clear();
    out.reserve(m->size());
    for (const auto& element : *m) {
      auto decoded = decode(element);
      if (!decoded) return fail(std::string(key) + ": " + decoded.error());
      out.push_back(std::move(*decoded));
    }
    return true;
  }
  template <class T, class Decode>
  bool record(std::string_view key, T& out, Decode decode) {
    if (!ok()) return false;
    const json::Value* m = reader_.find(key);
    if (m == nullptr) return fail(std::string(key) + " is missing");
    auto decoded = decode(*m);
    if (!decoded) return fail(std::string(key) + ": " + decoded.error());
    out = std::move(*decoded);
    return true;
  }

 private:
  const json::Value* array(std::string_view key) {
    if (!ok()) return nullptr;
    const json::Value* m = reader_.find(key);
    if (m == nullptr) {
      fail(std::string(key) + " is missing");
      return nullptr;
    }
    if (!m->is_array()) {
      fail(std::string(key) + " is not a list");
      return nullptr;
    }
    return m;
  }

  json::ObjectReader reader_;
};

template <class T>
Expected<T, std::string> finish(Reader& r, T value) {
  if (!r.done()) return unexpected(r.error());
  return value;
}

Expected<RichItem, std::string> decode_rich_item(const json::Value& value) {
  Reader r(value, "rich item");
  RichItem item;
  r.text("id", item.id) && r.rich("content", item.content);
  return finish(r, std::move(item));
}

Expected<ChoiceOption, std::string> decode_option(const json::Value& value) {
  Reader r(value, "option");
  ChoiceOption option;
  r.text("id", option.id) && r.rich("content", option.content) && r.optional_rich("rationale", option.rationale);
  return finish(r, std::move(option));
}

Expected<MatchingPair, std::string> decode_pair(const json::Value& value) {
  Reader r(value, "pair");
  MatchingPair pair;
  r.record("left", pair.left, decode_rich_item) && r.record("right", pair.right, decode_rich_item) &&
      r.optional_rich("rationale", pair.rationale);
  return finish(r, std::move(pair));
}

Expected<GroupedItem, std::string> decode_grouped_item(const json::Value& value) {
  Reader r(value, "grouped item");
  GroupedItem item;
  r.record("item", item.item, decode_rich_item) && r.text("categoryId", item.category_id) &&
      r.optional_rich("rationale", item.rationale);
  return finish(r, std::move(item));
}

Expected<NormalizedRect, std::string> decode_rect(const json::Value& value) {
  Reader r(value, "rect");
  NormalizedRect rect;
  r.number("x", rect.x) && r.number("y", rect.y) && r.number("width", rect.width) && r.number("height", rect.height);
  return finish(r, rect);
}

Expected<ImageMask, std::string> decode_mask(const json::Value& value) {
  Reader r(value, "mask");
  ImageMask mask;
  r.text("id", mask.id) && r.record("rect", mask.rect, decode_rect);
  return finish(r, std::move(mask));
}

Expected<OcclusionQuestion, std::string> decode_occlusion_question(const json::Value& value) {
  Reader r(value, "occlusion question");
  OcclusionQuestion q;
  std::string mode;
  r.text("id", q.id) && r.rich("prompt", q.prompt) && r.rich("answer", q.answer) &&
      r.optional_rich("explanation", q.explanation) && r.texts("maskIds", q.mask_ids) && r.text("mode", mode);
  if (r.ok()) {
    if (mode == "hide_target") {
      q.mode = OcclusionMode::kHideTarget;
    } else if (mode == "hide_all") {
      q.mode = OcclusionMode::kHideAll;
    } else {
      r.fail("unknown occlusion mode");
    }
  }
  return finish(r, std::move(q));
}

Expected<Assignment, std::string> decode_assignment(const json::Value& value) {
  Reader r(value, "assignment");
  Assignment a;
  r.text("itemId", a.item_id) && r.text("targetId", a.target_id);
  return finish(r, std::move(a));
}

Expected<QuestionBody, std::string> decode_body(const json::Value& value) {
  Reader r(value, "question");
  std::string kind;
  if (!r.text("kind", kind)) return unexpected(r.error());
  if (kind == "single_choice") {
    SingleChoiceQuestion q;
    r.rich("prompt", q.prompt) && r.records("options", q.options, decode_option) &&
        r.text("correctOptionId", q.correct_option_id) && r.optional_rich("explanation", q.explanation);
    return finish<QuestionBody>(r, std::move(q));
  }
  if (kind == "select_all") {
    SelectAllQuestion q;
    r.rich("prompt", q.prompt) && r.records("options", q.options, decode_option) &&
        r.texts("correctOptionIds", q.correct_option_ids) && r.optional_rich("explanation", q.explanation);
    return finish<QuestionBody>(r, std::move(q));
  }
  if (kind == "true_false") {
    TrueFalseQuestion q;
    r.rich("statement", q.statement) && r.boolean("correct", q.correct) &&
        r.optional_rich("explanation", q.explanation) && r.optional_rich("correctedStatement", q.corrected_statement);
    return finish<QuestionBody>(r, std::move(q));
  }
  if (kind == "matching") {
    MatchingQuestion q;
    r.rich("prompt", q.prompt) && r.records("pairs", q.pairs, decode_pair) &&
        r.optional_rich("explanation", q.explanation);
    return finish<QuestionBody>(r, std::move(q));
  }
  if (kind == "grouping") {
    GroupingQuestion q;
    r.rich("prompt", q.prompt) && r.records("categories", q.categories, decode_rich_item) &&
        r.records("items", q.items, decode_grouped_item) && r.optional_rich("explanation", q.explanation);
    return finish<QuestionBody>(r, std::move(q));
  }
  if (kind == "ordering") {
    OrderingQuestion q;
    r.rich("prompt", q.prompt) && r.records("items", q.items, decode_rich_item) &&
        r.optional_rich("explanation", q.explanation);
    return finish<QuestionBody>(r, std::move(q));
  }
  if (kind == "image_occlusion") {
    ImageOcclusionQuestion q;
    r.text("imageAssetId", q.image_asset_id) && r.records("masks", q.masks, decode_mask) &&
        r.records("questions", q.questions, decode_occlusion_question);
    return finish<QuestionBody>(r, std::move(q));
  }
  return unexpected(std::string("unknown question kind"));
}

Expected<ComponentFeedback, std::string> decode_component(const json::Value& value) {
  Reader r(value, "component");
  std::string kind;
  if (!r.text("kind", kind)) return unexpected(r.error());
  if (kind == "choice") {
    ChoiceFeedback c;
    r.text("itemId", c.item_id) && r.boolean("selected", c.selected) && r.boolean("expected", c.expected) &&
        r.optional_rich("rationale", c.rationale);
    return finish<ComponentFeedback>(r, std::move(c));
  }
  if (kind == "boolean") {
    BooleanFeedback c;
    r.optional_bool("selected", c.selected) && r.boolean("expected", c.expected) &&
        r.optional_rich("correctedStatement", c.corrected_statement);
    return finish<ComponentFeedback>(r, std::move(c));
  }
  if (kind == "placement") {
    PlacementFeedback c;
    r.text("itemId", c.item_id) && r.optional_text("selectedTargetId", c.selected_target_id) &&
        r.text("expectedTargetId", c.expected_target_id) && r.optional_rich("rationale", c.rationale);
    return finish<ComponentFeedback>(r, std::move(c));
  }
  if (kind == "position") {
    PositionFeedback c;
    r.text("itemId", c.item_id) && r.optional_u64("selectedPosition", c.selected_position) &&
        r.u64("expectedPosition", c.expected_position);
    return finish<ComponentFeedback>(r, std::move(c));
  }
  return unexpected(std::string("unknown component kind"));
}

}  // namespace

// ---------------------------------------------------------------------------------------------

bool rich_equal(const json::Value& a, const json::Value& b) {
  const bool a_int = a.is_number_integer();
  const bool b_int = b.is_number_integer();
  if (a_int || b_int) {
    if (!(a_int && b_int)) return false;
    if (a.is_number_unsigned() == b.is_number_unsigned()) return a == b;
    const json::Value& s = a.is_number_unsigned() ? b : a;
    const json::Value& u = a.is_number_unsigned() ? a : b;
    const auto sv = s.get<std::int64_t>();
    return sv >= 0 && static_cast<std::uint64_t>(sv) == u.get<std::uint64_t>();
  }
  if (a.type() != b.type()) return false;
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!rich_equal(a[i], b[i])) return false;
    }
    return true;
  }
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    // Member order does not count: compare the members sorted by name.
    using Member = std::pair<const std::string*, const json::Value*>;
    auto members = [](const json::Value& v) {
      std::vector<Member> out;
      out.reserve(v.size());
      for (auto it = v.begin(); it != v.end(); ++it) out.emplace_back(&it.key(), &it.value());
      std::sort(out.begin(), out.end(), [](const Member& x, const Member& y) { return *x.first < *y.first; });
      return out;
    };
    const auto ma = members(a);
    const auto mb = members(b);
    for (std::size_t i = 0; i < ma.size(); ++i) {
      if (*ma[i].first != *mb[i].first || !rich_equal(*ma[i].second, *mb[i].second)) return false;
    }
    return true;
  }
  return a == b;
}

std::string_view kind_name(QuestionKind kind) {
  switch (kind) {
    case QuestionKind::kSingleChoice: return "single_choice";
    case QuestionKind::kSelectAll: return "select_all";
    case QuestionKind::kTrueFalse: return "true_false";
    case QuestionKind::kMatching: return "matching";
    case QuestionKind::kGrouping: return "grouping";
    case QuestionKind::kOrdering: return "ordering";
    case QuestionKind::kImageOcclusion: return "image_occlusion";
  }
  return "";
}

QuestionKind kind_of(const QuestionBody& body) { return static_cast<QuestionKind>(body.index()); }
QuestionKind kind_of(const QuestionResponse& response) { return static_cast<QuestionKind>(response.index()); }
QuestionKind kind_of(const PublicQuestion& question) {
  return std::visit(Overloaded{
                        [](const PublicChoiceQuestion& q) { return q.kind; },
                        [](const PublicTrueFalseQuestion&) { return QuestionKind::kTrueFalse; },
                        [](const PublicMatchingQuestion&) { return QuestionKind::kMatching; },
                        [](const PublicGroupingQuestion&) { return QuestionKind::kGrouping; },
                        [](const PublicOrderingQuestion&) { return QuestionKind::kOrdering; },
                        [](const PublicOcclusionQuestion&) { return QuestionKind::kImageOcclusion; },
                    },
                    question);
}

std::string_view verdict_name(Verdict verdict) {
  switch (verdict) {
    case Verdict::kCorrect: return "correct";
    case Verdict::kIncorrect: return "incorrect";
    case Verdict::kIncomplete: return "incomplete";
  }
  return "";
}

json::Value to_json(const RichItem& item) {
  json::Value out = json::Value::object();
  out["id"] = item.id;
  out["content"] = item.content.json;
  return out;
}

json::Value to_json(const NormalizedRect& rect) {
  json::Value out = json::Value::object();
  out["x"] = rect.x;
  out["y"] = rect.y;
  out["width"] = rect.width;
  out["height"] = rect.height;
  return out;
}

json::Value to_json(const QuestionBody& body) {
  json::Value out = tagged(kind_of(body));
  std::visit(Overloaded{
                 [&](const SingleChoiceQuestion& q) {
                   out["prompt"] = q.prompt.json;
                   out["options"] = list(q.options);
                   out["correctOptionId"] = q.correct_option_id;
                   out["explanation"] = optional_rich(q.explanation);
                 },
                 [&](const SelectAllQuestion& q) {
                   out["prompt"] = q.prompt.json;
                   out["options"] = list(q.options);
                   out["correctOptionIds"] = string_list(q.correct_option_ids);
                   out["explanation"] = optional_rich(q.explanation);
                 },
                 [&](const TrueFalseQuestion& q) {
                   out["statement"] = q.statement.json;
                   out["correct"] = q.correct;
                   out["explanation"] = optional_rich(q.explanation);
                   out["correctedStatement"] = optional_rich(q.corrected_statement);
                 },
                 [&](const MatchingQuestion& q) {
                   out["prompt"] = q.prompt.json;
                   out["pairs"] = list(q.pairs);
                   out["explanation"] = optional_rich(q.explanation);
                 },
                 [&](const GroupingQuestion& q) {
                   out["prompt"] = q.prompt.json;
                   out["categories"] = list(q.categories);
                   out["items"] = list(q.items);
                   out["explanation"] = optional_rich(q.explanation);
                 },
                 [&](const OrderingQuestion& q) {
                   out["prompt"] = q.prompt.json;
                   out["items"] = list(q.items);
                   out["explanation"] = optional_rich(q.explanation);
                 },
                 [&](const ImageOcclusionQuestion& q) {
                   out["imageAssetId"] = q.image_asset_id;
                   out["masks"] = list(q.masks);
                   out["questions"] = list(q.questions);
                 },
             },
             body);
  return out;
}

json::Value to_json(const QuestionDefinition& definition) {
  json::Value out = json::Value::object();
  out["schemaVersion"] = definition.schema_version;
  out["question"] = to_json(definition.question);
  return out;
}

json::Value to_json(const QuestionResponse& response) {
  json::Value out = tagged(kind_of(response));
  std::visit(Overloaded{
                 [&](const SingleChoiceResponse& r) {
                   out["selectedOptionId"] = r.selected_option_id ? json::Value(*r.selected_option_id) : json::Value();
                 },
                 [&](const SelectAllResponse& r) { out["selectedOptionIds"] = string_list(r.selected_option_ids); },
                 [&](const TrueFalseResponse& r) {
                   out["selected"] = r.selected ? json::Value(*r.selected) : json::Value();
                 },
                 [&](const MatchingResponse& r) { out["assignments"] = list(r.assignments); },
                 [&](const GroupingResponse& r) { out["assignments"] = list(r.assignments); },
                 [&](const OrderingResponse& r) { out["orderedItemIds"] = string_list(r.ordered_item_ids); },
             },
             response);
  return out;
}

json::Value to_json(const LearnerAnswer& answer) {
  json::Value out = json::Value::object();
  out["schemaVersion"] = answer.schema_version;
  out["instanceId"] = answer.instance_id;
  out["response"] = to_json(answer.response);
  return out;
}

json::Value to_json(const ComponentFeedback& component) {
  json::Value out = json::Value::object();
  std::visit(Overloaded{
                 [&](const ChoiceFeedback& c) {
                   out["kind"] = "choice";
                   out["itemId"] = c.item_id;
                   out["selected"] = c.selected;
                   out["expected"] = c.expected;
                   out["rationale"] = optional_rich(c.rationale);
                 },
                 [&](const BooleanFeedback& c) {
                   out["kind"] = "boolean";
                   out["selected"] = c.selected ? json::Value(*c.selected) : json::Value();
                   out["expected"] = c.expected;
                   out["correctedStatement"] = optional_rich(c.corrected_statement);
                 },
                 [&](const PlacementFeedback& c) {
                   out["kind"] = "placement";
                   out["itemId"] = c.item_id;
                   out["selectedTargetId"] = c.selected_target_id ? json::Value(*c.selected_target_id) : json::Value();
                   out["expectedTargetId"] = c.expected_target_id;
                   out["rationale"] = optional_rich(c.rationale);
                 },
                 [&](const PositionFeedback& c) {
                   out["kind"] = "position";
                   out["itemId"] = c.item_id;
                   out["selectedPosition"] = c.selected_position ? json::Value(*c.selected_position) : json::Value();
                   out["expectedPosition"] = c.expected_position;
                 },
             },
             component);
  return out;
}

json::Value to_json(const Evaluation& evaluation) {
  json::Value out = json::Value::object();
  out["gradingPolicyVersion"] = evaluation.grading_policy_version;
  out["verdict"] = std::string(verdict_name(evaluation.verdict));
  out["matchedCount"] = evaluation.matched_count;
  out["requiredCount"] = evaluation.required_count;
  out["components"] = list(evaluation.components);
  out["explanation"] = optional_rich(evaluation.explanation);
  return out;
}

json::Value to_json(const DisplayOrder& order) {
  json::Value out = json::Value::object();
  out["itemIds"] = string_list(order.item_ids);
  out["targetIds"] = string_list(order.target_ids);
  return out;
}

json::Value to_json(const PublicQuestion& question) {
  json::Value out = tagged(kind_of(question));
  std::visit(Overloaded{
                 [&](const PublicChoiceQuestion& q) {
                   out["prompt"] = q.prompt.json;
                   out["options"] = list(q.options);
                 },
                 [&](const PublicTrueFalseQuestion& q) { out["statement"] = q.statement.json; },
                 [&](const PublicMatchingQuestion& q) {
                   out["prompt"] = q.prompt.json;
                   out["items"] = list(q.items);
                   out["targets"] = list(q.targets);
                 },
                 [&](const PublicGroupingQuestion& q) {
                   out["prompt"] = q.prompt.json;
                   out["items"] = list(q.items);
                   out["categories"] = list(q.categories);
                 },
                 [&](const PublicOrderingQuestion& q) {
                   out["prompt"] = q.prompt.json;
                   out["items"] = list(q.items);
                 },
                 [&](const PublicOcclusionQuestion& q) {
                   out["prompt"] = q.prompt.json;
                   out["targetRectangles"] = list(q.target_rectangles);
                 },
             },
             question);
  return out;
}

Expected<void, json::WriteError> write_definition(const QuestionDefinition& definition, json::Sink& sink) {
  Stream out(sink);
  out.raw("{").key("schemaVersion", true).raw(std::to_string(definition.schema_version)).key("question");
  stream_body(out, definition.question);
  out.raw("}");
  return out.result();
}

Expected<QuestionDefinition, std::string> decode_definition(const json::Value& value) {
  Reader r(value, "definition");
  QuestionDefinition definition;
  r.u32("schemaVersion", definition.schema_version) && r.record("question", definition.question, decode_body);
  return finish(r, std::move(definition));
}

Expected<QuestionResponse, std::string> decode_response(const json::Value& value) {
  Reader r(value, "response");
  std::string kind;
  if (!r.text("kind", kind)) return unexpected(r.error());
  if (kind == "single_choice") {
    SingleChoiceResponse out;
    r.optional_text("selectedOptionId", out.selected_option_id);
    return finish<QuestionResponse>(r, std::move(out));
  }
  if (kind == "select_all") {
    SelectAllResponse out;
    r.texts("selectedOptionIds", out.selected_option_ids);
    return finish<QuestionResponse>(r, std::move(out));
  }
  if (kind == "true_false") {
    TrueFalseResponse out;
    r.optional_bool("selected", out.selected);
    return finish<QuestionResponse>(r, std::move(out));
  }
  if (kind == "matching") {
    MatchingResponse out;
    r.records("assignments", out.assignments, decode_assignment);
    return finish<QuestionResponse>(r, std::move(out));
  }
  if (kind == "grouping") {
    GroupingResponse out;
    r.records("assignments", out.assignments, decode_assignment);
    return finish<QuestionResponse>(r, std::move(out));
  }
  if (kind == "ordering") {
    OrderingResponse out;
    r.texts("orderedItemIds", out.ordered_item_ids);
    return finish<QuestionResponse>(r, std::move(out));
  }
  return unexpected(std::string("unknown response kind"));
}

Expected<LearnerAnswer, std::string> decode_answer(const json::Value& value) {
  Reader r(value, "answer");
  LearnerAnswer answer;
  r.u32("schemaVersion", answer.schema_version) && r.text("instanceId", answer.instance_id) &&
      r.record("response", answer.response, decode_response);
  return finish(r, std::move(answer));
}

Expected<Evaluation, std::string> decode_evaluation(const json::Value& value) {
  Reader r(value, "evaluation");
  Evaluation e;
  std::string verdict;
  r.u32("gradingPolicyVersion", e.grading_policy_version) && r.text("verdict", verdict) &&
      r.u64("matchedCount", e.matched_count) && r.u64("requiredCount", e.required_count) &&
      r.records("components", e.components, decode_component) && r.optional_rich("explanation", e.explanation);
  if (r.ok()) {
    if (verdict == "correct") {
      e.verdict = Verdict::kCorrect;
    } else if (verdict == "incorrect") {
      e.verdict = Verdict::kIncorrect;
    } else if (verdict == "incomplete") {
      e.verdict = Verdict::kIncomplete;
    } else {
      r.fail("unknown verdict");
    }
  }
  return finish(r, std::move(e));
}

Expected<DisplayOrder, std::string> decode_display_order(const json::Value& value) {
  Reader r(value, "display order");
  DisplayOrder order;
  r.texts("itemIds", order.item_ids) && r.texts("targetIds", order.target_ids);
  return finish(r, std::move(order));
}

}  // namespace varnel::study::cards::questions
