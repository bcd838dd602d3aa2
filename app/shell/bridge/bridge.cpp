#include "app/shell/bridge/bridge.hpp"

#include "app/platform/application_id.hpp"

namespace varnel::shell::bridge {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

std::optional<std::uint64_t> read_id(const json::Value& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end()) return std::nullopt;
  auto id = json::integer_value<std::uint64_t>(*it);
  if (!id) return std::nullopt;
  return *id;
}

std::optional<std::string> read_text(const json::Value& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

json::Value invalid_arguments(std::string_view command) {
  return error_reply("Invalid arguments for command " + std::string(command) + ".");
}

}  // namespace

json::Value ok_reply(json::Value value) {
  json::Value reply = json::Value::object();
  reply["ok"] = true;
  reply["value"] = std::move(value);
  return reply;
}

json::Value error_reply(json::Value error) {
  json::Value reply = json::Value::object();
  reply["ok"] = false;
  reply["error"] = std::move(error);
  return reply;
}

void emit_to_page(const EventListeners& listeners, const PageDelivery& deliver, std::string_view event,
                  const json::Value& payload) {
  for (const auto& target : listeners.targets(event)) {
    json::Value message = json::Value::object();
    message["event"] = std::string(event);
    message["id"] = target.event_id;
    message["payload"] = payload;
    deliver(target.callback_id, message);
  }
}

Bridge::Bridge(std::shared_ptr<CommandTarget> core, std::shared_ptr<EventListeners> listeners,
               DesktopServices desktop, PageDelivery deliver)
    : core_(std::move(core)),
      listeners_(std::move(listeners)),
      desktop_(std::move(desktop)),
      deliver_(std::move(deliver)) {}

void Bridge::emit(std::string_view event, const json::Value& payload) const {
  emit_to_page(*listeners_, deliver_, event, payload);
}

void Bridge::handle(const json::Value& message, const permissions::Caller& caller, Reply reply) {
  if (!message.is_object() || message.value("kind", json::Value()) != "invoke") {
    reply(error_reply("The bridge message is not a command call."));
    return;
  }
  auto command = read_text(message, "command");
  if (!command) {
    reply(error_reply("The bridge message names no command."));
    return;
  }
  json::Value args = json::Value::object();
  if (auto it = message.find("args"); it != message.end() && !it->is_null()) {
    if (!it->is_object()) {
      reply(error_reply("Command arguments must be an object."));
      return;
    }
    args = *it;
  }
  if (auto refusal = permissions::check(*command, caller)) {
    reply(error_reply(*refusal));
    return;
  }
  if (command->substr(0, kPluginPrefix.size()) == kPluginPrefix) {
    handle_plugin(*command, args, reply);
    return;
  }
  core_->invoke(std::move(*command), app::commands::Payload(std::move(args)),
                [reply](app::commands::CallOutcome outcome) {
                  reply(outcome.resolved ? ok_reply(std::move(outcome.value)) : error_reply(std::move(outcome.value)));
                });
}

void Bridge::handle_plugin(std::string_view command, const json::Value& args, const Reply& reply) {
  if (command == "plugin:event|listen") {
    auto event = read_text(args, "event");
    auto handler = read_id(args, "handler");
    if (!event || !handler) return reply(invalid_arguments(command));
    return reply(ok_reply(listeners_->listen(std::move(*event), *handler)));
  }
  if (command == "plugin:event|unlisten") {
    auto event = read_text(args, "event");
    auto event_id = read_id(args, "eventId");
    if (!event || !event_id) return reply(invalid_arguments(command));
    listeners_->unlisten(*event, *event_id);
    return reply(ok_reply(nullptr));
  }
  if (command == "plugin:event|emit" || command == "plugin:event|emit_to") {
    auto event = read_text(args, "event");
    if (!event) return reply(invalid_arguments(command));
    json::Value payload = args.value("payload", json::Value());
    // An emitted event reaches the core's listeners and the page's own.
    core_->deliver_event(*event, payload);
    emit(*event, payload);
    return reply(ok_reply(nullptr));
  }
  if (command == "plugin:varnel-platform|register_listener" || command == "plugin:app|register_listener") {
    auto event = read_text(args, "event");
    auto handler = read_id(args, "handler");
    if (!event || !handler) return reply(invalid_arguments(command));
    std::string plugin(command.substr(kPluginPrefix.size(), command.find('|') - kPluginPrefix.size()));
    listeners_->add_plugin_listener(std::move(plugin), std::move(*event), *handler);
    return reply(ok_reply(nullptr));
  }
  if (command == "plugin:varnel-platform|remove_listener" || command == "plugin:app|remove_listener") {
    auto event = read_text(args, "event");
    auto channel = read_id(args, "channelId");
    if (!event || !channel) return reply(invalid_arguments(command));
    std::string_view plugin = command.substr(kPluginPrefix.size(), command.find('|') - kPluginPrefix.size());
    listeners_->remove_plugin_listener(plugin, *event, *channel);
    return reply(ok_reply(nullptr));
  }
  if (command == "plugin:opener|open_url") {
    auto url = read_text(args, "url");
    if (!url) return reply(invalid_arguments(command));
    if (!permissions::opener_allows(*url)) {
      return reply(error_reply("Not allowed to open url " + *url));
    }
    if (!desktop_.open_url || !desktop_.open_url(*url)) {
      return reply(error_reply("The address could not be handed to the desktop."));
    }
    return reply(ok_reply(nullptr));
  }
  if (command == "plugin:opener|reveal_item_in_dir") {
    auto path = read_text(args, "path");
    if (!path) return reply(invalid_arguments(command));
    if (!desktop_.reveal_item || !desktop_.reveal_item(*path)) {
      return reply(error_reply("The file could not be shown in its folder."));
    }
    return reply(ok_reply(nullptr));
  }
  if (command == "plugin:app|name") return reply(ok_reply(std::string(kApplicationName)));
  if (command == "plugin:app|version") return reply(ok_reply(std::string(kApplicationVersion)));
  if (command == "plugin:app|identifier") return reply(ok_reply(std::string(platform::kApplicationId)));
  if (command == "plugin:app|supports_multiple_windows") return reply(ok_reply(false));
  reply(error_reply("Command " + std::string(command) + " is not available on this desktop."));
}

}  // namespace varnel::shell::bridge
