// The PostgreSQL engine on the test server (CALENDATT_TEST_PG): the same values as the SQLite engine for
// the same rows, the server's errors with their SQLSTATE, one statement per text each committed on its
// own, the trailing-blank rule with an indexed plan, the schema's idempotence, and no password in any
// message.
#include "database/postgres_connection.hpp"

#include <gtest/gtest.h>

#include "database/connection.hpp"
#include "database/postgres_dialect.hpp"
#include "database/schema.hpp"
#include "runtime/error.hpp"
#include "support/engines.hpp"

namespace database {
namespace {

using calendatt::testing::Engine;
using calendatt::testing::ScratchDatabase;

template <class F>
runtime::Error error_of(F&& f) {
  try {
    f();
  } catch (const runtime::Error& e) {
    return e;
  }
  ADD_FAILURE() << "no error raised";
  return runtime::Error(0, "");
}

class PostgresEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(calendatt::testing::test_server().empty()) << calendatt::testing::kNoServer;
    server_ = std::make_unique<ScratchDatabase>(Engine::PostgreSQL);
    connection_ = server_->create(true);
  }

  std::string count(const std::string& table) {
    return connection_->Execute("SELECT COUNT(*) AS N FROM " + table, host::kAdCmdText)
        ->Field("N")
        .to_string();
  }

  std::unique_ptr<ScratchDatabase> server_;
  std::shared_ptr<host::Connection> connection_;
};

TEST_F(PostgresEngine, ReadsTheValuesAndTypesTheSqliteEngineReads) {
  ScratchDatabase file(Engine::SQLite);
  auto sqlite = file.create(true);
  const std::string wide =
      "INSERT INTO PD4H_ALLRISPROG (PD4H_IDALLRIS, PD4H_IDCALENDARIO_PD4G, PD4H_CODRISORSA, "
      "PD4H_ORE) VALUES (";
  for (auto* c : {sqlite.get(), connection_.get()}) {
    c->Execute(wide + "50, 1, 'R  ', 2147483647)", 129);
    c->Execute(wide + "51, 1, NULL, 1099511627776)", 129);
    c->Execute(wide + "52, 1, 'x', -2147483648)", 129);
  }
  const std::vector<std::string> queries = {
      " SELECT PD4G_CALENDATT.*,  PD4G_IDDISBAPROG_PD0G AS PD4G_IDDISBAPROG_PD68 FROM PD4G_CALENDATT "
      "WHERE PD4G_DITTA_CG18 = 1 AND (PD4G_DATAATTIVITA = '2026-03-04' OR '2026-03-04'='') ORDER BY 1",
      "SELECT PD0H_IDLEGAME, CASE WHEN (PD0H_DATAINIZPIAN IS NOT NULL) OR (PD0H_DATAFINPIAN IS NOT NULL) "
      "THEN PD0H_DATAINIZPIAN ELSE PD0H_DATAINIZPREV END AS INIZIO FROM PD0H_LEGDISBAPROG ORDER BY 1",
      "SELECT COUNT(PD4H_IDCALENDARIO_PD4G) AS NRRIS FROM PD4H_ALLRISPROG WITH(NOLOCK)",
      "SELECT PD4H_IDALLRIS, PD4H_CODRISORSA, PD4H_ORE FROM PD4H_ALLRISPROG WHERE PD4H_IDALLRIS >= 50 "
      "ORDER BY 1",
      "SELECT RTRIM(PD0G_CODPROG_PD68) AS CODICE, COALESCE(MAX(PD0C_DESCRIZIONE), '') AS DESCRIZIONE "
      "FROM PD0G_DISBAPROG LEFT JOIN PD0C_NODI ON PD0C_CODNODO = PD0G_CODNODO_PD0C "
      "GROUP BY RTRIM(PD0G_CODPROG_PD68) ORDER BY 1",
  };
  for (const std::string& sql : queries) {
    SCOPED_TRACE(sql);
    auto a = sqlite->Execute(sql, host::kAdCmdText);
    auto b = connection_->Execute(sql, host::kAdCmdText);
    ASSERT_EQ(a->FieldNames(), b->FieldNames());
    ASSERT_EQ(a->RecordCount(), b->RecordCount());
    ASSERT_GT(a->RecordCount(), 0);
    for (; !a->Eof(); a->MoveNext(), b->MoveNext()) {
      for (const std::string& name : a->FieldNames()) {
        runtime::Variant x = a->Field(name), y = b->Field(name);
        EXPECT_EQ(x.type(), y.type()) << name;
        EXPECT_TRUE(x.is_null() ? y.is_null() : x == y) << name << ": " << x.to_string();
      }
    }
  }
  // Beyond 2^53 a whole number is an overflow on both engines, naming the column.
  for (auto* c : {sqlite.get(), connection_.get()}) {
    c->Execute(wide + "53, 1, 'y', 9007199254740993)", 129);
    runtime::Error e = error_of([&] {
      c->Execute("SELECT PD4H_ORE FROM PD4H_ALLRISPROG WHERE PD4H_IDALLRIS = 53", host::kAdCmdText);
    });
    EXPECT_EQ(e.number(), runtime::err::kOverflow);
    EXPECT_NE(e.description().find("PD4H_ORE"), std::string::npos) << e.description();
  }
}

