/*
 * Turns JSON text into a flat list of nodes in reading order, and holds the accessors and text
 * helpers that go with it. Builder descends recursively, adding a node for each key and value
 * while a stack of open containers collects their counts; closing a container fills in its size,
 * its end and the index after its subtree. The first error stops the descent, and truncate then
 * makes the partial list consistent. Scalars store no end offset, so end_offset works it out from
 * the text or from the header before a decoded string.
 */
#include "zul/json/document.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "zul/text/utf8.h"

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

// The end of the well-formed number that starts at i.
std::size_t number_end(std::string_view t, std::size_t i) {
  // Nothing is validated here: the builder has already accepted the number, so taking digits
  // greedily stops exactly at its end.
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

// Bytes at which a string's fast scan stops: the quote, the backslash, control
// characters, and the first byte of a non-ASCII sequence, which is validated.
constexpr std::array<bool, 256> kStringStop = [] {
  std::array<bool, 256> stop{};
  for (std::size_t c = 0; c < 256; ++c) stop[c] = c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
  return stop;
}();

// In the header of a decoded string: it held a lone surrogate escape.
constexpr std::uint32_t kLoneSurrogateFlag = 1u << 31;

// UTF-8 encoding, applied to surrogates too (which UTF-8 itself excludes):
// a lone surrogate escape keeps its code point this way.
void append_code_point(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // A lone surrogate takes this branch: D800 becomes ED A0 80, the pattern that
    // replace_surrogates looks for.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Turns each encoded surrogate (ED A0..BF xx; the text itself, being UTF-8,
// never holds one) into U+FFFD, which has the same length.
void replace_surrogates(char* s, std::size_t len) {
  for (std::size_t i = 0; i + 2 < len; ++i) {
    // ED followed by a byte below A0 is an ordinary character (U+D000 to U+D7FF) and stays. ED is
    // never a continuation byte, so a match always starts a sequence.
    if (static_cast<unsigned char>(s[i]) == 0xED && static_cast<unsigned char>(s[i + 1]) >= 0xA0) {
      s[i] = static_cast<char>(0xEF);
      s[i + 1] = static_cast<char>(0xBF);
      s[i + 2] = static_cast<char>(0xBD);
      i += 2;
    }
  }
}

// A number ready to be stored in a node: bits is the raw 64-bit pattern of the unsigned, signed or
// float value that kind names.
struct Number {
  Kind kind;
  std::uint64_t bits;
};

// from_chars reports underflow and overflow alike: the number underflows when
// its first significant digit, exponent applied, stands below the units.
bool underflows(std::string_view text) {
  std::size_t i = text[0] == '-' ? 1 : 0;
  long long integer_digits = 0;
  long long leading_zeros = 0;  // before the first significant digit
  bool significant = false;
  bool point = false;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      point = true;
      continue;
    }
    if (!point) ++integer_digits;
    // Zeros on both sides of the point count, so 0.00123 has three.
    if (!significant && text[i] == '0') ++leading_zeros;
    if (text[i] != '0') significant = true;
  }
  if (!significant) return true;
  long long exponent = 0;
  bool negative = false;
  if (i < text.size()) {
    ++i;
    negative = text[i] == '-';
    if (text[i] == '+' || text[i] == '-') ++i;
    // The exponent stops growing once it reaches 10^12, which keeps it from overflowing however
    // many digits follow. Digit counts are far smaller, as the text is under 256 MiB, so the sign
    // of the result is unaffected.
    for (; i < text.size(); ++i)
      if (exponent < 1'000'000'000'000) exponent = exponent * 10 + (text[i] - '0');
  }
  // This is the power of ten of the first significant digit. 0.00123e-400 gives 1 - 1 - 3 - 400 =
  // -403, an underflow; 12e400 gives 2 - 1 - 0 + 400 = 401, an overflow.
  return integer_digits - 1 - leading_zeros + (negative ? -exponent : exponent) < 0;
}

