/*
 * Feeds JSON texts to parse_lifecycle_data and checks the table or the error that comes back. The
 * texts are assembled in layers: major_object makes one major, with_major and document wrap it
 * into a full file, and replace_once swaps a piece of a good text for a bad one. Some tests cover
 * what must be accepted, such as object form, array form, absent optional fields and repeated
 * keys; others cover the schema version and the texts refused as Json errors.
 */
#include "zul/lifecycle/reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace zul::lifecycle {
namespace {

using namespace std::chrono;
using ::testing::HasSubstr;

// Also the search text for replace_once when a case swaps out the first release, so major_object
// must contain it exactly as written.
constexpr std::string_view kRelease = R"({"version": "22.0.0", "npm": "10.5.1", "date": "2024-04-24"})";

// One major line in object form; `extra` goes in front of the fields and
// `drop` names fields to leave out.
std::string major_object(std::string_view extra = "", std::vector<std::string_view> drop = {}) {
  // The values are raw JSON, so texts carry their own quotes. The two releases use different
  // forms, the first an object and the second an array.
  const std::pair<std::string_view, std::string> fields[] = {
      {"major", "22"},
      {"status", R"("maintenance")"},
      {"lts_codename", R"("Jod")"},
      {"start", R"("2024-04-24")"},
      {"lts_start", R"("2024-10-29")"},
      {"maintenance_start", R"("2025-10-21")"},
      {"end", R"("2027-04-30")"},
      {"lowest", R"("22.0.0")"},
      {"highest", R"("22.1.0")"},
      {"npm_at_lowest", R"("10.5.1")"},
      {"npm_at_highest", R"("10.7.0")"},
      {"npm_min_in_major", R"("10.5.1")"},
      {"releases", "[" + std::string(kRelease) + R"(, ["22.1.0", "10.7.0-next.0+b.1", "2024-04-30"]])"},
  };
  std::string out = "{" + std::string(extra);
  bool first = true;  // `extra` brings its own trailing comma
  for (const auto& [name, value] : fields) {
    // Leaving a field out lets a test give it again through `extra` without a duplicate, or test
    // its absence.
    if (std::find(drop.begin(), drop.end(), name) != drop.end()) continue;
    if (!first) out += ", ";
    first = false;
    out += "\"" + std::string(name) + "\": " + value;
  }
  return out + "}";
}

// `majors` and `schema` are pasted in unquoted, so any JSON value can stand there, even one of the
// wrong type.
std::string document(std::string_view majors, std::string_view schema = "1") {
  return R"({"schema_version": )" + std::string(schema) +
         R"(, "fetched_at": "2026-08-31T06:27:16.133268367Z", "majors": )" + std::string(majors) + "}";
}

semver::Version v(std::string_view text) { return semver::Version::parse(text).value(); }

TEST(ParseLifecycleData, ReadsEveryFieldOfTheObjectForm) {
  auto data = parse_lifecycle_data(document("{\"22\": " + major_object() + "}"));
  ASSERT_TRUE(data.has_value()) << data.error().cause().value_or("");
  EXPECT_EQ(data->schema_version, 1u);
  // The nine digits of the fraction must survive as nanoseconds.
  EXPECT_EQ(data->fetched_at, sys_days{year{2026} / 8 / 31} + 6h + 27min + 16s + 133268367ns);
  ASSERT_EQ(data->majors.size(), 1u);
  const MajorInfo& m = data->majors.at(22);
  EXPECT_EQ(m.major, 22u);
  EXPECT_EQ(m.status, LifecycleStatus::Maintenance);
  EXPECT_EQ(m.lts_codename, "Jod");
  EXPECT_EQ(m.start, year{2024} / 4 / 24);
  EXPECT_EQ(m.lts_start, year{2024} / 10 / 29);
  EXPECT_EQ(m.maintenance_start, year{2025} / 10 / 21);
  EXPECT_EQ(m.end, year{2027} / 4 / 30);
  EXPECT_EQ(m.lowest, v("22.0.0"));
  EXPECT_EQ(m.highest, v("22.1.0"));
  EXPECT_EQ(m.npm_min_in_major, v("10.5.1"));
  ASSERT_EQ(m.releases.size(), 2u);
  EXPECT_EQ(m.releases[0], (ReleaseEntry{v("22.0.0"), v("10.5.1"), year{2024} / 4 / 24}));
  // The pre-release part and the build part both come back in the text.
  EXPECT_EQ(m.releases[1].npm.to_string(), "10.7.0-next.0+b.1");
}

TEST(ParseLifecycleData, ArrayFormsReadLikeObjects) {
  const auto object = parse_lifecycle_data(document("{\"22\": " + major_object() + "}"));
  ASSERT_TRUE(object.has_value());
  // The elements follow the order of the reader's field table. The releases swap their forms
  // compared with major_object, the second now being the object, so equality covers arrays and
  // objects at both places.
  const std::string major_array =
      R"([22, "maintenance", "Jod", "2024-04-24", "2024-10-29", "2025-10-21", "2027-04-30",
          "22.0.0", "22.1.0", "10.5.1", "10.7.0", "10.5.1",
          [["22.0.0", "10.5.1", "2024-04-24"], {"version": "22.1.0", "npm": "10.7.0-next.0+b.1", "date": "2024-04-30"}]])";
  const auto array = parse_lifecycle_data(R"([1, "2026-08-31T06:27:16.133268367Z", {"22": )" + major_array + "}]");
  ASSERT_TRUE(array.has_value()) << array.error().cause().value_or("");
  EXPECT_EQ(*array, *object);
}

