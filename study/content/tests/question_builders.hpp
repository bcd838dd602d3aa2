#pragma once

// Question definitions of every kind for the question model tests. Identifiers are 32-digit
// hexadecimal texts; options use the prefix 'a', matching sides 'b'/'c', grouping categories
// 'd' and items 'e', ordering items 'f', masks '1' and occlusion questions '2'.

#include <stdexcept>
#include <string>
#include <vector>

#include "study/content/questions/validated_question.hpp"
#include "study/content/tests/content_test_support.hpp"

namespace varnel::study::cards::testing {

inline json::Value item(const std::string& item_id, const std::string& text) {
  json::Value v = json::Value::object();
  v["id"] = item_id;
  v["content"] = doc(text);
  return v;
}

inline json::Value definition(json::Value body) {
  json::Value v = json::Value::object();
  v["schemaVersion"] = 1;
  v["question"] = std::move(body);
  return v;
}

inline json::Value single_choice() {
  json::Value q = json::Value::object();
  q["kind"] = "single_choice";
  q["prompt"] = doc("Which is prime?");
  q["options"] = json::Value::array({item(id(1), "four"), item(id(2), "five"), item(id(3), "six")});
  q["options"][1]["rationale"] = doc("Five has no divisors but one and itself.");
  q["correctOptionId"] = id(2);
  q["explanation"] = doc("Primes have exactly two divisors.");
  return definition(q);
}

inline json::Value select_all(std::vector<int> correct = {1, 3}) {
  json::Value q = json::Value::object();
  q["kind"] = "select_all";
  q["prompt"] = doc("Select the even numbers.");
  q["options"] = json::Value::array({item(id(1), "two"), item(id(2), "three"), item(id(3), "four")});
  q["correctOptionIds"] = json::Value::array();
  for (int n : correct) q["correctOptionIds"].push_back(id(n));
  return definition(q);
}

inline json::Value true_false(bool correct = false) {
  json::Value q = json::Value::object();
  q["kind"] = "true_false";
  q["statement"] = doc("The sun orbits the earth.");
  q["correct"] = correct;
  q["explanation"] = nullptr;
  q["correctedStatement"] = doc("The earth orbits the sun.");
  return definition(q);
}

inline json::Value matching() {
  json::Value q = json::Value::object();
  q["kind"] = "matching";
  q["prompt"] = doc("Match the words.");
  q["pairs"] = json::Value::array();
  const char* left[] = {"cat", "dog", "bird"};
  const char* right[] = {"chat", "chien", "oiseau"};
  for (int i = 0; i < 3; ++i) {
    json::Value pair = json::Value::object();
    pair["left"] = item(id(i + 1, 'b'), left[i]);
    pair["right"] = item(id(i + 1, 'c'), right[i]);
    q["pairs"].push_back(std::move(pair));
  }
  return definition(q);
}

inline json::Value grouping() {
  json::Value q = json::Value::object();
  q["kind"] = "grouping";
  q["prompt"] = doc("Sort the food.");
  q["categories"] = json::Value::array({item(id(1, 'd'), "Fruit"), item(id(2, 'd'), "Vegetables"),
                                        item(id(3, 'd'), "Grains")});
  q["items"] = json::Value::array();
  const std::pair<const char*, int> items[] = {{"apple", 1}, {"carrot", 2}, {"pear", 1}};
  int n = 1;
  for (const auto& [text, category] : items) {
    json::Value grouped = json::Value::object();
    grouped["item"] = item(id(n++, 'e'), text);
    grouped["categoryId"] = id(category, 'd');
    q["items"].push_back(std::move(grouped));
  }
  q["items"][0]["rationale"] = doc("Apples grow on trees.");
  return definition(q);
}

inline json::Value ordering(int count = 3) {
  json::Value q = json::Value::object();
  q["kind"] = "ordering";
  q["prompt"] = doc("Order by size.");
  q["items"] = json::Value::array();
  for (int i = 1; i <= count; ++i) q["items"].push_back(item(id(i, 'f'), "size " + std::to_string(i)));
  q["explanation"] = doc("Smallest first.");
  return definition(q);
}

inline json::Value rect(double x, double y, double w, double h) {
  json::Value r = json::Value::object();
  r["x"] = x;
  r["y"] = y;
  r["width"] = w;
  r["height"] = h;
  return r;
}

inline json::Value image_occlusion(const std::string& mode_of_second = "hide_all") {
  json::Value q = json::Value::object();
  q["kind"] = "image_occlusion";
  q["imageAssetId"] = id(99, '9');
  q["masks"] = json::Value::array();
  const double rects[][4] = {{0.25, 0.25, 0.5, 0.5}, {0.0, 0.0, 0.1, 0.1}, {0.8, 0.8, 0.2, 0.2}};
  for (int i = 0; i < 3; ++i) {
    json::Value mask = json::Value::object();
    mask["id"] = id(i + 1, '1');
    mask["rect"] = rect(rects[i][0], rects[i][1], rects[i][2], rects[i][3]);
    q["masks"].push_back(std::move(mask));
  }
  auto occlusion = [&](int n, std::vector<int> masks, const std::string& mode) {
    json::Value o = json::Value::object();
    o["id"] = id(n, '2');
    o["prompt"] = doc("What is under mask " + std::to_string(n) + "?");
    o["answer"] = doc("Answer " + std::to_string(n));
    o["maskIds"] = json::Value::array();
    for (int m : masks) o["maskIds"].push_back(id(m, '1'));
    o["mode"] = mode;
    return o;
  };
  q["questions"] = json::Value::array({occlusion(1, {1}, "hide_target"), occlusion(2, {3, 2}, mode_of_second)});
  q["questions"][0]["explanation"] = doc("Explained.");
  return definition(q);
}

inline questions::ValidatedQuestion validated(const json::Value& definition_value) {
  auto text = json::to_compact(definition_value);
  auto question = questions::ValidatedQuestion::parse(*text);
  // A fixture that does not validate is a broken test; gtest reports the exception.
  if (!question) throw std::runtime_error("fixture question refused: " + question.error().message);
  return std::move(*question);
}

}  // namespace varnel::study::cards::testing
