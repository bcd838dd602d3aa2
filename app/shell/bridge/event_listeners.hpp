#pragma once

// The page's event listeners: which page callbacks want which application event, and which
// callbacks listen to plug-in events. Registered and removed on the window's thread; looked up
// from any thread when the core emits.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::shell::bridge {

class EventListeners {
 public:
  // Registers a page callback for an application event; returns the listener's event id.
  std::uint64_t listen(std::string event, std::uint64_t callback_id);
  // Removes one listener; false when it was not registered.
  bool unlisten(std::string_view event, std::uint64_t event_id);
  // The callbacks of an event's listeners, with their event ids.
  struct Target {
    std::uint64_t event_id;
    std::uint64_t callback_id;
  };
  std::vector<Target> targets(std::string_view event) const;

  // Plug-in listeners ("varnel-platform" events), by plug-in and event.
  void add_plugin_listener(std::string plugin, std::string event, std::uint64_t callback_id);
  bool remove_plugin_listener(std::string_view plugin, std::string_view event, std::uint64_t callback_id);
  std::vector<std::uint64_t> plugin_targets(std::string_view plugin, std::string_view event) const;

  // A new page was loaded: its predecessor's callbacks are gone.
  void clear();

 private:
  struct Listener {
    std::string event;
    std::uint64_t event_id;
    std::uint64_t callback_id;
  };
  struct PluginListener {
    std::string plugin;
    std::string event;
    std::uint64_t callback_id;
  };
  mutable std::mutex mutex_;
  std::vector<Listener> listeners_;
  std::vector<PluginListener> plugin_listeners_;
  std::uint64_t next_event_id_ = 1;
};

}  // namespace varnel::shell::bridge
