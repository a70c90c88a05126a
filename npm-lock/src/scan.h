#pragma once
// The two ways a package-lock.json text is read. parse_npm_lockfile tries the
// scan first and reads strictly only when the scan gives up; the tests hold
// the two side by side.

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "zul/npm_lock/npm_lock.h"

namespace zul::npm_lock::detail {

// One pass over a text in the shape npm writes, building the records as it
// goes, with no document in between. Nothing when the text holds anything
// that the strict reader might read differently or refuse (escapes in a text
// that is kept, numbers with exponents, repeated fields, shapes of the wrong
// type, nesting near the limit, bytes that are not UTF-8, ...).
// `text` is the text that the model keeps; the records borrow from it, and
// their engines values are added to `engines`. The pages of the text that
// have been read are released as the scan goes.
std::optional<NpmLock::Raw> scan_npm_lockfile(const common::SharedText& text, std::deque<common::Engines>& engines);

// The strict reader alone: a whole JSON document, then the records.
std::expected<NpmLock, NpmLockError> read_npm_lockfile_strictly(common::SharedText text);

}  // namespace zul::npm_lock::detail
