#include "db/facility.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <system_error>
#include <utility>

#include "db/migrator.h"
#include "db/query.h"

namespace db {
namespace {

using ipc::Json;

// "sqlite:<file>" -> <file>. A name is not a path: anything that could reach
// outside the data folder is refused.
std::string database_file(const ipc::Args& args, const std::string& name) {
  constexpr std::string_view kPrefix = "sqlite:";
  const std::string_view file =
      std::string_view(name).substr(name.starts_with(kPrefix) ? kPrefix.size() : 0);
  const bool plain = name.starts_with(kPrefix) && !file.empty() && file != "." &&
                     file.find("..") == std::string_view::npos &&
                     file.find_first_of("/\\:") == std::string_view::npos &&
                     std::none_of(file.begin(), file.end(),
                                  [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  if (!plain) {
    // Quoted as JSON so control characters in the name show instead of cutting the text short.
    args.fail("db", "must be \"sqlite:\" followed by a plain file name, got " +
                        Json(name).dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  return std::string(file);
}

// The values to bind, checked here so a bad one fails before anything runs.
Json parameter_values(const ipc::Args& args) {
  if (!args.has("values") || args.raw().at("values").is_null()) return Json::array();
  const Json& values = args.array("values");
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (!bindable(values[k])) {
      args.fail("values[" + std::to_string(k) + "]",
                "must be null, a flag, a number or a text, got " +
                    std::string(ipc::json_type_name(values[k])));
    }
  }
  return values;
}

}  // namespace

Facility::Facility(std::filesystem::path data_folder,
                   std::map<std::string, std::vector<Migration>> migrations_by_database_name)
    : data_folder_(std::move(data_folder)), migrations_(std::move(migrations_by_database_name)) {}

Facility::~Facility() = default;

void Facility::register_commands(ipc::Router& router) {
  router.add("sql:load", [this](const ipc::Args& args, ipc::Reply reply) {
    std::string name = args.text("db");
    std::string file = database_file(args, name);
    on_database_thread(std::move(reply), [this, name = std::move(name), file = std::move(file)] {
      return load(name, file);
    });
  });
  add_query_command(router, "sql:execute", &execute);
  add_query_command(router, "sql:select", &select);
}

void Facility::add_query_command(ipc::Router& router, std::string command, RunQuery run) {
  router.add(std::move(command), [this, run](const ipc::Args& args, ipc::Reply reply) {
    on_database_thread(std::move(reply),
                       [this, run, name = args.text("db"), query = args.text("query"),
                        values = parameter_values(args)]() -> Result<Json> {
                         sqlite3* database = connection(name);
                         if (!database) return Error{"database not loaded: " + name};
                         return run(database, query, values);
                       });
  });
}

void Facility::on_database_thread(ipc::Reply reply, Work work) {
  database_thread_.submit([reply = std::move(reply), work = std::move(work)] {
    try {
      auto answer = work();
      if (answer.ok()) {
        reply.ok(std::move(answer.value()));
      } else {
        reply.fail(answer.error());
      }
    } catch (const std::exception& error) {
      reply.fail(error.what());
    }
  });
}

Result<Json> Facility::load(const std::string& name, const std::string& file_name) {
  // Once per process: a later load (another window) shares the connection.
  if (connections_.contains(name)) return Json(name);

  const auto failure = [&name](const std::string& reason) {
    return Error{"could not load " + name + ": " + reason};
  };
  std::error_code error;
  std::filesystem::create_directories(data_folder_, error);
  if (error)
    return failure("could not create the data folder " + utf8_path(data_folder_) + ": " +
                   error.message());

  auto opened = open_database(data_folder_ / file_name);
  if (!opened.ok()) return failure(opened.error());
  const auto registered = migrations_.find(name);
  // Even a name without migrations is checked against what its file records.
  const auto migrated =
      migrate(opened.value().get(),
              registered != migrations_.end() ? registered->second : std::vector<Migration>{});
  if (!migrated.ok()) return failure(migrated.error());

  connections_.emplace(name, std::move(opened.value()));
  return Json(name);
}

sqlite3* Facility::connection(const std::string& name) const {
  const auto found = connections_.find(name);
  return found == connections_.end() ? nullptr : found->second.get();
}

}  // namespace db