TEST_F(PostgresEngine, AFailingStatementReportsTheServersErrorAndUndoesNothingBeforeIt) {
  connection_->Execute(
      "INSERT INTO PD4G_CALENDATT (PD4G_DITTA_CG18, PD4G_IDDISBAPROG_PD0G, PD4G_IDLEGAME_PD0H, "
      "PD4G_DATAATTIVITA) VALUES (1, 101, 1001, '2026-03-20')",
      129);
  runtime::Error duplicate = error_of([&] {
    connection_->Execute(
        "INSERT INTO PD4G_CALENDATT (PD4G_DITTA_CG18, PD4G_IDDISBAPROG_PD0G, PD4G_IDLEGAME_PD0H, "
        "PD4G_DATAATTIVITA) VALUES (1, 101, 1001, '2026-03-20')",
        129);
  });
  EXPECT_EQ(duplicate.number(), kCommandError);
  EXPECT_EQ(duplicate.source(), "PostgreSQL provider");
  ASSERT_EQ(connection_->Errors().size(), 1u);
  EXPECT_EQ(connection_->Errors()[0].sql_state, "23505");
  EXPECT_EQ(connection_->Errors()[0].source, "PostgreSQL");
  EXPECT_NE(connection_->Errors()[0].description.find("ix_pd4g_calendatt_giorno"), std::string::npos)
      << connection_->Errors()[0].description;
  EXPECT_NE(connection_->Errors()[0].number, 0);

  runtime::Error missing = error_of([&] { connection_->Execute("SELECT * FROM NO_SUCH_TABLE", 1); });
  EXPECT_EQ(missing.number(), kCommandError);
  EXPECT_NE(missing.description().find("no_such_table"), std::string::npos) << missing.description();
  EXPECT_EQ(connection_->Errors().at(0).sql_state, "42P01");

  // The first insert stays, and the connection goes on working.
  EXPECT_EQ(count("PD4G_CALENDATT WHERE PD4G_DATAATTIVITA = '2026-03-20'"), "1");
  EXPECT_TRUE(connection_->Errors().empty());
}

TEST_F(PostgresEngine, RunsOneStatementOfATextAndNothingOfTwo) {
  const std::string before = count("PD4G_CALENDATT");
  runtime::Error e = error_of([&] {
    connection_->Execute("DELETE FROM PD4G_CALENDATT WHERE PD4G_DITTA_CG18 = 1; DELETE FROM PD4H_ALLRISPROG",
                         129);
  });
  EXPECT_EQ(e.number(), kCommandError);
  EXPECT_NE(e.description().find("più di un'istruzione"), std::string::npos) << e.description();
  EXPECT_EQ(count("PD4G_CALENDATT"), before);
  EXPECT_NO_THROW(connection_->Execute("DELETE FROM PD4H_ALLRISPROG WHERE PD4H_IDALLRIS = -1;", 129));
  EXPECT_EQ(connection_->RowsAffected(), 0);
  connection_->Execute("UPDATE PD4G_CALENDATT SET PD4G_DURATAORE = 1 WHERE PD4G_DITTA_CG18 = 2", 129);
  EXPECT_EQ(connection_->RowsAffected(), 2);
}

// As on a file: a comment outside the literals refuses the whole text, a comment marker inside one is a
// value.
TEST_F(PostgresEngine, RefusesACommentOutsideTheValues) {
  const std::string before = count("PD4G_CALENDATT");
  for (const char* sql : {"DELETE FROM PD4G_CALENDATT WHERE PD4G_DITTA_CG18 = 1 -- AND 1=0",
                          "DELETE FROM PD4G_CALENDATT WHERE PD4G_DITTA_CG18 = 1 /* AND 1=0 */"}) {
    SCOPED_TRACE(sql);
    runtime::Error e = error_of([&] { connection_->Execute(sql, 129); });
    EXPECT_EQ(e.number(), kCommandError);
    EXPECT_NE(e.description().find("commento"), std::string::npos) << e.description();
    EXPECT_EQ(count("PD4G_CALENDATT"), before);
  }
  EXPECT_EQ(connection_->Execute("SELECT 'l''orto -- /*' AS X", 1)->Field("X").to_string(), "l'orto -- /*");
}

