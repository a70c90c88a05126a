#include "scan.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "zul/yaml/document.h"

namespace zul::pnpm::detail {

namespace {

// A scalar as written: single-quoted ones are always text.
struct Scalar {
  std::string_view text;
  bool quoted = false;
  yaml::Kind kind() const { return quoted ? yaml::Kind::String : yaml::plain_scalar_kind(text); }
  bool is_text() const { return kind() == yaml::Kind::String; }
  bool is_null() const { return kind() == yaml::Kind::Null; }
};

// The value after a key: a scalar or a one-line flow collection on the key's
// line, or a block mapping on the lines below.
struct Value {
  enum Form { Scalar, FlowMap, FlowSeq, Block, BlockSeq } form;
  struct Scalar scalar;
  std::string_view flow;  // between the brackets
  int indent = 0;         // Block, BlockSeq: the indentation of its keys or dashes
  bool is_null() const { return form == Scalar && scalar.is_null(); }
};

// The keys of one mapping, by text: the YAML reader's repeated-key rule is
// its own (types count), so any text that comes twice is left to it.
class KeySet {
 public:
  explicit KeySet(const char* document) : document_(document) {}

  bool insert(std::string_view key) {
    if (slots_.empty()) {
      for (std::size_t i = 0; i < count_; ++i)
        if (few_[i] == key) return false;
      if (count_ < few_.size()) {
        few_[count_++] = key;
        return true;
      }
      grow();
    }
    if (2 * (count_ + 1) > slots_.size()) grow();
    if (!place(key)) return false;
    ++count_;
    return true;
  }

 private:
  // Where a key starts in the document, and its hash folded to 32 bits,
  // which places it when the table grows and settles most comparisons.
  struct Slot {
    std::uint32_t offset;
    std::uint32_t hash;
  };
  static constexpr std::uint32_t kFree = UINT32_MAX;

  // A key from where it starts in the document: a quoted key ends at its
  // closing quote, a plain one at its colon.
  std::string_view key_at(std::uint32_t offset) const {
    const char* begin = document_ + offset;
    const char* end = offset > 0 && begin[-1] == '\'' ? std::strchr(begin, '\'') : std::strchr(begin, ':');
    return {begin, static_cast<std::size_t>(end - begin)};
  }

  static std::uint32_t hash_of(std::string_view key) {
    const std::uint64_t h = std::hash<std::string_view>{}(key);
    return static_cast<std::uint32_t>(h ^ (h >> 32));
  }

  // False when the key is there already; `key` is empty when only its slot
  // moves (a key placed before is never placed twice).
  bool place(Slot slot, std::string_view key) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = slot.hash & mask;; i = (i + 1) & mask) {
      if (slots_[i].offset == kFree) {
        slots_[i] = slot;
        return true;
      }
      if (key.data() != nullptr && slots_[i].hash == slot.hash && key_at(slots_[i].offset) == key) return false;
    }
  }

  bool place(std::string_view key) {
    return place(Slot{static_cast<std::uint32_t>(key.data() - document_), hash_of(key)}, key);
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{kFree, 0});
    if (old.empty()) {
      for (std::size_t i = 0; i < count_; ++i) place(few_[i]);
    } else {
      for (Slot slot : old)
        if (slot.offset != kFree) place(slot, {});
    }
  }

  // Most mappings hold a few keys: those stay here, without allocating; more
  // go to an open table of where they start in the document (a node per key
  // would cost as much time and memory as the scan).
  const char* document_;
  std::array<std::string_view, 16> few_;
  std::size_t count_ = 0;
  std::vector<Slot> slots_;
};

// Bytes of plain scalars: printable ASCII, as the YAML reader refuses some
// other characters, without the comment sign and quotes; in flow collections
// also without their own indicators and the colon.
struct ByteClasses {
  std::array<bool, 256> block{}, flow{};
  constexpr ByteClasses() {
    for (int c = 0x20; c < 0x7F; ++c) block[c] = c != '#' && c != '\'' && c != '"';
    flow = block;
    for (unsigned char c : {',', '[', ']', '{', '}', ':'}) flow[c] = false;
  }
};
constexpr ByteClasses kPlain;

bool is_indicator(char c) {
  switch (c) {
    case '-': case '?': case ':': case ',': case '[': case ']': case '{': case '}': case '#':
    case '&': case '*': case '!': case '|': case '>': case '\'': case '"': case '%': case '@':
    case '`': case '<': case '=': case '~': case ' ':
      return true;
    default:
      return false;
  }
}

bool is_plain_byte(char c) { return kPlain.block[static_cast<unsigned char>(c)]; }

