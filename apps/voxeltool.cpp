// voxeltool: exports and inspects terrain from the command line (see VoxelTool.h and --help).
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "VoxelTool.h"

// Picks a subcommand from the first argument, parses the remaining ones for it and runs it with
// its output on stdout. Bad usage exits with 2 and other failures with 1; otherwise the
// subcommand's own result is the status.
int main(int argc, char** argv) {
  namespace vt = pl::voxeltool;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fprintf(stderr, "voxeltool: a subcommand is expected (mesh or generate)\n%s", vt::Usage());
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::fputs(vt::Usage(), stdout);
    return 0;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  try {
    // Parsing sits inside the try, so a ToolError from bad options is reported like an unknown
    // subcommand, which is thrown below for that reason.
    if (args[0] == "mesh") return vt::RunMesh(vt::ParseMeshOptions(rest), std::cout);
    if (args[0] == "generate") return vt::RunGenerate(vt::ParseGenerateOptions(rest), std::cout);
    throw vt::ToolError("unknown subcommand \"" + args[0] + "\"; expected mesh or generate");
  } catch (const vt::ToolError& e) {
    std::fprintf(stderr, "voxeltool %s: %s\n", args[0].c_str(), e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "voxeltool %s failed: %s\n", args[0].c_str(), e.what());
    return 1;
  }
}
