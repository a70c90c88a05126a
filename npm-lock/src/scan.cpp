#include "scan.h"

#include <cstdint>

#include <array>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "zul/text/utf8.h"

namespace zul::npm_lock::detail {

constexpr std::array<bool, 256> kSpace = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : {' ', '\t', '\n', '\r'}) t[c] = true;
  return t;
}();

// Every member function returns false to give up. The text ends with a NUL
// (the model's std::string), which no rule accepts outside a string and which
// ends a string as a control character would.
class Scanner {
 public:
  Scanner(const common::SharedText& text, std::deque<common::Engines>& engines)
      : text_(text), p_(text.view().data()), end_(p_ + text.view().size()), released_(p_), pool_(engines) {}

  bool document(NpmLock::Raw& raw);

 private:
  // Well below the strict reader's limit: the strict reader decides near it.
  static constexpr int kMaxDepth = 100;

  void ws() {
    while (kSpace[static_cast<unsigned char>(*p_)]) ++p_;
  }

  bool expect(char c) {
    ws();
    if (*p_ != c) return false;
    ++p_;
    return true;
  }

  // The first byte from p_ on that is a quote, a backslash, a control
  // character or not ASCII.
  [[gnu::always_inline]] inline const char* special() const;
  bool string(std::string_view& out, bool& escaped);
  // A string that is kept: escapes would need decoding.
  bool plain_string(std::string_view& out) {
    bool escaped = false;
    return string(out, escaped) && !escaped;
  }
  bool number(std::string_view& digits_only);
  // Byte by byte: a mismatch, the text's NUL at the latest, stops it.
  bool literal(const char* word, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
      if (p_[i] != word[i]) return false;
    p_ += n;
    return true;
  }
  bool skip_value(int depth);
  // Calls member(key) for each member of an object, with p_ on its value.
  template <class F>
  bool object(F&& member);
  // Calls element() for each element of an array, with p_ at it.
  template <class F>
  bool array(F&& element);
  // The items of an array or an object between `open` and `close`, each read by item().
  template <class F>
  bool items(char open, char close, F&& item);
  bool map(NpmLockEntries& out);
  bool entry(NpmLockEntry& out);
  bool engines(const common::Engines*& out);
  // Reads one engines value into `out`, or only checks it when `out` is null.
  bool engines_value(common::Engines* out);

  // Gives back the text read so far, a few megabytes at a time.
  void release_read() {
    if (p_ - released_ < kReleaseStep) return;
    text_.release(std::string_view(released_, static_cast<std::size_t>(p_ - released_)));
    released_ = p_;
  }
  static constexpr std::ptrdiff_t kReleaseStep = std::ptrdiff_t{4} << 20;

  const common::SharedText& text_;
  const char* p_;
  const char* end_;
  const char* released_;
  common::EnginesPool pool_;
  // Each engines value by its text: a text seen before is the same value.
  std::unordered_map<std::string_view, const common::Engines*> known_;
};

const char* Scanner::special() const {
  const char* s = p_;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(' ');
  for (; end_ - s >= 16; s += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    // As signed bytes, both the control characters and the bytes that are
    // not ASCII are below the space.
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, quote), _mm_cmpeq_epi8(b, backslash)),
                                     _mm_cmplt_epi8(b, space));
    if (const int mask = _mm_movemask_epi8(hit)) return s + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  // The NUL after the text ends this at the latest.
  while (*s != '"' && *s != '\\' && static_cast<unsigned char>(*s) >= 0x20 && static_cast<unsigned char>(*s) < 0x80)
    ++s;
  return s;
}