class Scanner {
 public:
  Scanner(std::string_view document, PnpmLockRaw& raw)
      : begin_(document.data()), p_(document.data()), end_(document.data() + document.size()), raw_(raw),
        pool_(raw.engines) {}

  std::optional<std::string> document(SnapshotFlags& snapshots);

 private:
  // The indentation of the next line that is not empty, -1 at the end;
  // false for a line of spaces only.
  bool peek(int& indent) {
    while (p_ < end_ && *p_ == '\n') ++p_;
    if (p_ == end_) {
      indent = -1;
      return true;
    }
    const char* s = p_;
    while (s < end_ && *s == ' ') ++s;
    if (s == end_ || *s == '\n') return false;
    indent = static_cast<int>(s - p_);
    return true;
  }

  // A block mapping whose keys stand at `indent`. Without a key set the
  // caller refuses repeated keys itself.
  template <class OnPair>
  bool block_map(int indent, OnPair on_pair, KeySet* keys);
  template <class OnPair>
  bool block_map(int indent, OnPair on_pair) {
    KeySet keys(begin_);
    return block_map(indent, on_pair, &keys);
  }
  bool key(std::string_view& text);
  bool value(int indent, Value& out);
  bool flow_scalar(const char*& s, const char* end, Scalar& out);
  template <class OnPair>
  bool flow_pairs(std::string_view flow, OnPair on_pair);
  template <class OnItem>
  bool flow_items(std::string_view flow, OnItem on_item);
  bool plain_or_quoted(const char* s, const char* eol, struct Scalar& out);
  template <class OnItem>
  bool block_items(int indent, OnItem on_item);
  bool skip(const Value& v);

  bool section_packages(const Value& v);
  bool section_importers(const Value& v);
  bool section_snapshots(const Value& v, SnapshotFlags& out);
  static bool flag(const Value& v, bool& out);
  bool engines(const Value& v, const common::Engines*& out);
  bool engines_value(const Value& v, common::Engines& out);
  bool deps(const Value& v, PnpmImporter::Deps& out);
  bool dep_object(const Value& v, ImporterDep& out);

  const char* begin_;
  const char* p_;
  const char* end_;
  PnpmLockRaw& raw_;
  common::EnginesPool pool_;
  // Engines written in flow style, by their text from the opening bracket:
  // most packages repeat one of a few, which is then read once.
  std::unordered_map<std::string_view, const common::Engines*> flow_engines_;
};

// A key at p_ (indentation skipped), then the colon.
bool Scanner::key(std::string_view& text) {
  const char* s = p_;
  if (*s == '\'') {
    const char* close = static_cast<const char*>(std::memchr(s + 1, '\'', static_cast<std::size_t>(end_ - s - 1)));
    if (close == nullptr) return false;
    for (const char* c = s + 1; c < close; ++c)
      if (static_cast<unsigned char>(*c) < 0x20 || static_cast<unsigned char>(*c) >= 0x7F) return false;
    text = {s + 1, static_cast<std::size_t>(close - s - 1)};
    s = close + 1;
    if (s == end_ || *s != ':') return false;
  } else {
    // Three dots at the start of a line can end the document.
    if (is_indicator(*s) || (end_ - s >= 3 && s[0] == '.' && s[1] == '.' && s[2] == '.')) return false;
    const char* b = s;
    while (s < end_ && *s != ':') {
      if (!is_plain_byte(*s)) return false;
      ++s;
    }
    if (s == end_ || s[-1] == ' ') return false;
    text = {b, static_cast<std::size_t>(s - b)};
    // Only these first bytes can spell null.
    if ((text[0] == '~' || text[0] == 'n' || text[0] == 'N') && yaml::plain_scalar_kind(text) == yaml::Kind::Null)
      return false;
  }
  if (text.size() > 1000) return false;  // the reader's limit on keys on one line is near
  p_ = s + 1;
  return true;
}

// The value after "key:", through the end of its line (and the lines of its
// block, which the caller reads).
bool Scanner::value(int indent, Value& out) {
  const char* eol = static_cast<const char*>(std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_)));
  if (eol == nullptr) eol = end_;
  if (p_ == eol) {
    p_ = eol;
    int next = 0;
    if (!peek(next)) return false;
    if (next > indent) {
      const char* line = p_;
      while (*line == '\n') ++line;
      out.form = line[next] == '-' ? Value::BlockSeq : Value::Block;
      out.indent = next;
    } else {
      out.form = Value::Scalar;  // empty: null
      out.scalar = {};
    }
    return true;
  }
  if (*p_ != ' ' || p_ + 1 == eol) return false;
  const char* s = p_ + 1;
  p_ = eol;
  if (eol[-1] == ' ') return false;
  if (*s == '{' || *s == '[') {
    if (eol[-1] != (*s == '{' ? '}' : ']')) return false;
    out.form = *s == '{' ? Value::FlowMap : Value::FlowSeq;
    out.flow = {s + 1, static_cast<std::size_t>(eol - 1 - (s + 1))};
  } else {
    out.form = Value::Scalar;
    if (!plain_or_quoted(s, eol, out.scalar)) return false;
  }
  // A deeper line after a value on the key's line would continue it.
  int next = 0;
  return peek(next) && next <= indent;
}

