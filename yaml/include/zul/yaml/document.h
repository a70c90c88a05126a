#pragma once
// A YAML document read into a compact node tree: one document per text,
// aliases resolved (shared, not copied), plain scalars typed by the YAML core
// schema, repeated mapping keys refused.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zul::yaml {

// A failure of reading a text or of turning its nodes into records. Line and
// column are 1-based and count within the text given to `parse`; 0 means the
// error has no position.
struct Error {
  std::string problem;
  std::size_t line = 0;
  std::size_t column = 0;
  std::string excerpt;  // the text around the position; may be empty

  // "{problem} at line {L} column {C} near \"{excerpt}\"" (parts without a
  // value left out).
  std::string message() const;
};

enum class Kind : std::uint8_t { Null, Bool, Int, Float, String, Sequence, Mapping };

class Document;

// A handle on one node of a document; cheap to copy, valid while the document
// lives.
class Node {
 public:
  Kind kind() const;
  bool is_null() const { return kind() == Kind::Null; }
  bool is_scalar() const { return kind() < Kind::Sequence; }

  // A scalar's text as written (escapes resolved); empty for a collection.
  std::string_view text() const;
  // The value of a typed scalar, read from its text on demand.
  bool as_bool() const;          // Kind::Bool
  std::int64_t as_int() const;   // Kind::Int
  double as_float() const;       // Kind::Float

  // Items of a sequence, pairs of a mapping; 0 for a scalar.
  std::size_t size() const;
  Node item(std::size_t i) const;   // sequence item
  Node key(std::size_t i) const;    // mapping pair i
  Node value(std::size_t i) const;  // mapping pair i

  // Where the node starts (1-based).
  std::size_t line() const;
  std::size_t column() const;

  // An error placed at this node, with an excerpt of the text.
  Error error(std::string problem) const;

 private:
  friend class Document;
  Node(const Document* doc, std::uint32_t index) : doc_(doc), index_(index) {}
  const Document* doc_;
  std::uint32_t index_;
};

class Document {
 public:
  Node root() const { return Node(this, root_); }
  // The first repeated mapping key in the text (documents read with
  // `parse_keeping_duplicates` only).
  const std::optional<Error>& duplicate_key() const { return duplicate_key_; }

 private:
  friend class Node;
  friend class Builder;
  struct NodeData {
    Kind kind;
    bool in_source;        // a scalar whose text is a view into source_
    std::uint32_t line;    // 0-based
    std::uint32_t column;  // 0-based
    std::uint32_t begin;   // scalar: offset in text_ or source_; collection: offset in items_
    std::uint32_t length;  // scalar: bytes; collection: entries in items_
  };
  std::string_view scalar_text(const NodeData& n) const {
    return (n.in_source ? source_ : std::string_view(text_)).substr(n.begin, n.length);
  }

  std::string_view source_;  // borrowed: scalars written without escapes, and excerpts
  std::vector<NodeData> nodes_;
  std::vector<std::uint32_t> items_;  // children; a mapping's alternate key, value
  std::string text_;                  // the other scalars' texts, back to back
  std::uint32_t root_ = 0;
  std::optional<Error> duplicate_key_;
};

// Reads `text` (UTF-8, a leading byte-order mark skipped) as exactly one YAML
// document, at most 127 nested collections deep; no document at all reads as
// null. The document borrows `text`:
// scalar texts that stand in it as they read are views into it, and errors
// raised later on its nodes take their excerpts from it.
std::expected<Document, Error> parse(std::string_view text);

// The type the core schema gives a plain scalar with this text.
Kind plain_scalar_kind(std::string_view text);

// Reads like `parse`, except that a repeated mapping key does not fail the
// read: the document keeps the first one (`duplicate_key`), for a reader
// whose own errors may come earlier in the text.
std::expected<Document, Error> parse_keeping_duplicates(std::string_view text);

}  // namespace zul::yaml
