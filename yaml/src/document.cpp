/*
 * Parses YAML text into a flat tree: a builder turns libyaml's events into nodes numbered in
 * document order, and node handles read them by index. Finished children wait on a pending stack
 * until their collection closes, when they are copied into one shared array as a single run and
 * replaced on the stack by the collection. Scalars are typed during the build, and the value
 * accessors resolve their text again on request. Errors carry a position and an excerpt, repeated
 * mapping keys are recorded for the caller to refuse or accept, and nesting depth and alias
 * expansion are bounded.
 */
#include "zul/yaml/document.h"

#include <yaml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace zul::yaml {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// Both limits count bytes; excerpt_at then widens the cut to whole UTF-8 characters.
constexpr std::size_t kExcerptBefore = 20;
constexpr std::size_t kExcerptAfter = 40;

// In UTF-8, bytes of the form 10xxxxxx continue a character, so skipping them turns a byte count
// into a character count.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The line around a 0-based (line, column) position, column counted in
// characters as the parser counts them.
std::string excerpt_at(std::string_view source, std::size_t line, std::size_t column) {
  std::size_t start = 0;
  for (std::size_t l = 0; l < line; ++l) {
    std::size_t nl = source.find('\n', start);
    // A position past the last line has nothing to show, and an error with an empty excerpt prints
    // without its "near" part.
    if (nl == std::string_view::npos) return {};
    start = nl + 1;
  }
  std::size_t end = source.find('\n', start);
  std::string_view text = source.substr(start, end == std::string_view::npos ? end : end - start);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  std::size_t at = 0;
  // Walks `column` characters to get the byte offset `at`, stopping at the end of the line if the
  // column lies beyond it.
  for (std::size_t c = 0; c < column && at < text.size(); ++c) {
    ++at;
    while (at < text.size() && is_continuation(text[at])) ++at;
  }
  // With the error at byte 106 of a 107-byte line, the cut runs from byte 86 to the end and gets a
  // leading "..." alone.
  std::size_t from = at > kExcerptBefore ? at - kExcerptBefore : 0;
  std::size_t to = std::min(text.size(), at + kExcerptAfter);
  while (from > 0 && is_continuation(text[from])) --from;
  while (to < text.size() && is_continuation(text[to])) ++to;
  std::string out;
  if (from > 0) out += "...";
  // Control characters such as tabs become spaces, so that the message stays on one line.
  for (char c : text.substr(from, to - from)) out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  if (to < text.size()) out += "...";
  if (out.find_first_not_of(' ') == std::string::npos) return {};
  return out;
}

// Takes 0-based positions, as libyaml's marks give them, and stores 1-based ones for display.
Error make_error(std::string_view source, std::string problem, std::size_t line, std::size_t column) {
  std::string excerpt = excerpt_at(source, line, column);
  return Error{std::move(problem), line + 1, column + 1, std::move(excerpt)};
}

// Only the field that belongs to `kind` is filled in; the others keep their zero defaults.
struct Typed {
  Kind kind;
  std::int64_t i = 0;
  double f = 0;
  bool b = false;
};

// False for an empty text, so a lone "-" or a bare prefix never passes as a number.
bool all_of(std::string_view s, bool (*pred)(char)) {
  return !s.empty() && std::all_of(s.begin(), s.end(), pred);
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_octal(char c) { return c >= '0' && c <= '7'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // Setting bit 0x20 folds ASCII letters to lower case, which is enough because the one
           // word compared here is "null".
           return (x | 0x20) == (y | 0x20);
         });
}

// The core-schema float pattern:
// [-+]? ( \. [0-9]+ | [0-9]+ ( \. [0-9]* )? ) ( [eE] [-+]? [0-9]+ )?
bool is_float_numeral(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++int_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++frac_digits;
  }
  // A lone "." or a sign without digits is not a number, while "1." and ".5" each have digits on
  // one side and pass.
  if (int_digits == 0 && frac_digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    if (!(i < s.size() && is_digit(s[i]))) return false;
    while (i < s.size() && is_digit(s[i])) ++i;
  }
  // Anything left over makes it text: "1.2.3" stops at the second point.
  return i == s.size();
}

