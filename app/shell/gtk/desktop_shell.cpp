#include "app/shell/gtk/desktop_shell.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <pthread.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/foundation/logging.hpp"
#include "app/foundation/thread_name.hpp"
#include "app/commands/task_runtime.hpp"
#include "app/platform/app_paths.hpp"
#include "app/platform/application_id.hpp"
#include "app/platform/asset_handler.hpp"
#include "app/shell/bridge/bridge.hpp"
#include "app/shell/bridge/frame_scripts.hpp"
#include "app/shell/bridge/intake.hpp"
#include "app/shell/dialogs/close_guard.hpp"
#include "app/shell/dialogs/startup_failure.hpp"
#include "app/shell/dialogs/upgrade_recovery.hpp"
#include "app/shell/gtk/asset_stream.hpp"
#include "app/shell/gtk/dialogs.hpp"
#include "app/shell/gtk/main_thread.hpp"
#include "app/shell/interface/app_scheme.hpp"
#include "app/startup/application.hpp"
#include "app/startup/progress.hpp"

namespace varnel::shell::resources {
std::span<const unsigned char> window_icon_png();
}

namespace varnel::shell::gtk {
namespace {

constexpr const char* kMessageHandler = "varnel";
constexpr const char* kAutomationFlag = "--automation";
constexpr std::size_t kContextStackBytes = 8u * 1024u * 1024u;
constexpr const char* kMissingWindowEntry = "The Linux main-window configuration is missing.";

GdkPixbuf* load_icon(std::span<const unsigned char> png, GError** error) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", error);
  if (!loader) return nullptr;
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), error) && gdk_pixbuf_loader_close(loader, error)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf) g_object_ref(pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return pixbuf;
}

class DesktopShell;

// Core events go to the page's listeners.
class PageEvents final : public app::EventSink {
 public:
  PageEvents(std::shared_ptr<bridge::EventListeners> listeners, bridge::PageDelivery deliver)
      : listeners_(std::move(listeners)), deliver_(std::move(deliver)) {}
  bool emit(std::string_view event, const json::Value& payload) override {
    bridge::emit_to_page(*listeners_, deliver_, event, payload);
    return true;
  }

 private:
  std::shared_ptr<bridge::EventListeners> listeners_;
  bridge::PageDelivery deliver_;
};

// What the core asks of the main window; calls from worker threads run on the window's thread.
class MainWindowPort final : public app::WindowPort {
 public:
  explicit MainWindowPort(DesktopShell& shell) : shell_(shell) {}
  bool main_window_exists() override;
  Expected<void, std::string> set_main_window_title(const std::string& title) override;
  Expected<void, std::string> apply_main_window_icon() override;

 private:
  DesktopShell& shell_;
};

// The core as the bridge reaches it.
class ApplicationTarget final : public bridge::CommandTarget {
 public:
  explicit ApplicationTarget(app::Application& application) : application_(application) {}
  void invoke(std::string name, app::commands::Payload payload,
              std::function<void(app::commands::CallOutcome)> done) override {
    application_.invoke(std::move(name), std::move(payload), std::move(done));
  }
  void deliver_event(std::string_view event, const json::Value& payload) override {
    application_.deliver_event(event, payload);
  }

 private:
  app::Application& application_;
};

class DesktopShell {
 public:
  DesktopShell(ShellContext context, bool automation) : context_(std::move(context)), automation_(automation) {}

