#include "database/sqlite_connection.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "database/demo.hpp"
#include "database/postgres_connection.hpp"
#include "database/postgres_dialect.hpp"
#include "database/rehearsal.hpp"
#include "database/schema.hpp"
#include "runtime/error.hpp"
#include "support/engines.hpp"
#include "temp_database.hpp"

namespace database {
namespace {

using calendatt::testing::Engine;
using calendatt::testing::ScratchDatabase;

// Runs f, expects a runtime::Error and returns it.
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

std::string count_days(host::Connection& c) {
  return c.Execute("SELECT COUNT(*) AS N FROM PD4G_CALENDATT", host::kAdCmdText)->Field("N").to_string();
}

TEST(DatabaseConnection, ConnectionStringForms) {
  testing::TempDatabase db;
  db.create();
  const std::string p = db.path();
  for (const std::string& text :
       {"Provider=SQLite;Data Source=" + p, " data source = " + p + " ; PROVIDER=sqlite ",
        "Data Source=\"" + p + "\";Persist Security Info=False", p}) {
    SCOPED_TRACE(text);
    auto c = new_connection();
    c->SetConnectionString(text);
    c->Open("", "", "", -1);
    EXPECT_EQ(c->State(), host::kAdStateOpen);
    EXPECT_TRUE(c->Errors().empty());
    c->Close();
    EXPECT_EQ(c->State(), host::kAdStateClosed);
  }
}

TEST(DatabaseConnection, OpenRefusesWhatItCannotOpenAndNeverCreates) {
  testing::TempDatabase db;
  const std::string missing = (db.dir() / "missing.db").string();
  struct Case {
    const char* name;
    std::string text;
    std::string in_description;
  };
  for (const Case& c :
       std::vector<Case>{{"missing file", "Data Source=" + missing, missing},
                         {"other provider", "Provider=ServerEngine;Data Source=" + missing, "ServerEngine"},
                         {"no data source", "Provider=SQLite", "Data Source"}}) {
    SCOPED_TRACE(c.name);
    auto connection = new_connection();
    runtime::Error e = error_of([&] { connection->Open(c.text, "", "", -1); });
    EXPECT_EQ(e.number(), kOpenError);
    EXPECT_NE(e.description().find(c.in_description), std::string::npos) << e.description();
    EXPECT_EQ(connection->State(), host::kAdStateClosed);
    ASSERT_EQ(connection->Errors().size(), 1u);
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(DatabaseConnection, OpensInWalModeWithCheapCommitsEnforcedKeysAndABusyTimeout) {
  testing::TempDatabase db;
  db.create();
  auto pragma = [](host::Connection& c, const std::string& name) {
    return c.Execute("PRAGMA " + name, host::kAdCmdText)->Field(name);
  };
  database::set_durable_commits(true);
  EXPECT_EQ(pragma(*db.connect(), "synchronous"), runtime::Variant(2));
  database::set_durable_commits(false);
  auto c = db.connect();
  EXPECT_EQ(pragma(*c, "journal_mode"), runtime::Variant("wal"));
  EXPECT_EQ(pragma(*c, "synchronous"), runtime::Variant(1));
  EXPECT_EQ(pragma(*c, "foreign_keys"), runtime::Variant(1));
  // A second user's lock is waited for, not failed on: the write goes through once it is released.
  testing::RawDatabase other(db.path());
  other.exec("BEGIN IMMEDIATE");
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    other.exec("COMMIT");
  });
  EXPECT_NO_THROW(c->Execute("DELETE FROM PD4G_CALENDATT", host::kAdCmdText | host::kAdExecuteNoRecords));
  release.join();
}

TEST(DatabaseConnection, ProviderErrorsOfTheLastFailedCall) {
  testing::TempDatabase db;
  auto c = db.create(true);
  runtime::Error e = error_of([&] { c->Execute("SELECT * FROM NO_SUCH_TABLE", host::kAdCmdText); });
  EXPECT_EQ(e.number(), kCommandError);
  EXPECT_EQ(e.source(), "SQLite provider");
  EXPECT_NE(e.description().find("no such table: NO_SUCH_TABLE"), std::string::npos) << e.description();
  ASSERT_EQ(c->Errors().size(), 1u);
  EXPECT_EQ(c->Errors()[0].number, SQLITE_ERROR);
  EXPECT_EQ(c->Errors()[0].description, "no such table: NO_SUCH_TABLE");
  EXPECT_EQ(c->Errors()[0].source, "SQLite");

  // A duplicate day reports the extended code of the unique index.
  error_of([&] {
    c->Execute(
        "INSERT INTO PD4G_CALENDATT (PD4G_DITTA_CG18, PD4G_IDDISBAPROG_PD0G, PD4G_IDLEGAME_PD0H, "
        "PD4G_DATAATTIVITA) VALUES (1, 101, 1001, '2026-03-02')",
        129);
  });
  ASSERT_EQ(c->Errors().size(), 1u);
  EXPECT_EQ(c->Errors()[0].number, SQLITE_CONSTRAINT_UNIQUE);

  c->Execute("SELECT 1", 129);
  EXPECT_TRUE(c->Errors().empty());

  c->Close();
  EXPECT_EQ(error_of([&] { c->Execute("SELECT 1", 129); }).number(), kObjectClosed);
}

TEST(DatabaseConnection, RunsTheModuleStatements) {
  testing::TempDatabase db;
  auto c = db.create(true);
  // The bulk update with the link id glued to AND changes exactly its day.
  EXPECT_EQ(
      c->Execute(
          "UPDATE PD4G_CALENDATT SET   PD4G_ANNOATTIVITA=2026,  PD4G_MESEATTIVITA=3,  PD4G_GGATTIVITA=2,  "
          "PD4G_ORAINIZIO=0,  PD4G_MININIZIO=0,  PD4G_ORAFINE=6,  PD4G_MINFINE=0,  PD4G_DURATAORE=6,  "
          "PD4G_DURATAMINUTI=0 WHERE PD4G_DITTA_CG18  = 1  AND PD4G_IDDISBAPROG_PD0G = 101 AND "
          "PD4G_IDLEGAME_PD0H = 1001AND PD4G_DATAATTIVITA = '2026-03-02'",
          129),
      nullptr);
  EXPECT_EQ(c->RowsAffected(), 1);
  // Without the no-records option a statement that returns no columns gives a closed recordset.
  EXPECT_EQ(c->Execute("UPDATE PD4G_CALENDATT SET PD4G_MINFINE = 0 WHERE PD4G_IDCALENDARIO = 1", 1)->State(),
            host::kAdStateClosed);
  testing::RawDatabase raw(db.path());
  EXPECT_EQ(raw.value("SELECT PD4G_DURATAORE FROM PD4G_CALENDATT WHERE PD4G_IDCALENDARIO = 1"), "6");

  auto allocations = c->Execute(
      "SELECT COUNT(PD4H_IDCALENDARIO_PD4G) AS NRRIS \r\n FROM PD4H_ALLRISPROG WITH(NOLOCK) \r\n INNER JOIN "
      "PD4G_CALENDATT WITH(NOLOCK) \r\n ON PD4G_IDCALENDARIO = PD4H_IDCALENDARIO_PD4G \r\n WHERE "
      "PD4G_DITTA_CG18 = 1 "
      "\r\n AND PD4G_IDDISBAPROG_PD0G = 101\r\n AND PD4G_IDLEGAME_PD0H = 1001\r\n AND PD4G_DATAATTIVITA = "
      "'2026-03-04'",
      host::kAdCmdText);
  EXPECT_EQ(allocations->Field("NRRIS"), runtime::Variant(2));

  auto top =
      c->Execute("SELECT TOP 1 1 FROM PD4H_ALLRISPROG WHERE PD4H_IDCALENDARIO_PD4G = 4", host::kAdCmdText);
  EXPECT_EQ(top->RecordCount(), 1);
  EXPECT_TRUE(
      c->Execute("SELECT TOP 1 1 FROM PD4H_ALLRISPROG WHERE PD4H_IDCALENDARIO_PD4G = 1", host::kAdCmdText)
          ->Eof());

  // Activity resolution: the stored codes of node 102 carry trailing blanks.
  auto resolve = [&](const char* project, const char* node, const char* activity) {
    return c->Execute(
        std::string("SELECT * FROM PD0G_DISBAPROG INNER JOIN PD0H_LEGDISBAPROG ON PD0H_IDDISBAPROG_PD0G "
                    "= PD0G_IDDISBAPROG \r\nWHERE PD0G_DITTA_CG18 = 1 \r\nAND "
                    "(RTRIM(PD0G_CODPROG_PD68)='") +
            project + "'       AND RTRIM(PD0G_CODNODO_PD0C)='" + node +
            "'       AND RTRIM(PD0H_CODATTIVITA_PD0D)='" + activity + "')",
        host::kAdCmdText);
  };
  auto build = resolve("PRJ001", "N02", "ATT01");
  ASSERT_EQ(build->RecordCount(), 1);
  EXPECT_EQ(build->Field("PD0H_IDLEGAME"), runtime::Variant(demo::kLinkBuild));
  EXPECT_EQ(build->Field("PD0H_DATAINIZPIAN"), runtime::Variant(runtime::Date::from_ymd(2026, 5, 1)));
  EXPECT_EQ(resolve("PRJ001", "N01", "ATT06")->RecordCount(), 2);
  EXPECT_EQ(resolve("PRJ001", "N01", "ATT99")->RecordCount(), 0);
}

// The rules every engine keeps, on a demo database of each.
class EngineConnection : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    if (GetParam() == Engine::PostgreSQL) {
      ASSERT_FALSE(calendatt::testing::test_server().empty()) << calendatt::testing::kNoServer;
    }
    db_ = std::make_unique<ScratchDatabase>(GetParam());
    c_ = db_->create(true);
  }

