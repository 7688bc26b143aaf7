// kdk-report's CSV tables end to end: the tables of a log worked out by
// hand, every table read by strict CSV readers and held against the JSON
// report of the same log, and the folder's other files left alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "process.h"
#include "report_tools.h"

namespace kdk::e2e {
namespace {

// One server run, 08:00 to 01:00 the next day (17 hours covered, a period of
// two days). A use is its return record, held `duration` seconds up to its
// stamp.
const std::string kLog =
    "startup session=1 version=2 date=\"Mon Mar  4 08:00:00 2019\"\n"
    // cad 2.0, a pool of two keys: capacity 2 (alice 09:30-11:30, bob
    // 10:00-10:30, carol denied at 10:15 with 4 in use) and none (dave, two
    // licences 10:00-11:00). In use: 1, 4 from 10:00, 3 from 10:30, 1 from
    // 11:00: 4.5 licence hours; the 95 % share needs 4 (3 carry 4.0 of 4.5),
    // 2 short; 1.0 hour at and above capacity.
    "record feature=cad version=2.0 capacity=2 user=bob status=2 duration=1800 tokens=1 "
    "date=\"Mon Mar  4 10:30:00 2019\"\n"
    "record feature=cad version=2.0 capacity=2 user=carol status=1 "
    "date=\"Mon Mar  4 10:15:00 2019\"\n"
    "record feature=cad version=2.0 user=dave status=2 duration=3600 tokens=2 "
    "date=\"Mon Mar  4 11:00:00 2019\"\n"
    "record feature=cad version=2.0 capacity=2 user=alice status=2 duration=7200 tokens=1 "
    "date=\"Mon Mar  4 11:30:00 2019\"\n"
    // A name with a comma and a user that a spreadsheet would read as a
    // formula, over midnight: an hour on each day.
    "record feature=mesh,gen version=1.0 user==SUM(A1) status=2 duration=5400 tokens=1 "
    "date=\"Tue Mar  5 00:30:00 2019\"\n"
    // Non-ASCII, bytes that are no UTF-8 and quotes: ten minutes.
    "record feature=caf\\xC3\\xA9 version=\\xC3\\x28 user=\\x22q\\x22,x\\xE2\\x82y\\x80\\x80 "
    "status=2 duration=600 tokens=1 date=\"Mon Mar  4 09:10:00 2019\"\n"
    "shutdown date=\"Tue Mar  5 01:00:00 2019\"\n";

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// `lines` joined, each ended by CR LF.
std::string csv_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST(CsvTables, TablesOfALogWorkedByHand) {
  ScratchFolder tmp;
  const std::string log = tmp.signed_log(kLog, "usage.log");
  // The folder and its parents are made.
  const std::string tables = tmp.file("reports/march");
  const ProcessResult run = run_tool(KDK_REPORT_BIN, {"--csv", tables, log});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "") << "the console report with --csv alone";
  const std::string cafe = "caf\xC3\xA9," + kReplacement + "(";
  EXPECT_EQ(read_file(tables + "/pools.csv"),
            csv_lines({"name,version,keys,capacity,verdict,licences_needed,spare,short_by,"
                       "peak_in_use,peak_at,licence_hours,average_in_use,hours_in_use,"
                       "hours_at_capacity,hours_above_capacity,denials,denials_at_capacity,"
                       "denials_below_capacity,issued,queued,p90,p95,p99,trend_per_month,"
                       "trend_first_month,full_by",
                       "cad,2.0,2,2,short,4,,2,4,2019-03-04T10:00:00,4.5,0.2647058823529412,2.0,"
                       "1.0,1.0,1,1,0,0,0,4,4,4,,,",
                       "\"mesh,gen\",1.0,1,,no_capacity,1,,,1,2019-03-04T23:00:00,1.5,"
                       "0.08823529411764706,1.5,,,0,,,0,0,1,1,1,,,",
                       cafe + ",1,,no_capacity,1,,,1,2019-03-04T09:00:00,0.16666666666666666,"
                              "0.00980392156862745,0.16666666666666666,,,0,,,0,0,1,1,1,,,"}));
  // One month, two of its days in the period, 17 of their hours covered: a
  // month's figures are the period's, and one month gives no trend (above).
  EXPECT_EQ(read_file(tables + "/months.csv"),
            csv_lines({"name,version,month,days,days_in_month,covered_hours,peak_in_use,"
                       "average_in_use,licences_needed,licence_hours,hours_at_capacity,"
                       "denials_at_capacity,denials_below_capacity",
                       "cad,2.0,2019-03,2,31,17.0,4,0.2647058823529412,4,4.5,1.0,1,0",
                       "\"mesh,gen\",1.0,2019-03,2,31,17.0,1,0.08823529411764706,1,1.5,,,",
                       cafe + ",2019-03,2,31,17.0,1,0.00980392156862745,1,0.16666666666666666,,,"}));
  EXPECT_EQ(read_file(tables + "/days.csv"),
            csv_lines({"name,version,date,peak_in_use,licence_hours,denials,issued,queued",
                       "cad,2.0,2019-03-04,4,4.5,1,0,0", "\"mesh,gen\",1.0,2019-03-04,1,1.0,0,0,0",
                       "\"mesh,gen\",1.0,2019-03-05,1,0.5,0,0,0",
                       cafe + ",2019-03-04,1,0.16666666666666666,0,0,0"}));
  EXPECT_EQ(read_file(tables + "/hours.csv"),
            csv_lines({"name,version,hour,peak_in_use", "cad,2.0,2019-03-04T09,1",
                       "cad,2.0,2019-03-04T10,4", "cad,2.0,2019-03-04T11,1",
                       "\"mesh,gen\",1.0,2019-03-04T23,1", "\"mesh,gen\",1.0,2019-03-05T00,1",
                       cafe + ",2019-03-04T09,1"}));
  // Users by licence hours (alice and dave tie: first come first; dave's
  // hold is one hour of two licences); the formula's text kept; \xE2\x82
  // one U+FFFD, \x80\x80 two.
  EXPECT_EQ(read_file(tables + "/users.csv"),
            csv_lines({"name,version,user,licence_hours,denials,issued,longest_hold_hours,"
                       "holds_over_24_hours",
                       "cad,2.0,alice,2.0,0,0,2.0,0", "cad,2.0,dave,2.0,0,0,1.0,0",
                       "cad,2.0,bob,0.5,0,0,0.5,0", "cad,2.0,carol,0.0,1,0,0.0,0",
                       "\"mesh,gen\",1.0,=SUM(A1),1.5,0,0,1.5,0",
                       cafe + ",\"\"\"q\"\",x" + kReplacement + "y" + kReplacement + kReplacement +
                           "\",0.16666666666666666,0,0,0.16666666666666666,0"}));
  EXPECT_EQ(read_file(tables + "/logs.csv"),
            csv_lines({"path,size,first_stamp,last_stamp,records,findings,complete,"
                       "incomplete_last_line,covered_hours,runs_missing,"
                       "left_out_failed_verification,left_out_encoded_layout,"
                       "left_out_not_selected",
                       log + "," + std::to_string(read_file(log).size()) +
                           ",2019-03-04T09:10:00,2019-03-05T00:30:00,6,0,true,false,17.0,0,0,0,0"}));
}

// Reads every table strictly (UTF-8, RFC 4180, every row as wide as its
// header) and holds it against the JSON report: the pools and keys, each
// pool's licence hours day by day and month by month, its months and trend,
// its users with their holds and its use per group with the share of its
// cost.
constexpr const char* kCheckTables = R"(
import csv, json, math, sys
folder, report = sys.argv[1], json.load(open(sys.argv[2], encoding="utf-8"))
tables = {}
for name in ("pools", "keys", "days", "hours", "months", "users", "groups", "logs", "findings",
             "skipped"):
    with open(f"{folder}/{name}.csv", newline="", encoding="utf-8", errors="strict") as f:
        rows = list(csv.reader(f, strict=True))
    assert all(len(row) == len(rows[0]) for row in rows), name
    tables[name] = [dict(zip(rows[0], row)) for row in rows[1:]]
features = {f["key"]: f for f in report["features"]}
def figures_of(pool):  # a pool of one key: its key's
    return features[pool["keys"][0]] if len(pool["keys"]) == 1 else pool
pools = [(p["name"], p["version"]) for p in report["pools"]]
assert [(r["name"], r["version"]) for r in tables["pools"]] == pools, "pools"
assert sorted(r["key"] for r in tables["keys"]) == sorted(features), "keys"
for pool in report["pools"]:
    place = (pool["name"], pool["version"])
    hours = sum(float(r["licence_hours"]) for r in tables["days"] if (r["name"], r["version"]) == place)
    assert math.isclose(hours, figures_of(pool)["licence_hours"], rel_tol=1e-12), place
    users = [(r["user"], float(r["longest_hold_hours"]), int(r["holds_over_24_hours"]))
             for r in tables["users"] if (r["name"], r["version"]) == place]
    assert users == [(u["user"], u["longest_hold_hours"], u["holds_over_24_hours"])
                     for u in figures_of(pool)["users"]], place
    # An empty field is the JSON's null; the currency is the pool's cost's.
    number = lambda text: float(text) if text != "" else None
    groups = [(r["group"], float(r["licence_hours"]), number(r["share"]), int(r["denials"]),
               int(r["issued"]), number(r["cost_per_year"]), r["currency"])
              for r in tables["groups"] if (r["name"], r["version"]) == place]
    cost = figures_of(pool)["cost"]
    assert groups == [(g["group"], g["licence_hours"], g["share"], g["denials"], g["issued"],
                       g["cost_per_year"], cost["currency"] if g["cost_per_year"] is not None else "")
                      for g in figures_of(pool)["groups"]], (place, groups)
    months = [r for r in tables["months"] if (r["name"], r["version"]) == place]
    assert [r["month"] for r in months] == [m["month"] for m in report["period"]["months"]], place
    hours = sum(float(r["licence_hours"]) for r in months)
    assert math.isclose(hours, figures_of(pool)["licence_hours"], rel_tol=1e-12), place
    row = next(r for r in tables["pools"] if (r["name"], r["version"]) == place)
    trend = figures_of(pool)["trend"] or {}
    assert row["trend_per_month"] == ("" if not trend else repr(trend["licences_per_month"])), place
    assert row["full_by"] == (trend.get("full_by") or ""), place
assert any(r["cost_per_year"] for r in tables["groups"]), "no cost shared"
assert [r["path"] for r in tables["logs"]] == [l["path"] for l in report["logs"]], "logs"
assert len(tables["findings"]) == sum(len(l["findings"]) for l in report["logs"]), "findings"
assert [r["path"] for r in tables["skipped"]] == [s["path"] for s in report["skipped"]], "skipped"
)";

