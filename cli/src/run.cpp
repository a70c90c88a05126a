/*
 * Carries out one run of the tool, from finding the lockfile to writing the new engine ranges. The
 * steps run in a fixed order: detect and load the files, collect the engine ranges of the
 * packages, apply the lifecycle policy, then report and, if asked, stage new files. Nothing is
 * replaced along the way, since staged files collect in a list that is renamed into place at the
 * end. An error ends the run with nothing renamed, while ordinary outcomes are exit codes: 0 for
 * nothing to change, 1 for changes or stale data, 3 for an unsatisfiable policy.
 */
#include <cstdio>
#include <filesystem>

#include <fmt/format.h>

#include "zul/cli/release_data.h"
#include "zul/cli/report.h"
#include "zul/cli/run.h"
#include "zul/cli/write_back.h"
#include "zul/project/lockfile_detect.h"
#include "zul/project/lockfile_load.h"
#include "zul/project/project_files.h"
#include "zul/project/workspace_members.h"
#include "zul/common/text_file.h"
#include "zul/diag/stderr_subscriber.h"
#include "zul/engine/lifecycle.h"
#include "zul/lifecycle/data.h"
#include "zul/task_runner/task_runner.h"
#include "zul/text/utf8.h"

namespace zul::cli {

namespace {

using task_runner::OutputMode;
using task_runner::TaskRunner;

// The order decides when several flags are given: quiet beats verbose, and verbose beats debug.
// With -v and -d together the output is plain, but the debug subscriber is still installed.
OutputMode output_mode(const Args& args) {
  if (args.quiet) return OutputMode::Silent;
  if (args.verbose) return OutputMode::Plain;
  if (args.debug) return OutputMode::Marked;
  return OutputMode::Spinner;
}

// Only exact engine names count; an empty list means every engine.
std::vector<engine::Engine> engine_filter(const std::vector<std::string>& texts) {
  std::vector<engine::Engine> engines;
  for (const auto& text : texts) {
    for (auto e : {engine::Engine::Node, engine::Engine::Npm, engine::Engine::Yarn}) {
      // The comparison is exact, including case. A text that matches no name adds nothing, and a
      // repeated name is added again.
      if (text == engine::engine_name(e)) engines.push_back(e);
    }
  }
  return engines;
}

// Gives the day that every age and status in the run is measured against. Without --today it is
// the current day in UTC, not in the local time zone, because system_clock counts in UTC.
std::expected<lifecycle::Date, RunError> run_day(const Args& args) {
  if (!args.today) {
    auto now = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    return lifecycle::Date(now);
  }
  auto day = lifecycle::parse_date(*args.today);
  if (!day) return std::unexpected(RunError{fmt::format("--today must be YYYY-MM-DD, got {}", *args.today), {day.error()}});
  return *day;
}

// The working directory's place below the lockfile's folder, as lockfile
// keys write it: "" at the root, "packages/web" in a workspace member.
std::string project_key(const std::filesystem::path& cwd, const std::filesystem::path& lockfile) {
  // The comparison works on the path text alone and does not touch the disk or resolve links. For
  // /repo/packages/web and /repo/package-lock.json it gives "packages/web". In the lockfile's own
  // folder the result is ".", which the next line turns into "". The generic form uses forward
  // slashes, as lockfile keys do.
  std::string key = cwd.lexically_relative(lockfile.parent_path()).generic_string();
  return key == "." ? std::string() : key;
}

// The files that the run replaces, each ready beside its file and renamed
// over it only once the whole run has succeeded: a failure anywhere leaves
// every file as it was, and no temporary file behind.
struct PendingFile {
  std::string context;  // of a failure to rename it
  common::StagedFile file;
};
using PendingFiles = std::vector<PendingFile>;

// Writes the new content to a staged file and adds it to the list. The real package.json does not
// change until run() commits the list.
std::expected<void, RunError> stage_package_json(const project::PackageJsonFile& file, bool sort, PendingFiles& files) {
  auto staged = project::write_package_json(file, sort);
  if (!staged) return std::unexpected(os_error("failed to write package.json", staged.error()));
  files.push_back({"failed to write package.json", std::move(*staged)});
  return {};
}

std::expected<void, RunError> sort_package_json(const TaskRunner& runner, const project::PackageJsonFile& file,
                                                PendingFiles& files) {
  auto step = runner.start_step("Sorting package.json...");
  if (auto staged = stage_package_json(file, true, files); !staged) return staged;
  runner.finish_ok(std::move(step), "Sorted package.json");
  return {};
}

// A report that cannot be delivered fails the run, whatever it would have
// returned.
std::expected<int, RunError> reported(const Printed& printed, int code) {
  if (!printed) return std::unexpected(os_error("failed to write the report", printed.error()));
  return code;
}

// Does all the work except the final renames. The returned code is a normal outcome, and an error
// means that the run could not finish. Files are added to the caller's list, so they outlive this
// function and can be committed after it.
std::expected<int, RunError> run_steps(const Args& args, PendingFiles& files) {
  if (args.debug) diag::install_stderr_subscriber();
  const TaskRunner runner(output_mode(args));

  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (ec) return std::unexpected(os_error("failed to get current directory", ec));

  if (args.enable_engine_strict) {
    auto step = runner.start_step("Enabling engine-strict in .npmrc...");
    // An empty optional means that the line is already there, so there is nothing to stage and the
    // step is shown as skipped.
    auto staged = project::ensure_npmrc_line(cwd, "engine-strict=true");
    if (!staged) return std::unexpected(os_error("failed to write .npmrc", staged.error()));
    if (*staged) {
      files.push_back({"failed to write .npmrc", std::move(**staged)});
      runner.finish_ok(std::move(step), "Enabled engine-strict in .npmrc");
    } else {
      runner.finish_skipped(std::move(step), "Enabling engine-strict in .npmrc", "already enabled");
    }
  }

  auto detecting = runner.start_step("Detecting lockfile...");
  auto detected = project::detect_lockfile(cwd);
  if (!detected) {
    runner.finish_failed(std::move(detecting), "Detecting lockfile");
    return std::unexpected(as_run_error(detected.error()));
  }
  // Named from the working directory, which may lie below the lockfile's folder.
  const std::string lockfile_shown = text::utf8_lossy(detected->path.lexically_relative(cwd).native());
  const std::string key = project_key(cwd, detected->path);
  runner.finish_ok(std::move(detecting), fmt::format("Detected {}", lockfile_shown));

  auto reading = runner.start_step("Reading package.json...");
  // This is the package.json of the working directory, which in a workspace member is not the one
  // beside the lockfile.
  auto package = project::load_package_json(cwd / "package.json");
  if (!package) {
    runner.finish_failed(std::move(reading), "Reading package.json");
    return std::unexpected(as_run_error(package.error()));
  }
  runner.finish_ok(std::move(reading), "Read package.json");

  auto parsing = runner.start_step("Parsing lockfile...");
  auto lock_text = common::read_shared_text_file(detected->path);
  if (!lock_text) {
    return std::unexpected(RunError{"failed to read lockfile", {fmt::format("{}: {}", text::utf8_lossy(detected->path.native()),
                                                                            lock_text.error().message())}});
  }
  // The model keeps the text: the lockfile rewrite takes it back from there.
  auto loaded = project::load_lockfile(detected->kind, detected->path, std::move(*lock_text));
  if (!loaded) {
    // The load may have read node_modules instead of a lockfile, so the failed step is named after
    // what was really being read.
    const bool scanning = std::holds_alternative<yarn::NodeModulesError>(loaded.error().value);
    runner.finish_failed(std::move(parsing), scanning ? "Scanning node_modules" : "Parsing lockfile");
    return std::unexpected(as_run_error(loaded.error()));
  }
  // Null for every other kind of lockfile. The pointer refers into the loaded model and is used
  // again for the lockfile update, so the model must not be moved or replaced before then.
  auto* npm = std::get_if<npm_lock::NpmLock>(&*loaded);
  if (npm) npm->set_project_key(key);
  std::optional<project::WorkspaceMembers> members;
  // For pnpm the engines of the workspace members are read separately, relative to the lockfile's
  // folder. They are added to the lockfile's own entries further down.
  if (const auto* pnpm = std::get_if<pnpm::PnpmLock>(&*loaded)) {
    auto read = project::read_workspace_members(*pnpm, detected->path.parent_path(), key);
    if (!read) {
      runner.finish_failed(std::move(parsing), "Parsing lockfile");
      return std::unexpected(as_run_error(read.error()));
    }
    members = std::move(*read);
  }
  const bool scanned = std::holds_alternative<yarn::NodeModulesPackages>(*loaded);
  runner.finish_ok(std::move(parsing), scanned ? "Scanned node_modules" : "Parsed lockfile");
  if (npm && std::holds_alternative<npm_lock::NpmLockV1Raw>(npm->raw())) {
    print_warning(runner, fmt::format("{} (lockfile version 1) records no engines and no node_modules folder is "
                                      "beside it, so only package.json was used",
                                      lockfile_shown));
  }
  // A member without a package.json is no error: the run goes on without its engines and says so.
  if (members) {
    for (const std::string& path : members->missing) {
      print_warning(runner, fmt::format("workspace member {} has no package.json: its engines are not counted", path));
    }
  }

  auto computing = runner.start_step("Computing engine constraints...");
  engine::ComputeInput input;
  input.package_engines = common::collect_entries(project::as_lockfile(*loaded));
  if (members) {
    const std::vector<common::PackageEngines> more = common::collect_entries(*members);
    input.package_engines.insert(input.package_engines.end(), more.begin(), more.end());
  }
  input.engines = engine_filter(args.engines);
  // Borrowed from the loaded package, which has to stay in place until the policy has been
  // applied. The later update edits the document, not this manifest.
  if (package->manifest.engines) input.root_engines = &*package->manifest.engines;
  input.precision = args.precision;

  auto today = run_day(args);
  if (!today) return std::unexpected(today.error());

  if (args.refresh) {
    runner.finish_failed(runner.start_step("Refreshing lifecycle cache..."), "Refreshing lifecycle cache");
    print_warning(runner, fmt::format("--refresh is not available in this build; {}", newer_data_hint(args)));
  }

  auto data = load_lifecycle_data(args, *today);
  if (!data) return std::unexpected(data.error());

  // Bundles what the policy needs besides the ranges. The npm flag is inverted here, since the
  // option turns the coupling off.
  const engine::PolicyContext context{
      .data = *data,
      .today = *today,
      .policy = args.node_policy,
      .npm_precision = args.npm_precision,
      .allow_eol = args.allow_eol,
      .npm_coupling = !args.no_bump_npm,
  };
  auto policy = engine::apply_lifecycle_policy(input, context);
  if (!policy) return std::unexpected(RunError{fmt::format("lifecycle rewrite failed: {}", policy.error().message()), {}});
  runner.finish_ok(std::move(computing), "Computed engine constraints");
  print_compute_warnings(runner, policy->result);

  // The check prints its own message. It comes before package.json or the lockfile is staged, so
  // stale data never leads to new ranges in them.
  if (check_data_age(runner, args, *data, *today)) return 1;

  print_eol_warnings(runner, args.allow_eol, policy->warnings);

  const auto& changes = policy->result.changes;
  if (args.json) {
    // An unsatisfiable policy outranks everything else. End-of-life warnings alone give 1 here,
    // whereas the text output below returns 0 when no range changes. This branch returns before
    // the update and sort steps, so a JSON run stages neither package.json nor the lockfile.
    return reported(print_json_report(*policy),
                    policy->unsatisfiable ? 3 : (!changes.empty() || !policy->warnings.empty()) ? 1 : 0);
  }

  // Tested before the changes are looked at, so ranges from a policy that cannot be met are not
  // written even with -u.
  if (policy->unsatisfiable) return reported(print_policy_unsatisfiable(args.quiet, *policy), 3);

  if (changes.empty()) {
    if (!args.quiet) {
      if (auto printed = print_up_to_date(); !printed) return reported(printed, 0);
    }
    // Sorting does not depend on -u: it is done here when no range changes, and again further down
    // when changes are only shown.
    if (args.sort) {
      if (auto sorted = sort_package_json(runner, *package, files); !sorted) return std::unexpected(sorted.error());
    }
    return 0;
  }

  if (!args.quiet) {
    if (auto printed = print_change_table(changes); !printed) return reported(printed, 1);
  }
  if (args.update) {
    auto updating = runner.start_step("Updating package.json...");
    // Edits the document in memory; the staging on the next line writes it out, sorted as well if
    // that was asked for.
    set_engines_in_json(package->document, changes);
    if (auto staged = stage_package_json(*package, args.sort, files); !staged) return std::unexpected(staged.error());
    runner.finish_ok(std::move(updating), "Updated package.json");
    if (detected->kind == common::LockfileKind::Npm) {
      auto lockfile = runner.start_step("Updating lockfile...");
      // A version 1 lockfile read through node_modules has no entries either.
      auto rewritten = npm ? rewrite_lockfile(detected->path, npm->text(), key, changes) : std::optional<common::StagedFile>();
      if (!rewritten) return std::unexpected(rewritten.error());
      if (*rewritten) {
        files.push_back({"failed to write lockfile", std::move(**rewritten)});
        runner.finish_ok(std::move(lockfile), "Updated lockfile");
      } else {
        runner.finish_skipped(std::move(lockfile), "Updating lockfile", "no entry for this project");
        print_warning(runner,
                      fmt::format("{} has no entry \"{}\" for this project: it was left as it was", lockfile_shown, key));
      }
    }
    // The code is 1 even after a successful update, because it reports that the ranges were out of
    // date when the run began.
    return 1;
  }
  if (args.sort) {
    // Only the order of members changes here; the engine ranges stay as they were, since -u was
    // not given.
    if (auto sorted = sort_package_json(runner, *package, files); !sorted) return std::unexpected(sorted.error());
  }
  // A default Printed counts as success, so a quiet run returns 1 without printing anything.
  return reported(args.quiet ? Printed{} : print_upgrade_suggestion(args), 1);
}

}  // namespace

// Runs all the steps first and then renames the staged files over the real ones.
std::expected<int, RunError> run(const Args& args) {
  PendingFiles files;
  auto code = run_steps(args, files);
  // Only an error skips the renames. Codes 1 and 3 are values as well, so a file staged before
  // them, such as .npmrc, is still put in place.
  if (!code) return code;
  // The files are renamed in the order they were staged: .npmrc, package.json, then the lockfile,
  // as far as each is present. The stored context tells which of them an error belongs to.
  for (auto& [context, file] : files) {
    if (auto renamed = std::move(file).commit(); !renamed) return std::unexpected(os_error(context, renamed.error()));
  }
  return code;
}

}  // namespace zul::cli