// A number in JSON syntax as the document keeps it (see document.h), correctly
// rounded; nothing when it is too large for a float.
std::optional<Number> read_number(std::string_view text, bool integer) {
  const char* first = text.data();
  const char* last = first + text.size();
  // An integer that does not fit falls through to the float conversion below: 18446744073709551615
  // stays unsigned, while one more becomes a float.
  if (integer && text[0] != '-') {
    std::uint64_t u;
    if (std::from_chars(first, last, u).ec == std::errc()) return Number{Kind::Unsigned, u};
  } else if (integer) {
    std::int64_t i;
    // Zero can only come from -0 here; a signed integer would lose its sign, so it goes on to
    // become the float -0.0.
    if (std::from_chars(first, last, i).ec == std::errc() && i != 0)
      return Number{Kind::Signed, static_cast<std::uint64_t>(i)};
  }
  double d = 0;
  if (std::from_chars(first, last, d).ec == std::errc::result_out_of_range) {
    if (!underflows(text)) return std::nullopt;
    d = text[0] == '-' ? -0.0 : 0.0;
  }
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return Number{Kind::Float, bits};
}

}  // namespace

bool Value::borrowed(const detail::Node& n) const {
  std::string_view text = doc_->text_;
  // A borrowed string starts after its opening quote, so its pointer is past the first byte of the
  // text. A decoded one points into an allocation of its own.
  return n.v.s > text.data() && n.v.s <= text.data() + text.size();
}

// Valid only for a string that is not borrowed: it reads the four bytes that string() wrote just
// before the characters.
std::uint32_t Value::decoded_header(const detail::Node& n) {
  std::uint32_t header;
  std::memcpy(&header, n.v.s - sizeof header, sizeof header);
  return header;
}

std::string_view Value::as_exact_string() const {
  const detail::Node& n = node();
  // The exact form directly follows the UTF-8 form and has the same length, because a surrogate
  // and U+FFFD both take three bytes.
  if (!borrowed(n) && (decoded_header(n) & kLoneSurrogateFlag) != 0) return {n.v.s + n.size(), n.size()};
  return as_string();
}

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
      // The stored size leaves out the two quotes, which are added back here.
      if (borrowed(n)) return n.begin + 2 + n.size();
      return decoded_header(n) & ~kLoneSurrogateFlag;
    }
    case Kind::Array:
    case Kind::Object: return n.v.c.end;
  }
  return n.begin;
}

// Reads the text byte by byte into the node list. Errors carry the messages
// and positions of the conventional reader: an error found on looking at a
// byte counts that byte as read, one found at the end of the text stands there.
class Builder {
 public:
  static Document read(std::string_view text, bool streaming);

 private:
  // The document's text must be set before the builder is constructed, since t_ is copied from it.
  // The reservation is only a starting guess of one node per 16 bytes.
  explicit Builder(Document& doc) : doc_(doc), t_(doc.text_) { doc_.nodes_.reserve(t_.size() / 16 + 4); }

  // Reads the text; on an error, keeps what came before it (see truncate).
  void run() {
    if (value()) {
      pos_ = skip_ws(pos_);
      // The stack is empty by now, so this error leaves the complete value in the document
      // untouched.
      if (pos_ < t_.size()) peek("trailing characters", pos_);
    }
    if (error_) {
      truncate();
      doc_.syntax_error_ = std::move(error_);
    }
  }

  // A container not yet closed. It is referred to by index because the node list may reallocate
  // while its contents are read, and its count reaches the node only in close or truncate.
  struct Open {
    std::uint32_t index;
    std::uint32_t count;
    bool object;
    bool pending_key;  // an object's key is in, its value not yet
  };

  std::size_t skip_ws(std::size_t i) const {
    while (i < t_.size() && is_ws(t_[i])) ++i;
    return i;
  }
  bool at_end(std::size_t i) const { return i >= t_.size(); }
  bool is_digit_at(std::size_t i) const { return i < t_.size() && t_[i] >= '0' && t_[i] <= '9'; }