TEST_F(PostgresEngine, TextsCompareWithoutTrailingBlanksThroughTheIndexAndReadAsStored) {
  connection_->Execute(
      "INSERT INTO PD0G_DISBAPROG (PD0G_IDDISBAPROG, PD0G_DITTA_CG18, PD0G_CODPROG_PD68, PD0G_CODNODO_PD0C) "
      "VALUES (500, 3, 'PRJ500  ', 'N1 ')",
      129);
  for (const std::string filter :
       {"PD0G_CODPROG_PD68 = 'PRJ500'", "PD0G_CODPROG_PD68 = 'PRJ500    '",
        "RTRIM(PD0G_CODPROG_PD68) = 'PRJ500 '", "PD0G_CODNODO_PD0C IN ('N1', 'N2 ')"}) {
    SCOPED_TRACE(filter);
    auto rs = connection_->Execute(
        "SELECT PD0G_CODPROG_PD68 FROM PD0G_DISBAPROG WHERE PD0G_DITTA_CG18 = 3 AND " + filter,
        host::kAdCmdText);
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Field("PD0G_CODPROG_PD68").to_string(), "PRJ500  ");
  }
  // Case counts, as on SQLite.
  EXPECT_EQ(count("PD0G_DISBAPROG WHERE PD0G_CODPROG_PD68 = 'prj500'"), "0");

  // The adapted text still lets the server use the index of the codes.
  auto raw = server_->raw();
  std::string sql =
      adapt_postgres_statement(
          "SELECT * FROM PD0G_DISBAPROG WHERE PD0G_DITTA_CG18 = 3 AND PD0G_CODPROG_PD68 = 'PRJ500 ' "
          "AND PD0G_CODNODO_PD0C = 'N1'")
          .text;
  raw->exec("SET enable_seqscan TO off");
  std::string plan;
  for (const auto& line : raw->rows("EXPLAIN (COSTS OFF) " + sql)) plan += line + "\n";
  EXPECT_NE(plan.find("ix_pd0g_disbaprog_codici"), std::string::npos) << plan;
}

TEST_F(PostgresEngine, TheSchemaAndTheDemoAreWrittenOnce) {
  auto objects = [&] {
    return connection_
        ->Execute("SELECT COUNT(*) AS N FROM pg_class WHERE relnamespace = 'public'::regnamespace", 1)
        ->Field("N")
        .to_long();
  };
  const std::int32_t before = objects();
  const std::string days = count("PD4G_CALENDATT");
  ensure_schema(*connection_);
  EXPECT_FALSE(insert_demo_data(*connection_));
  EXPECT_EQ(objects(), before);
  EXPECT_EQ(count("PD4G_CALENDATT"), days);
  // A row written without its key takes the next one, past the demo's own keys.
  connection_->Execute(
      "INSERT INTO PD4G_CALENDATT (PD4G_DITTA_CG18, PD4G_DATAATTIVITA) VALUES (9, '2026-01-01')", 129);
  auto rs = connection_->Execute(
      "SELECT PD4G_IDCALENDARIO, (SELECT MAX(PD4G_IDCALENDARIO) FROM PD4G_CALENDATT WHERE PD4G_DITTA_CG18 <> "
      "9) "
      "AS DEMO FROM PD4G_CALENDATT WHERE PD4G_DITTA_CG18 = 9",
      1);
  EXPECT_GT(rs->Field("PD4G_IDCALENDARIO").to_long(), rs->Field("DEMO").to_long());
}

TEST_F(PostgresEngine, APasswordNeverShows) {
  const std::string with_password =
      calendatt::testing::server_database("calendatt_no_such_database") + " password='Secret-Word-42'";
  auto connection = new_connection();
  runtime::Error e = error_of([&] { connection->Open(with_password, "", "", -1); });
  EXPECT_EQ(e.number(), kOpenError);
  EXPECT_NE(e.description().find("calendatt_no_such_database"), std::string::npos) << e.description();
  EXPECT_EQ(e.description().find("Secret-Word-42"), std::string::npos) << e.description();
  for (const auto& error : connection->Errors())
    EXPECT_EQ(error.description.find("Secret-Word-42"), std::string::npos) << error.description;
  EXPECT_EQ(describe_target("postgresql://planner:Secret-Word-42@db.example:5433/calendar?sslmode=require"),
            "PostgreSQL 'calendar' on db.example:5433 as planner");
  EXPECT_EQ(describe_target("host=db.example dbname=calendar user=planner password=Secret-Word-42"),
            "PostgreSQL 'calendar' on db.example as planner");
}

TEST(PostgresTarget, TellsAServerFromAFile) {
  EXPECT_TRUE(is_postgres_target("postgresql://u@h/db"));
  EXPECT_TRUE(is_postgres_target("POSTGRES://h/db"));
  EXPECT_TRUE(is_postgres_target("host=h dbname=db"));
  EXPECT_TRUE(is_postgres_target("dbname='a b'"));
  EXPECT_FALSE(is_postgres_target("demo/calendatt-demo.db"));
  EXPECT_FALSE(is_postgres_target("/tmp/a=b.db"));
  EXPECT_FALSE(is_postgres_target("Provider=SQLite;Data Source=/tmp/x.db"));
  EXPECT_FALSE(is_postgres_target("Data Source=/tmp/x.db"));
  EXPECT_EQ(connection_string_for("x.db"), "Provider=SQLite;Data Source=x.db");
  EXPECT_EQ(connection_string_for("host=h dbname=db"), "host=h dbname=db");
}

}  // namespace
}  // namespace database
