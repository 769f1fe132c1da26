/*
 * Holds one web context's engine context, its interface file source, and its automation flag and
 * view.
 */
#pragma once
#include <webkit2/webkit2.h>

#include <memory>

#include "shell/gtk/gobject_ptr.h"
#include "shell/ui_files.h"
#include "shell/web_context.h"

namespace shell {

struct WebContext::Impl {
  gtk::GObjectPtr<WebKitWebContext> context;
  std::unique_ptr<UiFiles> files;
  bool automation = false;
  WebView* automation_view = nullptr;
};

}  // namespace shell
