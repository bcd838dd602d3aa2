#pragma once

// The command bridge between the page and the core. The page sends one message per call,
// {"kind": "invoke", "command": name, "args": object}, and gets one reply, {"ok": true, "value":
// result} or {"ok": false, "error": the core's {code, message} object or a text}. Each call is
// checked against the permission list first; plug-in commands are answered here (events,
// opener, identity), every other command goes to the core (session gate, executors, router).
// Events go the other way: to every page callback that listens to them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/commands/invocation.hpp"
#include "app/foundation/json.hpp"
#include "app/shell/bridge/event_listeners.hpp"
#include "app/shell/bridge/permissions.hpp"

namespace varnel::shell::bridge {

// The core as the bridge reaches it.
class CommandTarget {
 public:
  virtual ~CommandTarget() = default;
  // One command; `done` is called once, on whichever thread answers.
  virtual void invoke(std::string name, app::commands::Payload payload,
                      std::function<void(app::commands::CallOutcome)> done) = 0;
  // An event the page emitted.
  virtual void deliver_event(std::string_view event, const json::Value& payload) = 0;
};

// What the plug-in commands need of the desktop.
struct DesktopServices {
  // Opens an address in the desktop's default handler; false when it could not be handed over.
  std::function<bool(const std::string& url)> open_url;
  // Shows a file in its folder; false when it could not be handed over.
  std::function<bool(const std::string& path)> reveal_item;
};

// Calls a page callback with a payload. Must be callable from any thread (the window posts the
// call to its own thread).
using PageDelivery = std::function<void(std::uint64_t callback_id, const json::Value& payload)>;

using Reply = std::function<void(const json::Value& reply)>;

json::Value ok_reply(json::Value value);
json::Value error_reply(json::Value error);

inline constexpr std::string_view kApplicationName = "varnel";
inline constexpr std::string_view kApplicationVersion = "0.1.1";

class Bridge {
 public:
  Bridge(std::shared_ptr<CommandTarget> core, std::shared_ptr<EventListeners> listeners, DesktopServices desktop,
         PageDelivery deliver);

  // Handles one message of the page; `reply` is called exactly once, possibly on another thread.
  void handle(const json::Value& message, const permissions::Caller& caller, Reply reply);

  // Delivers an event of the core to the page's listeners.
  void emit(std::string_view event, const json::Value& payload) const;

  // The page was replaced: its listeners are gone.
  void reset_page() { listeners_->clear(); }

 private:
  void handle_plugin(std::string_view command, const json::Value& args, const Reply& reply);

  std::shared_ptr<CommandTarget> core_;
  std::shared_ptr<EventListeners> listeners_;
  DesktopServices desktop_;
  PageDelivery deliver_;
};

// Delivers core events to the page through a bridge's listeners: the event sink that the core's
// application is given.
void emit_to_page(const EventListeners& listeners, const PageDelivery& deliver, std::string_view event,
                  const json::Value& payload);

}  // namespace varnel::shell::bridge
