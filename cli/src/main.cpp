// The native zul executable: the same command as the addon's runCli.
#include <string>
#include <vector>

#include "zul/cli/run.h"

int main(int argc, char** argv) { return zul::cli::run_from_args(std::vector<std::string>(argv, argv + argc)); }
