// The native zul executable: the same command as the addon's runCli.
#include <signal.h>

#include <string>
#include <vector>

#include "zul/cli/run.h"
#include "zul/common/text_file.h"

namespace {

// An interrupted run leaves no temporary file behind, then ends by the
// signal as it would have without the handler.
extern "C" void remove_temporary_files_and_end(int signal) {
  zul::common::remove_pending_temporary_files();
  ::raise(signal);  // the handler was reset on entry: the default action follows its return
}

void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = remove_temporary_files_and_end;
  action.sa_flags = SA_RESETHAND;
  ::sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM}) {
    struct sigaction previous {};
    // A signal that the parent made the process ignore stays ignored.
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  install_signal_handlers();
  zul::common::allow_file_mapping(true);
  return zul::cli::run_from_args(std::vector<std::string>(argv, argv + argc));
}
