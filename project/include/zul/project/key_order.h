#pragma once
// The fixed key order of a sorted package.json and the rules that tidy the
// values of some of its keys.

#include <array>
#include <expected>
#include <string>
#include <string_view>

#include "zul/json/document.h"
#include "zul/json/tree.h"

namespace zul::project {

// Top-level keys in output order; a key matches only byte for byte.
inline constexpr std::array<std::string_view, 140> PACKAGE_KEY_ORDER = {
    // 0-9
    "$schema", "name", "displayName", "version", "stableVersion",
    "gitHead", "private", "description", "categories", "keywords",
    // 10-19
    "homepage", "bugs", "license", "author", "maintainers",
    "contributors", "repository", "funding", "donate", "sponsor",
    // 20-29
    "qna", "publisher", "man", "style", "example",
    "examplestyle", "assets", "bin", "source", "directories",
    // 30-39
    "workspaces", "binary", "files", "os", "cpu",
    "libc", "type", "sideEffects", "main", "module",
    // 40-49
    "browser", "types", "typings", "typesVersions", "typeScriptVersion",
    "typesPublisherContentHash", "react-native", "svelte", "unpkg", "jsdelivr",
    // 50-59
    "jsnext:main", "umd", "umd:main", "es5", "esm5",
    "fesm5", "es2015", "esm2015", "fesm2015", "es2020",
    // 60-69
    "esm2020", "fesm2020", "esnext", "imports", "exports",
    "publishConfig", "scripts", "betterScripts", "wireit", "dependencies",
    // 70-79
    "devDependencies", "dependenciesMeta", "peerDependencies", "peerDependenciesMeta", "optionalDependencies",
    "bundledDependencies", "bundleDependencies", "resolutions", "overrides", "husky",
    // 80-89
    "simple-git-hooks", "vite-staged", "lint-staged", "nano-staged", "pre-commit",
    "commitlint", "l10n", "contributes", "activationEvents", "extensionPack",
    // 90-99
    "extensionDependencies", "extensionKind", "icon", "badges", "galleryBanner",
    "preview", "markdown", "napi", "flat", "config",
    // 100-109
    "nodemonConfig", "browserify", "babel", "browserslist", "xo",
    "prettier", "eslintConfig", "eslintIgnore", "standard", "npmpkgjsonlint",
    // 110-119
    "npmPackageJsonLintConfig", "npmpackagejsonlint", "release", "auto-changelog", "remarkConfig",
    "stylelint", "typescript", "typedoc", "tshy", "tsdown",
    // 120-129
    "size-limit", "ava", "jest", "jest-junit", "jest-stare",
    "mocha", "nyc", "c8", "tap", "tsd",
    // 130-139
    "typeCoverage", "oclif", "languageName", "preferGlobal", "devEngines",
    "engines", "engineStrict", "volta", "packageManager", "pnpm",
};

// `object` with its listed members first, in key order and with their value
// rules applied, then the unlisted ones by key bytes, those starting with "_"
// last.
json::tree::Object sort_package_object(json::tree::Object object);

// The sorted text of a package.json document, two spaces per level, ending
// with one line feed: an object root goes through `sort_package_object`, any
// other value is printed as it is.
std::string render_sorted_package(json::tree::Value document);

// Reads `text` (one JSON value, an optional byte-order mark first) and
// returns its sorted form, the byte-order mark kept.
std::expected<std::string, json::Error> sort_package_keys(std::string_view text);

}  // namespace zul::project