  int run(int argc, char** argv) {
    application_ = gtk_application_new(context_.identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(application_, "activate", G_CALLBACK(+[](GtkApplication*, gpointer self) {
                       static_cast<DesktopShell*>(self)->activate();
                     }),
                     this);
    dialogs_ = std::make_shared<GtkDialogPort>(G_APPLICATION(application_), [this] { return window_; });
    // The program takes no arguments of its own beyond the automation switch; GTK sees none.
    (void)argc;
    char* program[] = {argv[0], nullptr};
    int status = g_application_run(G_APPLICATION(application_), 1, program);
    end_main_loop();
    if (auto requested = dialogs_->requested_exit()) status = *requested;
    close_guard_.reset();
    core_.reset();
    g_object_unref(application_);
    return status;
  }

  GtkWidget* window() const { return window_; }
  std::atomic<bool>& window_alive() { return window_alive_; }
  std::span<const unsigned char> icon_png() const { return context_.icon_png; }

 private:
  struct Core {
    std::shared_ptr<bridge::EventListeners> listeners = std::make_shared<bridge::EventListeners>();
    std::unique_ptr<app::Application> application;
    std::unique_ptr<bridge::Bridge> bridge;
    std::unique_ptr<bridge::Intake> intake;  // after the bridge: stops before it goes
  };

  // A second start of the program hands its activation to this one: the window comes forward.
  void activate() {
    if (window_) {
      gtk_window_present(GTK_WINDOW(window_));
      return;
    }
    if (set_up_) return;
    set_up_ = true;
    setup();
  }

  std::filesystem::path data_dir() const {
    return std::filesystem::path(g_get_user_data_dir()) / context_.identifier;
  }

  void build_core() {
    core_ = std::make_unique<Core>();
    bridge::PageDelivery deliver = [this](std::uint64_t callback, const json::Value& payload) {
      deliver_to_page(callback, payload);
    };
    app::ApplicationOptions options;
    options.data_dir = data_dir();
    options.application_id = context_.identifier;
    options.events = std::make_shared<PageEvents>(core_->listeners, deliver);
    options.window = std::make_shared<MainWindowPort>(*this);
    options.dialogs = std::make_shared<GtkFileDialogs>();
    core_->application = std::make_unique<app::Application>(std::move(options));
    bridge::DesktopServices desktop{
        [this](const std::string& url) { return call_on_main([&] { return show_uri(url); }, false); },
        [this](const std::string& path) {
          auto folder = std::filesystem::path(path).parent_path();
          char* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
          if (!uri) return false;
          std::string text(uri);
          g_free(uri);
          return call_on_main([&] { return show_uri(text); }, false);
        }};
    core_->bridge = std::make_unique<bridge::Bridge>(std::make_shared<ApplicationTarget>(*core_->application),
                                                     core_->listeners, desktop, deliver);
    core_->intake = std::make_unique<bridge::Intake>(*core_->bridge);
    close_guard_ = std::make_unique<dialogs::CloseGuard>(
        core_->application->handle(), *dialogs_, dialogs::process_running_work(core_->application->context()),
        [this] {
          post_to_main([this] {
            if (window_) gtk_widget_destroy(window_);
          });
        });
  }

  // The shell's set-up: the main window from its entry, then the start-up sequence on the
  // asynchronous runtime; every failure goes to the start-up failure dialog.
  void setup() {
    build_core();
    const WindowEntry* entry = nullptr;
    for (const auto& candidate : context_.windows) {
      if (candidate.label == "main") entry = &candidate;
    }
    if (!entry) {
      present_failure(kMissingWindowEntry);
      return;
    }
    create_main_window(*entry);
    app::Application* application = core_->application.get();
    bool spawned = application->context().runtime().spawn([this, application] {
      std::string failure;
      try {
        auto started = application->start();
        if (started) return;
        failure = started.error();
      } catch (const std::exception& error) {
        logging::report_panic("start-up worker");
        failure = std::string("The start-up worker ended abnormally: ") + error.what();
      } catch (...) {
        logging::report_panic("start-up worker");
        failure = "The start-up worker ended abnormally.";
      }
      present_failure(failure);
    });
    if (!spawned) present_failure("The start-up worker could not be started.");
  }

  void present_failure(const std::string& text) {
    dialogs::FailureEnvironment environment;
    environment.dialogs = dialogs_.get();
    const auto dir = data_dir();
    environment.app_data_dir = [dir]() -> std::optional<std::filesystem::path> { return dir; };
    environment.write_stderr = [](const std::string& line) {
      std::fputs(line.c_str(), stderr);
      std::fflush(stderr);
    };
    environment.present_upgrade_recovery = [this, dir](const std::string& stage) {
      auto recovery = std::make_shared<dialogs::RecoveryEnvironment>();
      recovery->dialogs = dialogs_.get();
      recovery->operations = std::make_shared<dialogs::BuildRecoveryOperations>();
      recovery->app_data_dir = [dir]() -> Expected<std::filesystem::path, std::string> { return dir; };
      app::AppContext* context = &core_->application->context();
      recovery->spawn_blocking = [context](std::function<void()> work) {
        auto shared = std::make_shared<std::function<void()>>(std::move(work));
        if (!context->runtime().spawn([shared] { (*shared)(); })) std::thread([shared] { (*shared)(); }).detach();
      };
      recovery->report_upgrade_progress = [context](const std::string& stage_text) {
        app::startup::progress::report_upgrade_progress(*context, stage_text);
      };
      dialogs::present_upgrade_recovery(recovery, stage);
    };
    dialogs::present_startup_failure(environment, text);
  }

  bool show_uri(const std::string& uri) {
    GError* error = nullptr;
    gboolean shown = gtk_show_uri_on_window(window_ ? GTK_WINDOW(window_) : nullptr, uri.c_str(), GDK_CURRENT_TIME,
                                            &error);
    if (!shown) {
      logging::emit(logging::LogLevel::Warn, "shell.opener", "external_open_failed",
                    "The desktop could not open an address.", {{"error", error ? error->message : "unknown"}});
      g_clear_error(&error);
    }
    return shown;
  }

  void deliver_to_page(std::uint64_t callback, const json::Value& payload) {
    auto text = json::to_compact(payload);
    if (!text) return;
    std::string script = "window.__varnelShell&&window.__varnelShell.deliver(" + std::to_string(callback) + "," +
                         *text + ");";
    post_to_main([this, script = std::move(script)] {
      if (!view_) return;
      webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    });
  }

  void create_main_window(const WindowEntry& entry) {
    WebKitWebContext* context = webkit_web_context_get_default();
    if (automation_) {
      webkit_web_context_set_automation_allowed(context, TRUE);
      g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
    }
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    for (const char* scheme : {"varnel", "varnel-asset"}) {
      webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
      webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
    webkit_web_context_register_uri_scheme(context, "varnel", on_app_scheme, this, nullptr);
    webkit_web_context_register_uri_scheme(context, "varnel-asset", on_asset_scheme, this, nullptr);

    // The handler lives in a script world of the bridge's own, where only the relay of the top
    // frame runs (bridge/frame_scripts.hpp): no nested frame can reach it.
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-with-reply-received::varnel", G_CALLBACK(on_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageHandler,
                                                                           bridge::kBridgeWorld);
    add_top_frame_script(content, bridge::kRelayScript, bridge::kBridgeWorld);
    add_top_frame_script(content, bridge::kPageScript, nullptr);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                         content, "settings", settings, "is-controlled-by-automation",
                                         automation_ ? TRUE : FALSE, nullptr));
    g_object_unref(content);
    g_object_unref(settings);
    allow_microphone(view_);
    GdkRGBA background{entry.background_red, entry.background_green, entry.background_blue, 1.0};
    webkit_web_view_set_background_color(view_, &background);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    if (automation_) {
      // Ending an automation session closes its browsing context: the window goes, and with it
      // the program.
      g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                         auto* shell = static_cast<DesktopShell*>(self);
                         if (shell->window_) gtk_widget_destroy(shell->window_);
                       }),
                       this);
    }

    window_ = gtk_application_window_new(application_);
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_title(window, entry.title.c_str());
    gtk_window_set_default_size(window, entry.width, entry.height);
    GdkGeometry hints{};
    hints.min_width = entry.min_width;
    hints.min_height = entry.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, "window { background-color: #0d1117; }", -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(window_), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    if (GdkPixbuf* icon = load_icon(context_.icon_png, nullptr)) {
      gtk_window_set_icon(window, icon);
      g_object_unref(icon);
    }
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    if (entry.maximized) gtk_window_maximize(window);
    window_alive_.store(true);
    webkit_web_view_load_uri(view_, entry.url.c_str());
    gtk_widget_show_all(window_);
  }

  // Runs `source` at the start of every document of the top frame, in the named world (null: the
  // page's own); nested frames never get it.
  static void add_top_frame_script(WebKitUserContentManager* content, const char* source, const char* world) {
    WebKitUserScript* script =
        world ? webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
              : webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

  // Media streams for the microphone only, and only for the application's own page.
  static void allow_microphone(WebKitWebView* view) {
    webkit_settings_set_enable_media_stream(webkit_web_view_get_settings(view), TRUE);
    g_signal_connect(view, "permission-request",
                     G_CALLBACK(+[](WebKitWebView* self, WebKitPermissionRequest* request, gpointer) -> gboolean {
                       if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;
                       auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
                       if (!webkit_user_media_permission_is_for_audio_device(media)) return FALSE;
                       if (webkit_user_media_permission_is_for_video_device(media)) return FALSE;
                       const char* uri = webkit_web_view_get_uri(self);
                       if (!uri || !app_scheme::is_own_origin(uri)) return FALSE;
                       webkit_permission_request_allow(request);
                       return TRUE;
                     }),
                     nullptr);
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "varnel");
    webkit_application_info_set_version(info, 0, 1, 1);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                       return static_cast<DesktopShell*>(data)->view_;
                     }),
                     self);
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* shell = static_cast<DesktopShell*>(self);
    if (event == WEBKIT_LOAD_COMMITTED && shell->core_) shell->core_->intake->reset_page();
  }

  // The main frame stays on the application's own origin. A link the learner clicks to a web or
  // mail address goes to the desktop's opener instead; other navigations simply do not happen.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self) {
    auto* shell = static_cast<DesktopShell*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string target = uri ? uri : "";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && app_scheme::is_own_origin(target)) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    const bool clicked = webkit_navigation_action_is_user_gesture(action) ||
                         webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    webkit_policy_decision_ignore(decision);
    if (clicked && permissions::opener_allows(target)) shell->show_uri(target);
    return TRUE;
  }

  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
    auto* shell = static_cast<DesktopShell*>(self);
    if (!shell->close_guard_) return FALSE;
    return shell->close_guard_->on_close_requested("main") == dialogs::CloseGuard::Decision::Prevent;
  }

  static void on_destroy(GtkWidget*, gpointer self) {
    auto* shell = static_cast<DesktopShell*>(self);
    shell->window_alive_.store(false);
    shell->window_ = nullptr;
    shell->view_ = nullptr;
  }

  // A call of the top frame's relay: its JSON text, decoded and handled on the intake's thread.
  // The answer goes back as JSON text too, so this thread never encodes or decodes a call.
  static void on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                         gpointer self) {
    auto* shell = static_cast<DesktopShell*>(self);
    std::optional<std::string> text;
    if (jsc_value_is_string(value)) {
      char* chars = jsc_value_to_string(value);
      text = chars ? std::string(chars) : std::string();
      g_free(chars);
    }
    const char* page = shell->view_ ? webkit_web_view_get_uri(shell->view_) : nullptr;
    permissions::Caller caller{page != nullptr && app_scheme::is_own_origin(page), "main"};

    JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
    webkit_script_message_reply_ref(reply);
    auto answer = [context, reply](const json::Value& result) {
      auto encoded = json::to_compact(result);
      std::string json_text =
          encoded ? *encoded : R"({"ok":false,"error":"The reply could not be encoded."})";
      post_to_main([context, reply, json_text = std::move(json_text)] {
        JSCValue* out = jsc_value_new_string(context, json_text.c_str());
        webkit_script_message_reply_return_value(reply, out);
        g_object_unref(out);
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
      });
    };
    if (!text || !shell->core_) {
      answer(bridge::error_reply("The bridge message could not be read."));
      return;
    }
    shell->core_->intake->submit(std::move(*text), caller, std::move(answer));
  }

  static void finish_with(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                          const std::vector<std::pair<std::string, std::string>>& headers, GInputStream* stream,
                          gint64 length) {
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    if (!content_type.empty()) webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
    SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : headers) soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, soup_headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
  }

  static GInputStream* memory_stream(std::string body) {
    auto* owned = new std::string(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                               [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    return stream;
  }

  static void on_app_scheme(WebKitURISchemeRequest* request, gpointer self) {
    auto* shell = static_cast<DesktopShell*>(self);
    auto answer = app_scheme::answer(*shell->context_.files, webkit_uri_scheme_request_get_uri(request),
                                     csp::random_nonces());
    std::vector<std::pair<std::string, std::string>> headers{{"Content-Type", answer.content_type},
                                                             {"Access-Control-Allow-Origin", answer.allow_origin}};
    if (answer.content_security_policy) headers.emplace_back("Content-Security-Policy", *answer.content_security_policy);
    const auto length = static_cast<gint64>(answer.body.size());
    finish_with(request, answer.status, answer.content_type, headers, memory_stream(std::move(answer.body)), length);
  }

  static void on_asset_scheme(WebKitURISchemeRequest* request, gpointer self) {
    namespace asset = platform::asset_protocol;
    auto* shell = static_cast<DesktopShell*>(self);
    asset::Request asked;
    asked.web_view_label = webkit_uri_scheme_request_get_web_view(request) == shell->view_ ? "main" : "";
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    asked.method = method ? method : "GET";
    asked.uri = webkit_uri_scheme_request_get_uri(request);
    if (SoupMessageHeaders* request_headers = webkit_uri_scheme_request_get_http_headers(request)) {
      if (const char* range = soup_message_headers_get_one(request_headers, "Range")) asked.range = range;
    }
    asset::Response answer =
        shell->core_ ? asset::asset_response(shell->core_->application->context(), asked) : asset::unavailable();
    std::string content_type = answer.header("content-type").value_or("");
    gint64 length = -1;
    if (auto declared = answer.header("content-length")) length = std::strtoll(declared->c_str(), nullptr, 10);
    GInputStream* stream = nullptr;
    if (auto* file = std::get_if<asset::FileStream>(&answer.body)) {
      stream = new_asset_stream(std::move(*file));
    } else {
      std::string bytes = std::get<std::string>(answer.body);
      if (length < 0) length = static_cast<gint64>(bytes.size());
      stream = memory_stream(std::move(bytes));
    }
    finish_with(request, answer.status, content_type, answer.headers, stream, length);
  }

  friend class MainWindowPort;

  ShellContext context_;
  bool automation_;
  GtkApplication* application_ = nullptr;
  std::shared_ptr<GtkDialogPort> dialogs_;
  std::unique_ptr<Core> core_;
  std::unique_ptr<dialogs::CloseGuard> close_guard_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::atomic<bool> window_alive_{false};
  bool set_up_ = false;
};

bool MainWindowPort::main_window_exists() { return shell_.window_alive().load(); }

Expected<void, std::string> MainWindowPort::set_main_window_title(const std::string& title) {
  using Outcome = Expected<void, std::string>;
  return call_on_main([&]() -> Outcome {
    GtkWidget* window = shell_.window();
    if (!window) return unexpected(std::string("The main window is unavailable."));
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    return {};
  }, Outcome(unexpected(std::string("The main window has closed."))));
}

Expected<void, std::string> MainWindowPort::apply_main_window_icon() {
  using Outcome = Expected<void, std::string>;
  return call_on_main([&]() -> Outcome {
    GtkWidget* window = shell_.window();
    if (!window) return unexpected(std::string("The main window is unavailable."));
    GError* error = nullptr;
    GdkPixbuf* icon = load_icon(shell_.icon_png(), &error);
    if (!icon) {
      std::string text = error ? error->message : "The icon could not be decoded.";
      g_clear_error(&error);
      return unexpected(text);
    }
    gtk_window_set_icon(GTK_WINDOW(window), icon);
    g_object_unref(icon);
    return {};
  }, Outcome(unexpected(std::string("The main window has closed."))));
}

// Runs `build` on a thread with an 8 MiB stack and waits for it.
ShellContext build_context_on_large_stack() {
  struct Job {
    std::optional<ShellContext> context;
    bool failed = false;
  } job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStackBytes);
  pthread_t thread;
  int created = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        auto* job = static_cast<Job*>(data);
        set_current_thread_name("varnel-context");
        try {
          job->context = build_context();
        } catch (...) {
          job->failed = true;
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    std::abort();
  }
  pthread_join(thread, nullptr);
  if (job.failed || !job.context) {
    std::fputs("varnel: the generated application context panicked during creation\n", stderr);
    std::exit(101);
  }
  return std::move(*job.context);
}

}  // namespace

ShellContext build_context() {
  ShellContext context;
  context.product_name = "varnel";
  context.version = std::string(bridge::kApplicationVersion);
  context.identifier = std::string(platform::kApplicationId);
  WindowEntry main;
  main.url = std::string(app_scheme::kEntryUrl);
  context.windows.push_back(std::move(main));
  context.files = &interface_files::EmbeddedFiles::interface();
  context.icon_png = resources::window_icon_png();
  return context;
}

int run(int argc, char** argv) {
  // File dialogs go through the desktop portal unless the environment says otherwise.
  setenv("GTK_USE_PORTAL", "1", 0);
  logging::install_panic_hook();
  bool automation = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], kAutomationFlag) == 0) automation = true;
  }
  ShellContext context = build_context_on_large_stack();
  if (!gtk_init_check(nullptr, nullptr)) {
    // The shell cannot be built without a display.
    (void)logging::flush(std::chrono::seconds(1));
    logging::shutdown();
    std::fputs("error while running varnel: the display could not be opened\n", stderr);
    std::abort();
  }
  DesktopShell shell(std::move(context), automation);
  return shell.run(argc, argv);
}

}  // namespace varnel::shell::gtk
