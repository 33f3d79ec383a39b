#pragma once
// `polyloop --check [FILE|FOLDER]...`: loads scene and template files without running them (no
// window, no GL) and prints what the scene checks find (engine/core/SceneCheck.h), one line
// each with the file and line. A folder stands for every scene and template file in it, and
// for those it also reports the templates that no checked file names; no path at all means the
// asset folder.
#include <cstdio>
#include <string>
#include <vector>

namespace pl {

class Engine;

// 0 when nothing is found, 1 when something is, 2 when a file does not load (its load error
// goes to `err`; the other files are still checked).
int checkSceneFiles(Engine& engine, const std::vector<std::string>& paths, std::FILE* out, std::FILE* err);

}  // namespace pl
