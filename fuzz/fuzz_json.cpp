// The JSON reader and the pretty writer: the value and the stream readings
// of a text agree; every number reads as its text says (a float as strtod
// rounds it, an integer exactly); whatever reads writes out in any indent
// and reads back as the same value.

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "fuzz.h"
#include "json_tree.h"
#include "zul/json/document.h"
#include "zul/json/indent.h"
#include "zul/json/tree.h"
#include "zul/json/writer.h"

using namespace zul;

namespace {

// An integer as the reader gives it, against from_chars on its text.
template <class T>
void check_integer(const std::string& number, T value) {
  T oracle = 0;
  // from_chars rejects a minus sign for an unsigned T, reports overflow in ec and stops at the
  // first character that is no digit. Comparing end with the end of the text therefore catches a
  // number like 12e3 given as an integer, where the parse stops after 12.
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), oracle);
  ZUL_FUZZ_CHECK(ec == std::errc() && end == number.data() + number.size() && oracle == value,
                 number + " read as " + std::to_string(value));
}

// Walks the value depth first, one call per nesting level. The text must be the one v was parsed
// from, since v's offsets index into it.
void check_numbers(json::Value v, std::string_view text) {
  // The copy ends in a null byte, which strtod needs; a view into the text would run on into
  // whatever follows the number.
  const std::string number(text.substr(v.begin_offset(), v.end_offset() - v.begin_offset()));
  switch (v.kind()) {
    case json::Kind::Float: {
      const double oracle = std::strtod(number.c_str(), nullptr);
      ZUL_FUZZ_CHECK(std::isfinite(v.as_float()), number);
      // Compares bits rather than values, because == holds for 0.0 and -0.0 and would miss a lost
      // sign.
      ZUL_FUZZ_CHECK(std::bit_cast<std::uint64_t>(v.as_float()) == std::bit_cast<std::uint64_t>(oracle),
                     number + " read as " + json::format_float(v.as_float()) + ", strtod gives " +
                         json::format_float(oracle));
      break;
    }
    case json::Kind::Unsigned: check_integer(number, v.as_unsigned()); break;
    case json::Kind::Signed: check_integer(number, v.as_signed()); break;
    case json::Kind::Array:
      for (json::Value e : v.elements()) check_numbers(e, text);
      break;
    case json::Kind::Object:
      for (json::Member m : v.members()) check_numbers(m.value, text);
      break;
    default:
      break;
  }
}

json::tree::Value reread(const std::string& written) {
  auto doc = json::parse(written);
  // A failed check aborts, so doc holds a document on the next line.
  ZUL_FUZZ_CHECK(doc, "written text does not read: " + doc.error().message() + "\n" + written);
  return json::to_tree(*doc->root());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(fuzz::as_text(data, size));
  auto doc = json::parse(text);
  const json::Document stream = json::read_document(text);
  if (!doc) {
    // Has to come before the message comparison, which dereferences stream.syntax_error().
    ZUL_FUZZ_CHECK(stream.syntax_error(), "only the value reading fails: " + doc.error().message());
    ZUL_FUZZ_CHECK(stream.syntax_error()->message() == doc.error().message(),
                   doc.error().message() + " / " + stream.syntax_error()->message());
    return 0;
  }
  ZUL_FUZZ_CHECK(!stream.syntax_error() && stream.root(), "only the stream reading fails: " + stream.syntax_error()->message());

  const json::Value root = *doc->root();
  check_numbers(root, text);
  const json::tree::Value value = json::to_tree(root);
  ZUL_FUZZ_CHECK(fuzz::same(value, json::to_tree(*stream.root())), "the two readings differ");

  // Trees are compared, not texts, since the layout changes with the unit. The third unit is the
  // one detected in the input itself.
  for (const std::string& unit : {std::string("  "), std::string("\t"), json::detect_indent(text)}) {
    const std::string written = json::render_pretty(value, unit, json::ExponentSign::Bare);
    ZUL_FUZZ_CHECK(fuzz::same(reread(written), value), "written differently: " + written);
  }
  // The loop varies the indent with bare exponents; this varies the exponent sign at one indent.
  const std::string plus = json::render_pretty(value, "  ", json::ExponentSign::Plus);
  ZUL_FUZZ_CHECK(fuzz::same(reread(plus), value), "written differently: " + plus);
  return 0;
}
