/*
 * Tests the SQL facility behind the interface's sql:load, sql:execute, sql:select and sql:batch
 * commands. Each Library pairs a db::Facility, set up for one database name and its migrations,
 * with the router it registered on. call dispatches a command and blocks on a promise, because
 * answers come back from the database thread. The tests cover first-load migration and its records
 * in _migrations, refusing files that do not match the embedded migrations, parameter binding and
 * result types, refused statements and size limits, batches as one transaction, and closing while
 * work is queued, running or waiting for a lock. inspect and change open the file directly,
 * outside any facility, to check or alter what it holds.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <thread>

#include "db/facility.h"
#include "db/migrator.h"
#include "db/query.h"
#include "db/sqlite.h"

namespace fs = std::filesystem;
using ipc::Json;

namespace {

// The database name the facility is set up with: "sqlite:" and a plain file name, which lands as
// stelvane-prompter.db in the data folder.
constexpr const char* kLibrary = "sqlite:stelvane-prompter.db";

struct Answer {
  bool ok = false;
  Json value;
};

// Dispatches one command and waits for its answer from the database thread.
Answer call(const ipc::Router& router, std::string_view name, const Json& args) {
  // The promise is shared with the reply, so an answer that arrives after the timeout still has a
  // live promise to set.
  auto promise = std::make_shared<std::promise<Answer>>();
  auto answered = promise->get_future();
  router.dispatch(name, args, ipc::Reply([promise](bool ok, Json value) {
                    promise->set_value({ok, std::move(value)});
                  }));
  // A reply that never comes fails the call after 10 s instead of hanging the test run.
  if (answered.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    return {false, "no answer within 10 s"};
  }
  return answered.get();
}

// A facility and the router it registered with, as the shell wires them.
struct Library {
  // Defaults to the program's own migrations. Tests pass a shorter list to make an older library,
  // or a broken one to make a migration fail.
  Library(const fs::path& data_folder,
          std::vector<db::Migration> migrations = db::library_migrations())
      : facility(data_folder, {{kLibrary, std::move(migrations)}}) {
    facility.register_commands(router);
  }
  Answer load(const std::string& name = kLibrary) const {
    return call(router, "sql:load", {{"db", name}});
  }
  Answer execute(const std::string& query, Json values = Json::array()) const {
    return call(router, "sql:execute",
                {{"db", kLibrary}, {"query", query}, {"values", std::move(values)}});
  }
  Answer select(const std::string& query, Json values = Json::array()) const {
    return call(router, "sql:select",
                {{"db", kLibrary}, {"query", query}, {"values", std::move(values)}});
  }
  // On failure it records the error and still returns the answer's value, an error text, so the
  // comparison that follows fails as well.
  Json rows(const std::string& query, Json values = Json::array()) const {
    const auto answer = select(query, std::move(values));
    EXPECT_TRUE(answer.ok) << query << ": " << answer.value;
    return answer.value;
  }

  db::Facility facility;
  ipc::Router router;
};

// Reads raw bytes, so the tests can show that a refused load leaves a file byte for byte
// unchanged.
std::string file_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Reads a database file directly, outside any facility.
Json inspect(const fs::path& file, const std::string& sql) {
  // db::open_database answers a result with ok(), error() and value(); value() holds a handle
  // whose get() is the sqlite3 pointer that db::select uses. Any failure yields null.
  auto connection = db::open_database(file);
  EXPECT_TRUE(connection.ok()) << connection.error();
  if (!connection.ok()) return nullptr;
  auto rows = db::select(connection.value().get(), sql, Json::array());
  EXPECT_TRUE(rows.ok()) << sql << ": " << rows.error();
  return rows.ok() ? rows.value() : Json(nullptr);
}

// Changes a database file directly, as another program would.
void change(const fs::path& file, const std::string& sql) {
  auto connection = db::open_database(file);
  ASSERT_TRUE(connection.ok()) << connection.error();
  // run_script takes a whole script, so a case can run several statements or transaction commands
  // at once.
  const auto done = db::run_script(connection.value().get(), sql);
  ASSERT_TRUE(done.ok()) << sql << ": " << done.error();
}

// Every schema object of version 1, by type and name (the search index of
// version 2 and the objects it makes for itself are left out).
Json schema_objects(const fs::path& file) {
  // Leaves out SQLite's internal names, the _migrations table and everything that begins with
  // scripts_search, so the list stays the same once versions 2 and 3 are added.
  return inspect(file,
                 "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'"
                 " AND name <> '_migrations' AND tbl_name <> '_migrations'"
                 " AND tbl_name NOT LIKE 'scripts_search%' AND name NOT LIKE 'scripts_search%'"
                 " ORDER BY type, name");
}

class DbTest : public testing::Test {
 public:
  void SetUp() override {
    // The process id and test name keep parallel runs apart; removing first clears what a crashed
    // earlier run left.
    root =
        fs::temp_directory_path() / ("db_test_" + std::to_string(getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
    // The data folder is two levels below root and not created here; the first load must make it.
    data = root / "data" / "com.stelvane.prompter";
    file = data / "stelvane-prompter.db";
  }
  void TearDown() override { fs::remove_all(root); }

  // A library file migrated by an earlier run of the program.
  void migrated_earlier() {
    // The facility closes when this Library goes out of scope, so the file can then be changed or
    // read directly.
    Library earlier(data);
    ASSERT_TRUE(earlier.load().ok);
  }

  fs::path root, data, file;
};

}  // namespace

TEST_F(DbTest, FirstLoadCreatesFolderFileAndSchema) {
  Library library(data);
  const auto loaded = library.load();
  ASSERT_TRUE(loaded.ok) << loaded.value;
  // A successful load answers the database name it loaded.
  EXPECT_EQ(loaded.value, kLibrary);
  EXPECT_TRUE(fs::is_regular_file(file));

  EXPECT_EQ(schema_objects(file), Json::parse(R"([
    {"type": "index", "name": "idx_scripts_list"}, {"type": "index", "name": "idx_versions_script"},
    {"type": "table", "name": "folders"}, {"type": "table", "name": "script_tags"},
    {"type": "table", "name": "scripts"}, {"type": "table", "name": "settings"},
    {"type": "table", "name": "tags"}, {"type": "table", "name": "versions"},
    {"type": "trigger", "name": "versions_keep_50"}])"));
  // Migration 1 creates the settings table without seeding any rows.
  EXPECT_EQ(library.rows("SELECT count(*) AS n FROM settings"), Json::parse(R"([{"n": 0}])"));

  // One record per migration, each marked successful. The checksum is the 64-hex-digit SHA-256 of
  // that migration's SQL, as db::checksum computes it.
  const auto records = library.rows(
      "SELECT version, description, checksum, success FROM _migrations ORDER BY version");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0]["version"], 1);
  EXPECT_EQ(records[0]["description"], "init");
  EXPECT_EQ(records[0]["success"], 1);
  EXPECT_EQ(records[0]["checksum"], db::checksum(db::library_migrations().at(0).sql));
  EXPECT_EQ(records[0]["checksum"].get<std::string>().size(), 64u);
  EXPECT_EQ(records[1]["version"], 2);
  EXPECT_EQ(records[1]["description"], "search index");
  EXPECT_EQ(records[1]["success"], 1);
  EXPECT_EQ(records[2]["version"], 3);
  EXPECT_EQ(records[2]["description"], "search index pending");
  EXPECT_EQ(records[2]["success"], 1);
}

// The migrations built into the program must be the repository's SQL files byte for byte;
// SP_SOURCE_DIR points at the repository.
TEST_F(DbTest, EmbeddedMigrationIsTheRepositoryFile) {
  const auto migrations = db::library_migrations();
  ASSERT_EQ(migrations.size(), 3u);
  EXPECT_EQ(migrations[0].version, 1);
  EXPECT_EQ(migrations[0].description, "init");
  const char* source_dir = std::getenv("SP_SOURCE_DIR");
  ASSERT_NE(source_dir, nullptr) << "SP_SOURCE_DIR names the repository (ctest sets it)";
  EXPECT_EQ(migrations[0].sql,
            file_bytes(fs::path(source_dir) / "src/db/migrations/0001_init.sql"));
  EXPECT_EQ(migrations[1].version, 2);
  EXPECT_EQ(migrations[1].description, "search index");
  EXPECT_EQ(migrations[1].sql,
            file_bytes(fs::path(source_dir) / "src/db/migrations/0002_search_index.sql"));
  EXPECT_EQ(migrations[2].version, 3);
  EXPECT_EQ(migrations[2].description, "search index pending");
  EXPECT_EQ(migrations[2].sql,
            file_bytes(fs::path(source_dir) / "src/db/migrations/0003_search_index_pending.sql"));
  // The well-known SHA-256 of "abc": the checksum is a real SHA-256, not a home-made hash.
  EXPECT_EQ(db::checksum("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// A library created with migration 1 alone, holding one script, is upgraded in place by a later
// load. Migrations 2 and 3 are applied and the script that already existed becomes searchable.
TEST_F(DbTest, ALibraryOfVersionOneGetsTheSearchIndexInPlace) {
  {
    Library first(data, {db::library_migrations().at(0)});
    ASSERT_TRUE(first.load().ok);
    ASSERT_TRUE(first
                    .execute("INSERT INTO scripts (id, title, search_text, created_at, updated_at)"
                             " VALUES ($1, $2, $3, $4, $4)",
                             {"s1", "Keynote", "keynote\nwelcome everyone", 1700000000001})
                    .ok);
  }
  Library upgraded(data);
  const auto loaded = upgraded.load();
  ASSERT_TRUE(loaded.ok) << loaded.value;
  EXPECT_EQ(upgraded.rows("SELECT version FROM _migrations ORDER BY version"),
            Json::parse(R"([{"version": 1}, {"version": 2}, {"version": 3}])"));
  // Finds scripts through the full-text table by rowid. The query text is bound as $1, so the
  // phrase quotes are part of the value.
  const std::string found =
      "SELECT s.id FROM scripts s WHERE s.rowid IN"
      " (SELECT rowid FROM scripts_search WHERE scripts_search MATCH $1)";
  EXPECT_EQ(upgraded.rows(found, {"\"come every\""}), Json::parse(R"([{"id": "s1"}])"));
  // An edit only notes the script and the text the index still holds for it.
  ASSERT_TRUE(upgraded.execute("UPDATE scripts SET search_text = 'other' WHERE id = 's1'").ok);
  ASSERT_TRUE(upgraded.execute("UPDATE scripts SET search_text = 'third' WHERE id = 's1'").ok);
  EXPECT_EQ(upgraded.rows("SELECT p.indexed_text FROM scripts_search_pending p"
                          " JOIN scripts s ON s.rowid = p.script_rowid WHERE s.id = 's1'"),
            Json::parse(R"([{"indexed_text": "keynote\nwelcome everyone"}])"));
  // Deleting it takes that text out of the index and forgets the note.
  ASSERT_TRUE(upgraded.execute("DELETE FROM scripts WHERE id = 's1'").ok);
  // After the delete, neither the old indexed text nor the pending note remains.
  EXPECT_EQ(upgraded.rows(found, {"\"every\""}), Json::array());
  EXPECT_EQ(upgraded.rows("SELECT count(*) AS n FROM scripts_search_pending"),
            Json::parse(R"([{"n": 0}])"));
  // The full-text table's integrity-check command succeeds, so index and content agree after the
  // delete.
  EXPECT_TRUE(
      upgraded.execute("INSERT INTO scripts_search (scripts_search) VALUES ('integrity-check')")
          .ok);
}

// A second load in the same process reuses the open connection and runs no migration. Emptying
// _migrations proves it, because migration 1 would fail on the tables that already exist.
TEST_F(DbTest, LaterLoadInTheSameProcessReusesTheConnection) {
  Library library(data);
  ASSERT_TRUE(library.load().ok);
  ASSERT_TRUE(
      library.execute("INSERT INTO settings (key, value) VALUES ($1, $2)", {"app.seeded", "true"})
          .ok);
  // Forget the bookkeeping: a load that migrated again would now fail on the existing tables.
  ASSERT_TRUE(library.execute("DELETE FROM _migrations").ok);

  const auto again = library.load();
  EXPECT_TRUE(again.ok) << again.value;
  EXPECT_EQ(again.value, kLibrary);
  EXPECT_EQ(library.rows("SELECT value FROM settings"), Json::parse(R"([{"value": "true"}])"));
}

TEST_F(DbTest, LoadInANewProcessChangesNothing) {
  {
    Library first(data);
    ASSERT_TRUE(first.load().ok);
    ASSERT_TRUE(
        first.execute("INSERT INTO folders VALUES ($1, $2, $3)", {"f1", "Talks", 1700000000000})
            .ok);
    ASSERT_TRUE(first
                    .execute("INSERT INTO scripts (id, title, folder_id, created_at, updated_at)"
                             " VALUES ($1, $2, $3, $4, $4)",
                             {"s1", "Keynote", "f1", 1700000000001})
                    .ok);
  }
  // Schema, migration records and data, read through separate connections before and after the
  // second load.
  const auto everything = [&] {
    return Json{inspect(file, "SELECT type, name, sql FROM sqlite_master ORDER BY name"),
                inspect(file, "SELECT * FROM _migrations"), inspect(file, "SELECT * FROM folders"),
                inspect(file, "SELECT * FROM scripts")};
  };
  const Json before = everything();

  Library second(data);
  const auto loaded = second.load();
  ASSERT_TRUE(loaded.ok) << loaded.value;
  EXPECT_EQ(everything(), before);
}

// For each damaged or unknown file, load must fail with a fixed text, every later query must
// answer "database not loaded", and the file's bytes must stay unchanged.
TEST_F(DbTest, LoadRefusesADatabaseItMustNotTouch) {
  struct Case {
    const char* what;
    std::function<void(DbTest&)> prepare;
    std::string failure;
  };
  const std::string prefix = std::string("could not load ") + kLibrary + ": ";
  const Case cases[] = {
      {"written by a later version",
       [](DbTest& t) {
         t.migrated_earlier();
         // Records a migration 4 that this program does not have.
         change(t.file, "INSERT INTO _migrations VALUES (4, 'later', 'x', 1, 0)");
       },
       prefix + "it records migration 4, which this program does not have"},
      {"migrated from other SQL",
       [](DbTest& t) {
         t.migrated_earlier();
         change(t.file, "UPDATE _migrations SET checksum = 'beef'");
       },
       prefix + "migration 1 (\"init\") was applied from a different SQL text (checksum mismatch)"},
      {"left half-done",
       [](DbTest& t) {
         t.migrated_earlier();
         change(t.file, "UPDATE _migrations SET success = 0");
       },
       prefix + "migration 1 (\"init\") is recorded as not completed"},
      {"not a database",
       [](DbTest& t) {
         fs::create_directories(t.data);
         // 4096 bytes of 'x' make a file SQLite rejects as not a database.
         std::ofstream(t.file) << std::string(4096, 'x');
       },
       prefix + "file is not a database"},
      {"tables but no bookkeeping",
       [](DbTest& t) {
         fs::create_directories(t.data);
         // Tables but no _migrations: load runs migration 1, which fails on the existing table,
         // and because the bytes are unchanged even the bookkeeping table it would add is not left
         // behind.
         change(t.file, "CREATE TABLE folders (id TEXT)");
       },
       prefix + "migration 1 (\"init\") failed: table folders already exists"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from no data folder, so no case sees another's file.
    fs::remove_all(data);
    c.prepare(*this);
    const std::string bytes = file_bytes(file);
    ASSERT_FALSE(bytes.empty());

    Library library(data);
    const auto loaded = library.load();
    EXPECT_FALSE(loaded.ok);
    EXPECT_EQ(loaded.value, c.failure);
    EXPECT_EQ(library.select("SELECT 1").value, std::string("database not loaded: ") + kLibrary);
    EXPECT_EQ(file_bytes(file), bytes);
  }
}

// The data folder would sit under a regular file, so it cannot be made. The answer says so, and
// the file in the way is untouched.
TEST_F(DbTest, LoadFailsClearlyWhenTheFolderCannotBeMade) {
  std::ofstream(root / "plain-file") << "not a folder";
  Library library(root / "plain-file" / "data");
  const auto loaded = library.load();
  EXPECT_FALSE(loaded.ok);
  EXPECT_TRUE(loaded.value.get<std::string>().starts_with(
      std::string("could not load ") + kLibrary + ": could not create the data folder "))
      << loaded.value;
  EXPECT_EQ(file_bytes(root / "plain-file"), "not a folder");
}

// The part after "sqlite:" must be a plain file name: not empty, not "." or "..", no separators or
// drive prefix, no "..", no control characters or NUL. The refusal echoes the name JSON-encoded,
// so newline and NUL show up escaped.
TEST_F(DbTest, LoadRefusesNamesThatAreNotPlainFileNames) {
  Library library(data);
  const std::vector<std::string> names = {"stelvane-prompter.db",
                                          "sqlite:",
                                          "sqlite:.",
                                          "sqlite:..",
                                          "sqlite:../escape.db",
                                          "sqlite:a/b.db",
                                          "sqlite:/tmp/x.db",
                                          "sqlite:a\\b.db",
                                          "sqlite:C:x.db",
                                          "sqlite:x..db",
                                          "sqlite:a\nb.db",
                                          std::string("sqlite:a\0b.db", 13)};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const auto loaded = library.load(name);
    EXPECT_FALSE(loaded.ok);
    EXPECT_EQ(loaded.value,
              "sql:load: argument 'db' must be \"sqlite:\" followed by a plain file name, got " +
                  Json(name).dump());
  }
  // No refused name causes the data folder to be created.
  EXPECT_FALSE(fs::exists(data));
  EXPECT_EQ(call(library.router, "sql:load", {{"db", 1}}).value,
            "sql:load: argument 'db' must be a text, got number");
}

// The third statement fails. Since sqlite_master is empty afterwards, migration 1 ran as a single
// transaction and its first two tables were rolled back with it.
TEST_F(DbTest, FailingMigrationLeavesNothingBehind) {
  Library library(data, {{1, "init",
                          "CREATE TABLE first (a);\n"
                          "CREATE TABLE second (b);\n"
                          "CREATE TABLE first (c);\n"
                          "CREATE TABLE fourth (d);\n"}});
  const auto loaded = library.load();
  EXPECT_FALSE(loaded.ok);
  EXPECT_EQ(loaded.value, std::string("could not load ") + kLibrary +
                              ": migration 1 (\"init\") failed: table first already exists");
  EXPECT_EQ(inspect(file, "SELECT name FROM sqlite_master"), Json::array());
}

// Parameters bind by number, so $2 may come before $1 and either may repeat; "twice" concatenates
// $1 with itself.
TEST_F(DbTest, ParametersBindByNumberAndType) {
  Library library(data);
  ASSERT_TRUE(library.load().ok);

  EXPECT_EQ(
      library.rows("SELECT $2 AS first, $1 AS second, $2 AS again, $1 || $1 AS twice",
                   {"one", "two"}),
      Json::parse(R"([{"first": "two", "second": "one", "again": "two", "twice": "oneone"}])"));

  struct Case {
    Json value;
    Json stored;
    const char* type;
  };
  // Flags bind as integers 1 and 0. Integers within int64 stay exact: 2^53 + 1 does not round. An
  // unsigned value above int64 binds as a real. The empty string stays text, not null.
  const Case cases[] = {
      {nullptr, nullptr, "null"},
      {true, 1, "integer"},
      {false, 0, "integer"},
      {42, 42, "integer"},
      {-7, -7, "integer"},
      {9007199254740993LL, 9007199254740993LL, "integer"},  // 2^53 + 1 stays exact
      {1.5, 1.5, "real"},
      {18446744073709551615ULL, 18446744073709551615.0, "real"},  // beyond int64: a JS double
      {"", "", "text"},
      {"Émile 🎤", "Émile 🎤", "text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    const auto rows =
        library.rows("SELECT $1 AS value, typeof($1) AS type", Json::array({c.value}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["value"], c.stored);
    EXPECT_EQ(rows[0]["type"], c.type);
  }
}

// Every refusal has its own text, and SQLite's messages pass through as they are. Only $1, $2, ...
// are accepted, and the count is written "1 value" or "0 values".
TEST_F(DbTest, BadQueriesAndValuesFailWithClearTexts) {
  Library library(data);
  ASSERT_TRUE(library.load().ok);
  struct Case {
    const char* command;
    Json args;
    std::string failure;
  };
  // Builds the arguments for one query; the cases that leave out db or query build their arguments
  // by hand.
  const auto query_args = [](std::string query, Json values) {
    return Json{{"db", kLibrary}, {"query", std::move(query)}, {"values", std::move(values)}};
  };
  const Case cases[] = {
      {"sql:select", query_args("SELECT $1, $2", {"a"}),
       "parameter $2 has no value: 1 value given"},
      {"sql:execute", query_args("DELETE FROM tags WHERE id = $3", {}),
       "parameter $3 has no value: 0 values given"},
      {"sql:select", query_args("SELECT ?", {1}), "parameter ? is not numbered like $1, $2, ..."},
      {"sql:select", query_args("SELECT :name", {1}),
       "parameter :name is not numbered like $1, $2, ..."},
      {"sql:select", query_args("SELECT $0", {1}), "parameter $0 is not numbered like $1, $2, ..."},
      {"sql:select", query_args("SELECT $1", Json::array({Json::array({1})})),
       "sql:select: argument 'values[0]' must be null, a flag, a number or a text, got list"},
      {"sql:execute", query_args("SELECT $1, $2", Json::array({1, Json::object()})),
       "sql:execute: argument 'values[1]' must be null, a flag, a number or a text, got record"},
      {"sql:select", query_args("SELECT 1", "1"),
       "sql:select: argument 'values' must be a list, got text"},
      {"sql:select", {{"db", kLibrary}}, "sql:select: argument 'query' is missing"},
      {"sql:execute", {{"query", "SELECT 1"}}, "sql:execute: argument 'db' is missing"},
      {"sql:execute", query_args("DELETE FROM settings; DROP TABLE settings", {}),
       "the query holds more than one SQL statement"},
      {"sql:select", query_args("SELECT 1; SELEC 2", {}),
       "the query holds more than one SQL statement"},
      {"sql:select", query_args("  -- nothing\n", {}), "the query holds no SQL statement"},
      {"sql:select", query_args("SELEC 1", {}), "near \"SELEC\": syntax error"},
      {"sql:select", query_args("SELECT * FROM nowhere", {}), "no such table: nowhere"},
      {"sql:execute", query_args("INSERT INTO folders (id) VALUES ($1)", {"f"}),
       "NOT NULL constraint failed: folders.name"},
      {"sql:select",
       {{"db", "sqlite:other.db"}, {"query", "SELECT 1"}},
       "database not loaded: sqlite:other.db"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    const auto answer = call(library.router, c.command, c.args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, c.failure);
  }
  // The refused second statement did not run, and trailing comments are fine.
  EXPECT_EQ(library.rows("SELECT count(*) AS n FROM settings; -- still here\n"),
            Json::parse(R"([{"n": 0}])"));
  // Values may be left out when a query has no parameters.
  EXPECT_TRUE(call(library.router, "sql:select", {{"db", kLibrary}, {"query", "SELECT 1"}}).ok);
}

// sql:execute answers rowsAffected and lastInsertId. The first versions row gets id 1.
TEST_F(DbTest, ExecuteAnswersRowsAffectedAndLastInsertId) {
  Library library(data);
  ASSERT_TRUE(library.load().ok);
  ASSERT_TRUE(
      library
          .execute("INSERT INTO scripts (id, title, created_at, updated_at) VALUES ($1, $2, 0, 0)",
                   {"s1", "One"})
          .ok);
  const auto insert = library.execute(
      "INSERT INTO versions (script_id, title, body, reason, created_at) VALUES ($1, 'One', '', "
      "'manual', 0)",
      {"s1"});
  ASSERT_TRUE(insert.ok) << insert.value;
  EXPECT_EQ(insert.value, Json::parse(R"({"rowsAffected": 1, "lastInsertId": 1})"));

  ASSERT_TRUE(
      library
          .execute(
              "INSERT INTO scripts (id, title, created_at, updated_at) VALUES ('s2', 'Two', 0, 0)")
          .ok);
  // The update changes both scripts, so the count is 2.
  EXPECT_EQ(library.execute("UPDATE scripts SET deleted_at = $1", {5}).value["rowsAffected"], 2);
  EXPECT_EQ(
      library.execute("UPDATE scripts SET deleted_at = 1 WHERE id = 'none'").value["rowsAffected"],
      0);
  // A statement that changes no rows does not repeat the previous count.
  EXPECT_EQ(library.execute("SELECT * FROM scripts").value["rowsAffected"], 0);

  // Setting WAL through sql:execute is allowed, and it takes effect, as the read-back shows.
  const auto wal = library.execute("PRAGMA journal_mode = WAL");
  EXPECT_TRUE(wal.ok) << wal.value;
  EXPECT_EQ(library.rows("PRAGMA journal_mode"), Json::parse(R"([{"journal_mode": "wal"}])"));
}

// Integers come back as JSON integers even above 2^53 (this one is 2^62). A blob becomes a list of
// byte values. Text with a byte that is not valid UTF-8 keeps its valid characters and gets a
// three-byte sequence in place of the bad byte.
TEST_F(DbTest, SelectAnswersEachColumnType) {
  Library library(data);
  ASSERT_TRUE(library.load().ok);
  const auto rows = library.rows(
      "SELECT 4611686018427387904 AS big, -3 AS negative, 2.25 AS real, 'tête' AS text, NULL AS "
      "none,"
      " x'00ff10' AS blob, CAST(x'41ff42' AS TEXT) AS broken_text");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0]["big"].is_number_integer());
  EXPECT_EQ(rows[0]["big"].get<std::int64_t>(), 4611686018427387904LL);
  EXPECT_EQ(rows[0]["negative"], -3);
  EXPECT_EQ(rows[0]["real"], 2.25);
  EXPECT_EQ(rows[0]["text"], "tête");
  EXPECT_TRUE(rows[0]["none"].is_null());
  EXPECT_EQ(rows[0]["blob"], Json::array({0, 255, 16}));
  EXPECT_EQ(rows[0]["broken_text"],
            "A\xEF\xBF\xBD"
            "B");  // invalid UTF-8 would break the bridge's JSON
  // A table with no rows answers an empty list, not null.
  EXPECT_EQ(library.rows("SELECT * FROM folders"), Json::array());
}

// The trigger versions_keep_50 keeps only the 50 newest versions of each script. Script a gets 51,
// so v1 goes and v2 to v51 stay; their text minimum is "v10", because "v10" sorts before "v2".
// Script b, with 3 versions, is untouched.
TEST_F(DbTest, VersionsKeepTheNewestFiftyPerScript) {
  Library library(data);
  ASSERT_TRUE(library.load().ok);
  for (const char* id : {"a", "b"}) {
    ASSERT_TRUE(
        library
            .execute(
                "INSERT INTO scripts (id, title, created_at, updated_at) VALUES ($1, $1, 0, 0)",
                {id})
            .ok);
  }
  const auto add_version = [&](const char* script, int n) {
    ASSERT_TRUE(library
                    .execute("INSERT INTO versions (script_id, title, body, reason, created_at)"
                             " VALUES ($1, $2, $2, 'auto', $3)",
                             {script, "v" + std::to_string(n), n})
                    .ok);
  };
  for (int n = 1; n <= 3; ++n) add_version("b", n);
  for (int n = 1; n <= 51; ++n) add_version("a", n);

  EXPECT_EQ(
      library.rows(
          "SELECT count(*) AS n, min(title) AS oldest, max(created_at) AS newest FROM versions"
          " WHERE script_id = 'a' AND title <> 'v1'"),
      Json::parse(R"([{"n": 50, "oldest": "v10", "newest": 51}])"));
  EXPECT_EQ(
      library.rows("SELECT count(*) AS n FROM versions WHERE script_id = 'a' AND title = 'v1'"),
      Json::parse(R"([{"n": 0}])"));
  EXPECT_EQ(library.rows("SELECT title FROM versions WHERE script_id = 'b' ORDER BY id"),
            Json::parse(R"([{"title": "v1"}, {"title": "v2"}, {"title": "v3"}])"));
}

// Tag names are unique regardless of ASCII case only. With INSERT OR IGNORE a duplicate answers
// rowsAffected 0; a plain INSERT answers SQLite's constraint text.
TEST_F(DbTest, TagNamesAreUniqueRegardlessOfAsciiCase) {
  Library library(data);
  ASSERT_TRUE(library.load().ok);
  const std::string insert = "INSERT OR IGNORE INTO tags (id, name) VALUES ($1, $2)";
  EXPECT_EQ(library.execute(insert, {"t1", "Intro"}).value["rowsAffected"], 1);
  EXPECT_EQ(library.execute(insert, {"t2", "intro"}).value["rowsAffected"], 0);
  EXPECT_EQ(library.execute(insert, {"t3", "INTRO"}).value["rowsAffected"], 0);
  EXPECT_EQ(library.execute(insert, {"t4", "É"}).value["rowsAffected"], 1);
  EXPECT_EQ(library.execute(insert, {"t5", "é"}).value["rowsAffected"],
            1);  // not ASCII: a different tag
  EXPECT_EQ(
      library.rows("SELECT id, name FROM tags ORDER BY id"),
      Json::parse(
          R"([{"id": "t1", "name": "Intro"}, {"id": "t4", "name": "É"}, {"id": "t5", "name": "é"}])"));
  EXPECT_EQ(library.execute("INSERT INTO tags (id, name) VALUES ('t6', 'intro')").value,
            "UNIQUE constraint failed: tags.name");
}

// Deleting a folder sets folder_id to null in its scripts. The foreign-key action has to run on
// the facility's connection for this to happen.
TEST_F(DbTest, DeletedFolderLeavesItsScriptsUnfiled) {
  Library library(data);
  ASSERT_TRUE(library.load().ok);
  ASSERT_TRUE(library.execute("INSERT INTO folders VALUES ('f', 'Talks', 0)").ok);
  ASSERT_TRUE(library
                  .execute("INSERT INTO scripts (id, title, folder_id, created_at, updated_at)"
                           " VALUES ('s', 'One', 'f', 0, 0)")
                  .ok);
  ASSERT_TRUE(library.execute("DELETE FROM folders WHERE id = $1", {"f"}).ok);
  EXPECT_EQ(library.rows("SELECT folder_id FROM scripts"), Json::parse(R"([{"folder_id": null}])"));
}

// 6 threads each write and read back 40 keys, giving 240 rows. Every call must be answered, and
// each read must see its own write.
TEST_F(DbTest, ConcurrentRequestsAreAllAnswered) {
  Library library(data);
  ASSERT_TRUE(library.load().ok);
  ASSERT_TRUE(library.execute("PRAGMA journal_mode = WAL").ok);  // as the interface runs it
  constexpr int kThreads = 6, kEach = 40;
  std::atomic<int> failures = 0;
  std::vector<std::thread> windows;
  for (int t = 0; t < kThreads; ++t) {
    windows.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const std::string key = "k" + std::to_string(t) + "." + std::to_string(i);
        if (!library.execute("INSERT INTO settings (key, value) VALUES ($1, $2)", {key, "v"}).ok)
          ++failures;
        const auto read = library.select("SELECT value FROM settings WHERE key = $1", {key});
        if (!read.ok || read.value != Json::parse(R"([{"value": "v"}])")) ++failures;
      }
    });
  }
  for (auto& window : windows) window.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(library.rows("SELECT count(*) AS n FROM settings"), Json::parse(R"([{"n": 240}])"));
}

// 100 writes are dispatched without waiting. Destroying the Library must still answer and commit
// every one, so closing drains the queue before it stops.
TEST_F(DbTest, ClosingFinishesQueuedWork) {
  constexpr int kWrites = 100;
  std::atomic<int> succeeded = 0;
  {
    Library library(data);
    ASSERT_TRUE(library.load().ok);
    ASSERT_TRUE(library.execute("PRAGMA journal_mode = WAL").ok);
    for (int i = 0; i < kWrites; ++i) {
      library.router.dispatch("sql:execute",
                              {{"db", kLibrary},
                               {"query", "INSERT INTO settings (key, value) VALUES ($1, 'v')"},
                               {"values", {"k" + std::to_string(i)}}},
                              ipc::Reply([&](bool ok, Json) { succeeded += ok ? 1 : 0; }));
    }
  }
  EXPECT_EQ(succeeded, kWrites);
  EXPECT_EQ(inspect(file, "SELECT count(*) AS n FROM settings"), Json::parse(R"([{"n": 100}])"));
}

// Statements that could reach other files, change the schema's internals, switch the journal away
// from WAL, load extensions or produce oversized answers are refused, by execute and select alike.
// Afterwards the folder holds only the library and its WAL files, and the library still loads
// intact.
TEST_F(DbTest, RefusedSqlLeavesTheLibraryAndOtherFilesAlone) {
  Library library(data);
  ASSERT_TRUE(library.load().ok);
  // A journal-mode change to WAL is allowed through sql:select too.
  ASSERT_TRUE(library.select("PRAGMA journal_mode = WAL").ok);  // as the interface runs it
  ASSERT_TRUE(library.execute("INSERT INTO settings (key, value) VALUES ('kept', 'yes')").ok);
  // outside.db sits in root, beside the data folder; the final listing shows it was never created.
  const std::string outside = (root / "outside.db").string();
  const std::string attach_refused = "refused: ATTACH, DETACH and VACUUM are not allowed";
  const std::string journal_refused = "refused: the journal mode can only be set to WAL";
  // Over the answer's limit by one text of a MiB; the rows alone stay well under it.
  const std::string over_limit =
      "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < " +
      std::to_string(db::kAnswerLimitBytes >> 20) +
      " + 1) SELECT k, printf('%.*c', 1048576, 'x') AS text FROM n";
  struct Case {
    const char* command;
    std::string query;
    Json values;
    std::string failure;
  };
  const Case cases[] = {
      {"sql:execute", "ATTACH '" + outside + "' AS other", {}, attach_refused},
      {"sql:execute", "ATTACH 'file:" + outside + "?mode=rwc' AS other", {}, attach_refused},
      {"sql:execute", "ATTACH $1 AS other", Json::array({outside}), attach_refused},
      {"sql:execute", "DETACH other", {}, attach_refused},
      {"sql:execute", "VACUUM INTO '" + outside + "'", {}, attach_refused},
      {"sql:select", "VACUUM INTO 'file:" + outside + "'", {}, attach_refused},
      {"sql:execute", "VACUUM", {}, attach_refused},
      {"sql:execute",
       "PRAGMA writable_schema = ON",
       {},
       "refused: PRAGMA writable_schema cannot be set"},
      {"sql:execute",
       "PRAGMA schema_version = 99",
       {},
       "refused: PRAGMA schema_version cannot be set"},
      {"sql:execute",
       "PRAGMA temp_store_directory = '" + root.string() + "'",
       {},
       "refused: PRAGMA temp_store_directory cannot be set"},
      {"sql:execute",
       "UPDATE sqlite_master SET sql = 'x' WHERE name = 'settings'",
       {},
       "table sqlite_master may not be modified"},
      {"sql:execute", "PRAGMA journal_mode = OFF", {}, journal_refused},
      {"sql:select", "PRAGMA main.JOURNAL_MODE = 'delete'", {}, journal_refused},
      {"sql:select", "PRAGMA journal_mode = MEMORY", {}, journal_refused},
      {"sql:select",
       "SELECT fts3_tokenizer('simple')",
       {},
       "refused: the function fts3_tokenizer is not allowed"},
      {"sql:select", "SELECT load_extension($1)", Json::array({outside}),
       "refused: the function load_extension is not allowed"},
      {"sql:select",
       over_limit,
       {},
       "the answer is larger than 64 MiB: ask for fewer rows or smaller values"},
      {"sql:select",
       "SELECT 1 AS a, 2 AS b, 3 AS a",
       {},
       "the result has more than one column named \"a\": give each column its own name with AS"},
      {"sql:select",
       "SELECT * FROM scripts JOIN folders ON folders.id = scripts.folder_id",
       {},
       "the result has more than one column named \"id\": give each column its own name with AS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query.substr(0, 120));
    const auto answer = call(library.router, c.command,
                             {{"db", kLibrary},
                              {"query", c.query},
                              {"values", c.values.is_null() ? Json::array() : c.values}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, c.failure);
  }

  // Reading stays allowed, and so does what the interface asks at start-up.
  EXPECT_EQ(library.rows("PRAGMA journal_mode = wal"), Json::parse(R"([{"journal_mode": "wal"}])"));
  EXPECT_EQ(library.rows("PRAGMA writable_schema"), Json::parse(R"([{"writable_schema": 0}])"));
  EXPECT_EQ(library.rows("SELECT 1 AS a, 2 AS b"), Json::parse(R"([{"a": 1, "b": 2}])"));

  // Nothing was written beside the library, and it loads as it was.
  std::vector<std::string> entries;
  // Lists every path under root, so any file written outside the library folder would show up.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    entries.push_back(fs::relative(entry.path(), root).generic_string());
  }
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries,
            (std::vector<std::string>{"data", "data/com.stelvane.prompter",
                                      "data/com.stelvane.prompter/stelvane-prompter.db",
                                      "data/com.stelvane.prompter/stelvane-prompter.db-shm",
                                      "data/com.stelvane.prompter/stelvane-prompter.db-wal"}));
  Library again(data);
  ASSERT_TRUE(again.load().ok);
  EXPECT_EQ(again.rows("SELECT value FROM settings"), Json::parse(R"([{"value": "yes"}])"));
  // SQLite's integrity check answers "ok", so none of the refused statements damaged the library
  // file.
  EXPECT_EQ(again.rows("PRAGMA integrity_check"), Json::parse(R"([{"integrity_check": "ok"}])"));
}

namespace {

// Leaves out "values" when none are given, since values are optional for each statement.
Json statement(std::string query, Json values = nullptr) {
  Json item{{"query", std::move(query)}};
  if (!values.is_null()) item["values"] = std::move(values);
  return item;
}

Answer batch(const Library& library, Json statements) {
  return call(library.router, "sql:batch",
              {{"db", kLibrary}, {"statements", std::move(statements)}});
}

const char* const kAddScript =
    "INSERT INTO scripts (id, title, created_at, updated_at) VALUES ($1, $2, 0, 0)";
const char* const kAddTag = "INSERT INTO tags (id, name) VALUES ($1, $2)";

}  // namespace

// A batch answers one rowsAffected and lastInsertId pair per statement, in order.
TEST_F(DbTest, BatchRunsEveryStatementInOneTransaction) {
  Library library(data);
  ASSERT_TRUE(library.load().ok);
  ASSERT_TRUE(library.execute("PRAGMA journal_mode = WAL").ok);

  const auto done =
      batch(library, {statement(kAddScript, {"s1", "Keynote"}), statement(kAddTag, {"t1", "intro"}),
                      statement("INSERT INTO script_tags VALUES ('s1', 't1')"),
                      statement("INSERT INTO versions (script_id, title, body, reason, created_at)"
                                " VALUES ($1, $2, '', 'copy', 0)",
                                {"s1", "Keynote"}),
                      statement("UPDATE scripts SET opened_at = 5", Json::array())});
  ASSERT_TRUE(done.ok) << done.value;
  EXPECT_EQ(done.value, Json::parse(R"([
    {"rowsAffected": 1, "lastInsertId": 1}, {"rowsAffected": 1, "lastInsertId": 1},
    {"rowsAffected": 1, "lastInsertId": 1}, {"rowsAffected": 1, "lastInsertId": 1},
    {"rowsAffected": 1, "lastInsertId": 1}])"));
  EXPECT_EQ(inspect(file, "SELECT script_id, tag_id FROM script_tags"),
            Json::parse(R"([{"script_id": "s1", "tag_id": "t1"}])"));

  // A failing middle statement takes back the ones before it.
  const auto failed =
      batch(library, {statement(kAddScript, {"s2", "Copy"}), statement(kAddTag, {"t2", "INTRO"}),
                      statement("INSERT INTO script_tags VALUES ('s2', 't2')")});
  EXPECT_FALSE(failed.ok);
  // Statement numbers count from 0: statement 1, "INTRO", clashes with "intro". The script s2
  // added before it is rolled back, so only s1 and one tag remain.
  EXPECT_EQ(failed.value, "statement 1: UNIQUE constraint failed: tags.name");
  EXPECT_EQ(inspect(file, "SELECT id FROM scripts"), Json::parse(R"([{"id": "s1"}])"));
  EXPECT_EQ(inspect(file, "SELECT count(*) AS n FROM tags"), Json::parse(R"([{"n": 1}])"));

  // The connection is out of the failed transaction: the next batch runs.
  EXPECT_TRUE(batch(library, {statement("DELETE FROM scripts WHERE id = $1", {"s1"})}).ok);
  EXPECT_EQ(inspect(file, "SELECT count(*) AS n FROM script_tags"), Json::parse(R"([{"n": 0}])"));
}

// Every statement is checked before any runs, so settings stays empty even when a valid statement
// comes before the refused one. Failures give the statement's index counting from 0.
TEST_F(DbTest, BatchRefusesBeforeRunningAnything) {
  Library library(data);
  ASSERT_TRUE(library.load().ok);
  const std::string transaction_refused =
      "refused: a batch is one transaction itself, so it may not hold BEGIN, COMMIT, END, "
      "ROLLBACK, SAVEPOINT or RELEASE";
  const Json add_setting = statement("INSERT INTO settings (key, value) VALUES ('k', 'v')");
  struct Case {
    Json statements;
    std::string failure;
  };
  const Case cases[] = {
      {Json::array(), "sql:batch: argument 'statements' must hold at least one statement"},
      {Json::object(), "sql:batch: argument 'statements' must be a list, got record"},
      {{add_setting, "COMMIT"}, "sql:batch: argument 'statements[1]' must be a record, got text"},
      {{add_setting, Json::object()}, "sql:batch: argument 'statements[1].query' is missing"},
      {{add_setting, {{"query", 7}}},
       "sql:batch: argument 'statements[1].query' must be a text, got number"},
      {{add_setting, statement("SELECT $1", Json::array({Json::array()}))},
       "sql:batch: argument 'statements[1].values[0]' must be null, a flag, a number or a text, "
       "got list"},
      {{add_setting, statement("SELECT $1", "x")},
       "sql:batch: argument 'statements[1].values' must be a list, got text"},
      {{add_setting, statement("COMMIT")}, "statement 1: " + transaction_refused},
      {{statement("BEGIN"), add_setting}, "statement 0: " + transaction_refused},
      {{add_setting, statement("END")}, "statement 1: " + transaction_refused},
      {{add_setting, statement("ROLLBACK")}, "statement 1: " + transaction_refused},
      {{statement("SAVEPOINT s"), add_setting}, "statement 0: " + transaction_refused},
      {{add_setting, statement("RELEASE s")}, "statement 1: " + transaction_refused},
      {{add_setting, statement("SELECT 1; COMMIT")}, "statement 1: " + transaction_refused},
      {{statement("DELETE FROM tags; DELETE FROM scripts"), add_setting},
       "statement 0: the query holds more than one SQL statement"},
      {{add_setting, statement("ATTACH 'other.db' AS other")},
       "statement 1: refused: ATTACH, DETACH and VACUUM are not allowed"},
      {{add_setting, add_setting, statement("INSER INTO settings VALUES (1, 2)")},
       "statement 2: near \"INSER\": syntax error"},
      {{add_setting, statement("SELECT $2", {1})},
       "statement 1: parameter $2 has no value: 1 value given"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statements.dump());
    const auto answer = batch(library, c.statements);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, c.failure);
    EXPECT_EQ(library.rows("SELECT count(*) AS n FROM settings"), Json::parse(R"([{"n": 0}])"));
  }

  // Its COMMIT would end a transaction some other call began.
  ASSERT_TRUE(library.execute("BEGIN").ok);
  // A batch will not run inside a transaction another call opened, since its own commit would end
  // that transaction.
  EXPECT_EQ(batch(library, {add_setting}).value, "a transaction is already open on this database");
  ASSERT_TRUE(library.execute("ROLLBACK").ok);
  EXPECT_EQ(
      call(library.router, "sql:batch", {{"db", "sqlite:other.db"}, {"statements", {add_setting}}})
          .value,
      "database not loaded: sqlite:other.db");
  // Once the outside transaction is rolled back, the same batch runs.
  EXPECT_TRUE(batch(library, {add_setting}).ok);
}

// Closing must interrupt a query that never ends and refuse the write queued behind it. Neither
// may write anything.
TEST_F(DbTest, ClosingInterruptsAQueryThatNeverEnds) {
  auto library = std::make_shared<Library>(data);
  ASSERT_TRUE(library->load().ok);
  auto runaway = std::make_shared<std::promise<Answer>>();
  auto queued = std::make_shared<std::promise<Answer>>();
  const auto answer_to = [](std::shared_ptr<std::promise<Answer>> promise) {
    return ipc::Reply([promise](bool ok, Json value) {
      promise->set_value({ok, std::move(value)});
    });
  };
  library->router.dispatch(
      "sql:select",
      {{"db", kLibrary},
       {"query",
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c"}},
      answer_to(runaway));
  library->router.dispatch(
      "sql:execute", {{"db", kLibrary}, {"query", "INSERT INTO settings VALUES ('late', 'v')"}},
      answer_to(queued));

  // Closed on a thread of its own, so a close that never ends fails this test
  // instead of hanging it.
  auto closed = std::make_shared<std::promise<void>>();
  // The Library is released on a detached thread, and the 60 s wait on closed fails the test if
  // closing blocks.
  std::thread([library = std::move(library), closed]() mutable {
    library.reset();
    closed->set_value();
  }).detach();
  ASSERT_EQ(closed->get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready)
      << "closing waited for the query that never ends";

  const auto interrupted = runaway->get_future().get();
  EXPECT_FALSE(interrupted.ok);
  EXPECT_EQ(interrupted.value, "the database is closing: interrupted");
  const auto refused = queued->get_future().get();
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, "the database is closing");
  EXPECT_EQ(inspect(file, "SELECT count(*) AS n FROM settings"), Json::parse(R"([{"n": 0}])"));
}

// The facility must open the path it is given as a plain path, so the file lands in the folder
// literally named "file:lib" and no "lib" folder appears.
TEST_F(DbTest, AFolderNamedLikeAUriIsStillThatFolder) {
  // SQLite takes "file:lib/x.db" as a URI for lib/x.db; the library must land where it was told.
  const auto previous = fs::current_path();
  // The working directory is set to root so the relative folder "file:lib" resolves there, and it
  // is set back afterwards.
  fs::current_path(root);
  {
    Library library(fs::path("file:lib"));
    const auto loaded = library.load();
    EXPECT_TRUE(loaded.ok) << loaded.value;
  }
  fs::current_path(previous);
  EXPECT_TRUE(fs::is_regular_file(root / "file:lib" / "stelvane-prompter.db"));
  EXPECT_FALSE(fs::exists(root / "lib"));
}

// Another program holding the write lock (a backup tool, the sqlite3 shell in
// BEGIN EXCLUSIVE): the library still opens, since a migrated library is only
// read at its load; a write waits for the lock and lands once it is let go,
// fails clearly when it is not, and never holds up closing.
TEST_F(DbTest, AWriteLockHeldByAnotherProgramIsWaitedFor) {
  // The library is put in WAL mode first. In WAL mode an exclusive transaction still lets readers
  // in, which is why the load and the select below succeed while the other connection holds the
  // lock.
  migrated_earlier();
  change(file, "PRAGMA journal_mode = WAL");
  auto holder = db::open_database(file);
  ASSERT_TRUE(holder.ok()) << holder.error();
  sqlite3* other = holder.value().get();
  ASSERT_TRUE(db::run_script(other, "BEGIN EXCLUSIVE").ok());

  auto library = std::make_shared<Library>(data);
  ASSERT_TRUE(library->load().ok) << library->load().value;
  EXPECT_TRUE(library->select("SELECT count(*) FROM scripts").ok);

  // Let go while the write waits: it lands.
  std::thread letting_go([other] {
    // The lock is released after 300 ms, while the insert is still waiting for it, so the insert
    // lands.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    static_cast<void>(db::run_script(other, "COMMIT"));
  });
  const auto waited = library->execute("INSERT INTO settings VALUES ('after', 'lock')");
  letting_go.join();
  EXPECT_TRUE(waited.ok) << waited.value;

  // Held for longer than the wait: a clear failure, and the lock is still the other's.
  ASSERT_TRUE(db::run_script(other, "BEGIN EXCLUSIVE").ok());
  // A lock held longer than the wait lasts gives SQLite's "database is locked", and the other
  // connection keeps its transaction.
  const auto refused = library->execute("INSERT INTO settings VALUES ('held', 'lock')");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, "database is locked");

  // Closing while a write waits: the write is given up, the lock stays the other's.
  auto pending = std::make_shared<std::promise<Answer>>();
  library->router.dispatch(
      "sql:execute", {{"db", kLibrary}, {"query", "INSERT INTO settings VALUES ('late', 'v')"}},
      ipc::Reply([pending](bool ok, Json value) {
        pending->set_value({ok, std::move(value)});
      }));
  // Closing while a write waits answers it with a text beginning "the database is closing" instead
  // of waiting out the lock.
  library.reset();
  const auto given_up = pending->get_future().get();
  EXPECT_FALSE(given_up.ok);
  EXPECT_TRUE(given_up.value.get<std::string>().starts_with("the database is closing"))
      << given_up.value;
  // After the rollback only the "after" row remains: neither "held" nor "late" was written.
  ASSERT_TRUE(db::run_script(other, "ROLLBACK").ok());
  EXPECT_EQ(inspect(file, "SELECT key FROM settings ORDER BY key"),
            Json::parse(R"([{"key": "after"}])"));
}

// A facility without a data folder refuses sql:load with "no data folder".
TEST_F(DbTest, WithoutADataFolderLoadAnswersNoDataFolder) {
  db::Facility facility(std::nullopt, {{kLibrary, db::library_migrations()}});
  ipc::Router router;
  facility.register_commands(router);
  const auto loaded = call(router, "sql:load", {{"db", kLibrary}});
  EXPECT_FALSE(loaded.ok);
  EXPECT_EQ(loaded.value, "no data folder");
}