  // Runs sql, expects it refused with the command error and a description holding `says`, nothing
  // changed.
  void expect_refused(const std::string& sql, const std::string& says) {
    SCOPED_TRACE(sql);
    const std::string before = count_days(*c_);
    runtime::Error e = error_of([&] { c_->Execute(sql, 129); });
    EXPECT_EQ(e.number(), kCommandError);
    EXPECT_NE(e.description().find(says), std::string::npos) << e.description();
    EXPECT_EQ(c_->Errors().size(), 1u);
    EXPECT_EQ(count_days(*c_), before);
  }

  std::unique_ptr<ScratchDatabase> db_;
  std::shared_ptr<host::Connection> c_;
};

TEST_P(EngineConnection, RunsOneStatementOfATextAndNothingOfTwo) {
  for (const char* sql :
       {"SELECT 1; DELETE FROM PD4G_CALENDATT", "DELETE FROM PD4G_CALENDATT;; SELECT 1",
        "DELETE FROM PD4G_CALENDATT WHERE PD4G_DITTA_CG18 = 1; DELETE FROM PD4H_ALLRISPROG"})
    expect_refused(sql, "più di un'istruzione");
  // A single ';' and blanks after the statement are fine.
  for (const char* sql : {"SELECT 1;", "SELECT 1 ; \r\n"}) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(c_->Execute(sql, host::kAdCmdText)->RecordCount(), 1);
  }
  c_->Execute("UPDATE PD4G_CALENDATT SET PD4G_DURATAORE = 1 WHERE PD4G_DITTA_CG18 = 2;", 129);
  EXPECT_EQ(c_->RowsAffected(), 2);
}