  // Returns false so that a caller can record the error and give up in one statement. Each caller
  // passes that false upwards, so the first error is the one kept.
  bool fail(const char* text, std::size_t offset) {
    error_.emplace(text, doc_.position_of(offset));
    return false;
  }
  bool peek(const char* text, std::size_t offset) { return fail(text, offset + 1); }
  bool eof(const char* text) { return fail(text, t_.size()); }

  // Adds a node and counts it in the innermost open container. In {"a":1} the key raises the count
  // and sets pending_key, and the 1 only clears it, so the object has one member. The returned
  // reference holds only until the next push, which may reallocate the list.
  detail::Node& push(Kind kind, std::size_t begin, std::size_t size = 0) {
    if (!stack_.empty()) {
      Open& top = stack_.back();
      if (!top.object) {
        ++top.count;
      } else if (top.pending_key) {
        top.pending_key = false;
      } else {
        ++top.count;  // a key: one more member
        top.pending_key = true;
      }
    }
    detail::Node& n = doc_.nodes_.emplace_back();
    n.v.u = 0;
    n.begin = static_cast<std::uint32_t>(begin);
    n.bits = static_cast<std::uint32_t>(kind) << 28 | static_cast<std::uint32_t>(size);
    return n;
  }

  // Marks what is still open as truncated and drops a key whose value never came.
  void truncate() {
    // Only the innermost container can be waiting for a value, since a nested container is itself
    // the value that its parent's key was waiting for. Such a key is the last node, so removing it
    // keeps members in key and value pairs.
    if (!stack_.empty() && stack_.back().pending_key) {
      doc_.nodes_.pop_back();
      --stack_.back().count;
    }
    for (const Open& o : stack_) {
      detail::Node& n = doc_.nodes_[o.index];
      // The size bits are still zero because containers are pushed with size 0, so OR can set both
      // the flag and the count.
      n.bits |= (1u << 31) | o.count;
      n.v.c.end = static_cast<std::uint32_t>(t_.size());
      // Everything still open extends to the end of the list; without this, iterating a truncated
      // container would have no valid end. It must follow the removal of the key above.
      n.v.c.next = static_cast<std::uint32_t>(doc_.nodes_.size());
    }
    stack_.clear();
  }

  // Reads one value after any whitespace and leaves pos_ just behind it; what may follow is for
  // the caller to check. On false, error_ is set.
  bool value() {
    pos_ = skip_ws(pos_);
    if (at_end(pos_)) return eof("EOF while parsing a value");
    switch (t_[pos_]) {
      case 'n': return literal("null", Kind::Null, 0);
      case 't': return literal("true", Kind::Bool, 1);
      case 'f': return literal("false", Kind::Bool, 0);
      case '"': return string();
      case '[': return array();
      case '{': return object();
      default:
        if (t_[pos_] == '-' || is_digit_at(pos_)) return number();
        return peek("expected value", pos_);
    }
  }

  bool literal(std::string_view word, Kind kind, std::uint64_t payload) {
    const std::size_t begin = pos_;
    // Starts at 1 because the switch in value() has already matched the first letter. A longer
    // word such as "nullx" passes here, and the caller rejects the x.
    for (std::size_t k = 1; k < word.size(); ++k) {
      if (at_end(begin + k)) return eof("EOF while parsing a value");
      if (t_[begin + k] != word[k]) return peek("expected ident", begin + k);
    }
    pos_ = begin + word.size();
    push(kind, begin).v.u = payload;
    return true;
  }

