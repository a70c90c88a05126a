/*
 * Feeds whole argument vectors to the command line parser and checks which kind of outcome comes
 * back: a parse result, a help page, the version line or a usage error. The helpers split the
 * work: parse_list returns the raw outcome, args_of goes on to convert matches into Args, and
 * error_of pulls out the error text. The command is built anew for each parse, so the cases share
 * no state. Expected texts are literal pieces of the output, so a change to option help, value
 * order or spacing must be repeated here.
 */
#include "zul/cli/args.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zul::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

ParseOutcome parse_list(std::vector<std::string> argv) { return parse(build_command(), argv); }

// The command is kept in a variable because args_from_matches takes it again along with the
// matches. A wrong outcome is recorded as a failure without ending the test, and a default Args
// lets the caller go on.
Args args_of(std::vector<std::string> argv) {
  auto command = build_command();
  auto outcome = parse(command, argv);
  auto* matches = std::get_if<Matches>(&outcome);
  EXPECT_NE(matches, nullptr) << "not a parse result";
  return matches ? args_from_matches(command, *matches) : Args{};
}

// The pointer from get_if points into the local outcome, so the text is returned as a copy. An
// outcome of another kind yields an empty text, on which the caller's matchers then fail as well.
std::string error_of(std::vector<std::string> argv) {
  auto outcome = parse_list(argv);
  auto* error = std::get_if<UsageError>(&outcome);
  EXPECT_NE(error, nullptr) << "not a usage error";
  return error ? error->text : "";
}

TEST(Parse, DefaultsWhenNothingIsGiven) {
  // Element 0 is the program path and never an option, "--help" included.
  for (const auto& argv : {std::vector<std::string>{}, {"zul"}, {"--help"}}) {
    Args a = args_of(argv);
    // One flag that is on by default is enough to fail this, though the message does not tell
    // which.
    EXPECT_FALSE(a.quiet || a.verbose || a.debug || a.update || a.enable_engine_strict || a.json || a.sort ||
                 a.allow_eol || a.bump_npm || a.no_bump_npm || a.refresh);
    // The parser leaves the list empty instead of filling in the names, while the help page
    // describes the option as defaulting to all.
    EXPECT_TRUE(a.engines.empty());
    // The three defaults checked from here on are also printed in the help pages, so
    // HelpAndVersion has to change with them.
    EXPECT_EQ(a.precision, semver::Precision::Patch);
    EXPECT_EQ(a.node_policy, lifecycle::NodePolicy::Supported);
    EXPECT_EQ(a.npm_precision, semver::Precision::Major);
    EXPECT_FALSE(a.node_data || a.today || a.cache_dir);
  }
}

TEST(Parse, ValuesAndFlagsInEveryWrittenForm) {
  // In "-denode, npm" the d is a flag, and e takes the rest of the element, "node, npm", as its
  // value. The later --engines=yarn and -e node add to that list, which keeps the order given and
  // the second node.
  Args a = args_of({"zul", "-qv", "-denode, npm", "--engines=yarn", "-e", "node", "-u", "--precision=minor",
                    "--node-policy", "lts", "--npm-precision", "patch", "--node-data", "data.json",
                    "--today=2025-01-02", "--cache-dir", "c", "--json", "--sort", "--allow-eol",
                    "--enable-engine-strict", "--refresh"});
  EXPECT_TRUE(a.quiet && a.verbose && a.debug && a.update && a.json && a.sort && a.allow_eol &&
              a.enable_engine_strict && a.refresh);
  // Pieces are split at commas, without the blanks around them.
  EXPECT_EQ(a.engines, (std::vector<std::string>{"node", "npm", "yarn", "node"}));
  EXPECT_EQ(a.precision, semver::Precision::Minor);
  EXPECT_EQ(a.node_policy, lifecycle::NodePolicy::Lts);
  EXPECT_EQ(a.npm_precision, semver::Precision::Patch);
  EXPECT_EQ(a.node_data, std::filesystem::path("data.json"));
  EXPECT_EQ(a.today, "2025-01-02");
  EXPECT_EQ(a.cache_dir, std::filesystem::path("c"));

  EXPECT_EQ(args_of({"zul", "-e", "node,npm", "-e", "yarn"}).engines,
            (std::vector<std::string>{"node", "npm", "yarn"}));
  // An equals sign right after a short option separates it from the value, so the engine is "node"
  // and not "=node".
  EXPECT_EQ(args_of({"zul", "-e=node"}).engines, (std::vector<std::string>{"node"}));
  EXPECT_EQ(args_of({"zul", "-e", " yarn ,\tnpm "}).engines, (std::vector<std::string>{"yarn", "npm"}));
}

