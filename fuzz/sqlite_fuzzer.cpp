// The SQLite extension's collations and functions on any names, the
// extension built into the target (SQLITE_CORE) on libvesmarin. The first
// input byte chooses the locale whose collation vesmarin_load_collation
// loads (once a run); the rest
// are the names, cut at LF, stored as TEXT (any bytes, NUL included). On one
// connection for the whole run:
//  - each collation orders the rows as its key function's BLOBs do
//    (vesmarin_natural and vesmarin_key, vesmarin_root and the one-argument
//    vesmarin_collation_key, the loaded collation and the two-argument form),
//    ties by rowid, also once indexes on them exist;
//  - the indexes pass PRAGMA integrity_check;
//  - vesmarin_key and vesmarin_number_fits agree with the C interface, and
//    take a BLOB of the same bytes alike.
#include <sqlite3.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "expanded_names.h"
#include "fuzz_check.h"
#include "vesmarin/vesmarin.h"

extern "C" int sqlite3_vesmarin_init(sqlite3* db, char** message, const sqlite3_api_routines* api);

namespace vesmarin::fuzz {
namespace {

constexpr std::array<const char*, 4> kLocales{"en_US", "de_DE", "sv_SE", "ja_JP"};

using Row = std::vector<std::string>;

sqlite3* Connection() {
  static sqlite3* const db = [] {
    sqlite3* opened = nullptr;
    Check(sqlite3_open(":memory:", &opened) == SQLITE_OK, "cannot open a database");
    char* message = nullptr;
    Check(sqlite3_vesmarin_init(opened, &message, nullptr) == SQLITE_OK,
          std::string("the extension did not load: ") + (message != nullptr ? message : ""));
    return opened;
  }();
  return db;
}

// Every row of `sql`, each value as its bytes; `failed` receives whether the
// statement ended with an error (not allowed without it).
std::vector<Row> Rows(const std::string& sql, const std::vector<std::string_view>& texts = {},
                      bool* failed = nullptr) {
  sqlite3* db = Connection();
  sqlite3_stmt* statement = nullptr;
  Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK,
        "cannot prepare " + sql + ": " + sqlite3_errmsg(db));
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(statement, sqlite3_finalize);
  for (std::size_t k = 0; k < texts.size(); ++k) {
    sqlite3_bind_text(statement, static_cast<int>(k + 1), texts[k].data(),
                      static_cast<int>(texts[k].size()), SQLITE_STATIC);
  }
  std::vector<Row> rows;
  int status;
  while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
    Row& row = rows.emplace_back();
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
      const void* bytes = sqlite3_column_blob(statement, column);
      row.emplace_back(bytes != nullptr ? static_cast<const char*>(bytes) : "",
                       static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    }
  }
  if (failed != nullptr) {
    *failed = status != SQLITE_DONE;
  } else {
    Check(status == SQLITE_DONE, sql + " failed: " + sqlite3_errmsg(db));
  }
  return rows;
}

// The C interface's natural key of `name` (`strict`: VESMARIN_STRICT), or
// nothing with `fits` false where the number is too large.
std::string CKey(std::string_view name, bool strict, bool& fits) {
  vesmarin_error error{};
  vesmarin_order* order = vesmarin_natural_order(strict ? VESMARIN_STRICT : 0, &error);
  Check(order != nullptr, "no natural order");
  std::size_t length = 0;
  const int status = vesmarin_key(order, name.data(), name.size(), nullptr, 0, &length, &error);
  fits = status == VESMARIN_OK;
  std::string key(length, '\0');
  if (fits && length > 0) {
    vesmarin_key(order, name.data(), name.size(), reinterpret_cast<unsigned char*>(key.data()),
                 length, &length, &error);
  }
  vesmarin_order_free(order);
  return key;
}

// The name under which `locale`'s collation is loaded.
std::string LoadedName(const std::string& locale) {
  return "fuzz_" + locale;
}