TEST(CsvTables, EveryTableReadsStrictlyAndAgreesWithTheJson) {
  ScratchFolder tmp;
  // The log above, one with a tampered line (a finding), one of a run from
  // January into February (the period's months: January in part, February
  // and March; use across January's last midnight, a pool's use in every
  // month and a trend) and a file that is no log (skipped), read as a folder.
  tmp.signed_log(kLog, "usage.log");
  tmp.signed_log(
      "startup session=1 version=2 date=\"Tue Jan 29 08:00:00 2019\"\n"
      "record feature=cad version=2.0 capacity=2 user=bob status=2 duration=14400 tokens=2 "
      "date=\"Fri Feb  1 02:00:00 2019\"\n"
      "record feature=cad version=2.0 capacity=2 user=carol status=1 "
      "date=\"Fri Feb  1 01:00:00 2019\"\n"
      "record feature=cad version=2.0 user=dave status=2 duration=3600 tokens=1 "
      "date=\"Fri Feb  1 12:00:00 2019\"\n"
      "shutdown date=\"Sat Feb  2 08:00:00 2019\"\n",
      "january.log");
  const std::string tampered = tmp.signed_log(
      "startup session=7 version=2\nrecord feature=cad version=2.0 user=erin status=2 "
      "duration=900\nrecord user=frank status=1\nshutdown\n",
      "other.log");
  std::string text = read_file(tampered);
  text.replace(text.find("erin"), 4, "eve!");
  write_file(tampered, text);
  write_file(tmp.file("notes.txt"), "no log\n");
  // Groups (a name with a comma, one a formula; carol and the others in
  // none) and prices (cad's capacity of 2 at 1,200 EUR a year; mesh,gen
  // has no capacity, so no cost to share).
  ScratchFolder options;
  write_file(options.file("groups.csv"),
             "user,group\nalice,Design\nbob,Design\ndave,\"Test, rig\"\n=SUM(A1),=Tools\n");
  write_file(options.file("prices.csv"),
             "feature,version,price,currency\ncad,2.0,1200,EUR\n\"mesh,gen\",,500,USD\n");
  const std::string tables = tmp.file("tables");
  const ProcessResult run = run_tool(
      KDK_REPORT_BIN, {"--csv", tables, "--json", tmp.file("report.json"), "--groups",
                       options.file("groups.csv"), "--prices", options.file("prices.csv"),
                       tmp.path()});
  ASSERT_EQ(run.status, 0) << run.err;
  const ProcessResult checked = run_process(
      {"/usr/bin/env", "python3", "-c", kCheckTables, tables, tmp.file("report.json")},
      {"PATH=" + std::string(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin")},
      "");
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_NE(read_file(tables + "/findings.csv").find("other.log,"), std::string::npos);
  if (run_process({"/bin/sh", "-c", "command -v mlr"}, {"PATH=/usr/bin:/bin"}, "").status != 0) {
    GTEST_SKIP() << "Miller (mlr) is not installed";
  }
  for (const char* table : {"pools", "keys", "days", "hours", "users", "groups", "logs",
                            "findings", "skipped"}) {
    const ProcessResult read = run_process(
        {"/usr/bin/env", "mlr", "--icsv", "--ojson", "cat", tables + "/" + table + ".csv"},
        {"PATH=/usr/bin:/bin"}, "");
    EXPECT_EQ(read.status, 0) << table << ": " << read.err;
  }
}

TEST(CsvTables, WritesOverItsOwnTablesAndNothingElse) {
  ScratchFolder tmp;
  const std::string log = tmp.signed_log(kLog, "usage.log");
  const std::string tables = tmp.file("tables");
  ASSERT_EQ(run_tool(KDK_REPORT_BIN, {"--csv", tables, log}).status, 0);
  const std::string hours = read_file(tables + "/hours.csv");
  write_file(tables + "/hours.csv", hours + hours + "last month's rows\r\n");
  write_file(tables + "/notes.txt", "kept");
  EXPECT_EQ(run_tool(KDK_REPORT_BIN, {"--csv", tables, log}).status, 0);
  EXPECT_EQ(read_file(tables + "/hours.csv"), hours);
  EXPECT_EQ(read_file(tables + "/notes.txt"), "kept");
  // groups.csv is a table only with --groups: without, one in the folder
  // stays as it was.
  EXPECT_FALSE(file_exists(tables + "/groups.csv"));
  write_file(tables + "/groups.csv", "last month's groups\r\n");
  EXPECT_EQ(run_tool(KDK_REPORT_BIN, {"--csv", tables, log}).status, 0);
  EXPECT_EQ(read_file(tables + "/groups.csv"), "last month's groups\r\n");
}

}  // namespace
}  // namespace kdk::e2e
