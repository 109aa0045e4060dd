// The throwaway PostgreSQL server of a test run (tests/support/pg_cluster.sh), and databases of
// their own on it for the tests that run against both engines.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "sdk/database.h"

namespace halvora::test {

// The server's location without a database (postgresql://USER:PASSWORD@127.0.0.1:PORT): from
// HALVORA_PG_SERVER, or from the file HALVORA_PG_SERVER_FILE names (where ctest's fixture
// writes it); nothing when neither is set. Throws when the file is named but holds nothing: the
// run meant to have a server and has none.
std::optional<std::string> pg_server();

// The engine's name in a parameterised test's name: SQLite, PostgreSQL.
std::string engine_name(sdk::Engine engine);

// A hotel database for one test: a fresh folder for SQLite (its hotel.db not made yet), or a
// fresh database of its own on the test server, dropped with it.
class ScratchDatabase {
 public:
  // Requires pg_server() for PostgreSQL.
  explicit ScratchDatabase(sdk::Engine engine);
  ~ScratchDatabase();
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;

  sdk::Engine engine() const { return engine_; }
  // What Conectar and the tool are given: the folder, or the database's postgresql:// location.
  std::string location() const;
  // The SQLite folder (also there for PostgreSQL, for the test's other files).
  const std::string& folder() const { return folder_; }
  std::unique_ptr<sdk::Database> open() const;

 private:
  sdk::Engine engine_;
  std::string folder_;
  std::string server_;
  std::string name_;
};

}  // namespace halvora::test