TEST(ParseLifecycleData, SkipsUnknownKeysAndReadsMissingOrNullOptionalsAsAbsent) {
  // lts_start is dropped and given again as null, while the codename and maintenance_start are
  // missing altogether, so both ways of being absent are read. The nested `comment` value must be
  // skipped as a whole.
  const std::string major =
      major_object(R"("comment": {"a": [1, null, {"b": true}]}, "lts_start": null, )",
                   {"lts_codename", "lts_start", "maintenance_start"});
  // Whitespace before and after the document is accepted, unlike other trailing text.
  auto data = parse_lifecycle_data(" \n\t" + document("{\"22\": " + major + "}") + " \r\n ");
  ASSERT_TRUE(data.has_value()) << data.error().cause().value_or("");
  const MajorInfo& m = data->majors.at(22);
  EXPECT_FALSE(m.lts_codename.has_value());
  EXPECT_FALSE(m.lts_start.has_value());
  EXPECT_FALSE(m.maintenance_start.has_value());
  EXPECT_EQ(m.end, year{2027} / 4 / 30);
}

TEST(ParseLifecycleData, StatusTextsAndTheirGenericObjectForm) {
  struct Case {
    std::string_view json;
    LifecycleStatus want;
  };
  const Case cases[] = {
      {R"("pending")", LifecycleStatus::Pending},
      {R"("current")", LifecycleStatus::Current},
      {R"("active")", LifecycleStatus::Active},
      {R"("end-of-life")", LifecycleStatus::EndOfLife},
      {R"({"end-of-life": null})", LifecycleStatus::EndOfLife},
      {R"({"maintenance": null})", LifecycleStatus::Maintenance},
  };
  for (const auto& c : cases) {
    // The usual status is dropped because a second one would be a duplicate field error.
    const std::string major = major_object("\"status\": " + std::string(c.json) + ", ", {"status"});
    auto data = parse_lifecycle_data(document("{\"22\": " + major + "}"));
    ASSERT_TRUE(data.has_value()) << c.json << ": " << data.error().cause().value_or("");
    EXPECT_EQ(data->majors.at(22).status, c.want) << c.json;
  }
}

