#pragma once

// A map that keeps its entries in insertion order. Every map whose written order the library does
// not fix otherwise is one of these, so the same input always gives the same output. Replacing
// the value of an existing key keeps the key's first position.

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zembra::utils {

template <class Key, class Value>
class InsertionOrderedMap {
 public:
  using key_type = Key;
  using mapped_type = Value;
  using value_type = std::pair<Key, Value>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  InsertionOrderedMap() = default;
  InsertionOrderedMap(std::initializer_list<value_type> entries) {
    for (const auto& entry : entries) insert_or_assign(entry.first, entry.second);
  }
  InsertionOrderedMap(const InsertionOrderedMap& other) : entries_(other.entries_) {}
  InsertionOrderedMap(InsertionOrderedMap&&) noexcept = default;
  InsertionOrderedMap& operator=(const InsertionOrderedMap& other) {
    if (this != &other) {
      entries_ = other.entries_;
      index_.reset();
    }
    return *this;
  }
  InsertionOrderedMap& operator=(InsertionOrderedMap&&) noexcept = default;

  // Inserts the entry at the end, or replaces the value of an existing key in place.
  template <class K, class V>
  void insert_or_assign(K&& key, V&& value) {
    if (Value* existing = find(key)) {
      *existing = std::forward<V>(value);
      return;
    }
    entries_.emplace_back(Key(std::forward<K>(key)), Value(std::forward<V>(value)));
    if (index_) index_->emplace(entries_.back().first, entries_.size() - 1);
  }

  template <class K>
  Value* find(const K& key) {
    return const_cast<Value*>(std::as_const(*this).find(key));
  }
  template <class K>
  const Value* find(const K& key) const {
    if (entries_.size() <= kLinearLimit) {
      for (const auto& entry : entries_)
        if (entry.first == key) return &entry.second;
      return nullptr;
    }
    if (!index_) build_index();
    const auto found = index_->find(Key(key));
    return found == index_->end() ? nullptr : &entries_[found->second].second;
  }
  template <class K>
  bool contains(const K& key) const {
    return find(key) != nullptr;
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void reserve(std::size_t n) { entries_.reserve(n); }
  void clear() {
    entries_.clear();
    index_.reset();
  }

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

  // Equal when both hold the same entries in the same order.
  bool operator==(const InsertionOrderedMap& other) const { return entries_ == other.entries_; }

 private:
  // Small maps are searched linearly; larger ones get a hash index on first lookup.
  static constexpr std::size_t kLinearLimit = 16;

  void build_index() const {
    index_ = std::make_unique<std::unordered_map<Key, std::size_t>>();
    index_->reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) index_->emplace(entries_[i].first, i);
  }

  std::vector<value_type> entries_;
  mutable std::unique_ptr<std::unordered_map<Key, std::size_t>> index_;
};

}  // namespace zembra::utils

namespace zembra::utils {

// A set that keeps its members in insertion order; inserting a member already present changes
// nothing. Meant for the small sets of settings records.
template <class T>
class InsertionOrderedSet {
 public:
  using const_iterator = typename std::vector<T>::const_iterator;

  InsertionOrderedSet() = default;
  InsertionOrderedSet(std::initializer_list<T> members) {
    for (const auto& member : members) insert(member);
  }

  // True when the member was new.
  bool insert(T member) {
    if (contains(member)) return false;
    members_.push_back(std::move(member));
    return true;
  }
  bool contains(const T& member) const {
    for (const auto& existing : members_)
      if (existing == member) return true;
    return false;
  }
  std::size_t size() const { return members_.size(); }
  bool empty() const { return members_.empty(); }
  const_iterator begin() const { return members_.begin(); }
  const_iterator end() const { return members_.end(); }
  bool operator==(const InsertionOrderedSet&) const = default;

 private:
  std::vector<T> members_;
};

}  // namespace zembra::utils