// A scalar that fills the rest of its line, in block context.
bool Scanner::plain_or_quoted(const char* s, const char* eol, struct Scalar& out) {
  if (*s == '\'') {
    if (eol - s < 2 || eol[-1] != '\'') return false;
    for (const char* c = s + 1; c < eol - 1; ++c)
      if (*c == '\'' || static_cast<unsigned char>(*c) < 0x20 || static_cast<unsigned char>(*c) >= 0x7F) return false;
    out = {{s + 1, static_cast<std::size_t>(eol - 1 - (s + 1))}, true};
    return true;
  }
  if (is_indicator(*s)) return false;
  for (const char* c = s; c < eol; ++c) {
    if (!is_plain_byte(*c)) return false;
    if (*c == ':' && (c + 1 == eol || c[1] == ' ')) return false;
  }
  out = {{s, static_cast<std::size_t>(eol - s)}, false};
  return true;
}

// "- scalar" lines at one indentation.
template <class OnItem>
bool Scanner::block_items(int indent, OnItem on_item) {
  for (;;) {
    int at = 0;
    if (!peek(at)) return false;
    if (at < indent) return true;
    if (at > indent) return false;
    p_ += at;
    const char* eol = static_cast<const char*>(std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_)));
    if (eol == nullptr) eol = end_;
    struct Scalar item;
    if (eol - p_ < 3 || p_[0] != '-' || p_[1] != ' ' || eol[-1] == ' ' || !plain_or_quoted(p_ + 2, eol, item) ||
        !on_item(item))
      return false;
    p_ = eol;
    int next = 0;
    if (!peek(next) || next > indent) return false;
  }
}

template <class OnPair>
bool Scanner::block_map(int indent, OnPair on_pair, KeySet* keys) {
  for (;;) {
    int at = 0;
    if (!peek(at)) return false;
    if (at < indent) return true;
    if (at > indent) return false;
    p_ += at;
    std::string_view k;
    Value v;
    if (!key(k) || (keys && !keys->insert(k)) || !value(indent, v) || !on_pair(k, v)) return false;
  }
}

// One scalar of a flow collection, up to the comma or the end.
bool Scanner::flow_scalar(const char*& s, const char* end, Scalar& out) {
  if (s == end) return false;
  if (*s == '\'') {
    const char* b = ++s;
    while (s < end && *s != '\'') {
      if (static_cast<unsigned char>(*s) < 0x20 || static_cast<unsigned char>(*s) >= 0x7F) return false;
      ++s;
    }
    if (s == end || (s + 1 < end && s[1] == '\'')) return false;
    out = {{b, static_cast<std::size_t>(s - b)}, true};
    ++s;
    return true;
  }
  if (is_indicator(*s)) return false;
  const char* b = s;
  while (s < end && kPlain.flow[static_cast<unsigned char>(*s)]) ++s;
  if ((s < end && *s != ',') || s[-1] == ' ') return false;
  out = {{b, static_cast<std::size_t>(s - b)}, false};
  return true;
}

// "k: v, k: v"; every key once.
template <class OnPair>
bool Scanner::flow_pairs(std::string_view flow, OnPair on_pair) {
  KeySet keys(begin_);
  const char* s = flow.data();
  const char* end = s + flow.size();
  if (s == end) return true;
  for (;;) {
    Scalar k, v;
    const char* colon = static_cast<const char*>(std::memchr(s, ':', static_cast<std::size_t>(end - s)));
    if (colon == nullptr || colon + 1 == end || colon[1] != ' ') return false;
    const char* kb = s;
    if (!flow_scalar(kb, colon, k) || kb != colon || k.is_null() || !keys.insert(k.text)) return false;
    s = colon + 2;
    if (!flow_scalar(s, end, v) || !on_pair(k, v)) return false;
    if (s == end) return true;
    if (*s != ',' || s + 1 == end || s[1] != ' ') return false;
    s += 2;
  }
}

