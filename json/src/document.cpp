#include "zul/json/document.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

// The vector paths load whole aligned blocks, which may reach past the end of
// the text (never past its page); the address sanitizer would flag those reads.
#if defined(__SSE2__) && !defined(__SANITIZE_ADDRESS__)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#include "zul/text/utf8.h"

static_assert(rapidjson::StreamTraits<rapidjson::StringStream>::copyOptimization,
              "the builder finds where strings and numbers begin from the stream's position");

namespace zul::json {

std::string Error::message() const {
  if (!position_) return text_;
  return text_ + " at line " + std::to_string(position_->line) + " column " +
         std::to_string(position_->column);
}

std::string Error::debug() const {
  Position p = position_.value_or(Position{0, 0});
  return "Error(" + debug_quote(text_) + ", line: " + std::to_string(p.line) + ", column: " +
         std::to_string(p.column) + ")";
}

namespace {

void append_hex(std::string& out, unsigned cp) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, cp, 16);
  out += "\\u{";
  out.append(buf, r.ptr);
  out += '}';
}

}  // namespace

std::string debug_quote(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          append_hex(out, c);
        } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0) {
          append_hex(out, static_cast<unsigned char>(s[i + 1]));  // C1 controls
          ++i;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

Position Document::position_of(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  std::string_view before = text_.substr(0, offset);
  std::size_t last = before.rfind('\n');
  std::size_t line_start = last == std::string_view::npos ? 0 : last + 1;
  std::size_t lines = static_cast<std::size_t>(std::count(before.begin(), before.begin() + line_start, '\n'));
  return {1 + lines, offset - line_start};
}

namespace {

constexpr std::size_t kMaxDepth = 127;

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// The end of the well-formed number that starts at i.
std::size_t number_end(std::string_view t, std::size_t i) {
  auto digits = [&] {
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  };
  if (i < t.size() && t[i] == '-') ++i;
  digits();
  if (i < t.size() && t[i] == '.') {
    ++i;
    digits();
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    digits();
  }
  return i;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::size_t Value::end_offset() const {
  const detail::Node& n = node();
  std::string_view text = doc_->text_;
  switch (n.kind()) {
    case Kind::Null: return n.begin + 4;
    case Kind::Bool: return n.begin + (n.v.u ? 4 : 5);
    case Kind::Unsigned:
    case Kind::Signed:
    case Kind::Float: return number_end(text, n.begin);
    case Kind::String: {
      if (n.v.s > text.data() && n.v.s <= text.data() + text.size()) return n.begin + 2 + n.size();
      std::uint32_t end;
      std::memcpy(&end, n.v.s - sizeof end, sizeof end);
      return end;
    }
    case Kind::Array:
    case Kind::Object: return n.v.c.end;
  }
  return n.begin;
}

// Builds the node list from the reader's events and turns its error codes into
// the conventional messages, positioned the way a reader that follows the text
// byte by byte reports them.
class Builder {
 public:
  using Ch = char;

  Builder(Document& doc, const rapidjson::StringStream& is) : doc_(doc), is_(is), text_(doc.text_) {
    doc_.nodes_.reserve(text_.size() / 16 + 4);
  }

  bool Null() { return literal(Kind::Null, 0, 4); }
  bool Bool(bool b) { return literal(Kind::Bool, b ? 1 : 0, b ? 4 : 5); }
  bool Uint(unsigned u) { return number(Kind::Unsigned, u); }
  bool Uint64(std::uint64_t u) { return number(Kind::Unsigned, u); }
  // The reader reports only negative numbers as signed; -0 is a float.
  bool Int(int i) { return Int64(i); }
  bool Int64(std::int64_t i) {
    if (i == 0) return Double(-0.0);
    return number(Kind::Signed, static_cast<std::uint64_t>(i));
  }
  bool Double(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    if (!number(Kind::Float, bits)) return false;
    if (!std::isfinite(d)) return fail("number out of range", doc_.position_of(number_end(text_, tell())));
    return true;
  }
  bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }

  // The reader scans strings and numbers on a copy of its stream and hands
  // them over before moving its own stream past them: the stream still stands
  // at their first byte, and their end is found in the text.
  bool String(const char* s, rapidjson::SizeType len, bool) {
    const std::uint32_t begin = tell();
    const char* content = text_.data() + begin + 1;
    // Escapes make the text longer than the string: the byte after the
    // string's length is then an unescaped quote only when there were none.
    const bool plain = content[len] == '"' && (len == 0 || content[len - 1] != '\\');
    std::uint32_t end = begin + 2 + len;
    if (!plain) {
      std::size_t i = begin + 1;
      while (text_[i] != '"') i += text_[i] == '\\' ? 2 : 1;
      end = static_cast<std::uint32_t>(i + 1);
    }
    detail::Node& n = push(Kind::String, begin, len);
    if (plain) {
      n.v.s = content;  // no escapes: the text itself
      return true;
    }
    auto copy = std::make_unique<char[]>(sizeof end + len);
    std::memcpy(copy.get(), &end, sizeof end);
    std::memcpy(copy.get() + sizeof end, s, len);
    n.v.s = copy.get() + sizeof end;
    doc_.strings_.push_back(std::move(copy));
    // The reader decodes a lone trailing surrogate escape into bytes that are
    // not UTF-8; such a string is refused.
    for (std::size_t i = 0; i + 1 < len; ++i) {
      if (static_cast<unsigned char>(s[i]) == 0xED && static_cast<unsigned char>(s[i + 1]) >= 0xA0)
        return lone_surrogate(begin, end);
    }
    return true;
  }
  bool Key(const char* s, rapidjson::SizeType len, bool copy) {
    if (!String(s, len, copy)) return false;
    stack_.back().pending_key = true;
    return true;
  }

  bool StartObject() { return open(Kind::Object); }
  bool StartArray() { return open(Kind::Array); }
  bool EndObject(rapidjson::SizeType) { return close(); }
  bool EndArray(rapidjson::SizeType) { return close(); }

  // Marks what is still open as truncated and drops a key whose value never came.
  void truncate() {
    if (!stack_.empty() && stack_.back().pending_key) {
      doc_.nodes_.pop_back();
      --stack_.back().count;
    }
    for (const Open& o : stack_) {
      detail::Node& n = doc_.nodes_[o.index];
      n.bits |= (1u << 31) | o.count;
      n.v.c.end = static_cast<std::uint32_t>(text_.size());
      n.v.c.next = static_cast<std::uint32_t>(doc_.nodes_.size());
    }
    stack_.clear();
  }

  const std::optional<Error>& own_error() const { return error_; }

  Error syntax(rapidjson::ParseErrorCode code, std::size_t o) const;

  static Document run(const std::string& text, bool streaming);

 private:
  struct Open {
    std::uint32_t index;
    std::uint32_t count;
    bool object;
    bool pending_key;
  };

  std::uint32_t tell() const { return static_cast<std::uint32_t>(is_.Tell()); }

  detail::Node& push(Kind kind, std::uint32_t begin, std::uint32_t size = 0) {
    if (!stack_.empty()) {
      Open& top = stack_.back();
      if (top.object) {
        if (top.pending_key) {
          top.pending_key = false;
        } else {
          ++top.count;  // a key: one more member
        }
      } else {
        ++top.count;
      }
    }
    detail::Node& n = doc_.nodes_.emplace_back();
    n.v.u = 0;
    n.begin = begin;
    n.bits = static_cast<std::uint32_t>(kind) << 28 | size;
    return n;
  }

  // null, true and false are read on the stream itself, which stands after them.
  bool literal(Kind kind, std::uint64_t payload, std::uint32_t length) {
    push(kind, tell() - length).v.u = payload;
    return true;
  }

  bool number(Kind kind, std::uint64_t payload) {
    push(kind, tell()).v.u = payload;
    return true;
  }

  bool open(Kind kind) {
    std::uint32_t begin = tell() - 1;
    if (stack_.size() == kMaxDepth) return fail("recursion limit exceeded", doc_.position_of(begin + 1));
    push(kind, begin);
    stack_.push_back({static_cast<std::uint32_t>(doc_.nodes_.size() - 1), 0, kind == Kind::Object, false});
    return true;
  }

  bool close() {
    Open o = stack_.back();
    stack_.pop_back();
    detail::Node& n = doc_.nodes_[o.index];
    n.bits |= o.count;
    n.v.c.end = tell();
    n.v.c.next = static_cast<std::uint32_t>(doc_.nodes_.size());
    return true;
  }

  bool fail(const char* text, Position at) {
    error_.emplace(text, at);
    return false;
  }

  // Finds the escape that decoded to a lone trailing surrogate.
  bool lone_surrogate(std::size_t begin, std::size_t end) {
    for (std::size_t i = begin + 1; i + 5 < end; ++i) {
      if (text_[i] != '\\') continue;
      if (text_[i + 1] != 'u') {
        ++i;
        continue;
      }
      unsigned cp = 0;
      for (std::size_t k = 2; k < 6; ++k) cp = cp * 16 + static_cast<unsigned>(hex_value(text_[i + k]));
      if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone leading surrogate in hex escape", doc_.position_of(i + 6));
      i += (cp >= 0xD800 && cp <= 0xDBFF) ? 11 : 5;
    }
    return fail("lone leading surrogate in hex escape", doc_.position_of(end));
  }

  Document& doc_;
  const rapidjson::StringStream& is_;
  std::string_view text_;
  std::vector<Open> stack_;
  std::optional<Error> error_;
};

Error Builder::syntax(rapidjson::ParseErrorCode code, std::size_t o) const {
  const std::size_t len = text_.size();
  auto at = [&](const char* text, std::size_t offset) { return Error(text, doc_.position_of(offset)); };
  // An error found on looking at the byte at o, which counts as read.
  auto peek = [&](const char* text, std::size_t offset) { return at(text, std::min(offset + 1, len)); };
  auto eof = [&](const char* text) { return at(text, len); };
  auto prev = [&](std::size_t offset) -> char {
    while (offset > 0) {
      --offset;
      if (!is_ws(text_[offset])) return text_[offset];
    }
    return '\0';
  };
  // A number that begins with 0 and goes on with a digit.
  auto leading_zero = [&]() {
    if (o >= len || o == 0 || text_[o] < '0' || text_[o] > '9' || text_[o - 1] != '0') return false;
    std::size_t start = o - 1;
    if (start > 0 && text_[start - 1] == '-') --start;
    return start == 0 || !is_number_char(text_[start - 1]);
  };

  using namespace rapidjson;
  switch (code) {
    case kParseErrorDocumentEmpty:
      return o >= len ? eof("EOF while parsing a value") : peek("expected value", o);
    case kParseErrorDocumentRootNotSingular:
      if (leading_zero()) return peek("invalid number", o);
      return peek("trailing characters", o);
    case kParseErrorObjectMissName:
      if (o >= len) return eof(prev(o) == '{' ? "EOF while parsing an object" : "EOF while parsing a value");
      if (text_[o] == '}') return peek("trailing comma", o);
      return peek("key must be a string", o);
    case kParseErrorObjectMissColon:
      return o >= len ? eof("EOF while parsing an object") : peek("expected `:`", o);
    case kParseErrorObjectMissCommaOrCurlyBracket:
      if (o >= len) return eof("EOF while parsing an object");
      if (leading_zero()) return peek("invalid number", o);
      return peek("expected `,` or `}`", o);
    case kParseErrorArrayMissCommaOrSquareBracket:
      if (o >= len) return eof("EOF while parsing a list");
      if (leading_zero()) return peek("invalid number", o);
      return peek("expected `,` or `]`", o);
    case kParseErrorValueInvalid: {
      char before = o > 0 ? text_[o - 1] : '\0';
      if (before == '-') return at("invalid number", std::min(o + 1, len));
      if (before >= 'a' && before <= 'z')  // inside null, true or false
        return o >= len ? eof("EOF while parsing a value") : peek("expected ident", o);
      char p = prev(o);
      if (o >= len) return eof(p == '[' ? "EOF while parsing a list" : "EOF while parsing a value");
      if (text_[o] == ']' && p == ',') return peek("trailing comma", o);
      return peek("expected value", o);
    }
    case kParseErrorNumberMissFraction:
    case kParseErrorNumberMissExponent:
      return o >= len ? eof("EOF while parsing a value") : peek("invalid number", o);
    case kParseErrorNumberTooBig: {
      return at("number out of range", number_end(text_, o));
    }
    case kParseErrorStringMissQuotationMark:
      if (o >= len) return eof("EOF while parsing a string");
      return peek("control character (\\u0000-\\u001F) found while parsing a string", o);
    case kParseErrorStringEscapeInvalid:
      if (text_[o] != '\\') return peek("control character (\\u0000-\\u001F) found while parsing a string", o);
      if (o + 1 >= len) return eof("EOF while parsing a string");
      return peek("invalid escape", o + 1);
    case kParseErrorStringUnicodeEscapeInvalidHex:
    case kParseErrorStringUnicodeSurrogateInvalid: {
      // o is the backslash of the first escape; walk the one or two escapes.
      std::size_t i = o + 2;
      for (int escape = 0; escape < 2; ++escape) {
        if (i + 4 > len) return eof("EOF while parsing a string");
        unsigned cp = 0;
        for (std::size_t k = 0; k < 4; ++k) {
          int h = hex_value(text_[i + k]);
          if (h < 0) return peek("invalid escape", i + k);
          cp = cp * 16 + static_cast<unsigned>(h);
        }
        i += 4;
        if (escape == 1) {
          if (cp < 0xDC00 || cp > 0xDFFF) return at("lone leading surrogate in hex escape", i);
          break;
        }
        // A leading surrogate must be followed by a second escape.
        for (char c : {'\\', 'u'}) {
          if (i >= len) return eof("EOF while parsing a string");
          if (text_[i] != c) return peek("unexpected end of hex escape", i);
          ++i;
        }
      }
      return peek("invalid escape", o);
    }
    case kParseErrorStringInvalidEncoding:
      return peek("invalid unicode code point", o);
    default:
      return peek("expected value", o);
  }
}

Document Builder::run(const std::string& text, bool streaming) {
  Document doc;
  doc.text_ = text;
  doc.streaming_ = streaming;
  if (text.size() > detail::Node::kSizeMask) {
    doc.syntax_error_.emplace("document too large");
    return doc;
  }
  rapidjson::StringStream is(text.c_str());
  Builder builder(doc, is);
  rapidjson::Reader reader;
  constexpr unsigned kFlags = rapidjson::kParseFullPrecisionFlag;
  rapidjson::ParseResult result = zul::text::is_utf8(text)
                                      ? reader.Parse<kFlags>(is, builder)
                                      : reader.Parse<kFlags | rapidjson::kParseValidateEncodingFlag>(is, builder);
  if (result.IsError()) {
    if (builder.own_error())
      doc.syntax_error_ = builder.own_error();
    else
      doc.syntax_error_ = builder.syntax(result.Code(), result.Offset());
    builder.truncate();
  } else if (is.Tell() < text.size()) {
    // The reader stops at a NUL byte as if the text ended there.
    doc.syntax_error_.emplace("trailing characters", doc.position_of(is.Tell() + 1));
  }
  return doc;
}

std::expected<Document, Error> parse(const std::string& text) {
  Document doc = Builder::run(text, false);
  if (doc.syntax_error()) return std::unexpected(*doc.syntax_error());
  return doc;
}

Document read_document(const std::string& text) { return Builder::run(text, true); }

std::string format_float(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string out;
  if (std::signbit(value)) {
    out += '-';
    value = -value;
  }
  if (value == 0) return out + "0.0";
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  std::size_t e_at = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_at))
    if (c != '.') digits += c;
  int exponent = 0;
  std::string_view exp_text = sci.substr(e_at + 1);
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  const int length = static_cast<int>(digits.size());
  const int kk = exponent + 1;  // the decimal point sits after kk digits
  const int k = kk - length;
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(kk));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return out;
}

}  // namespace zul::json