TEST(ParseLifecycleData, MajorsIterateByNumberAndALaterDuplicateKeyWins) {
  // Inserts after the opening brace. This first entry has a codename and the later one has none,
  // so an absent codename shows that the later entry won and that the two were not merged.
  const std::string nine = major_object().replace(1, 0, R"("comment": "first", )");
  const std::string later = major_object("", {"lts_codename"});
  auto data = parse_lifecycle_data(
      document("{\"10\": " + major_object() + ", \"9\": " + nine + ", \"9\": " + later + "}"));
  ASSERT_TRUE(data.has_value()) << data.error().cause().value_or("");
  std::vector<std::uint32_t> keys;
  for (const auto& [key, info] : data->majors) keys.push_back(key);
  // The text gives 10, 9, 9; the map sorts by number. Sorted as texts, "10" would come before "9".
  EXPECT_EQ(keys, (std::vector<std::uint32_t>{9, 10}));
  EXPECT_FALSE(data->majors.at(9).lts_codename.has_value());
}

TEST(ParseLifecycleData, SchemaVersionIsCheckedOnlyAfterAFullRead) {
  // The rest of this document is good, so the version is its only problem.
  auto wrong = parse_lifecycle_data(document("{\"22\": " + major_object() + "}", "2"));
  ASSERT_FALSE(wrong.has_value());
  ASSERT_TRUE(std::holds_alternative<LifecycleDataError::Schema>(wrong.error().value));
  EXPECT_EQ(wrong.error().message(), "data file schema version 2 does not match supported 1");
  EXPECT_EQ(wrong.error().cause(), std::nullopt);
  EXPECT_EQ(wrong.error().debug(), "Schema(UnsupportedVersion { found: 2 })");

  // Two problems at once, version 2 and no fetched_at: the missing field is reported, because the
  // version is looked at only once the record is complete.
  auto shape = parse_lifecycle_data(R"({"schema_version": 2, "majors": {}})");
  ASSERT_FALSE(shape.has_value());
  ASSERT_TRUE(std::holds_alternative<LifecycleDataError::Json>(shape.error().value));
  EXPECT_EQ(shape.error().message(), "invalid lifecycle data JSON");
  EXPECT_THAT(shape.error().cause().value_or(""), HasSubstr("missing field `fetched_at`"));
  // Column 35 is the brace that closes the document, the point where the field can no longer come.
  EXPECT_EQ(shape.error().debug(), "Json(Error(\"missing field `fetched_at`\", line: 1, column: 35))");
}

std::string with_major(std::string_view major) { return document("{\"22\": " + std::string(major) + "}"); }