bool Scanner::string(std::string_view& out, bool& escaped) {
  ws();
  if (*p_ != '"') return false;
  const char* begin = ++p_;
  // Only strings may hold bytes that are not ASCII: each such string is
  // checked as UTF-8 once read.
  bool wide = false;
  for (;;) {
    p_ = special();
    if (*p_ == '"') break;
    if (static_cast<unsigned char>(*p_) >= 0x80) {
      wide = true;
      while (static_cast<unsigned char>(*p_) >= 0x80) ++p_;
      continue;
    }
    if (*p_ != '\\') return false;  // a control character, or the end
    escaped = true;
    const char c = p_[1];
    if (c == 'u') {
      unsigned cp = 0;
      for (int k = 2; k < 6; ++k) {
        const char h = p_[k];
        unsigned v;
        if (h >= '0' && h <= '9') v = static_cast<unsigned>(h - '0');
        else if (h >= 'a' && h <= 'f') v = static_cast<unsigned>(h - 'a' + 10);
        else if (h >= 'A' && h <= 'F') v = static_cast<unsigned>(h - 'A' + 10);
        else return false;
        cp = cp * 16 + v;
      }
      if (cp >= 0xD800 && cp <= 0xDFFF) return false;  // surrogates: the strict reader's rules
      p_ += 6;
    } else if (c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' || c == 't') {
      p_ += 2;
    } else {
      return false;
    }
  }
  out = {begin, static_cast<std::size_t>(p_ - begin)};
  ++p_;
  return !wide || text::is_utf8(out);
}

// JSON number syntax; digits_only is set to the text when it is a plain
// non-negative integer, else left empty.
bool Scanner::number(std::string_view& digits_only) {
  const char* begin = p_;
  bool plain = true;
  if (*p_ == '-') {
    plain = false;
    ++p_;
  }
  if (*p_ == '0') {
    ++p_;
  } else if (*p_ >= '1' && *p_ <= '9') {
    while (*p_ >= '0' && *p_ <= '9') ++p_;
  } else {
    return false;
  }
  if (*p_ == '.') {
    plain = false;
    ++p_;
    if (*p_ < '0' || *p_ > '9') return false;
    while (*p_ >= '0' && *p_ <= '9') ++p_;
  }
  // Exponents and long numbers may leave the range of a double.
  if (*p_ == 'e' || *p_ == 'E' || p_ - begin > 100) return false;
  digits_only = plain ? std::string_view(begin, static_cast<std::size_t>(p_ - begin)) : std::string_view();
  return true;
}

bool Scanner::skip_value(int depth) {
  ws();
  switch (*p_) {
    case '"': {
      std::string_view s;
      bool escaped = false;
      return string(s, escaped);
    }
    case '{':
      if (depth == kMaxDepth) return false;
      return object([&](std::string_view) { return skip_value(depth + 1); });
    case '[':
      if (depth == kMaxDepth) return false;
      return array([&] { return skip_value(depth + 1); });
    case 't': return literal("true", 4);
    case 'f': return literal("false", 5);
    case 'n': return literal("null", 4);
    default: {
      std::string_view digits;
      return number(digits);
    }
  }
}

template <class F>
bool Scanner::items(char open, char close, F&& item) {
  ws();
  if (*p_ != open) return false;
  ++p_;
  ws();
  if (*p_ == close) {
    ++p_;
    return true;
  }
  for (;;) {
    if (!item()) return false;
    ws();
    if (*p_ == close) {
      ++p_;
      return true;
    }
    if (*p_ != ',') return false;
    ++p_;
  }
}

template <class F>
bool Scanner::array(F&& element) {
  return items('[', ']', element);
}

template <class F>
bool Scanner::object(F&& member) {
  return items('{', '}', [&] {
    std::string_view key;
    if (!plain_string(key) || !expect(':')) return false;
    ws();
    return member(key);
  });
}

bool Scanner::engines(const common::Engines*& out) {
  if (*p_ == 'n') return literal("null", 4);
  const char* begin = p_;
  if (!engines_value(nullptr)) return false;
  const std::string_view text(begin, static_cast<std::size_t>(p_ - begin));
  auto [known, added] = known_.try_emplace(text, nullptr);
  if (added) {
    const char* end = p_;
    p_ = begin;
    common::Engines e;
    if (!engines_value(&e) || p_ != end) return false;
    known->second = pool_.intern(std::move(e));
  }
  out = known->second;
  return true;
}

bool Scanner::engines_value(common::Engines* out) {
  if (*p_ == '{') {
    common::Engines::Map* map = out ? &out->value.emplace<0>() : nullptr;
    return object([&](std::string_view name) {
      std::string_view range;
      if (!plain_string(range)) return false;
      if (map) map->insert_or_assign(std::string(name), std::string(range));
      return true;
    });
  }
  if (*p_ != '[') return false;
  common::Engines::List* list = out ? &out->value.emplace<1>() : nullptr;
  return array([&] {
    std::string_view text;
    if (!plain_string(text)) return false;
    if (list) list->emplace_back(text);
    return true;
  });
}

