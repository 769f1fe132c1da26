#include <cstdio>
#include <string>
#include <vector>

#include "shell/bridge_script.h"
#include "shell/gtk/drawing.h"
#include "shell/gtk/opener_impl.h"
#include "shell/gtk/web_context_impl.h"
#include "shell/gtk/webview_impl.h"
#include "shell/gtk/window_impl.h"
#include "shell/origin.h"

namespace shell {

std::uint64_t PendingReplies::add(WebKitScriptMessageReply* reply, JSCContext* context) {
  const auto id = next_++;
  replies_.emplace(id, Pending{std::unique_ptr<WebKitScriptMessageReply, Unref>(
                                   webkit_script_message_reply_ref(reply)),
                               gtk::GObjectPtr<JSCContext>(JSC_CONTEXT(g_object_ref(context)))});
  return id;
}

void PendingReplies::answer(std::uint64_t id, const std::string& envelope) {
  const auto found = replies_.find(id);
  if (found == replies_.end()) return;
  gtk::GObjectPtr<JSCValue> value(
      jsc_value_new_string(found->second.context.get(), envelope.c_str()));
  webkit_script_message_reply_return_value(found->second.reply.get(), value.get());
  replies_.erase(found);
}

namespace {

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto& impl = *static_cast<WebView::Impl*>(data);
  std::string text;
  if (jsc_value_is_string(value)) text = gtk::GCharPtr(jsc_value_to_string(value)).get();
  const char* uri = impl.widget ? webkit_web_view_get_uri(WEBKIT_WEB_VIEW(impl.widget)) : nullptr;
  const auto id = impl.pending->add(reply, jsc_value_get_context(value));
  impl.bridge.receive(
      impl.channel, uri ? uri : "", text,
      [pending = std::weak_ptr<PendingReplies>(impl.pending), id](const std::string& envelope) {
        if (const auto live = pending.lock()) live->answer(id, envelope);
      });
  return TRUE;
}

// Page script that posts to the page world's handler by hand: never a command.
gboolean on_page_world_message(WebKitUserContentManager*, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer) {
  const gtk::GObjectPtr<JSCValue> answer(
      jsc_value_new_string(jsc_value_get_context(value), fail_envelope(kForeignMessage).c_str()));
  webkit_script_message_reply_return_value(reply, answer.get());
  return TRUE;
}

// Adds a document-start script to the page world, or to the named world.
void add_script(WebKitUserContentManager* content, const std::string& source,
                const char* world = nullptr) {
  // Top frame only, and only documents of the application's own origin.
  const std::string own_documents = app_uri("*");
  const char* const allow[] = {own_documents.c_str(), nullptr};
  const auto frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
  const auto time = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source.c_str(), frames, time, world, allow, nullptr)
            : webkit_user_script_new(source.c_str(), frames, time, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// Only the application's own documents (and empty frames) load in the view;
// a web address opens in the system browser instead.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // the engine's default
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string address = uri ? uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (is_app_origin(address) || is_blank_document(address))) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  if (opens_in_browser(address)) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (const auto error =
            open_in_browser(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr, address)) {
      std::fprintf(stderr, "Stelvane Prompter: cannot open %s: %s\n", address.c_str(),
                   error->c_str());
    }
  } else {
    std::fprintf(stderr, "Stelvane Prompter: refused to navigate to %s\n", address.c_str());
  }
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& impl = *static_cast<WebView::Impl*>(data);
  // Answers still pending belong to the document that is being replaced.
  if (event == WEBKIT_LOAD_COMMITTED) impl.pending->clear();
  if (event == WEBKIT_LOAD_FINISHED) impl.started = true;
}

// A refused or replaced navigation also ends in "load-failed"; only a first
// document that could not load at all is a failed start.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
  auto& impl = *static_cast<WebView::Impl*>(data);
  const bool cancelled =
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      error->domain == WEBKIT_POLICY_ERROR;
  if (impl.started || cancelled) return FALSE;
  std::fprintf(stderr, "Stelvane Prompter: the %s window's document did not load: %s\n",
               impl.label.c_str(), error->message);
  if (impl.start_failed) impl.start_failed();
  return FALSE;
}

// The press a system move or resize drag starts from, kept until released.
gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto& window = *static_cast<WebView::Impl*>(data)->window_impl;
  if (event->type == GDK_BUTTON_PRESS) {
    window.press = Window::Impl::Press{event->button, event->x_root, event->y_root, event->time};
  } else if (event->type == GDK_BUTTON_RELEASE) {
    window.press.reset();
  }
  return FALSE;  // the document gets the press as usual
}

