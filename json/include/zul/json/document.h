#pragma once
// Strict JSON reading into a compact, ordered, read-only document.
//
// Objects keep their members in the order read, duplicates included, so that
// each reader applies its own rule for a repeated key. Every value records the
// byte offsets where it begins and ends, from which error messages take their
// line and column. Strings without escapes borrow from the input text.
//
// Numbers are kept as the text says: a non-negative integer that fits 64 bits
// is unsigned, a negative one that fits is signed, anything else (a fraction,
// an exponent, an integer out of range, and -0) is a 64-bit float, correctly
// rounded (one too small for a float is zero, one too large an error).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zul::json {

// Line counts from 1; column is the number of bytes before the point on its line.
struct Position {
  std::size_t line = 1;
  std::size_t column = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// A reading error: the reader's text and, when it surfaced while reading the
// text itself, its position.
class Error {
 public:
  explicit Error(std::string text, std::optional<Position> position = std::nullopt)
      : text_(std::move(text)), position_(position) {}

  const std::string& text() const { return text_; }
  const std::optional<Position>& position() const { return position_; }
  // The text followed by " at line L column C" when the error has a position.
  std::string message() const;
  // The conventional debug form: Error("text", line: L, column: C), with line
  // and column 0 when the error has no position.
  std::string debug() const;

 private:
  std::string text_;
  std::optional<Position> position_;
};

enum class Kind : std::uint8_t { Null, Bool, Unsigned, Signed, Float, String, Array, Object };

class Document;

namespace detail {
// Sixteen bytes a value; the kind, a truncation flag and the size share a word.
struct Node {
  union {
    std::uint64_t u;
    std::int64_t i;
    double f;
    // Strings; one with escapes points to a decoded copy that follows the
    // offset where the string ends in the text (and is followed by the exact
    // form when that differs, see as_exact_string).
    const char* s;
    struct {
      std::uint32_t next;  // index of the node after the subtree
      std::uint32_t end;   // offset after the closing bracket
    } c;
  } v;
  std::uint32_t begin;  // offset of the value's first byte
  std::uint32_t bits;   // truncated << 31 | kind << 28 | size

  static constexpr std::uint32_t kSizeMask = (1u << 28) - 1;
  Kind kind() const { return static_cast<Kind>((bits >> 28) & 7); }
  bool truncated() const { return (bits >> 31) != 0; }
  // Strings: length; arrays: elements; objects: members.
  std::uint32_t size() const { return bits & kSizeMask; }
};
static_assert(sizeof(Node) == 16);
}  // namespace detail

struct Member;

// A handle on one value of a document; valid while the document lives (and is
// not moved).
class Value {
 public:
  Value() = default;

  Kind kind() const { return node().kind(); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }

  bool as_bool() const { return node().v.u != 0; }
  std::uint64_t as_unsigned() const { return node().v.u; }
  std::int64_t as_signed() const { return node().v.i; }
  double as_float() const { return node().v.f; }
  // Always UTF-8: a lone surrogate escape (valid JSON, which UTF-8 cannot
  // hold) reads as U+FFFD.
  std::string_view as_string() const { return {node().v.s, node().size()}; }
  // The same, except that a lone surrogate escape keeps its code point,
  // encoded the way UTF-8 encodes the others (so the text is not UTF-8): the
  // form in which the tree keeps it and the writer writes the escape back.
  std::string_view as_exact_string() const;

  // Elements of an array, members of an object.
  std::size_t size() const { return node().size(); }

  // Byte offsets of the value's first byte and of the byte after its last.
  std::size_t begin_offset() const { return node().begin; }
  std::size_t end_offset() const;

  // A container that the text broke off inside (only in documents read with
  // `read`, which keep what came before a syntax error).
  bool truncated() const { return node().truncated(); }

  const Document& document() const { return *doc_; }

  class ElementIterator;
  class MemberIterator;
  struct Elements;
  struct Members;
  Elements elements() const;  // an array's elements in order
  Members members() const;    // an object's members in order, duplicates included

 private:
  friend class Document;
  Value(const Document* doc, std::uint32_t index) : doc_(doc), index_(index) {}
  const detail::Node& node() const;
  std::uint32_t next_index() const;
  // Strings: whether the text holds it as it is (no escapes); else the decoded
  // copy follows a header word (see the builder).
  bool borrowed(const detail::Node& n) const;
  static std::uint32_t decoded_header(const detail::Node& n);

