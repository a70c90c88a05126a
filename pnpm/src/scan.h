#pragma once
// The two ways a pnpm-lock.yaml document is read. parse_pnpm_lockfile tries
// the scan first and reads with the YAML reader only when the scan gives up;
// the tests hold the two side by side.

#include <optional>
#include <string>
#include <string_view>

#include "zul/pnpm/lock.h"

namespace zul::pnpm::detail {

// One pass over a document in the block style that pnpm writes, straight into
// the records: mappings by indentation, one key a line, plain and single-quoted
// scalars, one-line flow mappings and sequences of scalars. Nothing (and `raw`
// left in any state) when the document holds anything else, or anything that
// the YAML reader might read differently or refuse: tabs, comments, anchors,
// tags, double quotes, block scalars and sequences, multi-line scalars,
// repeated keys, shapes of the wrong type, a version not given as a quoted
// text, a `packages` section after the `snapshots` one, ... The version text
// comes back as read; `snapshots` gets the keys and flags of the `snapshots`
// section (which only major 9 reads).
std::optional<std::string> scan_pnpm_document(std::string_view document, PnpmLockRaw& raw, SnapshotFlags& snapshots);

// The dialect of a version text, when it is one of the supported majors.
std::optional<PnpmDialect> dialect_of(std::string_view version);

// The YAML reader alone.
inline std::expected<PnpmLock, PnpmLockError> read_pnpm_lockfile_strictly(std::string text) {
  return read_pnpm_lockfile(std::move(text), false);
}

}  // namespace zul::pnpm::detail
