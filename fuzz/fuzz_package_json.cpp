// package.json as the command loads, writes and sorts it: the two readings
// (typed fields alone, and with the document kept) agree; the text written
// back in the detected indent loads as the same document; the sorted text
// loads and sorts into itself. (The fields of the written text are not
// compared: they decode lone surrogate escapes to U+FFFD, so two keys the
// document keeps apart may meet in a field's map, the later one winning.)

#include <string>

#include "fuzz.h"
#include "json_tree.h"
#include "zul/json/indent.h"
#include "zul/json/read.h"
#include "zul/json/writer.h"
#include "zul/project/key_order.h"
#include "zul/project/package_json.h"
#include "zul/project/project_files.h"

using namespace zul;

namespace {

struct Loaded {
  project::PackageJson manifest;
  json::tree::Value document;
};

// As load_package_json reads a file's text.
json::Result<Loaded> load(const std::string& text) {
  return json::read(text, [](json::Value root) -> json::Result<Loaded> {
    auto manifest = project::read_package_json(root);
    if (!manifest) return std::unexpected(std::move(manifest.error()));
    return Loaded{std::move(*manifest), json::to_tree(root)};
  });
}

bool same_fields(const project::PackageJson& a, const project::PackageJson& b) {
  auto engines = [](const auto& x, const auto& y) { return x.has_value() == y.has_value() && (!x || *x == *y); };
  return a.name == b.name && a.version == b.version && engines(a.engines, b.engines) &&
         a.dependencies == b.dependencies && a.devDependencies == b.devDependencies &&
         a.optionalDependencies == b.optionalDependencies && a.workspaces == b.workspaces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(fuzz::as_text(data, size));
  auto loaded = load(text);
  auto fields = project::parse_package_json(text);
  ZUL_FUZZ_CHECK(loaded.has_value() == fields.has_value(), "the two readings disagree");
  if (!loaded) {
    ZUL_FUZZ_CHECK(loaded.error().message() == fields.error().message(),
                   loaded.error().message() + " / " + fields.error().message());
    return 0;
  }
  ZUL_FUZZ_CHECK(same_fields(loaded->manifest, *fields), "the two readings give different fields");

  const std::string written = project::render_with_detected_indent(loaded->document, text);
  auto again = load(written);
  ZUL_FUZZ_CHECK(again, "written text does not load: " + again.error().message() + "\n" + written);
  ZUL_FUZZ_CHECK(fuzz::same(again->document, loaded->document), "written differently:\n" + written);

  const std::string sorted = project::render_sorted_package(loaded->document);
  auto reloaded = load(sorted);
  ZUL_FUZZ_CHECK(reloaded, "sorted text does not load: " + reloaded.error().message() + "\n" + sorted);
  ZUL_FUZZ_CHECK(project::render_sorted_package(reloaded->document) == sorted, "sorting again changes:\n" + sorted);
  auto by_text = project::sort_package_keys(text);
  ZUL_FUZZ_CHECK(by_text && *by_text == sorted, "sorting the text differs:\n" + sorted);
  return 0;
}