// The calendar never writes a comment: one outside a literal can only come from a value that left its
// quotes, so the whole text is refused before it runs. Inside literals and quoted names it is a value.
TEST_P(EngineConnection, RefusesACommentOrAnOpenLiteralOutsideTheValues) {
  for (const char* sql :
       {"DELETE FROM PD4G_CALENDATT WHERE PD4G_DITTA_CG18 = 1 -- AND 1=0",
        "DELETE FROM PD4G_CALENDATT WHERE PD4G_DITTA_CG18 = 1 /* AND 1=0 */",
        "DELETE FROM PD4G_CALENDATT WHERE PD4G_DITTA_CG18 = 1 AND 'x' = 'it''s", "SELECT 1 ; -- end",
        "SELECT 1 /* a */", "SELECT 1 -- note\n; DELETE FROM PD4G_CALENDATT"})
    expect_refused(sql, "commento");
  for (const char* sql : {"SELECT '--' AS x", "SELECT '/*' AS \"a--b\"", "SELECT 'l''orto -- x' AS [c/*]"}) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(c_->Execute(sql, host::kAdCmdText)->RecordCount(), 1);
  }
  EXPECT_EQ(c_->Execute("SELECT 'l''orto -- /*' AS X", 1)->Field("X").to_string(), "l'orto -- /*");
}

CALENDATT_ON_EACH_ENGINE(EngineConnection);

// The PostgreSQL engine on the test server: the same values as the SQLite engine for the same rows, the
// server's errors with their SQLSTATE, the trimmed comparisons with an indexed plan, and no password in any
// message.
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
    // Each engine's errors, its recordsets' included, name that engine.
    const std::string source = c == sqlite.get() ? "SQLite provider" : "PostgreSQL provider";
    EXPECT_EQ(e.source(), source);
    auto rs = c->Execute("SELECT PD4G_DATAATTIVITA FROM PD4G_CALENDATT", host::kAdCmdText);
    EXPECT_EQ(error_of([&] { rs->Field("NO_SUCH_FIELD"); }).source(), source);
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

// Codes compare without their trailing blanks, and the adapted text still lets the server use the
// index of the codes.
TEST_F(PostgresEngine, TrimmedComparisonsUseTheIndexOfTheCodes) {
  connection_->Execute(
      "INSERT INTO PD0G_DISBAPROG (PD0G_IDDISBAPROG, PD0G_DITTA_CG18, PD0G_CODPROG_PD68, PD0G_CODNODO_PD0C) "
      "VALUES (500, 3, 'PRJ500  ', 'N1 ')",
      129);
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