  bool number() {
    const std::size_t begin = pos_;
    std::size_t i = begin;
    if (t_[i] == '-') {
      ++i;
      // At the end of the text there is no byte to count as read, hence fail here and peek on the
      // next line.
      if (at_end(i)) return fail("invalid number", i);
      if (!is_digit_at(i)) return peek("invalid number", i);
    }
    if (t_[i] == '0') {
      ++i;
      // A leading zero must stand alone: 0 and 0.5 are accepted, 01 is refused at the 1.
      if (is_digit_at(i)) return peek("invalid number", i);
    } else {
      while (is_digit_at(i)) ++i;
    }
    bool integer = true;
    // A fraction or an exponent needs at least one digit.
    auto digits = [&]() {
      if (at_end(i)) return eof("EOF while parsing a value");
      if (!is_digit_at(i)) return peek("invalid number", i);
      while (is_digit_at(i)) ++i;
      return true;
    };
    if (!at_end(i) && t_[i] == '.') {
      integer = false;
      ++i;
      if (!digits()) return false;
    }
    if (!at_end(i) && (t_[i] == 'e' || t_[i] == 'E')) {
      integer = false;
      ++i;
      if (!at_end(i) && (t_[i] == '+' || t_[i] == '-')) ++i;
      if (!digits()) return false;
    }
    pos_ = i;
    std::optional<Number> n = read_number(t_.substr(begin, i - begin), integer);
    // Reported right after the last digit with no further byte counted, so 1e999 alone fails at
    // column 5.
    if (!n) return fail("number out of range", i);
    push(n->kind, begin).v.u = n->bits;
    return true;
  }

  // Four hexadecimal digits at i, the code point in cp.
  bool hex4(std::size_t i, unsigned& cp) {
    cp = 0;
    for (std::size_t k = i; k < i + 4; ++k) {
      if (at_end(k)) return eof("EOF while parsing a string");
      const int h = hex_value(t_[k]);
      if (h < 0) return peek("invalid escape", k);
      cp = cp * 16 + static_cast<unsigned>(h);
    }
    return true;
  }

