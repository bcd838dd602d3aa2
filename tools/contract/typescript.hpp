#pragma once

// TypeScript for the JSON descriptions of records (json::type_of): the interface's view of what
// crosses the command bridge.
//
// A type is seen in one of two forms. The answer form is what the core writes: every key is
// present, an optional member is null when empty. The argument form is what the core accepts:
// optional and defaulted keys may be left out or null. A record whose two forms differ and that
// is used in both gets two declarations, `Name` and `NameInput`; otherwise its one declaration
// is named after the record.
//
// Use: note every type with `use` first, then render expressions and declarations.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/json_record.hpp"

namespace varnel::contract {

enum class Form { kAnswer, kArgument };

class TypeScriptTypes {
 public:
  // Notes that values of `type` cross the bridge in `form`, with every type they contain.
  void use(const json::TypeInfo& type, Form form);

  // The expression of a value of `type` in `form`; `type` must have been noted in that form.
  // Named types are written with `qualifier` before their name (a namespace import: "T.").
  std::string expression(const json::TypeInfo& type, Form form,
                         std::string_view qualifier = {}) const;

  // The declarations of every named type noted, in the order of first use, each exported.
  std::string declarations() const;

  // Problems found so far: two different types with one name, a name that is not an
  // identifier. The generated file is only written when there are none.
  std::vector<std::string> problems() const;

 private:
  struct Named {
    const json::TypeInfo* type = nullptr;
    bool answer = false;    // used in the answer form
    bool argument = false;  // used in the argument form
  };

  bool forms_differ(const json::TypeInfo& type) const;
  std::string name_of(const json::TypeInfo& type, Form form) const;
  std::string inline_expression(const json::TypeInfo& type, Form form,
                                std::string_view qualifier) const;
  std::string record_body(const json::TypeInfo& type, Form form, std::string_view qualifier) const;
  std::string declaration(const Named& named, Form form) const;

  std::vector<Named> named_;                            // in order of first use
  std::map<const json::TypeInfo*, std::size_t> index_;  // position in named_
  std::vector<std::string> problems_;
  mutable std::map<const json::TypeInfo*, bool> differ_;
};

// `text` as a single-quoted TypeScript string literal.
std::string quoted(std::string_view text);

// True when `text` can be written as a property name or parameter without quotes.
bool is_identifier(std::string_view text);

// get_deck_summary -> getDeckSummary.
std::string camel_case(std::string_view snake);

}  // namespace varnel::contract
