/*
 * Renders a JSON tree as indented text with one member or element per line. render_pretty owns the
 * output string and lends it to a PrettyWriter, whose write picks the overload for the value's
 * type and recurses into containers with the level raised by one. Strings, floats and integers are
 * appended by the free functions. The output ends in a newline.
 */
#include "zul/json/writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "zul/json/document.h"

namespace zul::json {

namespace {

void append_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // Start of the stretch not yet copied. Bytes that need no escape just extend it, and it is
  // flushed before each escape and once at the end.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c != 0xED) continue;
    // A lone surrogate, kept as read (see Value::as_exact_string), goes back
    // to its escape; ED otherwise begins a character of its own.
    const bool surrogate = c == 0xED && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0xA0;
    if (c == 0xED && !surrogate) continue;
    out.append(text, run, i - run);
    run = i + 1;
    if (surrogate) {
      const unsigned cp = 0xD000 | (static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6 |
                          (static_cast<unsigned char>(text[i + 2]) & 0x3F);
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xF];
      i += 2;
      run = i + 1;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text, run);
  out += '"';
}

// The shortest digits that read back; with Plus a positive exponent gets
// its sign ("1e+16").
void append_float(std::string& out, double value, ExponentSign exponent_sign) {
  // The reader refuses non-finite numbers; keep the output JSON regardless.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  const std::string text = format_float(value);
  const std::size_t e = text.find('e');
  // A negative exponent has its sign already: 1e16 becomes 1e+16, but 1e-6 stays as it is.
  if (exponent_sign == ExponentSign::Plus && e != std::string::npos && text[e + 1] != '-') {
    out.append(text, 0, e + 1);
    out += '+';
    out.append(text, e + 1);
  } else {
    out += text;
  }
}

template <class Integer>
void append_integer(std::string& out, Integer value) {
  // The longest 64-bit integers, signed or unsigned, take 20 characters, so to_chars cannot run
  // out of room.
  char buffer[24];
  const char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, static_cast<std::size_t>(end - buffer));
}

// Keeps a reference to the output and a view of the unit, so both must outlive the writer.
class PrettyWriter {
 public:
  PrettyWriter(std::string& out, std::string_view unit, ExponentSign exponent_sign)
      : out_(out), unit_(unit), exponent_sign_(exponent_sign) {}

  void write(const tree::Value& value, std::size_t level) {
    std::visit([&](const auto& v) { write_one(v, level); }, value.data);
  }

 private:
  void write_one(std::nullptr_t, std::size_t) { out_ += "null"; }
  void write_one(bool b, std::size_t) { out_ += b ? "true" : "false"; }
  void write_one(std::uint64_t n, std::size_t) { append_integer(out_, n); }
  void write_one(std::int64_t n, std::size_t) { append_integer(out_, n); }
  void write_one(double d, std::size_t) { append_float(out_, d, exponent_sign_); }
  void write_one(const std::string& s, std::size_t) { append_string(out_, s); }

  void write_one(const tree::Array& array, std::size_t level) {
    // Returns before any newline is written, which keeps an empty array on one line.
    if (array.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    bool first = true;
    for (const tree::Value& element : array) {
      separate(first, level + 1);
      write(element, level + 1);
    }
    close(level, ']');
  }

  void write_one(const tree::Object& object, std::size_t level) {
    if (object.empty()) {
      out_ += "{}";
      return;
    }
    out_ += '{';
    bool first = true;
    for (const tree::Member& member : object) {
      separate(first, level + 1);
      append_string(out_, member.key);
      out_ += ": ";
      write(member.value, level + 1);
    }
    close(level, '}');
  }

  // Writes the comma before an element rather than after it, so none trails the last one.
  void separate(bool& first, std::size_t level) {
    if (!first) out_ += ',';
    first = false;
    newline(level);
  }

  void close(std::size_t level, char bracket) {
    newline(level);
    out_ += bracket;
  }

  void newline(std::size_t level) {
    out_ += '\n';
    for (std::size_t i = 0; i < level; ++i) out_ += unit_;
  }

  std::string& out_;
  std::string_view unit_;
  ExponentSign exponent_sign_;
};

}  // namespace

std::string render_pretty(const tree::Value& value, std::string_view unit, ExponentSign exponent_sign) {
  std::string out;
  PrettyWriter(out, unit, exponent_sign).write(value, 0);
  out += '\n';
  return out;
}

}  // namespace zul::json
