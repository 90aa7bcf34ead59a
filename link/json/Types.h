// Value types of the JSON records: absent stays apart from empty for texts,
// lists, maps, byte lists and nested records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "json/DateTime.h"
#include "json/JValue.h"

namespace lol {

using Text = std::optional<std::string>;
using Bytes = std::optional<std::vector<std::uint8_t>>;
template <class T>
using List = std::optional<std::vector<T>>;
template <class R>
using Rec = std::optional<R>;
// Any JSON value, kept as parsed; null means absent.
using Any = JValue;

// A map that keeps insertion order, as the settings file and the client's
// answers list their members in the order they were added.
template <class K, class V>
class OrderedMap {
  public:
    using value_type = std::pair<K, V>;

    V& operator[](const K& key) {
        auto it = index_.find(key);
        if (it != index_.end()) return items_[it->second].second;
        index_.emplace(key, items_.size());
        items_.emplace_back(key, V{});
        return items_.back().second;
    }
    // Inserts or replaces; a replaced key keeps its place.
    void set(const K& key, V value) { (*this)[key] = std::move(value); }
    const V* find(const K& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &items_[it->second].second;
    }
    V* find(const K& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &items_[it->second].second;
    }
    bool contains(const K& key) const { return index_.count(key) != 0; }
    bool erase(const K& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(it->second));
        reindex();
        return true;
    }
    void clear() {
        items_.clear();
        index_.clear();
    }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    bool operator==(const OrderedMap& o) const { return items_ == o.items_; }

  private:
    void reindex() {
        index_.clear();
        for (std::size_t i = 0; i < items_.size(); ++i) index_.emplace(items_[i].first, i);
    }
    std::vector<value_type> items_;
    std::unordered_map<K, std::size_t> index_;
};

template <class K, class V>
using Map = std::optional<OrderedMap<K, V>>;

}  // namespace lol
