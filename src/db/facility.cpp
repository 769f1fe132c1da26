#include "db/facility.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "db/batch.h"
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

// The values to bind, found at `path` in the arguments (absent or null: none),
// checked here so a bad one fails before anything runs.
Json checked_values(const ipc::Args& args, const std::string& path, const Json* values) {
  if (!values || values->is_null()) return Json::array();
  if (!values->is_array()) {
    args.fail(path, "must be a list, got " + std::string(ipc::json_type_name(*values)));
  }
  for (std::size_t k = 0; k < values->size(); ++k) {
    if (!bindable((*values)[k])) {
      args.fail(path + "[" + std::to_string(k) + "]",
                "must be null, a flag, a number or a text, got " +
                    std::string(ipc::json_type_name((*values)[k])));
    }
  }
  return *values;
}

const Json* field(const Json& record, const char* name) {
  const auto found = record.find(name);
  return found == record.end() ? nullptr : &*found;
}

Json parameter_values(const ipc::Args& args) {
  return checked_values(args, "values", field(args.raw(), "values"));
}

// sql:batch's list: each item a record of a query text and its values.
std::vector<BatchStatement> batch_statements(const ipc::Args& args) {
  const Json& list = args.array("statements");
  if (list.empty()) args.fail("statements", "must hold at least one statement");
  std::vector<BatchStatement> statements;
  for (std::size_t k = 0; k < list.size(); ++k) {
    const std::string path = "statements[" + std::to_string(k) + "]";
    if (!list[k].is_object()) {
      args.fail(path, "must be a record, got " + std::string(ipc::json_type_name(list[k])));
    }
    const Json* query = field(list[k], "query");
    if (!query) args.fail(path + ".query", "is missing");
    if (!query->is_string()) {
      args.fail(path + ".query", "must be a text, got " + std::string(ipc::json_type_name(*query)));
    }
    statements.push_back({query->get<std::string>(),
                          checked_values(args, path + ".values", field(list[k], "values"))});
  }
  return statements;
}

std::int64_t steady_now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The clock is read only once a deadline is set: until closing, the check
// below costs one atomic load.
bool past(const std::atomic<std::int64_t>& deadline) {
  const std::int64_t at = deadline.load(std::memory_order_relaxed);
  return at != std::numeric_limits<std::int64_t>::max() && steady_now() >= at;
}

// SQLite's progress handler: a non-zero answer interrupts the running statement.
int stop_after_deadline(void* deadline) {
  return past(*static_cast<const std::atomic<std::int64_t>*>(deadline)) ? 1 : 0;
}

// How many virtual-machine steps pass between checks of the deadline: often
// enough to stop within milliseconds, rare enough to cost nothing measurable.
constexpr int kStepsBetweenChecks = 1000;

// SQLite's busy handler: while another program (a backup tool, a second
// connection in a terminal) holds the write lock, the statement waits and
// tries again, for up to kBusyWait; never past the closing deadline, so a
// lock held for good cannot hold up the end of the process.
constexpr std::chrono::milliseconds kBusyRetryEvery{20};
constexpr int kBusyRetries = static_cast<int>(Facility::kBusyWait / kBusyRetryEvery);

int retry_while_locked(void* deadline, int retries_so_far) {
  if (retries_so_far >= kBusyRetries) return 0;
  if (past(*static_cast<const std::atomic<std::int64_t>*>(deadline))) return 0;
  std::this_thread::sleep_for(kBusyRetryEvery);
  return 1;
}

}  // namespace

Facility::Facility(std::optional<std::filesystem::path> data_folder,
                   std::map<std::string, std::vector<Migration>> migrations_by_database_name)
    : data_folder_(std::move(data_folder)), migrations_(std::move(migrations_by_database_name)) {}

Facility::~Facility() {
  closing_deadline_ =
      steady_now() + std::chrono::duration_cast<std::chrono::nanoseconds>(kClosingGrace).count();
}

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
  router.add("sql:batch", [this](const ipc::Args& args, ipc::Reply reply) {
    on_database_thread(
        std::move(reply),
        [this, name = args.text("db"), statements = batch_statements(args)]() -> Result<Json> {
          Loaded* database = loaded(name);
          if (!database) return Error{"database not loaded: " + name};
          return run_batch(database->connection.get(), database->guard, statements);
        });
  });
}

void Facility::add_query_command(ipc::Router& router, std::string command, RunQuery run) {
  router.add(std::move(command), [this, run](const ipc::Args& args, ipc::Reply reply) {
    on_database_thread(std::move(reply),
                       [this, run, name = args.text("db"), query = args.text("query"),
                        values = parameter_values(args)]() -> Result<Json> {
                         Loaded* database = loaded(name);
                         if (!database) return Error{"database not loaded: " + name};
                         database->guard.clear();
                         auto answer = run(database->connection.get(), query, values);
                         if (answer.ok()) return answer;
                         return database->guard.explain(Error{answer.error()});
                       });
  });
}

void Facility::on_database_thread(ipc::Reply reply, Work work) {
  database_thread_.submit([this, reply = std::move(reply), work = std::move(work)] {
    if (past_closing_deadline()) {
      reply.fail("the database is closing");
      return;
    }
    try {
      auto answer = work();
      if (answer.ok()) {
        reply.ok(std::move(answer.value()));
      } else if (past_closing_deadline()) {
        reply.fail("the database is closing: " + answer.error());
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
  if (databases_.contains(name)) return Json(name);

  if (!data_folder_) return Error{"no data folder"};
  const auto failure = [&name](const std::string& reason) {
    return Error{"could not load " + name + ": " + reason};
  };
  std::error_code error;
  std::filesystem::create_directories(*data_folder_, error);
  if (error)
    return failure("could not create the data folder " + utf8_path(*data_folder_) + ": " +
                   error.message());

  auto opened = open_database(*data_folder_ / file_name);
  if (!opened.ok()) return failure(opened.error());
  sqlite3_busy_handler(opened.value().get(), &retry_while_locked, &closing_deadline_);
  const auto registered = migrations_.find(name);
  // Even a name without migrations is checked against what its file records.
  const auto migrated =
      migrate(opened.value().get(),
              registered != migrations_.end() ? registered->second : std::vector<Migration>{});
  if (!migrated.ok()) return failure(migrated.error());

  auto database = std::make_unique<Loaded>();
  database->connection = std::move(opened.value());
  if (auto guarded = database->guard.install(database->connection.get()); !guarded.ok()) {
    return failure(guarded.error());
  }
  sqlite3_progress_handler(database->connection.get(), kStepsBetweenChecks, &stop_after_deadline,
                           &closing_deadline_);
  databases_.emplace(name, std::move(database));
  return Json(name);
}

Facility::Loaded* Facility::loaded(const std::string& name) const {
  const auto found = databases_.find(name);
  return found == databases_.end() ? nullptr : found->second.get();
}

bool Facility::past_closing_deadline() const { return past(closing_deadline_); }

}  // namespace db