// Types a plain scalar by the YAML core schema.
Typed resolve_plain(std::string_view s) {
  // Handling the empty text first also makes the s[0] accesses below valid.
  if (s.empty() || s == "~" || equals_ignoring_case(s, "null")) return {Kind::Null};
  if (s == "true" || s == "True" || s == "TRUE") return {Kind::Bool, 0, 0, true};
  if (s == "false" || s == "False" || s == "FALSE") return {Kind::Bool, 0, 0, false};

  std::string_view unsigned_part = s;
  bool negative = false;
  if (s[0] == '-' || s[0] == '+') {
    negative = s[0] == '-';
    unsigned_part.remove_prefix(1);
  }
  if (all_of(unsigned_part, is_digit)) {
    std::int64_t v = 0;
    // from_chars accepts a minus sign but no plus, so the minus stays in the digits and a plus is
    // dropped. Parsing with the sign in place also lets the lowest 64-bit value through, whose
    // magnitude alone would not fit.
    std::string_view digits = negative ? s : unsigned_part;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec == std::errc() && p == digits.data() + digits.size()) return {Kind::Int, v};
    // Too large for 64 bits: the nearest float.
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'o' || s[1] == 'x')) {
    std::string_view digits = s.substr(2);
    // The prefix must come first, without a sign: "0x1F" gives 31, while "-0x1F" fits no branch
    // and stays text. Prefixed digits that do not fit 64 bits are text as well, unlike decimal
    // ones.
    int base = s[1] == 'o' ? 8 : 16;
    if (all_of(digits, base == 8 ? is_octal : is_hex)) {
      std::int64_t v = 0;
      auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
      if (ec == std::errc() && p == digits.data() + digits.size()) return {Kind::Int, v};
    }
    return {Kind::String};
  }

  if (unsigned_part == ".inf" || unsigned_part == ".Inf" || unsigned_part == ".INF") {
    double inf = std::numeric_limits<double>::infinity();
    return {Kind::Float, 0, negative ? -inf : inf};
  }
  if (s == ".nan" || s == ".NaN" || s == ".NAN") {
    return {Kind::Float, 0, std::numeric_limits<double>::quiet_NaN()};
  }
  if (is_float_numeral(s)) {
    double v = 0;
    // from_chars takes no leading plus sign.
    std::string_view digits = s[0] == '+' ? s.substr(1) : s;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // from_chars leaves v unchanged when the result is out of range, so without this step "1e999"
    // would read as 0.
    if (ec == std::errc::result_out_of_range) {
      v = std::strtod(std::string(digits).c_str(), nullptr);  // overflow to inf, underflow to 0
    }
    return {Kind::Float, 0, v};
  }
  return {Kind::String};
}

}  // namespace

// Runs the same rules the builder applies to untagged plain scalars, so the answer agrees with the
// kind such a text gets in a document.
Kind plain_scalar_kind(std::string_view text) { return resolve_plain(text).kind; }

std::string Error::message() const {
  std::string out = problem;
  if (line != 0) {
    out += " at line " + std::to_string(line) + " column " + std::to_string(column);
  }
  if (!excerpt.empty()) out += " near \"" + excerpt + "\"";
  return out;
}

// Node accessors.

Kind Node::kind() const { return doc_->nodes_[index_].kind; }

std::string_view Node::text() const {
  const auto& n = doc_->nodes_[index_];
  // Relies on Sequence and Mapping coming after the scalar kinds in the enumeration; duplicate_key
  // compares kinds the same way.
  if (n.kind >= Kind::Sequence) return {};
  return doc_->scalar_text(n);
}

// The three accessors resolve the text anew and ignore the node's kind, so check kind() first.
// as_float on the integer 6 gives 0, because resolving "6" fills in the integer field alone, and
// as_int on the quoted '6' gives 6.
bool Node::as_bool() const { return resolve_plain(text()).b; }
std::int64_t Node::as_int() const { return resolve_plain(text()).i; }
double Node::as_float() const { return resolve_plain(text()).f; }

