#include <unistd.h>

#include <variant>

#include <fmt/format.h>

#include "zul/cli/run.h"
#include "zul/term/term.h"

namespace zul::cli {

std::int32_t run_from_args(std::vector<std::string> args) {
  const Command command = build_command();
  ParseOutcome outcome = parse(command, args);
  // Help and version are the whole output: one that cannot be written is a failure.
  const auto shown = [](std::string_view text) { return term::write_all(STDOUT_FILENO, text) ? 2 : 0; };
  if (auto* help = std::get_if<ShortHelp>(&outcome)) return shown(help->text);
  if (auto* help = std::get_if<LongHelp>(&outcome)) return shown(help->text);
  if (auto* version = std::get_if<VersionLine>(&outcome)) return shown(version->text);
  // The streams are written unbuffered, so nothing waits for a flush by the
  // host process; a message that cannot be written is lost, the code stays.
  if (auto* error = std::get_if<UsageError>(&outcome)) return (void)term::write_all(STDERR_FILENO, error->text), 2;

  const Args parsed = args_from_matches(command, std::get<Matches>(outcome));
  auto result = run(parsed);
  if (result) return *result;
  (void)term::write_all(STDERR_FILENO,
                        fmt::format("{} {}\n", term::paint("error:", term::bold_red()), result.error().full_text()));
  return 2;
}

}  // namespace zul::cli
