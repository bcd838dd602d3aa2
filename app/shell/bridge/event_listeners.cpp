#include "app/shell/bridge/event_listeners.hpp"

#include <algorithm>

namespace varnel::shell::bridge {

std::uint64_t EventListeners::listen(std::string event, std::uint64_t callback_id) {
  std::lock_guard lock(mutex_);
  const std::uint64_t id = next_event_id_++;
  listeners_.push_back({std::move(event), id, callback_id});
  return id;
}

bool EventListeners::unlisten(std::string_view event, std::uint64_t event_id) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(listeners_.begin(), listeners_.end(),
                         [&](const Listener& l) { return l.event == event && l.event_id == event_id; });
  if (it == listeners_.end()) return false;
  listeners_.erase(it);
  return true;
}

std::vector<EventListeners::Target> EventListeners::targets(std::string_view event) const {
  std::lock_guard lock(mutex_);
  std::vector<Target> found;
  for (const auto& l : listeners_) {
    if (l.event == event) found.push_back({l.event_id, l.callback_id});
  }
  return found;
}

void EventListeners::add_plugin_listener(std::string plugin, std::string event, std::uint64_t callback_id) {
  std::lock_guard lock(mutex_);
  plugin_listeners_.push_back({std::move(plugin), std::move(event), callback_id});
}

bool EventListeners::remove_plugin_listener(std::string_view plugin, std::string_view event,
                                            std::uint64_t callback_id) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(plugin_listeners_.begin(), plugin_listeners_.end(), [&](const PluginListener& l) {
    return l.plugin == plugin && l.event == event && l.callback_id == callback_id;
  });
  if (it == plugin_listeners_.end()) return false;
  plugin_listeners_.erase(it);
  return true;
}

std::vector<std::uint64_t> EventListeners::plugin_targets(std::string_view plugin, std::string_view event) const {
  std::lock_guard lock(mutex_);
  std::vector<std::uint64_t> found;
  for (const auto& l : plugin_listeners_) {
    if (l.plugin == plugin && l.event == event) found.push_back(l.callback_id);
  }
  return found;
}

void EventListeners::clear() {
  std::lock_guard lock(mutex_);
  listeners_.clear();
  plugin_listeners_.clear();
}

}  // namespace varnel::shell::bridge