// The later flag wins and clears its partner, so the two are not both true after either order.
TEST(Parse, BumpFlagsOverrideEachOther) {
  const std::tuple<std::vector<std::string>, bool, bool> cases[] = {
      {{"zul", "--no-bump-npm", "--bump-npm"}, true, false},
      {{"zul", "--bump-npm", "--no-bump-npm"}, false, true},
  };
  for (const auto& [argv, bump, no_bump] : cases) {
    Args a = args_of(argv);
    EXPECT_EQ(a.bump_npm, bump);
    EXPECT_EQ(a.no_bump_npm, no_bump);
  }
}

TEST(Parse, HelpAndVersion) {
  // The version line keeps the name zul whatever the program path is, unlike the usage line of the
  // help pages. std::get throws when the outcome holds another alternative, so a wrong kind ends
  // the test here.
  EXPECT_EQ(std::get<VersionLine>(parse_list({"/opt/tools/anything", "--version"})).text, "zul 0.2.1\n");
  EXPECT_EQ(std::get<VersionLine>(parse_list({"zul", "-qV"})).text, "zul 0.2.1\n");
  // The first help or version request wins over what follows, errors included.
  EXPECT_TRUE(std::holds_alternative<ShortHelp>(parse_list({"zul", "-h", "--bogus"})));
  EXPECT_TRUE(std::holds_alternative<LongHelp>(parse_list({"zul", "--help", "-V"})));
  // With the order turned round, the bad option is met first and the help request no longer
  // counts.
  EXPECT_TRUE(std::holds_alternative<UsageError>(parse_list({"zul", "--bogus", "--help"})));

  const std::string short_page = std::get<ShortHelp>(parse_list({"/usr/local/bin/mytool", "-h"})).text;
  EXPECT_THAT(short_page, StartsWith("Check & update Node.js engine constraints in package.json from the lockfile "
                                     "dependency tree\n\nUsage: mytool [OPTIONS]\n\nOptions:\n"));
  EXPECT_THAT(short_page, HasSubstr("  -q, --quiet "));
  // The escaped bytes are an em dash in UTF-8.
  EXPECT_THAT(short_page, HasSubstr(" Silent mode \xE2\x80\x94 no output\n"));
  // Six blanks stand in for "  -q, ", so long names line up whether or not an option has a short
  // one.
  EXPECT_THAT(short_page, HasSubstr("      --enable-engine-strict "));
  EXPECT_THAT(short_page, HasSubstr("  -e, --engines <ENGINES> "));
  EXPECT_THAT(short_page, HasSubstr("Defaults to all [possible values: node, npm, yarn]\n"));
  EXPECT_THAT(short_page, HasSubstr("Non-zero components are never dropped [default: patch] [possible values: "
                                    "major, minor, patch]\n"));
  EXPECT_THAT(short_page, HasSubstr("engines.node [default: supported] [possible values: any, stable, supported, "
                                    "lts, maintenance]\n"));
  EXPECT_THAT(short_page, HasSubstr("Sort package.json keys (sort-package-json conventions); writes the file"));
  EXPECT_THAT(short_page, HasSubstr("Override \"today\" as YYYY-MM-DD (test hook)\n"));
  EXPECT_THAT(short_page, HasSubstr("  Print help (see more with '--help')\n"));
  EXPECT_THAT(short_page, HasSubstr("  -V, --version "));

  // The usage line shows the last component of the program path, passing over a trailing slash or
  // "." ("tools/bin/." gives "bin"). Paths without a usable last name, such as "/" and "..", and
  // names that are not valid UTF-8 fall back to "zul".
  const std::pair<std::string, std::string> names[] = {
      {"zul", "zul"}, {"tools/bin/", "bin"}, {"tools/bin/.", "bin"}, {"/", "zul"}, {"..", "zul"},
      {"a/..", "zul"}, {"bad\xFF", "zul"}, {"./mytool", "mytool"},
  };
  for (const auto& [path, shown] : names) {
    EXPECT_THAT(std::get<ShortHelp>(parse_list({path, "-h"})).text, HasSubstr("\nUsage: " + shown + " [OPTIONS]\n"))
        << path;
  }

  const std::string long_page = std::get<LongHelp>(parse_list({"", "--help"})).text;
  EXPECT_THAT(long_page, HasSubstr("\nUsage: zul [OPTIONS]\n"));
  // The long page puts the help on lines of its own and explains these values one by one; the
  // short page only lists them in brackets.
  EXPECT_THAT(long_page, HasSubstr("      --npm-precision <NPM_PRECISION>\n"
                                   "          Precision applied to the npm bump floor\n\n"
                                   "          [default: major]\n\n"
                                   "          Possible values:\n"
                                   "          - major: Trim all trailing .0 (minimum 1 component)\n"
                                   "          - minor: Trim trailing .0 patch only (minimum 2 components)\n"
                                   "          - patch: Always show major.minor.patch\n"));
  // These values stay on one bracketed line even in the long page.
  EXPECT_THAT(long_page, HasSubstr("          [default: supported]\n"
                                   "          [possible values: any, stable, supported, lts, maintenance]\n"));
  // The pointer to '--help' found in the short page is left out here.
  EXPECT_THAT(long_page, HasSubstr("  -h, --help\n          Print help\n"));
  EXPECT_THAT(long_page, ::testing::EndsWith("  -V, --version\n          Print version\n"));
}