std::size_t Node::size() const {
  const auto& n = doc_->nodes_[index_];
  if (n.kind == Kind::Sequence) return n.length;
  // A mapping's children are stored as key, value, key, value, so its length is twice its number
  // of pairs.
  if (n.kind == Kind::Mapping) return n.length / 2;
  return 0;
}

// No range check here or in key and value: i must be below size(), and the node must be a sequence
// here and a mapping there.
Node Node::item(std::size_t i) const {
  return Node(doc_, doc_->items_[doc_->nodes_[index_].begin + i]);
}
Node Node::key(std::size_t i) const {
  return Node(doc_, doc_->items_[doc_->nodes_[index_].begin + 2 * i]);
}
Node Node::value(std::size_t i) const {
  return Node(doc_, doc_->items_[doc_->nodes_[index_].begin + 2 * i + 1]);
}

std::size_t Node::line() const { return doc_->nodes_[index_].line + 1; }
std::size_t Node::column() const { return doc_->nodes_[index_].column + 1; }

Error Node::error(std::string problem) const {
  const auto& n = doc_->nodes_[index_];
  return make_error(doc_->source_, std::move(problem), n.line, n.column);
}

// Turns libyaml's events into a Document.
class Builder {
 public:
  explicit Builder(std::string_view source) {
    doc_.source_ = source;
    // Room for the densest text, so that the tree grows without moving;
    // pages never written are never touched.
    doc_.nodes_.reserve(source.size() / 4 + 16);
    doc_.items_.reserve(source.size() / 4 + 16);
  }

