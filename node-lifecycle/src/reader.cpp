/*
 * Reads a lifecycle JSON text into LifecycleData from the outside in: read_data hands the majors
 * to read_majors, which calls read_major for an entry, which calls read_release for a release. The
 * field tables give the JSON reader the names and their order, and it calls back with a field's
 * index, which a switch maps to a member. Errors are passed up as std::unexpected;
 * parse_lifecycle_data wraps them as Json, or reports Schema when the finished table has another
 * version.
 */
#include "zul/lifecycle/reader.h"

#include <utility>

#include "time_text.h"
#include "zul/json/read.h"

namespace zul::lifecycle {

namespace {

using json::Result;
using json::Value;

// The position in this list is the index read_data switches on, and the element order of the array
// form. The flag tells whether the field is required.
constexpr json::Field kDataFields[] = {{"schema_version", true}, {"fetched_at", true}, {"majors", true}};
constexpr json::Record kDataRecord{"LifecycleData", kDataFields, true};

// Thirteen fields, and the array form needs all of them in this order. A field added or moved here
// needs the same change in read_major's switch, whose default takes whatever index has no case.
constexpr json::Field kMajorFields[] = {
    {"major", true},          {"status", true},         {"lts_codename", false},
    {"start", true},          {"lts_start", false},     {"maintenance_start", false},
    {"end", true},            {"lowest", true},         {"highest", true},
    {"npm_at_lowest", true},  {"npm_at_highest", true}, {"npm_min_in_major", true},
    {"releases", true},
};
constexpr json::Record kMajorRecord{"MajorInfo", kMajorFields, true};

constexpr json::Field kReleaseFields[] = {{"version", true}, {"npm", true}, {"date", true}};
constexpr json::Record kReleaseRecord{"ReleaseEntry", kReleaseFields, true};

Result<Date> read_date(Value v) {
  auto text = json::read_string(v);
  if (!text) return std::unexpected(std::move(text.error()));
  auto date = parse_date(*text);
  // A text that is no date becomes a JSON error reported for `v`, just like a value of the wrong
  // type, so callers deal with one error type.
  if (!date) return std::unexpected(json::custom_error(v, std::move(date.error())));
  return *date;
}

Result<DateTime> read_date_time(Value v) {
  auto text = json::read_string(v);
  if (!text) return std::unexpected(std::move(text.error()));
  auto instant = detail::parse_rfc3339(*text);
  if (!instant) return std::unexpected(json::custom_error(v, std::move(instant.error())));
  return *instant;
}

Result<semver::Version> read_version(Value v) {
  auto text = json::read_string(v);
  if (!text) return std::unexpected(std::move(text.error()));
  auto version = semver::Version::parse(*text);
  if (!version) return std::unexpected(json::custom_error(v, std::move(version.error())));
  return std::move(*version);
}

Result<std::string> read_text(Value v) {
  auto text = json::read_string(v);
  if (!text) return std::unexpected(std::move(text.error()));
  return std::string(*text);
}

Result<LifecycleStatus> read_status(Value v) {
  auto index = json::read_unit_variant(v, kLifecycleStatusTexts);
  if (!index) return std::unexpected(std::move(index.error()));
  // The index is a place in kLifecycleStatusTexts, so the cast is right only while that list
  // follows the enum's order.
  return static_cast<LifecycleStatus>(*index);
}

// Stores a field reader's value into `slot`.
template <class T>
Result<void> assign(T& slot, Result<T> value) {
  // On failure the slot keeps its old value and the error goes on to the record reader.
  if (!value) return std::unexpected(std::move(value.error()));
  slot = std::move(*value);
  return {};
}

Result<ReleaseEntry> read_release(Value v) {
  ReleaseEntry entry;
  auto done = json::read_record(v, kReleaseRecord, [&](std::size_t field, Value f) -> Result<void> {
    switch (field) {
      case 0: return assign(entry.version, read_version(f));
      case 1: return assign(entry.npm, read_version(f));
      default: return assign(entry.date, read_date(f));
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return entry;
}

Result<MajorInfo> read_major(Value v) {
  MajorInfo info;
  auto done = json::read_record(v, kMajorRecord, [&](std::size_t field, Value f) -> Result<void> {
    switch (field) {
      case 0: return assign(info.major, json::read_u32(f));
      case 1: return assign(info.status, read_status(f));
      // A missing optional field leaves the member's initial empty optional; a null is read as
      // absent too.
      case 2: return assign(info.lts_codename, json::read_optional(f, read_text));
      case 3: return assign(info.start, read_date(f));
      case 4: return assign(info.lts_start, json::read_optional(f, read_date));
      case 5: return assign(info.maintenance_start, json::read_optional(f, read_date));
      case 6: return assign(info.end, read_date(f));
      case 7: return assign(info.lowest, read_version(f));
      case 8: return assign(info.highest, read_version(f));
      case 9: return assign(info.npm_at_lowest, read_version(f));
      case 10: return assign(info.npm_at_highest, read_version(f));
      case 11: return assign(info.npm_min_in_major, read_version(f));
      default:
        // Releases are kept in the order of the text. Sorting is not checked here, nor whether
        // lowest, highest and the npm fields agree with the list.
        return json::read_seq(f, [&](Value e) -> Result<void> {
          auto release = read_release(e);
          if (!release) return std::unexpected(std::move(release.error()));
          info.releases.push_back(std::move(*release));
          return {};
        });
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return info;
}

Result<std::map<std::uint32_t, MajorInfo>> read_majors(Value v) {
  std::map<std::uint32_t, MajorInfo> majors;
  auto done = json::read_map(v, [&](json::Member m) -> Result<void> {
    auto key = json::read_u32_key(m.key);
    if (!key) return std::unexpected(std::move(key.error()));
    // The entry's own `major` is not compared with the key; the two may differ, and the map goes
    // by the key.
    auto info = read_major(m.value);
    if (!info) return std::unexpected(std::move(info.error()));
    majors.insert_or_assign(*key, std::move(*info));  // a repeated key: the later entry wins
    return {};
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return majors;
}

Result<LifecycleData> read_data(Value v) {
  LifecycleData data;
  auto done = json::read_record(v, kDataRecord, [&](std::size_t field, Value f) -> Result<void> {
    switch (field) {
      case 0: return assign(data.schema_version, json::read_u32(f));
      case 1: return assign(data.fetched_at, read_date_time(f));
      default: return assign(data.majors, read_majors(f));
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return data;
}

}  // namespace

std::string SchemaError::debug() const { return "UnsupportedVersion { found: " + std::to_string(found) + " }"; }

std::string LifecycleDataError::message() const {
  if (const auto* schema = std::get_if<Schema>(&value)) {
    return "data file schema version " + std::to_string(schema->error.found) + " does not match supported " +
           std::to_string(kSupportedSchemaVersion);
  }
  return "invalid lifecycle data JSON";
}

std::optional<std::string> LifecycleDataError::cause() const {
  if (const auto* json = std::get_if<Json>(&value)) return json->error.message();
  return std::nullopt;
}

std::string LifecycleDataError::debug() const {
  if (const auto* schema = std::get_if<Schema>(&value)) return "Schema(" + schema->error.debug() + ")";
  // With Schema ruled out, the variant holds Json, so std::get does not throw.
  return "Json(" + std::get<Json>(value).error.debug() + ")";
}

std::expected<LifecycleData, LifecycleDataError> parse_lifecycle_data(const std::string& text) {
  auto data = json::read(text, read_data);
  if (!data) return std::unexpected(LifecycleDataError{LifecycleDataError::Json{std::move(data.error())}});
  // Checked last, so a text of version 2 that also lacks fetched_at is reported as Json, not
  // Schema.
  if (data->schema_version != kSupportedSchemaVersion) {
    return std::unexpected(LifecycleDataError{LifecycleDataError::Schema{SchemaError{data->schema_version}}});
  }
  // Moves the table out of the reader's result, whose error type differs from the one returned
  // here.
  return std::move(*data);
}

}  // namespace zul::lifecycle
