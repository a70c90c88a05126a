#include <cstdio>
#include <variant>

#include <fmt/format.h>

#include "zul/cli/run.h"
#include "zul/term/term.h"

namespace zul::cli {

namespace {

// The command runs inside a host process that writes to the same streams
// through its own channels, so nothing stays buffered on return.
void emit(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

std::int32_t run_from_args(std::vector<std::string> args) {
  const Command command = build_command();
  ParseOutcome outcome = parse(command, args);
  if (auto* help = std::get_if<ShortHelp>(&outcome)) return emit(stdout, help->text), 0;
  if (auto* help = std::get_if<LongHelp>(&outcome)) return emit(stdout, help->text), 0;
  if (auto* version = std::get_if<VersionLine>(&outcome)) return emit(stdout, version->text), 0;
  if (auto* error = std::get_if<UsageError>(&outcome)) return emit(stderr, error->text), 2;

  const Args parsed = args_from_matches(command, std::get<Matches>(outcome));
  auto result = run(parsed);
  std::fflush(stdout);
  if (result) return *result;
  emit(stderr, fmt::format("{} {}\n", term::paint("error:", term::bold_red()), result.error().full_text()));
  return 2;
}

}  // namespace zul::cli