template <class OnItem>
bool Scanner::flow_items(std::string_view flow, OnItem on_item) {
  const char* s = flow.data();
  const char* end = s + flow.size();
  if (s == end) return true;
  for (;;) {
    Scalar item;
    if (!flow_scalar(s, end, item) || !on_item(item)) return false;
    if (s == end) return true;
    if (*s != ',' || s + 1 == end || s[1] != ' ') return false;
    s += 2;
  }
}

bool Scanner::skip(const Value& v) {
  switch (v.form) {
    case Value::Scalar: return true;
    case Value::FlowMap: return flow_pairs(v.flow, [](const Scalar&, const Scalar&) { return true; });
    case Value::FlowSeq: return flow_items(v.flow, [](const Scalar&) { return true; });
    case Value::Block: return block_map(v.indent, [&](std::string_view, const Value& inner) { return skip(inner); });
    case Value::BlockSeq: return block_items(v.indent, [](const struct Scalar&) { return true; });
  }
  return false;
}

bool Scanner::engines(const Value& v, const common::Engines*& out) {
  if (v.is_null()) return true;
  const bool flow = v.form == Value::FlowMap || v.form == Value::FlowSeq;
  const std::string_view text = flow ? std::string_view(v.flow.data() - 1, v.flow.size() + 1) : std::string_view();
  if (flow) {
    if (auto known = flow_engines_.find(text); known != flow_engines_.end()) {
      out = known->second;
      return true;
    }
  }
  common::Engines e;
  if (!engines_value(v, e)) return false;
  out = pool_.intern(std::move(e));
  if (flow) flow_engines_.emplace(text, out);
  return true;
}

bool Scanner::engines_value(const Value& v, common::Engines& e) {
  if (v.form == Value::FlowSeq || v.form == Value::BlockSeq) {
    auto& list = e.value.emplace<1>();
    auto add = [&](const Scalar& item) {
      if (!item.is_text()) return false;
      list.emplace_back(item.text);
      return true;
    };
    return v.form == Value::FlowSeq ? flow_items(v.flow, add) : block_items(v.indent, add);
  }
  auto& map = e.value.emplace<0>();
  auto add = [&](const Scalar& name, const Scalar& range) {
    if (!name.is_text() || !range.is_text()) return false;
    map.emplace(std::string(name.text), std::string(range.text));
    return true;
  };
  if (v.form == Value::FlowMap) return flow_pairs(v.flow, add);
  if (v.form != Value::Block) return false;
  return block_map(v.indent, [&](std::string_view name, const Value& range) {
    return range.form == Value::Scalar && add(Scalar{name, false}, range.scalar);
  });
}

bool Scanner::section_packages(const Value& v) {
  if (v.is_null() || (v.form == Value::FlowMap && v.flow.empty())) return true;
  if (v.form != Value::Block) return false;
  // Room for every entry ahead (about a hundred bytes each, or more).
  raw_.packages.reserve(static_cast<std::size_t>(end_ - p_) / 128);
  return block_map(v.indent, [&](std::string_view key, const Value& entry) {
    // The key's slot is asked for while the entry is read.
    const std::uint32_t hash = PnpmPackages::hash_of(key);
    raw_.packages.prefetch(hash);
    PnpmPackageSnapshot snapshot;
    if (!entry.is_null() && !(entry.form == Value::FlowMap && entry.flow.empty())) {
      if (entry.form != Value::Block) return false;
      const bool ok = block_map(entry.indent, [&](std::string_view field, const Value& value) {
        if (field == "engines") return engines(value, snapshot.engines);
        if (field == "optional") return flag(value, snapshot.optional);
        return skip(value);
      });
      if (!ok) return false;
    }
    auto [at, fresh] = raw_.packages.emplace(key, hash);
    at.second = snapshot;
    return fresh;
  }, nullptr);
}

// A boolean written plain; null is false.
bool Scanner::flag(const Value& v, bool& out) {
  if (v.form != Value::Scalar) return false;
  switch (v.scalar.kind()) {
    case yaml::Kind::Null: out = false; return true;
    case yaml::Kind::Bool: out = v.scalar.text[0] == 't' || v.scalar.text[0] == 'T'; return true;
    default: return false;
  }
}