  const Document* doc_ = nullptr;
  std::uint32_t index_ = 0;
};

struct Member {
  Value key;  // a string value
  Value value;
  std::string_view name() const { return key.as_string(); }
};

class Value::ElementIterator {
 public:
  Value operator*() const { return {doc_, index_}; }
  ElementIterator& operator++() {
    index_ = Value(doc_, index_).next_index();
    return *this;
  }
  bool operator==(const ElementIterator& other) const { return index_ == other.index_; }

 private:
  friend class Value;
  ElementIterator(const Document* doc, std::uint32_t index) : doc_(doc), index_(index) {}
  const Document* doc_;
  std::uint32_t index_;
};

class Value::MemberIterator {
 public:
  Member operator*() const { return {Value(doc_, index_), Value(doc_, index_ + 1)}; }
  MemberIterator& operator++() {
    index_ = Value(doc_, index_ + 1).next_index();
    return *this;
  }
  bool operator==(const MemberIterator& other) const { return index_ == other.index_; }

 private:
  friend class Value;
  MemberIterator(const Document* doc, std::uint32_t index) : doc_(doc), index_(index) {}
  const Document* doc_;
  std::uint32_t index_;
};

struct Value::Elements {
  ElementIterator b, e;
  ElementIterator begin() const { return b; }
  ElementIterator end() const { return e; }
};

struct Value::Members {
  MemberIterator b, e;
  MemberIterator begin() const { return b; }
  MemberIterator end() const { return e; }
};

// A parsed text. It borrows the text, which must outlive it.
class Document {
 public:
  Document(Document&&) noexcept = default;
  Document& operator=(Document&&) noexcept = default;

  // The top-level value; absent only when a syntax error came before any value.
  std::optional<Value> root() const;
  std::string_view text() const { return text_; }

  // The syntax error that ended the text early (documents from `read` only).
  const std::optional<Error>& syntax_error() const { return syntax_error_; }

  // Whether typed reading follows the text as a stream (`read`): errors carry
  // positions and repeated keys are seen; otherwise the document is a value
  // (`parse`): errors carry no position and a repeated key's later value wins.
  bool streaming() const { return streaming_; }

  Position position_of(std::size_t offset) const;

 private:
  friend class Value;
  friend class Builder;
  Document() = default;

  std::string_view text_;
  std::vector<detail::Node> nodes_;
  std::vector<std::unique_ptr<char[]>> strings_;  // unescaped copies of strings with escapes
  std::optional<Error> syntax_error_;
  bool streaming_ = false;
};

// Reads the whole text as one strict JSON value (no comments, no trailing
// commas, no byte-order mark, UTF-8, at most 127 nested arrays and objects,
// only whitespace after the value). Every number is read correctly rounded.
// Texts of 256 MiB and more are refused. The text must outlive the document,
// hence no temporaries.
std::expected<Document, Error> parse(std::string_view text);
std::expected<Document, Error> parse(std::string&&) = delete;

// Reads the text for a typed reader that follows it as a stream: the document
// keeps everything read before a syntax error (open containers marked
// truncated) and the error itself, so that the typed reader reports whichever
// error comes first in the text. See read.h.
Document read_document(std::string_view text);
Document read_document(std::string&&) = delete;

// A text in double quotes with the conventional debug escapes (\", \\, \n,
// \r, \t, \0, other control characters as \u{1b}).
std::string debug_quote(std::string_view text);

// The shortest text that reads back as the same float, in the conventional
// form: "2.5", "100.0", "1e20", "1.5e-7", "-0.0".
std::string format_float(double value);

// ---- inline parts

inline const detail::Node& Value::node() const { return doc_->nodes_[index_]; }

inline std::uint32_t Value::next_index() const {
  const detail::Node& n = node();
  return (n.kind() == Kind::Array || n.kind() == Kind::Object) ? n.v.c.next : index_ + 1;
}

inline Value::Elements Value::elements() const {
  return {ElementIterator(doc_, index_ + 1), ElementIterator(doc_, next_index())};
}

inline Value::Members Value::members() const {
  return {MemberIterator(doc_, index_ + 1), MemberIterator(doc_, next_index())};
}

inline std::optional<Value> Document::root() const {
  if (nodes_.empty()) return std::nullopt;
  return Value(this, 0);
}

}  // namespace zul::json