bool Scanner::entry(NpmLockEntry& out) {
  unsigned seen = 0;
  // Each field once: a repeated one is the strict reader's to resolve.
  auto first = [&](unsigned bit) {
    if (seen & bit) return false;
    seen |= bit;
    return true;
  };
  auto text = [&](const char*& data, std::uint32_t& size) {
    if (*p_ == 'n') return literal("null", 4);
    std::string_view s;
    if (!plain_string(s)) return false;
    NpmLockEntry::set(data, size, s);
    return true;
  };
  return object([&](std::string_view key) {
    if (key == "version") return first(1) && text(out.version_, out.version_size_);
    if (key == "resolved") return first(2) && text(out.resolved_, out.resolved_size_);
    if (key == "engines") return first(4) && engines(out.engines_);
    if (key == "link") {
      if (!first(8)) return false;
      if (*p_ == 't') return literal("true", 4) && (out.link_ = true, true);
      if (*p_ == 'f') return literal("false", 5) && (out.link_ = false, true);
      return literal("null", 4);
    }
    if (key == "optional") {
      if (!first(16)) return false;
      if (*p_ == 't') return literal("true", 4) && (out.optional_ = true, true);
      if (*p_ == 'f') return literal("false", 5);
      return literal("null", 4);
    }
    return skip_value(2);
  });
}

bool Scanner::map(NpmLockEntries& out) {
  // Generous: room that is never written is never made resident.
  out.reserve(static_cast<std::size_t>(end_ - p_) / 128 + 16);
  bool ok = object([&](std::string_view key) {
    if (*p_ != '{' || !entry(out.append(key))) return false;
    release_read();
    return true;
  });
  out.index();
  return ok;
}

bool Scanner::document(NpmLock::Raw& raw) {
  std::uint64_t version = 0;  // 0: not read yet
  bool maps_read = false;
  bool dependencies_seen = false, packages_seen = false;
  bool v2_packages_null = true;
  NpmLockEntries dependencies, packages;
  const bool ok = object([&](std::string_view key) {
    if (key == "lockfileVersion") {
      std::string_view digits;
      // A later version than the one the maps were read by, or one that is
      // not a plain integer, is the strict reader's.
      if (maps_read || *p_ == '-' || !number(digits) || digits.empty() || digits.size() > 19) return false;
      std::uint64_t n = 0;
      for (char c : digits) n = n * 10 + static_cast<std::uint64_t>(c - '0');
      version = n;
      return version >= 1 && version <= 3;
    }
    const bool is_dependencies = key == "dependencies";
    if (!is_dependencies && key != "packages") return skip_value(1);
    if (version == 0) return false;
    bool& seen = is_dependencies ? dependencies_seen : packages_seen;
    if (seen) return false;
    seen = true;
    maps_read = true;
    const bool selected = is_dependencies ? version != 3 : version != 1;
    if (!selected) return skip_value(1);
    if (!is_dependencies && version == 2) {
      if (*p_ == 'n') return literal("null", 4);
      v2_packages_null = false;
    }
    return map(is_dependencies ? dependencies : packages);
  });
  if (!ok || version == 0) return false;
  ws();
  if (p_ != end_) return false;
  if (version == 1) raw.emplace<NpmLockV1Raw>(NpmLockV1Raw{1, std::move(dependencies)});
  else if (version == 2)
    raw.emplace<NpmLockV2Raw>(NpmLockV2Raw{
        2, std::move(dependencies), v2_packages_null ? std::nullopt : std::optional(std::move(packages))});
  else
    raw.emplace<NpmLockV3Raw>(NpmLockV3Raw{3, std::move(packages)});
  return true;
}

std::optional<NpmLock::Raw> scan_npm_lockfile(const common::SharedText& text, std::deque<common::Engines>& engines) {
  // The strict reader refuses texts of 256 MiB and more.
  if (text.view().size() >= (std::size_t{1} << 28)) return std::nullopt;
  NpmLock::Raw raw;
  if (!Scanner(text, engines).document(raw)) return std::nullopt;
  return raw;
}

}  // namespace zul::npm_lock::detail