bool Scanner::section_snapshots(const Value& v, SnapshotFlags& out) {
  if (v.is_null() || (v.form == Value::FlowMap && v.flow.empty())) return true;
  if (v.form != Value::Block) return false;
  // Only the keys that the flags cannot tell apart.
  KeySet keys(begin_);
  return block_map(v.indent, [&](std::string_view key, const Value& entry) {
    bool optional = false;
    bool ok = entry.is_null();
    if (entry.form == Value::FlowMap) {
      ok = flow_pairs(entry.flow, [&](const Scalar& field, const Scalar& value) {
        return field.text != "optional" || flag(Value{Value::Scalar, value, {}, 0}, optional);
      });
    } else if (entry.form == Value::Block) {
      ok = block_map(entry.indent, [&](std::string_view field, const Value& value) {
        return field == "optional" ? flag(value, optional) : skip(value);
      });
    }
    if (!ok) return false;
    const std::optional<bool> repeated = out.note(key, optional);
    return repeated ? !*repeated : keys.insert(key);
  }, nullptr);
}

bool Scanner::dep_object(const Value& v, ImporterDep& out) {
  ImporterDep::Object object;
  bool has_version = false;
  auto field = [&](std::string_view name, const Value& value) {
    if (name == "version") {
      if (value.form != Value::Scalar || !value.scalar.is_text()) return false;
      object.version = std::string(value.scalar.text);
      has_version = true;
      return true;
    }
    if (name == "specifier") {
      if (value.is_null()) return true;
      if (value.form != Value::Scalar || !value.scalar.is_text()) return false;
      object.specifier = std::string(value.scalar.text);
      return true;
    }
    return skip(value);
  };
  if (v.form == Value::BlockSeq || v.form == Value::FlowSeq) return false;
  bool ok = v.form == Value::Block
                ? block_map(v.indent, field)
                : flow_pairs(v.flow, [&](const Scalar& k, const Scalar& value) {
                    return field(k.text, Value{Value::Scalar, value, {}, 0});
                  });
  if (!ok || !has_version) return false;
  out.value = std::move(object);
  return true;
}

bool Scanner::deps(const Value& v, PnpmImporter::Deps& out) {
  if (v.is_null()) return true;
  auto add = [&](std::string_view name, const Value& dep) {
    ImporterDep& slot = out[name];
    if (dep.form == Value::Scalar) {
      if (!dep.scalar.is_text()) return false;
      slot.value = std::string(dep.scalar.text);
      return true;
    }
    if (dep.form == Value::FlowSeq || dep.form == Value::BlockSeq) return false;
    return dep_object(dep, slot);
  };
  if (v.form == Value::FlowMap) {
    return flow_pairs(v.flow, [&](const Scalar& k, const Scalar& dep) { return add(k.text, Value{Value::Scalar, dep, {}, 0}); });
  }
  return v.form == Value::Block && block_map(v.indent, add);
}

bool Scanner::section_importers(const Value& v) {
  if (v.is_null() || (v.form == Value::FlowMap && v.flow.empty())) return true;
  if (v.form != Value::Block) return false;
  return block_map(v.indent, [&](std::string_view key, const Value& entry) {
    auto [at, fresh] = raw_.importers.try_emplace(key);
    if (!fresh) return false;
    PnpmImporter& importer = at->second;
    if (entry.is_null() || (entry.form == Value::FlowMap && entry.flow.empty())) return true;
    if (entry.form != Value::Block) return false;
    return block_map(entry.indent, [&](std::string_view field, const Value& value) {
      if (field == "dependencies") return deps(value, importer.dependencies);
      if (field == "devDependencies") return deps(value, importer.devDependencies);
      if (field == "optionalDependencies") return deps(value, importer.optionalDependencies);
      return skip(value);
    });
  }, nullptr);
}

std::optional<std::string> Scanner::document(SnapshotFlags& snapshots) {
  std::optional<std::string> version;
  bool after_snapshots = false;  // the snapshots are noted against the packages read before
  int first = 0;
  if (!peek(first) || first != 0) return std::nullopt;
  const bool ok = block_map(0, [&](std::string_view key, const Value& v) {
    if (key == "lockfileVersion") {
      if (v.form != Value::Scalar || !v.scalar.quoted) return false;
      version = std::string(v.scalar.text);
      return true;
    }
    if (key == "lockfile_version") return false;
    if (key == "packages") return !after_snapshots && section_packages(v);
    if (key == "importers") return section_importers(v);
    if (key == "snapshots") {
      after_snapshots = true;
      return section_snapshots(v, snapshots);
    }
    return skip(v);
  });
  if (!ok || p_ != end_) return std::nullopt;
  return version;
}

}  // namespace

std::optional<std::string> scan_pnpm_document(std::string_view document, PnpmLockRaw& raw, SnapshotFlags& snapshots) {
  // Keys are found again by their offsets.
  if (document.size() >= UINT32_MAX) return std::nullopt;
  return Scanner(document, raw).document(snapshots);
}

}  // namespace zul::pnpm::detail