  // Whether an escaped trailing surrogate stands at i: the second half of a pair.
  bool trailing_surrogate_at(std::size_t i, unsigned& cp) const {
    // This only looks ahead and raises no error: if the escape is malformed or not a trailing
    // surrogate, the loop in string() reads it again and judges it there.
    if (i + 6 > t_.size() || t_[i] != '\\' || t_[i + 1] != 'u') return false;
    cp = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
      const int h = hex_value(t_[k]);
      if (h < 0) return false;
      cp = cp * 16 + static_cast<unsigned>(h);
    }
    return cp >= 0xDC00 && cp <= 0xDFFF;
  }

  // The run of bytes from i that need no attention in a string, non-ASCII
  // ones validated; false (with the error) on a byte that is not UTF-8.
  bool plain_run(std::size_t& i) {
    for (;;) {
      while (i < t_.size() && !kStringStop[static_cast<unsigned char>(t_[i])]) ++i;
      // Also returns true at the end of the text, a quote, a backslash or a control character; the
      // caller has to tell these apart.
      if (at_end(i) || static_cast<unsigned char>(t_[i]) < 0x80) return true;
      char32_t cp;
      const std::size_t len = text::decode(t_, i, cp);
      if (len == 0) return peek("invalid unicode code point", i);
      i += len;
    }
  }

  bool string() {
    const std::size_t begin = pos_;
    std::size_t i = begin + 1;
    if (!plain_run(i)) return false;
    if (!at_end(i) && t_[i] == '"') {  // no escapes: the text itself
      pos_ = i + 1;
      push(Kind::String, begin, i - begin - 1).v.s = t_.data() + begin + 1;
      return true;
    }
    // The buffer is reused from string to string to save allocations; assign discards the previous
    // contents and keeps the run already scanned.
    std::string& out = scratch_;
    out.assign(t_, begin + 1, i - begin - 1);
    bool lone_surrogate = false;
    for (;;) {
      if (at_end(i)) return eof("EOF while parsing a string");
      const char c = t_[i];
      if (c == '"') break;
      // plain_run stops only at the end, a quote, a backslash or a control character, so whatever
      // is left here is a control character.
      if (c != '\\') return peek("control character (\\u0000-\\u001F) found while parsing a string", i);
      if (at_end(i + 1)) return eof("EOF while parsing a string");
      const char e = t_[i + 1];
      i += 2;
      switch (e) {
        case '"':
        case '\\':
        case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp;
          if (!hex4(i, cp)) return false;
          i += 4;
          unsigned low;
          if (cp >= 0xD800 && cp <= 0xDBFF && trailing_surrogate_at(i, low)) {
            // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The low half's six bytes are then skipped as well.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
          } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // Either a leading half with no trailing one after it, or a trailing half on its own.
            // Both are accepted and kept as they are in the scratch text.
            lone_surrogate = true;
          }
          append_code_point(out, cp);
          break;
        }
        // i has already moved past the escape letter, so i - 1 points back at it.
        default: return peek("invalid escape", i - 1);
      }
      const std::size_t run = i;
      if (!plain_run(i)) return false;
      out.append(t_, run, i - run);
    }
    pos_ = i + 1;
    const auto end = static_cast<std::uint32_t>(pos_);
    const std::size_t len = out.size();
    // After the end offset (whose top bit flags a lone surrogate) the string
    // as UTF-8 and, with a lone surrogate, the exact string (see as_exact_string).
    auto copy = std::make_unique<char[]>(sizeof end + (lone_surrogate ? 2 * len : len));
    const std::uint32_t header = end | (lone_surrogate ? kLoneSurrogateFlag : 0);
    std::memcpy(copy.get(), &header, sizeof header);
    char* shown = copy.get() + sizeof header;
    std::memcpy(shown, out.data(), len);
    if (lone_surrogate) {
      // The exact copy is taken from the scratch text, so replacing surrogates in the first copy
      // leaves it intact.
      std::memcpy(shown + len, out.data(), len);
      replace_surrogates(shown, len);
    }
    push(Kind::String, begin, len).v.s = shown;
    // Moving the pointer does not move the buffer, so the node's address into it stays valid while
    // strings_ grows and when the document is moved.
    doc_.strings_.push_back(std::move(copy));
    return true;
  }

  bool open(Kind kind) {
    const std::size_t begin = pos_;
    // Checked before the push, so the refused bracket leaves no node: with 127 containers open,
    // the 128th fails.
    if (stack_.size() == kMaxDepth) return peek("recursion limit exceeded", begin);
    push(kind, begin);
    // Comes after push, which must count the new container in its parent and not in itself.
    stack_.push_back({static_cast<std::uint32_t>(doc_.nodes_.size() - 1), 0, kind == Kind::Object, false});
    pos_ = begin + 1;
    return true;
  }

  void close() {
    const Open o = stack_.back();
    stack_.pop_back();
    detail::Node& n = doc_.nodes_[o.index];
    n.bits |= o.count;
    // Steps over the closing bracket first, so the end offset is the byte after it.
    n.v.c.end = static_cast<std::uint32_t>(++pos_);
    // The next node to be added follows this whole subtree, which lets iteration jump over a
    // container without visiting its contents.
    n.v.c.next = static_cast<std::uint32_t>(doc_.nodes_.size());
  }

  bool array() {
    if (!open(Kind::Array)) return false;
    pos_ = skip_ws(pos_);
    if (at_end(pos_)) return eof("EOF while parsing a list");
    if (t_[pos_] != ']') {
      for (;;) {
        if (!value()) return false;
        pos_ = skip_ws(pos_);
        if (at_end(pos_)) return eof("EOF while parsing a list");
        if (t_[pos_] == ']') break;
        if (t_[pos_] != ',') return peek("expected `,` or `]`", pos_);
        pos_ = skip_ws(pos_ + 1);
        // Without this test, value() would report the bracket in [1,] as an unexpected value. If
        // the text ends after the comma, value() reports that itself.
        if (!at_end(pos_) && t_[pos_] == ']') return peek("trailing comma", pos_);
      }
    }
    close();
    return true;
  }

  bool object() {
    if (!open(Kind::Object)) return false;
    pos_ = skip_ws(pos_);
    if (at_end(pos_)) return eof("EOF while parsing an object");
    if (t_[pos_] != '}') {
      for (;;) {
        if (t_[pos_] != '"') return peek("key must be a string", pos_);
        // The key is pushed as an ordinary string node directly before its value, so a member's
        // value is always found at the key's index plus one.
        if (!string()) return false;
        pos_ = skip_ws(pos_);
        if (at_end(pos_)) return eof("EOF while parsing an object");
        if (t_[pos_] != ':') return peek("expected `:`", pos_);
        ++pos_;
        if (!value()) return false;
        pos_ = skip_ws(pos_);
        if (at_end(pos_)) return eof("EOF while parsing an object");
        if (t_[pos_] == '}') break;
        if (t_[pos_] != ',') return peek("expected `,` or `}`", pos_);
        pos_ = skip_ws(pos_ + 1);
        // The loop goes straight on to look at t_[pos_], so the end of the text must be ruled out
        // here; in array(), value() does that.
        if (at_end(pos_)) return eof("EOF while parsing a value");
        if (t_[pos_] == '}') return peek("trailing comma", pos_);
      }
    }
    close();
    return true;
  }

  Document& doc_;
  std::string_view t_;
  // The next byte to read; the helpers work on local offsets and move it only once a token has
  // been accepted.
  std::size_t pos_ = 0;
  std::vector<Open> stack_;
  std::string scratch_;  // a string with escapes, decoded
  std::optional<Error> error_;
};