void on_close(WebKitWebView*, gpointer data) {
  auto& impl = *static_cast<WebView::Impl*>(data);
  if (impl.close_requested) impl.close_requested();
}

gboolean on_web_process_gone(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                             gpointer) {
  std::fprintf(stderr, "Stelvane Prompter: the web view's process ended (%s); reloading\n",
               reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "out of memory");
  webkit_web_view_reload(view);
  return TRUE;
}

bool is_editing_action(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR: return true;
    default: return false;
  }
}

// The engine's own menu keeps only its text-editing entries: Back, Reload
// and Inspect would replace the interface under an edit that is still
// waiting to be saved. A menu left with nothing is not shown at all.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
  std::vector<WebKitContextMenuItem*> dropped;
  bool editing = false;
  for (GList* entry = webkit_context_menu_get_items(menu); entry; entry = entry->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(entry->data);
    if (webkit_context_menu_item_is_separator(item)) continue;
    if (is_editing_action(webkit_context_menu_item_get_stock_action(item))) {
      editing = true;
    } else {
      dropped.push_back(item);
    }
  }
  if (!editing) return TRUE;
  for (auto* item : dropped) webkit_context_menu_remove(menu, item);
  return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) { static_cast<WebView::Impl*>(data)->widget = nullptr; }

}  // namespace

WebView::WebView(Window& window, WebContext& context, Bridge& bridge, const WebViewOptions& options)
    : impl_(std::make_unique<Impl>(bridge, options.label)) {
  impl_->window_impl = &window.impl();
  impl_->channel = bridge.open(options.label);
  impl_->content.reset(webkit_user_content_manager_new());
  WebKitUserContentManager* content = impl_->content.get();
  // The channel's handler and script live in a world of their own, out of
  // page script's reach. WebKitGTK does not say which frame posted a message,
  // so the frame is checked where it is known: the channel script is injected
  // into the top frame of the application's own documents only, and checks
  // both again before it installs itself.
  const std::string world(kChannelWorld);
  const std::string channel_handler(kChannelHandlerName);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content, channel_handler.c_str(), world.c_str());
  g_signal_connect(content, ("script-message-with-reply-received::" + channel_handler).c_str(),
                   G_CALLBACK(on_message), impl_.get());
  const std::string refusing_handler(kRefusingHandlerName);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content, refusing_handler.c_str(), nullptr);
  g_signal_connect(content, ("script-message-with-reply-received::" + refusing_handler).c_str(),
                   G_CALLBACK(on_page_world_message), nullptr);
  add_script(content, channel_script(bridge.key()), world.c_str());
  add_script(content, shell_script(options.label));

  GtkWidget* widget = GTK_WIDGET(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context.impl().context.get(), "user-content-manager",
      content, "is-controlled-by-automation", options.controlled_by_automation, nullptr));
  impl_->widget = widget;
  WebKitWebView* view = WEBKIT_WEB_VIEW(widget);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // Page messages on the terminal help whoever drives the application from
  // tests; a user never sees them.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, context.automation());
  if (gtk::display_gl_is_software())
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), impl_.get());
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), impl_.get());
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), impl_.get());
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button), impl_.get());
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_button), impl_.get());
  // WebKitGTK has no zoom keys of its own, so nothing turns them off here.
  if (!options.accept_file_drops) gtk_drag_dest_unset(widget);
  if (window.impl().transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  }
  g_signal_connect(view, "close", G_CALLBACK(on_close), impl_.get());
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_gone), impl_.get());
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(view, "destroy", G_CALLBACK(on_destroy), impl_.get());
  gtk_container_add(GTK_CONTAINER(window.impl().widget), widget);
  webkit_web_view_load_uri(view, options.uri.c_str());
}

WebView::~WebView() {
  impl_->bridge.close(impl_->channel);
  g_signal_handlers_disconnect_by_data(impl_->content.get(), impl_.get());
  if (impl_->widget) {
    g_signal_handlers_disconnect_by_data(impl_->widget, impl_.get());
    gtk_widget_destroy(impl_->widget);
  }
}

const std::string& WebView::label() const { return impl_->label; }

void WebView::on_close_requested(std::function<void()> callback) {
  impl_->close_requested = std::move(callback);
}

void WebView::on_start_failed(std::function<void()> callback) {
  impl_->start_failed = std::move(callback);
}

}  // namespace shell
