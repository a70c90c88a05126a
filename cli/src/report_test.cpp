/*
 * Compares the report texts and the JSON edits of the write-back code with exact expected strings.
 * Most tests call a function that returns a string; the one for text lines captures stderr
 * instead. The write-back tests parse a small document, apply the same two engine changes to it
 * and compare a one-line rendering, so member order is checked along with content. A change in
 * wording, spacing or key order therefore fails here on purpose.
 */
#include "zul/cli/report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

#include "zul/cli/write_back.h"
#include "zul/json/document.h"
#include "zul/json/writer.h"

namespace zul::cli {
namespace {

using namespace std::chrono;
using engine::Change;
using engine::Engine;

TEST(Report, ChangeTableAlignsColumnsByDisplayWidth) {
  // The second column is as wide as ">=12.0.0", 8 columns, so "*" is followed by 7 spaces of
  // padding plus the 2 that separate columns.
  EXPECT_EQ(change_table({{Engine::Node, ">=12.0.0", ">=20.0.0"}, {Engine::Npm, "*", ">=9.0.0"}}),
            "    node  >=12.0.0  →  >=20.0.0\n"
            "    npm   *         →  >=9.0.0\n");
  // A wide character counts two columns, the arrow one.
  EXPECT_EQ(change_table({{Engine::Yarn, "日本", "x"}, {Engine::Node, "abcde", "y"}}),
            "    yarn  日本   →  x\n"
            "    node  abcde  →  y\n");
}

TEST(Report, UpgradeCommand) {
  // Each row gives the parsed options and the command expected from them. The order of the options
  // in the result is fixed by the code, not by how the user typed them.
  const std::pair<Args, std::string> cases[] = {
      {Args{}, "zul -u"},
      {Args{.verbose = true, .engines = {"node", "npm"}}, "zul -v -e node,npm -u"},
      // What changes only the output or the files stays out.
      {Args{.quiet = true, .debug = true, .engines = {"yarn"}, .json = true, .sort = true, .allow_eol = true,
            .bump_npm = true, .refresh = true},
       "zul -d -e yarn -u"},
      // Options at their defaults stay out too; the others come in, values quoted where a shell needs it.
      {Args{.precision = semver::Precision::Patch, .node_policy = lifecycle::NodePolicy::Supported,
            .npm_precision = semver::Precision::Major},
       "zul -u"},
      {Args{.precision = semver::Precision::Major, .node_policy = lifecycle::NodePolicy::Any, .no_bump_npm = true,
            .npm_precision = semver::Precision::Minor, .node_data = "data/it's here.json", .today = "2025-06-01",
            .cache_dir = "-cache"},
       "zul --precision=major --node-policy=any --no-bump-npm --npm-precision=minor "
       "--node-data='data/it'\\''s here.json' --today=2025-06-01 --cache-dir=-cache -u"},
  };
  for (const auto& [args, expected] : cases) EXPECT_EQ(upgrade_command(args), expected);

  // The first word holds each kind of punctuation that may stay bare. The others need quotes
  // because a shell would drop, split, expand or misread them, or because they are not ASCII.
  const std::pair<std::string, std::string> words[] = {
      {"plain/path-1.2_@%+=:,.json", "plain/path-1.2_@%+=:,.json"}, {"", "''"}, {"a b", "'a b'"},
      {"$HOME", "'$HOME'"}, {"it's", "'it'\\''s'"}, {"*", "'*'"}, {"日本", "'日本'"},
  };
  for (const auto& [word, expected] : words) EXPECT_EQ(shell_word(word), expected);
}

TEST(Report, QuotedText) {
  EXPECT_EQ(quoted_text("Please use pnpm"), "\"Please use pnpm\"");
  EXPECT_EQ(quoted_text(""), "\"\"");
  // Quotes, line breaks and control characters come out escaped, so text from a package cannot
  // break the line or send an escape sequence to the terminal.
  EXPECT_EQ(quoted_text("a\"b\n\x1b"), "\"a\\\"b\\n\\u{1b}\"");
  const std::string hundred(100, 'x');
  EXPECT_EQ(quoted_text(hundred), "\"" + hundred + "\"");
  // One character over the limit is enough for the cut; the row above, at exactly 100, is shown
  // whole.
  EXPECT_EQ(quoted_text(hundred + "y"), "\"" + hundred + "\"…");
  // Characters, not bytes, and never half of one.
  std::string wide;
  for (int i = 0; i < 101; ++i) wide += "é";
  // Each letter takes two bytes, so 100 characters end at byte 200 of 202.
  EXPECT_EQ(quoted_text(wide), "\"" + wide.substr(0, 200) + "\"…");
}

TEST(Report, Rfc3339) {
  const sys_days day = 2025y / June / 1;
  // One row for each length of fraction: none, milliseconds, microseconds and nanoseconds. Zeros
  // inside the chosen length are kept, as in ".500" and ".001500".
  const std::pair<lifecycle::DateTime, std::string> cases[] = {
      {day, "2025-06-01T00:00:00Z"},
      {day + hours(13) + minutes(5) + seconds(9) + milliseconds(500), "2025-06-01T13:05:09.500Z"},
      {day + microseconds(1500), "2025-06-01T00:00:00.001500Z"},
      {day + nanoseconds(7), "2025-06-01T00:00:00.000000007Z"},
  };
  for (const auto& [at, expected] : cases) EXPECT_EQ(format_rfc3339(at), expected);
}

TEST(Report, JsonReportKeysInOrder) {
  engine::PolicyResult result;
  // Given in reverse order of name, so the sorted output below cannot come from the order of
  // insertion.
  result.result.computed = {{Engine::Yarn, ">=1.22.0"}, {Engine::Npm, ">=9"}, {Engine::Node, ">=20.0.0"}};
  result.result.changes = {{Engine::Node, ">=12", ">=20.0.0"}};
  result.policy = lifecycle::NodePolicy::Lts;
  result.data_fetched_at = sys_days(2025y / June / 1);
  result.warnings = {{18, 2025y / April / 30}};
  result.dropped_disjuncts = {"^16.0.0"};
  result.bumped_disjuncts = {{">=18.0.0", ">=20.0.0"}};
  result.npm_bump = engine::NpmBump{*semver::Version::parse("9.6.4"), true, "node floor"};
  // The expected text ends with a line break after the last brace, so the rendered report does
  // too.
  EXPECT_EQ(json_report(result), R"({
  "computed": {
    "node": ">=20.0.0",
    "npm": ">=9",
    "yarn": ">=1.22.0"
  },
  "changes": [
    {
      "engine": "node",
      "from": ">=12",
      "to": ">=20.0.0"
    }
  ],
  "lifecycle": {
    "policy": "lts",
    "data_fetched_at": "2025-06-01T00:00:00Z",
    "warnings": [
      {
        "kind": "eol",
        "engine": "node",
        "major": 18,
        "since": "2025-04-30"
      }
    ],
    "dropped_disjuncts": [
      "^16.0.0"
    ],
    "bumped_disjuncts": [
      {
        "from": ">=18.0.0",
        "to": ">=20.0.0"
      }
    ],
    "unsatisfiable": false
  },
  "npm_bump": {
    "target": "9.6.4",
    "applied": true,
    "reason": "node floor"
  }
}
)");
  // An empty result still has its keys, and empty objects and arrays are printed on one line
  // without inner spaces.
  EXPECT_NE(json_report(engine::PolicyResult{}).find(R"("computed": {},
  "changes": [],)"), std::string::npos);
  EXPECT_NE(json_report(engine::PolicyResult{}).find(R"("npm_bump": null)"), std::string::npos);
}

TEST(Report, TextLines) {
  ::setenv("NO_COLOR", "1", 1);
  engine::PolicyResult result;
  result.policy = lifecycle::NodePolicy::Maintenance;
  result.unsatisfiable = true;
  result.dropped_disjuncts = {"^16.0.0", "^18.0.0"};
  ::testing::internal::CaptureStderr();
  const task_runner::TaskRunner shown(task_runner::OutputMode::Plain);
  const task_runner::TaskRunner silent(task_runner::OutputMode::Silent);
  // Of these three calls only the first prints. The second is held back by allow_eol and the third
  // by the silent runner, so the captured text has just two warnings.
  print_eol_warnings(shown, false, {{16, 2023y / September / 11}, {18, 2025y / April / 30}});
  print_eol_warnings(shown, true, {{16, 2023y / September / 11}});
  print_eol_warnings(silent, false, {{16, 2023y / September / 11}});
  // The pair differs only in the quiet flag, and the text must appear once.
  print_policy_unsatisfiable(false, result);
  print_policy_unsatisfiable(true, result);
  print_up_to_date();
  print_upgrade_suggestion(Args{});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "  warning: node 16 reached end-of-life on 2023-09-11\n"
            "  warning: node 18 reached end-of-life on 2025-04-30\n"
            "\n  error: --node-policy=maintenance unsatisfiable\n"
            "  dropped: ^16.0.0, ^18.0.0\n"
            "\n  All computed engines range constraints are up-to-date :)\n"
            "\n  Run zul -u to upgrade package.json.\n");
  ::unsetenv("NO_COLOR");
}

// The text has to be valid JSON, since the parse result is used without a check.
json::tree::Value tree_of(const std::string& text) { return json::to_tree(*json::parse(text)->root()); }
// Renders without indentation and removes the line breaks. A line break inside a JSON string is
// written as an escape, so only layout is lost; the space after each colon remains.
std::string compact(const json::tree::Value& v) {
  std::string out = json::render_pretty(v, "", json::ExponentSign::Bare);
  std::erase(out, '\n');
  return out;
}

TEST(WriteBack, EnginesSetInPlaceOrAppended) {
  const std::vector<Change> changes = {{Engine::Node, "", ">=20.0.0"}, {Engine::Npm, "", ">=9"}};
  // A missing "engines" is appended as the last member. In an existing one, node is replaced where
  // it stands, pnpm is kept and npm is added at the end. A null is replaced by a new object in the
  // same place, while an array, or a document that is not an object, stays as it is.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"name":"a"})", R"({"name": "a","engines": {"node": ">=20.0.0","npm": ">=9"}})"},
      {R"({"engines":{"node":">=12","pnpm":">=8"},"x":1})",
       R"({"engines": {"node": ">=20.0.0","pnpm": ">=8","npm": ">=9"},"x": 1})"},
      {R"({"engines":null,"x":1})", R"({"engines": {"node": ">=20.0.0","npm": ">=9"},"x": 1})"},
      {R"({"engines":[">=12"]})", R"({"engines": [">=12"]})"},
      {R"([1])", R"([1])"},
  };
  for (const auto& [before, after] : cases) {
    auto value = tree_of(before);
    set_engines_in_json(value, changes);
    EXPECT_EQ(compact(value), after) << before;
  }
  // The key picks the entry under "packages": "" is the root project and "packages/web" a
  // workspace member. The neighbouring entries must come out unchanged. An empty third string
  // means that no entry matches.
  const std::tuple<std::string, std::string, std::string> lockfiles[] = {
      {"", R"({"lockfileVersion":3,"packages":{"":{"name":"a"},"node_modules/b":{"engines":{"node":">=1"}}}})",
       R"({"lockfileVersion": 3,"packages": {"": {"name": "a","engines": {"node": ">=20.0.0","npm": ">=9"}},)"
       R"("node_modules/b": {"engines": {"node": ">=1"}}}})"},
      {"packages/web", R"({"packages":{"":{},"packages/web":{"engines":{"node":">=1"}}}})",
       R"({"packages": {"": {},"packages/web": {"engines": {"node": ">=20.0.0","npm": ">=9"}}}})"},
      // No entry to write into: nothing changes.
      {"", R"({"lockfileVersion":1,"dependencies":{}})", ""},
      {"", R"({"packages":{"node_modules/b":{}}})", ""},
      {"packages/web", R"({"packages":{"":{}}})", ""},
  };
  for (const auto& [key, before, after] : lockfiles) {
    auto value = tree_of(before);
    // The return value tells whether an entry was found, and without one the document must equal
    // its input.
    EXPECT_EQ(set_engines_in_lockfile(value, key, changes), !after.empty()) << before;
    EXPECT_EQ(compact(value), after.empty() ? compact(tree_of(before)) : after) << before;
  }
}

}  // namespace
}  // namespace zul::cli