Document Builder::read(std::string_view text, bool streaming) {
  Document doc;
  doc.text_ = text;
  doc.streaming_ = streaming;
  // The limit lets every string length and member count fit the 28 size bits, and keeps the top
  // bit of an end offset free for the surrogate flag. The refused document has no root and its
  // error has no position.
  if (text.size() > detail::Node::kSizeMask) {
    doc.syntax_error_.emplace("document too large");
    return doc;
  }
  Builder builder(doc);
  builder.run();
  return doc;
}

std::expected<Document, Error> parse(std::string_view text) {
  Document doc = Builder::read(text, false);
  if (doc.syntax_error()) return std::unexpected(*doc.syntax_error());
  return doc;
}

Document read_document(std::string_view text) { return Builder::read(text, true); }

std::string format_float(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string out;
  // signbit is used because -0.0 < 0 is false, and the sign of a negative zero must be kept.
  if (std::signbit(value)) {
    out += '-';
    value = -value;
  }
  if (value == 0) return out + "0.0";
  char buf[32];
  // With no precision given, to_chars yields the fewest digits that read back as the same value;
  // the code below only rearranges them.
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  std::size_t e_at = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_at))
    if (c != '.') digits += c;
  int exponent = 0;
  std::string_view exp_text = sci.substr(e_at + 1);
  // from_chars does not accept a leading plus sign, which to_chars writes for exponents that are
  // not negative.
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  const int length = static_cast<int>(digits.size());
  const int kk = exponent + 1;  // the decimal point sits after kk digits
  const int k = kk - length;
  // 250 arrives as 2.5e+02: digits "25", kk = 3, k = 1, so one zero is added and the result is
  // 250.0. 1e15 has kk = 16 and stays plain; 1e16 goes to the exponent form.
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    // The point falls inside the digits: 2.5 has kk = 1 and splits after the first one.
    out += digits.substr(0, static_cast<std::size_t>(kk));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    // 2.5e-04 has kk = -3, so three zeros follow the point: 0.00025. The smallest power of ten
    // written this way is 0.00001, and 1e-6 takes the exponent form.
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