std::string replace_once(std::string text, std::string_view from, std::string_view to) {
  // Replaces the first match only. If `from` is absent the check fails and replace then throws
  // std::out_of_range, so a case cannot pass by testing an unchanged text.
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(ParseLifecycleData, EveryShapeProblemIsAJsonErrorNamingIt) {
  const std::string good_major = major_object();
  const std::string good = with_major(good_major);
  struct Case {
    // Owned strings, because many of the texts are built from temporaries that a view would
    // outlive.
    std::string name;
    std::string text;
    std::string cause;  // a part of the JSON reader's message; empty: any
  };
  // When start and end are both missing, the one earlier in the field table is named. The 12- and
  // 14-element majors sit on either side of the required 13. 4294967296 is 2^32, one more than a
  // std::uint32_t holds, and 2027 is no leap year, so its February has no day 29. The quotes in
  // the pattern "maintenance" keep it from matching the maintenance_start name.
  const Case cases[] = {
      {"empty", "", ""},
      {"only whitespace", " \n ", ""},
      {"byte-order mark", "\xEF\xBB\xBF" + good, ""},
      {"a number", "42", "expected struct LifecycleData"},
      {"a text", R"("x")", "expected struct LifecycleData"},
      {"end missing", with_major(major_object("", {"end"})), "missing field `end`"},
      {"start and end missing", with_major(major_object("", {"start", "end"})), "missing field `start`"},
      {"field given twice", with_major(major_object(R"("start": "2024-04-24", )")), "duplicate field `start`"},
      {"12-element major", with_major(R"([22, "current", null, "2024-04-24", null, null, "2027-04-30",
                                          "22.0.0", "22.0.0", "10.5.1", "10.5.1", "10.5.1"])"),
       "invalid length 12, expected struct MajorInfo with 13 elements"},
      {"14-element major", with_major(R"([22, "current", null, "2024-04-24", null, null, "2027-04-30",
                                          "22.0.0", "22.0.0", "10.5.1", "10.5.1", "10.5.1", [], 1])"),
       ""},
      {"2-element table", R"([1, "2026-08-31T06:27:16Z"])", "expected struct LifecycleData with 3 elements"},
      {"2-element release", with_major(replace_once(good_major, kRelease, R"(["22.0.0", "10.5.1"])")),
       "expected struct ReleaseEntry with 3 elements"},
      {"release as a text", with_major(replace_once(good_major, kRelease, R"("22.0.0")")),
       "expected struct ReleaseEntry"},
      {"major as a number", document(R"({"22": 22})"), "expected struct MajorInfo"},
      {"capitalised status", replace_once(good, R"("maintenance")", R"("Maintenance")"),
       "unknown variant `Maintenance`, expected one of `pending`, `current`, `active`, `maintenance`, "
       "`end-of-life`"},
      {"null in a required field", replace_once(good, R"("end": "2027-04-30")", R"("end": null)"), ""},
      {"impossible day", replace_once(good, "2027-04-30", "2027-02-29"), ""},
      {"version with v", replace_once(good, R"("lowest": "22.0.0")", R"("lowest": "v22.0.0")"), ""},
      {"version missing a component", replace_once(good, R"("lowest": "22.0.0")", R"("lowest": "22.0")"), ""},
      {"fetched_at without zone", replace_once(good, "06:27:16.133268367Z", "06:27:16"), ""},
      {"negative major", replace_once(good, R"("major": 22)", R"("major": -1)"), ""},
      {"fractional major", replace_once(good, R"("major": 22)", R"("major": 22.5)"), ""},
      {"major over 32 bits", replace_once(good, R"("major": 22)", R"("major": 4294967296)"), ""},
      {"schema_version as text", replace_once(good, R"("schema_version": 1)", R"("schema_version": "1")"), ""},
      {"majors as an array", document("[" + good_major + "]"), ""},
      {"key with a letter", document("{\"22a\": " + good_major + "}"), ""},
      {"key with a leading zero", document("{\"022\": " + good_major + "}"), ""},
      {"key with a sign", document("{\"+22\": " + good_major + "}"), ""},
      {"key over 32 bits", document("{\"4294967296\": " + good_major + "}"), ""},
      {"key not a number", document("{\"x\": " + good_major + "}"), ""},
      // A minus sign makes no number of a key either.
      {"negative key", document("{\"-1\": " + good_major + "}"), "invalid value: expected key to be a number in quotes"},
      {"second document", good + " {}", ""},
      {"trailing text", good + "\nx", ""},
      {"lts_codename a number", replace_once(good, R"("Jod")", "7"), ""},
  };
  for (const auto& c : cases) {
    auto got = parse_lifecycle_data(c.text);
    // Leaves the test on an unexpected success, since error() may only be called on a failed
    // result.
    ASSERT_FALSE(got.has_value()) << c.name;
    EXPECT_TRUE(std::holds_alternative<LifecycleDataError::Json>(got.error().value)) << c.name;
    EXPECT_EQ(got.error().message(), "invalid lifecycle data JSON") << c.name;
    EXPECT_THAT(got.error().cause().value_or(""), HasSubstr(c.cause)) << c.name;
  }
}

}  // namespace
}  // namespace zul::lifecycle