TEST(Parse, UsageErrors) {
  // Values match by exact case, so MINOR is refused. "node," leaves an empty last piece, which is
  // an error and is not dropped. "--engines= " is trimmed to an invalid empty name, whereas
  // "--cache-dir=" counts as a missing value. An element such as --json is not taken as the value
  // of -e. After "--" the -q is a plain argument, and the command accepts none.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"zul", "--precision", "MINOR"},
       "error: invalid value 'MINOR' for '--precision <PRECISION>'\n  [possible values: major, minor, patch]"},
      {{"zul", "--node-policy=Supported"},
       "error: invalid value 'Supported' for '--node-policy <NODE_POLICY>'\n"
       "  [possible values: any, stable, supported, lts, maintenance]"},
      {{"zul", "--npm-precision", "mino"}, "tip: a similar value exists: 'minor'"},
      {{"zul", "--quiet", "--quiet"}, "error: the argument '--quiet' cannot be used multiple times"},
      {{"zul", "-q", "-vq"}, "error: the argument '--quiet' cannot be used multiple times"},
      {{"zul", "--no-bump-npm", "--no-bump-npm"}, "error: the argument '--no-bump-npm' cannot be used"},
      // A flag given again is refused whatever came between, its overriding partner included.
      {{"zul", "--bump-npm", "--no-bump-npm", "--bump-npm"}, "error: the argument '--bump-npm' cannot be used"},
      {{"zul", "--no-bump-npm", "-q", "--bump-npm", "--no-bump-npm"},
       "error: the argument '--no-bump-npm' cannot be used"},
      // Engine names, each checked after trimming.
      {{"zul", "-e", "nod"},
       "error: invalid value 'nod' for '--engines <ENGINES>'\n  [possible values: node, npm, yarn]\n\n"
       "  tip: a similar value exists: 'node'"},
      {{"zul", "-e", "node, Npm"}, "error: invalid value 'Npm' for '--engines <ENGINES>'\n  [possible values:"},
      {{"zul", "-e", "node,"}, "error: invalid value '' for '--engines <ENGINES>'"},
      {{"zul", "--engines= "}, "error: invalid value '' for '--engines <ENGINES>'"},
      {{"zul", "--today", "a", "--today", "b"}, "error: the argument '--today <TODAY>' cannot be used"},
      {{"zul", "--cache-dir="}, "error: a value is required for '--cache-dir <CACHE_DIR>' but none was supplied"},
      {{"zul", "--node-data", ""}, "error: a value is required for '--node-data <NODE_DATA>'"},
      {{"zul", "--precision"}, "error: a value is required for '--precision <PRECISION>' but none was supplied\n"
                               "  [possible values: major, minor, patch]"},
      {{"zul", "-e", "--json"}, "error: a value is required for '--engines <ENGINES>'"},
      {{"zul", "--quiet=yes"}, "error: unexpected value 'yes' for '--quiet' found; no more were expected"},
      {{"zul", "-q=yes"}, "error: unexpected value 'yes' for '--quiet' found"},
      {{"zul", "--updat"}, "error: unexpected argument '--updat' found\n\n  tip: a similar argument exists: '--update'"},
      {{"zul", "--node-polcy=lts"}, "error: unexpected argument '--node-polcy' found\n\n  tip: a similar argument "
                                    "exists: '--node-policy'"},
      {{"zul", "--zzzzzz"}, "error: unexpected argument '--zzzzzz' found\n\nUsage:"},
      {{"zul", "--=x"}, "error: unexpected argument '--=x' found\n\nUsage:"},
      {{"zul", "-qx"}, "error: unexpected argument '-x' found"},
      {{"zul", "node"}, "error: unexpected argument 'node' found"},
      {{"zul", "--", "-q"}, "error: unexpected argument '-q' found"},
  };
  for (const auto& [argv, expected] : cases) {
    std::string text = error_of(argv);
    // Each row has an element after the program path, so argv[1] exists and helps to find the
    // failing row.
    EXPECT_THAT(text, StartsWith("error: ")) << argv[1];
    EXPECT_THAT(text, HasSubstr(expected));
    // The closing usage lines are the same for each error and follow any list of values or tip.
    EXPECT_THAT(text, ::testing::EndsWith("\n\nUsage: zul [OPTIONS]\n\nFor more information, try '--help'.\n"));
  }
}

}  // namespace
}  // namespace zul::cli
