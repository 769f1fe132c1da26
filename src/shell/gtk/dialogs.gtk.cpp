#include "shell/dialogs.h"

#include <cctype>
#include <filesystem>
#include <memory>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/window_impl.h"

namespace shell {
namespace {

// GTK 3 patterns are case-sensitive: "md" becomes "*.[mM][dD]".
std::string pattern_for(const std::string& extension) {
  if (extension == "*") return "*";
  std::string pattern = "*.";
  for (const char c : extension) {
    const auto letter = static_cast<unsigned char>(c);
    if (std::isalpha(letter)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(letter));
      pattern += static_cast<char>(std::toupper(letter));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

// The GTK filters in the order of `filters`, owned by the chooser.
std::vector<GtkFileFilter*> add_filters(GtkFileChooser* chooser,
                                        const std::vector<FileFilter>& filters) {
  std::vector<GtkFileFilter*> added;
  for (const auto& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const auto& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, pattern_for(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
    added.push_back(gtk_filter);
  }
  return added;
}

std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  GSList* files = gtk_file_chooser_get_filenames(chooser);
  for (GSList* item = files; item; item = item->next) {
    paths.emplace_back(static_cast<char*>(item->data));
  }
  g_slist_free_full(files, g_free);
  return paths;
}

// Runs `done` with the chooser when the dialog answers, then lets it go.
void show(GtkFileChooserNative* dialog, std::function<void(GtkFileChooser*, bool accepted)> done) {
  using Done = std::function<void(GtkFileChooser*, bool)>;
  auto owned = std::make_unique<Done>(std::move(done));
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkNativeDialog* native, gint response, gpointer data) {
        (*static_cast<Done*>(data))(GTK_FILE_CHOOSER(native), response == GTK_RESPONSE_ACCEPT);
        g_object_unref(native);  // the reference show() kept; the closure goes with it
      }),
      owned.release(),
      +[](gpointer data, GClosure*) { std::unique_ptr<Done>(static_cast<Done*>(data)); },
      GConnectFlags{});
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

GtkWindow* native(Window* parent) { return parent ? parent->impl().window() : nullptr; }

}  // namespace

void show_open_dialog(Window* parent, const OpenDialogOptions& options,
                      std::function<void(std::vector<std::string>)> done) {
  const auto action =
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  const std::string title = options.title.value_or(options.directory ? "Choose a folder" : "Open");
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title.c_str(), native(parent), action, nullptr, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, options.multiple);
  add_filters(chooser, options.filters);
  if (options.default_path)
    gtk_file_chooser_set_current_folder(chooser, options.default_path->c_str());
  show(dialog, [done = std::move(done)](GtkFileChooser* answered, bool accepted) {
    done(accepted ? chosen_paths(answered) : std::vector<std::string>{});
  });
}

namespace {

// GTK's chooser neither adds the extension of the chosen file type to a
// typed name nor asks before replacing the file that name then stands for.
// The extension of the selected type (or the first) is added to a name that
// has none; when a file of that fuller name exists, the chooser opens again on
// it, so that its own confirmation asks before anything is replaced.
std::string extension_to_add(GtkFileChooser* chooser, const std::vector<GtkFileFilter*>& added,
                             const std::vector<FileFilter>& filters) {
  if (filters.empty()) return {};
  std::size_t chosen = 0;
  GtkFileFilter* selected = gtk_file_chooser_get_filter(chooser);
  for (std::size_t i = 0; i < added.size(); ++i) {
    if (added[i] == selected) chosen = i;
  }
  for (const auto& extension : filters[chosen].extensions) {
    if (extension != "*") return extension;
  }
  return {};
}

void show_save(GtkWindow* parent, SaveDialogOptions options,
               std::function<void(std::optional<std::string>)> done) {
  const std::string title = options.title.value_or("Save");
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  const std::vector<GtkFileFilter*> added = add_filters(chooser, options.filters);
  if (options.default_path) {
    const std::filesystem::path path(*options.default_path);
    if (path.has_parent_path())
      gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
    gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
  }
  show(dialog, [parent, added, options = std::move(options), done = std::move(done)](
                   GtkFileChooser* answered, bool accepted) mutable {
    std::vector<std::string> paths = accepted ? chosen_paths(answered) : std::vector<std::string>{};
    if (paths.empty()) return done(std::nullopt);
    std::filesystem::path path(paths.front());
    const std::string extension = extension_to_add(answered, added, options.filters);
    if (path.has_extension() || extension.empty()) return done(path.string());
    path += "." + extension;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return done(path.string());
    options.default_path = path.string();
    show_save(parent, std::move(options), std::move(done));
  });
}

}  // namespace

void show_save_dialog(Window* parent, const SaveDialogOptions& options,
                      std::function<void(std::optional<std::string>)> done) {
  show_save(native(parent), options, std::move(done));
}

}  // namespace shell
