#include "study/content/rich_content.hpp"

#include <set>
#include <utility>

#include "study/content/document_structure.hpp"
#include "study/content/identifiers.hpp"

namespace varnel::study::cards::rich_content {
namespace {


// Walks the document depth first with an explicit stack, refusing an oversize container
// before its elements are pushed. With `assets` set it also reads every asset node.
Result<void> budget_walk(const json::Value& document, std::set<std::string>* assets) {
  std::vector<std::pair<const json::Value*, std::size_t>> stack;
  stack.emplace_back(&document, 0);
  std::size_t processed = 0;
  while (!stack.empty()) {
    const auto [value, level] = stack.back();
    stack.pop_back();
    if (level > kMaxNesting || processed >= kMaxValues) {
      return fail("invalid_card_document", "The rich document exceeds its depth or node budget.");
    }
    if (assets != nullptr && value->is_object()) {
      const json::Value* type = json::find_member(*value, "type");
      if (type != nullptr && type->is_string()) {
        const auto& t = type->get_ref<const std::string&>();
        if (t == "image" || t == "audio" || t == "video") {
          const json::Value* attrs = json::find_member(*value, "attrs");
          const json::Value* id = attrs != nullptr ? json::find_member(*attrs, "assetId") : nullptr;
          if (id == nullptr || !id->is_string()) {
            return fail("invalid_card_document", "A managed asset has no identity.");
          }
          VARNEL_TRY(validate_entity_id(id->get_ref<const std::string&>(), "asset"));
          assets->insert(id->get<std::string>());
        }
      }
    }
    if (value->is_string() && value->get_ref<const std::string&>().size() > kMaxStringBytes) {
      return fail("invalid_card_document", "A rich-document string exceeds its byte budget.");
    }
    if (value->is_array() || value->is_object()) {
      const std::size_t used = processed + stack.size() + 1;
      const std::size_t room = used >= kMaxValues ? 0 : kMaxValues - used;
      if (value->size() > room) {
        return fail("invalid_card_document", "The rich document contains too many values.");
      }
      for (const auto& child : *value) stack.emplace_back(&child, level + 1);
    }
    ++processed;
  }
  return {};
}

// The value and byte budgets of a stored document, checked without building its text.
Result<void> check_budgets(const json::Value& document) {
  if (auto walked = budget_walk(document, nullptr); !walked) return walked;
  json::CountingSink counter(kMaxDocumentBytes);
  if (auto measured = json::write_compact(document, counter); !measured) {
    if (measured.error() == json::WriteError::kInvalidUtf8) {
      return fail(CommandError::serialization("card content", "a rich document holds text that is not UTF-8"));
    }
    return fail("card_content_too_large", "Each side must be smaller than 1 MB before managed assets.");
  }
  return {};
}

}  // namespace

Result<std::string> bounded_json(const json::Value& document) {
  VARNEL_TRY(check_budgets(document));
  auto text = json::to_compact(document);
  if (!text) return fail(CommandError::serialization("card content", "a rich document could not be written"));
  return std::move(*text);
}

Result<void> validate_document(const json::Value& document) {
  // Same checks as bounded_json, without building the text that is not kept.
  if (auto checked = check_budgets(document); !checked) return checked;
  // Most stored documents hold no atom: their projection would be an identical copy.
  auto changes = VARNEL_TRY(projection_changes(document));
  if (!changes) return content::validate_document(document);
  auto copy = VARNEL_TRY(validation_projection(document));
  return content::validate_document(copy);
}

Result<std::vector<std::string>> collect_asset_ids(const json::Value& document) {
  std::set<std::string> assets;
  VARNEL_TRY(budget_walk(document, &assets));
  return std::vector<std::string>(assets.begin(), assets.end());
}

}  // namespace varnel::study::cards::rich_content

namespace varnel::study::cards::content {
namespace {

Result<void> collect_images(const json::Value& value, std::set<std::string>& ids) {
  if (value.is_array()) {
    for (const auto& element : value) {
      if (auto r = collect_images(element, ids); !r) return r;
    }
    return {};
  }
  if (!value.is_object()) return {};
  const json::Value* type = json::find_member(value, "type");
  if (type != nullptr && type->is_string() && type->get_ref<const std::string&>() == "image") {
    const json::Value* attrs = json::find_member(value, "attrs");
    const json::Value* id = attrs != nullptr ? json::find_member(*attrs, "assetId") : nullptr;
    if (id == nullptr || !id->is_string()) {
      return fail("invalid_image_reference", "A card image is missing its local asset identifier.");
    }
    if (auto valid = validate_entity_id(id->get_ref<const std::string&>(), "asset"); !valid) return valid;
    ids.insert(id->get<std::string>());
  }
  for (const auto& child : value) {
    if (auto r = collect_images(child, ids); !r) return r;
  }
  return {};
}

}  // namespace

Result<std::vector<std::string>> collect_asset_ids(const json::Value& copy) {
  std::set<std::string> ids;
  VARNEL_TRY(collect_images(copy, ids));
  return std::vector<std::string>(ids.begin(), ids.end());
}

}  // namespace varnel::study::cards::content