  // Call it once per builder, since the finished document is moved out at the end.
  std::expected<Document, Error> run() {
    yaml_parser_t parser;
    if (!yaml_parser_initialize(&parser)) return std::unexpected(Error{"out of memory"});
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(doc_.source_.data()),
                                 doc_.source_.size());
    // With the encoding fixed, libyaml does not try to detect one from a byte-order mark.
    yaml_parser_set_encoding(&parser, YAML_UTF8_ENCODING);
    std::optional<Error> failure;
    bool root_set = false;
    bool document_seen = false;
    for (bool done = false; !done && !failure;) {
      yaml_event_t event;
      if (!yaml_parser_parse(&parser, &event)) {
        // The message is built while the parser still exists, because it reads the parser's
        // problem, context and marks.
        failure = parser_error(parser);
        break;
      }
      const yaml_mark_t& mark = event.start_mark;
      switch (event.type) {
        case YAML_DOCUMENT_START_EVENT:
          // Stops at the second document's start, before its content could reach the pending
          // stack.
          if (document_seen) {
            failure = at(mark, "more than one document in the text");
          }
          document_seen = true;
          break;
        case YAML_STREAM_END_EVENT:
          done = true;
          break;
        case YAML_SCALAR_EVENT:
          failure = scalar(event);
          break;
        case YAML_ALIAS_EVENT:
          failure = alias(event);
          break;
        case YAML_SEQUENCE_START_EVENT:
        case YAML_MAPPING_START_EVENT:
          failure = open(event);
          break;
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT:
          close();
          break;
        default:  // stream start, document end, no event
          break;
      }
      // With no collection open, the first finished node is the root: either a lone scalar or the
      // outermost collection just closed.
      if (frames_.empty() && !pending_.empty() && !root_set) {
        doc_.root_ = pending_.back();
        root_set = true;
      }
      // Safe at this point because handlers keep no pointers into the event: scalar text is found
      // in the source or copied, and anchor names become map keys of their own.
      yaml_event_delete(&event);
    }
    yaml_parser_delete(&parser);
    if (failure) return std::unexpected(std::move(*failure));
    // Empty or comment-only text brings no node events, so its root is a null at the start of the
    // text.
    if (!root_set) doc_.root_ = add({Kind::Null, false, 0, 0, 0, 0});
    return std::move(doc_);
  }

 private:
  struct Anchor {
    std::uint32_t node;
    std::uint64_t weight;  // nodes it stands for; 0 while its collection is open
  };
  struct Frame {
    std::uint32_t node;
    // An index rather than an iterator, since pending_ may reallocate as children are pushed.
    std::size_t first_child;  // in pending_
    Anchor* anchor;           // the anchor named on this collection, if any
    // The value of aliased_ when the collection opened; the growth since then is what the aliases
    // inside it stand for.
    std::uint64_t aliased_at_open;
  };

  Error at(const yaml_mark_t& mark, std::string problem) const {
    return make_error(doc_.source_, std::move(problem), mark.line, mark.column);
  }

  Error parser_error(const yaml_parser_t& parser) const {
    std::string problem = parser.problem ? parser.problem : "invalid YAML";
    // For these errors the byte offset is converted to the 0-based line and character column that
    // make_error expects.
    if (parser.error == YAML_READER_ERROR) {
      // The reader reports a byte offset; count lines and characters to it.
      std::size_t offset = std::min(parser.problem_offset, doc_.source_.size());
      std::size_t line = 0, column = 0;
      for (std::size_t i = 0; i < offset; ++i) {
        char c = doc_.source_[i];
        if (c == '\n') {
          ++line;
          column = 0;
        } else if (!is_continuation(c)) {
          ++column;
        }
      }
      return make_error(doc_.source_, std::move(problem), line, column);
    }
    if (parser.context) {
      problem += " (";
      problem += parser.context;
      problem += " from line " + std::to_string(parser.context_mark.line + 1) + " column " +
                 std::to_string(parser.context_mark.column + 1) + ")";
    }
    return at(parser.problem_mark, std::move(problem));
  }

  std::uint32_t add(const Document::NodeData& data) {
    doc_.nodes_.push_back(data);
    return static_cast<std::uint32_t>(doc_.nodes_.size() - 1);
  }

  // Naming the same anchor again overwrites its slot, so later aliases get the newer node while
  // earlier ones keep the index they already took. Returns null when there is no anchor.
  Anchor* name_anchor(const yaml_char_t* anchor, std::uint32_t node, std::uint64_t weight) {
    if (!anchor) return nullptr;
    Anchor& slot = anchors_[reinterpret_cast<const char*>(anchor)];
    slot = {node, weight};
    return &slot;
  }

  std::optional<Error> scalar(const yaml_event_t& event) {
    const auto& s = event.data.scalar;
    std::string_view value(reinterpret_cast<const char*>(s.value), s.length);
    Typed typed{Kind::String};
    bool plain = s.style == YAML_PLAIN_SCALAR_STYLE;
    bool str_tag = s.tag && std::string_view(reinterpret_cast<const char*>(s.tag)) ==
                                "tag:yaml.org,2002:str";
    // Quoted and block scalars keep the String default, so '6' is text where 6 is an integer.
    if (plain && s.plain_implicit && !str_tag) typed = resolve_plain(value);
    Document::NodeData data{typed.kind, false, static_cast<std::uint32_t>(event.start_mark.line),
                            static_cast<std::uint32_t>(event.start_mark.column),
                            static_cast<std::uint32_t>(doc_.text_.size()),
                            static_cast<std::uint32_t>(value.size())};
    // Most scalars stand in the text as they read (the mark counts
    // characters, so this finds them in ASCII texts); those are not copied.
    std::size_t at = event.start_mark.index + (plain ? 0 : 1);
    bool flow = plain || s.style == YAML_SINGLE_QUOTED_SCALAR_STYLE || s.style == YAML_DOUBLE_QUOTED_SCALAR_STYLE;
    // The comparison decides, not the mark. Where escapes, folding or earlier multi-byte
    // characters make the bytes differ, the value goes to text_, at the begin offset already set
    // above.
    if (flow && at + value.size() <= doc_.source_.size() && doc_.source_.compare(at, value.size(), value) == 0) {
      data.in_source = true;
      data.begin = static_cast<std::uint32_t>(at);
    } else {
      doc_.text_.append(value);
    }
    std::uint32_t node = add(data);
    name_anchor(s.anchor, node, 1);
    pending_.push_back(node);
    return std::nullopt;
  }

  // An alias adds no node of its own: it pushes the anchored node's index again, so line() and
  // column() of the result point to the anchored text, not to the alias.
  std::optional<Error> alias(const yaml_event_t& event) {
    const char* name = reinterpret_cast<const char*>(event.data.alias.anchor);
    auto found = anchors_.find(name);
    if (found == anchors_.end()) {
      return at(event.start_mark, std::string("unknown anchor for alias *") + name);
    }
    const Anchor& anchor = found->second;
    // A zero weight means the anchored collection has not closed yet, so the alias stands inside
    // it and would make the tree a cycle.
    if (anchor.weight == 0) {
      return at(event.start_mark, std::string("recursive alias *") + name);
    }
    // The tree shares the anchored node; what bounds the work of walking it
    // is the number of nodes the aliases stand for.
    aliased_ += anchor.weight;
    // The allowance grows with the nodes built so far: with 20 nodes, aliases may stand for 100200
    // more.
    if (aliased_ > kAliasBase + kAliasFactor * doc_.nodes_.size()) {
      return at(event.start_mark, "too many nodes through aliases");
    }
    pending_.push_back(anchor.node);
    return std::nullopt;
  }

  std::optional<Error> open(const yaml_event_t& event) {
    // libyaml's work per token grows with the nesting depth; stopping at the
    // first collection too deep bounds it before it adds up.
    if (frames_.size() == kMaxDepth) return at(event.start_mark, "recursion limit exceeded");
    bool mapping = event.type == YAML_MAPPING_START_EVENT;
    // Added before its children, so a parent has a lower number than the nodes inside it; close()
    // counts on this. Its begin and length are set there.
    std::uint32_t node = add({mapping ? Kind::Mapping : Kind::Sequence, false,
                              static_cast<std::uint32_t>(event.start_mark.line),
                              static_cast<std::uint32_t>(event.start_mark.column), 0, 0});
    Anchor* anchor =
        name_anchor(mapping ? event.data.mapping_start.anchor : event.data.sequence_start.anchor, node, 0);
    // Weight 0 marks the anchor as open until close() fills in the real value.
    frames_.push_back({node, pending_.size(), anchor, aliased_});
    return std::nullopt;
  }

  void close() {
    Frame frame = frames_.back();
    frames_.pop_back();
    auto first = pending_.begin() + static_cast<std::ptrdiff_t>(frame.first_child);
    auto& data = doc_.nodes_[frame.node];
    if (data.kind == Kind::Mapping) {
      // The first repeated key in the text is kept; the caller decides.
      if (auto dup = duplicate_key(first, pending_.end())) {
        auto& kept = doc_.duplicate_key_;
        if (!kept || std::pair(dup->line, dup->column) < std::pair(kept->line, kept->column)) kept = std::move(dup);
      }
    }
    // Nodes are numbered in document order, so the collection's own nodes
    // are those made since it opened.
    if (frame.anchor && frame.anchor->node == frame.node) {
      // The slot is skipped if the same anchor name was given to another node inside the
      // collection. An example: a sequence of ten scalars weighs 11, and a sequence of ten aliases
      // to it weighs 1 + 110 = 111.
      frame.anchor->weight = (doc_.nodes_.size() - frame.node) + (aliased_ - frame.aliased_at_open);
    }
    // Inner collections close first, so each one's children form an unbroken run. For "b: [x, {y:
    // 'z'}]" the nodes are 0 root, 1 b, 2 sequence, 3 x, 4 inner mapping, 5 y, 6 z, and items_
    // grows as 5 6, then 3 4, then 1 2.
    data.begin = static_cast<std::uint32_t>(doc_.items_.size());
    data.length = static_cast<std::uint32_t>(pending_.end() - first);
    doc_.items_.insert(doc_.items_.end(), first, pending_.end());
    pending_.erase(first, pending_.end());
    // The closed collection takes the place of its children and so becomes a child of the one
    // around it.
    pending_.push_back(frame.node);
  }

  // Scalar keys are the same when they have the same type and text (all
  // nulls are the same key).
  std::optional<Error> duplicate_key(std::vector<std::uint32_t>::const_iterator first,
                                     std::vector<std::uint32_t>::const_iterator last) {
    std::size_t pairs = static_cast<std::size_t>(last - first) / 2;
    if (pairs < 2) return std::nullopt;
    auto key_of = [&](std::size_t p) { return first[static_cast<std::ptrdiff_t>(2 * p)]; };
    auto text_of = [&](const Document::NodeData& n) {
      // Nulls can be written as "~", "null" or nothing, so their text is left out of the
      // comparison.
      return n.kind == Kind::Null ? std::string_view() : doc_.scalar_text(n);
    };
    auto same = [&](std::uint32_t a, std::uint32_t b) {
      const auto& x = doc_.nodes_[a];
      const auto& y = doc_.nodes_[b];
      return x.kind == y.kind && text_of(x) == text_of(y);
    };
    auto is_scalar = [&](std::uint32_t i) { return doc_.nodes_[i].kind < Kind::Sequence; };

    std::optional<std::uint32_t> repeated;
    // Up to 8 pairs, comparing each key with those before it takes at most 28 comparisons and
    // needs no table.
    if (pairs <= kLinearKeys) {
      for (std::size_t p = 1; p < pairs && !repeated; ++p) {
        // Only the later key needs this check: an earlier collection key has another kind and so
        // never equals a scalar.
        if (!is_scalar(key_of(p))) continue;
        for (std::size_t q = 0; q < p; ++q) {
          if (same(key_of(q), key_of(p))) {
            repeated = key_of(p);
            break;
          }
        }
      }
    } else {
      // Open addressing over the key nodes, in a table kept between calls.
      std::size_t capacity = 16;
      while (capacity < 2 * pairs) capacity *= 2;
      // The capacity is a power of two, so the mask works as a remainder, and at least twice the
      // number of pairs, so a probe always meets an empty slot. For 21 pairs it is 64.
      slots_.assign(capacity, kEmpty);
      for (std::size_t p = 0; p < pairs && !repeated; ++p) {
        std::uint32_t k = key_of(p);
        if (!is_scalar(k)) continue;
        // The hash covers the text alone; 1 and '1' start at the same slot, and same() tells them
        // apart by kind.
        std::size_t at = std::hash<std::string_view>()(text_of(doc_.nodes_[k])) & (capacity - 1);
        for (; slots_[at] != kEmpty; at = (at + 1) & (capacity - 1)) {
          if (same(slots_[at], k)) {
            repeated = k;
            break;
          }
        }
        slots_[at] = k;
      }
    }
    if (!repeated) return std::nullopt;
    const auto& n = doc_.nodes_[*repeated];
    std::string shown = n.kind == Kind::String ? "\"" + std::string(text_of(n)) + "\""
                        : n.kind == Kind::Null ? std::string("null")
                                               : std::string(text_of(n));
    return make_error(doc_.source_, "duplicate entry with key " + shown, n.line, n.column);
  }

  static constexpr std::size_t kMaxDepth = 127;  // nested collections, as the JSON reader allows
  static constexpr std::size_t kLinearKeys = 8;
  // Marks a free slot, so it must never be a node's index.
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
  static constexpr std::uint64_t kAliasBase = 100000;
  static constexpr std::uint64_t kAliasFactor = 10;

  Document doc_;
  std::vector<std::uint32_t> pending_;  // finished children of the open collections, in order
  std::vector<Frame> frames_;
  std::vector<std::uint32_t> slots_;  // the key table of duplicate_key
  std::unordered_map<std::string, Anchor> anchors_;  // elements keep their address
  std::uint64_t aliased_ = 0;
};

// Repeated keys do not fail the parse here; the earliest one is left in duplicate_key() for the
// caller to judge.
std::expected<Document, Error> parse_keeping_duplicates(std::string_view text) {
  // Dropped before parsing, so offsets, columns and excerpts all count from the first real
  // character.
  if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  return Builder(text).run();
}

std::expected<Document, Error> parse(std::string_view text) {
  auto doc = parse_keeping_duplicates(text);
  if (doc && doc->duplicate_key()) return std::unexpected(*doc->duplicate_key());
  return doc;
}

}  // namespace zul::yaml
