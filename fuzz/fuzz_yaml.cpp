// The YAML reader: every node of a document that reads can be visited and
// placed in an error; reading with repeated keys kept agrees with the strict
// reading; a float's plain text reads back as the same float.

#include <bit>
#include <cmath>
#include <string>

#include "fuzz.h"
#include "zul/yaml/document.h"
#include "zul/yaml/read.h"

using namespace zul;

namespace {

// Running totals for one document, passed by reference through the whole recursion: nodes also
// picks which nodes are placed in an error, and floats limits the round-trip checks.
struct Walk {
  std::size_t nodes = 0;
  std::size_t floats = 0;
};

void visit(yaml::Node n, std::size_t depth, Walk& walk) {
  // The root is at depth 0; items, keys and values are one level deeper than their container.
  ZUL_FUZZ_CHECK(depth <= 127, "deeper than the cap");
  ZUL_FUZZ_CHECK(n.line() >= 1 && n.column() >= 1, "a node without a position");
  ++walk.nodes;
  switch (n.kind()) {
    case yaml::Kind::Float: {
      const double v = n.as_float();
      // The counter moves before the finiteness test, so an infinity or a NaN also uses up one of
      // the eight checks. The cap bounds the cost, since each check parses another document.
      if (walk.floats++ < 8 && std::isfinite(v)) {
        const std::string plain = yaml::plain_float_text(v);
        auto back = yaml::parse(plain);
        // A whole number prints as an integer's text.
        const bool same = back && (back->root().kind() == yaml::Kind::Int
                                       ? static_cast<double>(back->root().as_int()) == v
                                       : back->root().kind() == yaml::Kind::Float &&
                                             std::bit_cast<std::uint64_t>(back->root().as_float()) ==
                                                 std::bit_cast<std::uint64_t>(v));
        ZUL_FUZZ_CHECK(same, std::string(n.text()) + " prints as " + plain);
      }
      break;
    }
    case yaml::Kind::Int:
    case yaml::Kind::Bool:
      (void)n.as_int();
      (void)n.as_bool();
      break;
    case yaml::Kind::Sequence:
      for (std::size_t i = 0; i < n.size(); ++i) visit(n.item(i), depth + 1, walk);
      break;
    case yaml::Kind::Mapping:
      for (std::size_t i = 0; i < n.size(); ++i) {
        visit(n.key(i), depth + 1, walk);
        visit(n.value(i), depth + 1, walk);
      }
      break;
    default:
      break;
  }
  // Runs after the children, so the count already includes them: a root sequence of 64 scalars is
  // tested at 65 and sampled.
  if (walk.nodes % 64 == 1) (void)yaml::invalid_type(n, "a map").message();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  auto strict = yaml::parse(text);
  auto kept = yaml::parse_keeping_duplicates(text);
  if (!kept) {
    ZUL_FUZZ_CHECK(!strict && strict.error().message() == kept.error().message(), kept.error().message());
    return 0;
  }
  // A repeated key is the one difference allowed between the two readings, so the strict one must
  // fail with that very message.
  if (kept->duplicate_key()) {
    ZUL_FUZZ_CHECK(!strict && strict.error().message() == kept->duplicate_key()->message(),
                   kept->duplicate_key()->message());
  } else {
    ZUL_FUZZ_CHECK(strict, strict.error().message());
  }
  Walk walk;
  // Walks the lenient document, which exists even where the strict reading refused a repeated key.
  visit(kept->root(), 0, walk);
  return 0;
}