// Loads the collation of `locale` once: SQLite refuses to replace a
// collation from inside a statement ("database is locked"), and
// vesmarin_load_collation always runs inside one.
void LoadCollation(const std::string& locale) {
  static std::set<std::string> loaded;
  if (!loaded.insert(locale).second) return;
  Rows("SELECT vesmarin_load_collation('" + locale + "', '" + LoadedName(locale) + "')");
}

void CheckOrders(const std::string& locale, const std::string& when) {
  const std::pair<std::string, std::string> pairs[] = {
      {"vesmarin_natural", "vesmarin_key(name)"},
      {"vesmarin_root", "vesmarin_collation_key(name)"},
      {LoadedName(locale), "vesmarin_collation_key(name, '" + locale + "')"}};
  for (const auto& [collation, key] : pairs) {
    const std::vector<Row> byCollation =
        Rows("SELECT rowid FROM names ORDER BY name COLLATE " + collation + ", rowid");
    const std::vector<Row> byKey = Rows("SELECT rowid FROM names ORDER BY " + key + ", rowid");
    Check(byCollation == byKey, "COLLATE " + collation + " orders otherwise than " + key + when);
  }
}

void CheckExtension(const std::vector<std::string_view>& names, const std::string& locale) {
  Rows("DROP TABLE IF EXISTS names");
  Rows("CREATE TABLE names(name TEXT)");
  Rows("BEGIN");
  for (const std::string_view name : names) Rows("INSERT INTO names VALUES (?1)", {name});
  Rows("COMMIT");
  LoadCollation(locale);
  CheckOrders(locale, "");
  Rows("CREATE INDEX by_natural ON names(name COLLATE vesmarin_natural)");
  Rows("CREATE INDEX by_root ON names(name COLLATE vesmarin_root)");
  Rows("CREATE INDEX by_loaded ON names(name COLLATE " + LoadedName(locale) + ")");
  Rows("CREATE INDEX by_key ON names(vesmarin_key(name))");
  const std::vector<Row> integrity = Rows("PRAGMA integrity_check");
  Check(integrity.size() == 1 && integrity[0][0] == "ok",
        "PRAGMA integrity_check: " + (integrity.empty() ? "" : Escaped(integrity[0][0])));
  CheckOrders(locale, " with the indexes");

  const std::vector<Row> rows = Rows(
      "SELECT name, vesmarin_key(name), vesmarin_number_fits(name), "
      "vesmarin_key(CAST(name AS BLOB)) IS vesmarin_key(name), "
      "vesmarin_number_fits(CAST(name AS BLOB)) IS vesmarin_number_fits(name) "
      "FROM names ORDER BY rowid");
  Check(rows.size() == names.size(), "rows lost");
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const std::string& name = rows[k][0];
    Check(name == names[k],
          "the table holds \"" + Escaped(name) + "\" for \"" + Escaped(names[k]) + "\"");
    bool fits = true;
    Check(rows[k][1] == CKey(name, false, fits),
          "vesmarin_key differs from the C interface's for \"" + Escaped(name) + "\"");
    CKey(name, true, fits);
    Check(rows[k][2] == (fits ? "1" : "0"),
          "vesmarin_number_fits gave " + rows[k][2] + " for \"" + Escaped(name) + "\"");
    Check(rows[k][3] == "1" && rows[k][4] == "1",
          "a BLOB of the same bytes gave another result for \"" + Escaped(name) + "\"");
  }
  // A locale with no collation is an error, not the root's keys.
  bool failed = false;
  Rows("SELECT vesmarin_collation_key(name, 'xx_no_such') FROM names", {}, &failed);
  Check(failed || names.empty(), "vesmarin_collation_key took the locale 'xx_no_such'");
}

}  // namespace
}  // namespace vesmarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vesmarin::fuzz;
  if (size < 1) return 0;
  CheckExtension(LinesOf(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)),
                 kLocales[data[0] % kLocales.size()]);
  return 0;
}
