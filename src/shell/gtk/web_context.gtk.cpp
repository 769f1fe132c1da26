#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/web_context_impl.h"
#include "shell/gtk/webview_impl.h"
#include "shell/origin.h"
#include "shell/scheme.h"

namespace shell {
namespace {

void on_app_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& files = *static_cast<WebContext::Impl*>(data)->files;
  auto served = serve_request(files, webkit_uri_scheme_request_get_uri(request));
  const auto size = static_cast<gint64>(served.body.size());
  gtk::GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(
      g_bytes_new_take(g_memdup2(served.body.data(), served.body.size()), served.body.size())));
  gtk::GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(served.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), served.mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : served.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  auto* view = static_cast<WebContext::Impl*>(data)->automation_view;
  return view ? WEBKIT_WEB_VIEW(view->impl().widget) : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "stelvane-prompter");
  webkit_application_info_set_version(info, 1, 1, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

}  // namespace

WebContext::WebContext(std::unique_ptr<UiFiles> files, bool automation)
    : impl_(std::make_unique<Impl>()) {
  impl_->files = std::move(files);
  impl_->automation = automation;
  // Everything the interface keeps lives in the library database, and no
  // remote content is ever loaded: the engine's own storage (cookies, caches,
  // HSTS) stays in memory instead of a folder of its own in the user's data.
  impl_->context.reset(webkit_web_context_new_ephemeral());
  WebKitWebContext* context = impl_->context.get();
  const std::string scheme(kAppScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_app_request, impl_.get(),
                                         nullptr);
  // Secure and CORS-enabled, like https: module scripts, workers and
  // crypto.randomUUID need both.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // The script editor's field asks for spell checking, which the engine does
  // only once it has languages: the product's two, in the dictionaries the
  // system has for them (enchant; a missing one is skipped).
  static const gchar* const spelling_languages[] = {"en_US", "es_ES", nullptr};
  webkit_web_context_set_spell_checking_languages(context, spelling_languages);
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
  webkit_web_context_set_automation_allowed(context, automation);
  if (automation) {
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), impl_.get());
  }
}

WebContext::~WebContext() {
  g_signal_handlers_disconnect_by_data(impl_->context.get(), impl_.get());
}

bool WebContext::automation() const { return impl_->automation; }

void WebContext::set_automation_view(WebView* view) { impl_->automation_view = view; }

}  // namespace shell
