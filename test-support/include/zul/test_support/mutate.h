#pragma once
// Texts bent at random places, for checking two readers against each other
// on near-valid input.

#include <random>
#include <span>
#include <string>

namespace zul::test_support {

// `text` with one or two edits at random places: one of `pieces` inserted,
// one to three bytes erased, or one byte replaced by one of `pieces`. The
// same state of `random` gives the same text.
std::string mutate(std::string text, std::span<const std::string> pieces, std::mt19937& random);

}  // namespace zul::test_support
