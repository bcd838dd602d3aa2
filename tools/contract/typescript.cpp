#include "tools/contract/typescript.hpp"

#include <algorithm>

namespace varnel::contract {
namespace {

using json::Presence;
using json::TypeInfo;
using json::TypeKind;

bool is_named(const TypeInfo& type) {
  return !type.name.empty() && (type.kind == TypeKind::kRecord || type.kind == TypeKind::kUnion ||
                                type.kind == TypeKind::kEnum);
}

std::string literal_union(std::span<const std::string_view> texts) {
  std::string out;
  for (std::string_view text : texts) {
    if (!out.empty()) out += " | ";
    out += quoted(text);
  }
  return out.empty() ? "never" : out;
}

// An element of a list or of `T | null` needs parentheses when it is itself a union.
std::string grouped(const std::string& expression) {
  return expression.find(" | ") == std::string::npos ? expression : "(" + expression + ")";
}

}  // namespace

std::string quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    switch (c) {
      case '\'':
        out += "\\'";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out + "'";
}

bool is_identifier(std::string_view text) {
  if (text.empty()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}

std::string camel_case(std::string_view snake) {
  std::string out;
  bool upper = false;
  for (char c : snake) {
    if (c == '_') {
      upper = !out.empty();
      continue;
    }
    out += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    upper = false;
  }
  return out;
}

void TypeScriptTypes::use(const TypeInfo& type, Form form) {
  if (is_named(type)) {
    auto [it, inserted] = index_.emplace(&type, named_.size());
    if (inserted) {
      if (!is_identifier(type.name)) {
        problems_.push_back("the type name `" + std::string(type.name) + "` is not an identifier");
      }
      for (const Named& other : named_) {
        if (other.type->name == type.name) {
          problems_.push_back("two different types are named `" + std::string(type.name) + "`");
        }
      }
      named_.push_back({&type});
    }
    Named& named = named_[it->second];
    bool& seen = form == Form::kAnswer ? named.answer : named.argument;
    if (seen) return;
    seen = true;
  }
  switch (type.kind) {
    case TypeKind::kNullable:
    case TypeKind::kArray:
      use(*type.element, form);
      break;
    case TypeKind::kRecord:
      for (const auto& field : type.fields) use(*field.type, form);
      break;
    case TypeKind::kUnion:
      for (const auto& alternative : type.alternatives) use(*alternative.type, form);
      break;
    default:
      break;
  }
}

bool TypeScriptTypes::forms_differ(const TypeInfo& type) const {
  if (auto it = differ_.find(&type); it != differ_.end()) return it->second;
  differ_[&type] = false;  // a type that contains itself differs only through its other parts
  bool differ = false;
  switch (type.kind) {
    case TypeKind::kNullable:
    case TypeKind::kArray:
      differ = forms_differ(*type.element);
      break;
    case TypeKind::kRecord:
      for (const auto& field : type.fields) {
        differ = differ || field.presence != Presence::kRequired || forms_differ(*field.type);
      }
      break;
    case TypeKind::kUnion:
      for (const auto& alternative : type.alternatives) {
        differ = differ || forms_differ(*alternative.type);
      }
      break;
    default:
      break;
  }
  differ_[&type] = differ;
  return differ;
}

std::string TypeScriptTypes::name_of(const TypeInfo& type, Form form) const {
  const Named& named = named_[index_.at(&type)];
  const bool both = named.answer && named.argument;
  if (form == Form::kArgument && both && forms_differ(type))
    return std::string(type.name) + "Input";
  return std::string(type.name);
}

std::string TypeScriptTypes::expression(const TypeInfo& type, Form form,
                                        std::string_view qualifier) const {
  if (is_named(type)) return std::string(qualifier) + name_of(type, form);
  return inline_expression(type, form, qualifier);
}

std::string TypeScriptTypes::inline_expression(const TypeInfo& type, Form form,
                                               std::string_view qualifier) const {
  switch (type.kind) {
    case TypeKind::kString:
      return "string";
    case TypeKind::kBool:
      return "boolean";
    case TypeKind::kInteger:
    case TypeKind::kDouble:
      return "number";
    case TypeKind::kJson:
      return "unknown";
    case TypeKind::kEnum:
      return literal_union(type.choices);
    case TypeKind::kNullable:
      return grouped(expression(*type.element, form, qualifier)) + " | null";
    case TypeKind::kArray:
      return grouped(expression(*type.element, form, qualifier)) + "[]";
    case TypeKind::kRecord:
      return record_body(type, form, qualifier);
    case TypeKind::kUnion: {
      std::string out;
      for (const auto& alternative : type.alternatives) {
        if (!out.empty()) out += " | ";
        std::string body = expression(*alternative.type, form, qualifier);
        if (!alternative.tag.empty()) {
          const std::string key =
              is_identifier(type.tag_key) ? std::string(type.tag_key) : quoted(type.tag_key);
          body = "({ " + key + ": " + quoted(alternative.tag) + " } & " + body + ")";
        }
        out += body;
      }
      return out.empty() ? "never" : out;
    }
  }
  return "unknown";
}

std::string TypeScriptTypes::record_body(const TypeInfo& type, Form form,
                                         std::string_view qualifier) const {
  std::string out = "{\n";
  for (const auto& field : type.fields) {
    const std::string key = is_identifier(field.key) ? std::string(field.key) : quoted(field.key);
    // What the core accepts and writes: an argument that is not required may be left out, and
    // null reads as left out unless the record refuses it; an empty optional member is written
    // as null.
    const bool may_be_left_out = form == Form::kArgument && field.presence != Presence::kRequired;
    const bool null_refused = may_be_left_out && !field.null_is_absent;
    const bool may_be_null =
        (may_be_left_out && field.null_is_absent) ||
        (form == Form::kAnswer && field.presence == Presence::kOptional);
    const TypeInfo& value_type =
        null_refused && field.type->kind == TypeKind::kNullable ? *field.type->element : *field.type;
    const bool nullable = value_type.kind == TypeKind::kNullable;
    std::string value = field.choices.empty()
                            ? expression(value_type, form, qualifier)
                            : literal_union(field.choices) + (nullable ? " | null" : "");
    if (may_be_null && !nullable && value_type.kind != TypeKind::kJson) value += " | null";
    out += "  " + key + (may_be_left_out ? "?: " : ": ") + value + ";\n";
  }
  return out + "}";
}

std::string TypeScriptTypes::declaration(const Named& named, Form form) const {
  const TypeInfo& type = *named.type;
  const std::string name = name_of(type, form);
  if (type.kind == TypeKind::kRecord) {
    return "export interface " + name + " " + record_body(type, form, {}) + "\n";
  }
  return "export type " + name + " = " + inline_expression(type, form, {}) + ";\n";
}

std::string TypeScriptTypes::declarations() const {
  std::string out;
  for (const Named& named : named_) {
    const bool two = named.answer && named.argument && forms_differ(*named.type);
    if (named.answer || !two) {
      out += declaration(named, named.answer ? Form::kAnswer : Form::kArgument);
      out += "\n";
    }
    if (two) {
      out += declaration(named, Form::kArgument);
      out += "\n";
    }
  }
  return out;
}

std::vector<std::string> TypeScriptTypes::problems() const {
  std::vector<std::string> out = problems_;
  std::set<std::string> names;
  for (const Named& named : named_) {
    for (Form form : {Form::kAnswer, Form::kArgument}) {
      if (!(form == Form::kAnswer ? named.answer : named.argument)) continue;
      names.insert(name_of(*named.type, form));
    }
  }
  // A generated "<Name>Input" may meet a record of that name.
  std::size_t declared = 0;
  for (const Named& named : named_) {
    declared += 1;
    if (named.answer && named.argument && forms_differ(*named.type)) declared += 1;
  }
  if (names.size() != declared) out.push_back("two declarations would have the same name");
  return out;
}

}  // namespace varnel::contract
