/*
 * Bends a text by drawing the number, place, piece and kind of edits from the caller's generator.
 */
#include "zul/test_support/mutate.h"

namespace zul::test_support {

std::string mutate(std::string text, std::span<const std::string> pieces, std::mt19937& random) {
  for (int edits = 1 + static_cast<int>(random() % 2); edits > 0; --edits) {
    // The `+ 1` allows the end position and avoids a zero modulus for empty text.
    const std::size_t at = random() % (text.size() + 1);
    // `pieces` must not be empty, or the modulus is zero.
    const std::string& piece = pieces[random() % pieces.size()];
    switch (random() % 3) {
      case 0: text.insert(at, piece); break;
      case 1: text.erase(at, 1 + random() % 3); break;
      default: text.replace(at, 1, piece); break;
    }
  }
  return text;
}

}  // namespace zul::test_support
