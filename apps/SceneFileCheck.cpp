#include "SceneFileCheck.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/core/AssetPath.h"
#include "engine/core/DataError.h"
#include "engine/core/DataLimits.h"
#include "engine/core/Engine.h"
#include "engine/core/FileText.h"
#include "engine/core/SceneCheck.h"
#include "engine/core/SceneData.h"

namespace pl {

namespace fs = std::filesystem;

namespace {

enum class FileKind { Scene, Template, Other };

// A scene file has "objects"; a template file is one object entry. Other JSON files of the asset
// folder (materials, timelines, the build list) are neither. A file that cannot be read or is no
// JSON at all is checked as a scene, so that its load error is reported rather than the file
// passed over.
FileKind kindOf(const std::string& file) {
  const FileText text = readFileText(file, limits::kSceneFileBytes);
  if (!text.ok()) return FileKind::Scene;
  const Json j = Json::parse(text.text, nullptr, false);
  if (j.is_discarded()) return FileKind::Scene;
  if (!j.is_object()) return FileKind::Other;
  if (j.contains("objects")) return FileKind::Scene;
  if (j.contains("name") || j.contains("template")) return FileKind::Template;
  return FileKind::Other;
}

struct Checked {
  std::string file;     // as found
  std::string display;  // as loads name it: relative to the asset folder where it is inside
  FileKind kind;
  bool fromFolder;
};

std::string displayName(const Engine& engine, const std::string& file) {
  std::error_code ec;
  const fs::path rel = fs::relative(fs::weakly_canonical(file, ec), fs::weakly_canonical(engine.assetDir(), ec), ec);
  if (ec || rel.empty() || *rel.begin() == "..") return file;
  return rel.generic_string();
}

}  // namespace

int checkSceneFiles(Engine& engine, const std::vector<std::string>& paths, std::FILE* out, std::FILE* err) {
  Engine::Scope bound(engine);
  // What the game may load by name: a folder of one's own may have no build list.
  std::error_code exists;
  if (fs::exists(engine.assetPath("scenes/build.json"), exists)) {
    try {
      engine.loadBuildList();
    } catch (const DataError& e) {
      std::fprintf(err, "polyloop: %s\n", e.what());
      return 2;
    }
  }
  std::vector<Checked> files;
  for (const std::string& path : paths.empty() ? std::vector<std::string>{engine.assetDir()} : paths) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) {
      // A file named on its own is checked whatever it holds: its load names what is wrong.
      const FileKind kind = kindOf(path);
      files.push_back({path, displayName(engine, path), kind == FileKind::Template ? kind : FileKind::Scene, false});
      continue;
    }
    std::vector<std::string> found;
    for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec) && it->path().extension() == ".json") found.push_back(it->path().string());
    if (ec) {
      std::fprintf(err, "polyloop: cannot read the folder %s: %s\n", path.c_str(), ec.message().c_str());
      return 2;
    }
    std::sort(found.begin(), found.end());
    for (const std::string& f : found)
      if (const FileKind kind = kindOf(f); kind != FileKind::Other)
        files.push_back({f, displayName(engine, f), kind, true});
  }

  std::size_t findings = 0;
  bool failed = false;
  for (const Checked& c : files) {
    std::vector<CheckFinding> found;
    try {
      if (c.kind == FileKind::Scene) {
        engine.scene().clear(false);
        loadSceneFile(engine, engine.scene(), c.file, c.display);
        const std::vector<Object*> roots = engine.scene().roots();
        found = checkTrees(engine.scene(), std::vector<const Object*>(roots.begin(), roots.end()), c.display, true);
      } else {
        // Loaded apart from the engine's templates, so that those stay the ones other files name.
        const TemplateTree tree = loadTemplateFile(engine, c.file, c.display);
        found = checkTrees(engine.templateStore(), {tree.root}, c.display, false);
      }
    } catch (const DataError& e) {
      std::fprintf(err, "polyloop: %s\n", e.what());
      failed = true;
      continue;
    }
    for (const CheckFinding& f : found) std::fprintf(out, "%s\n", f.text().c_str());
    findings += found.size();
  }
  engine.scene().clear(false);

  // A template that failed to load elsewhere would look unnamed: only a clean load says so.
  if (!failed) {
    std::set<std::string> named;
    for (const std::string& name : engine.loadedTemplates()) named.insert(assetFileKey(engine.assetPath(name)));
    for (const Checked& c : files)
      if (c.fromFolder && c.kind == FileKind::Template && !named.count(assetFileKey(c.file))) {
        std::fprintf(out, "%s:1: no checked scene or template names this template\n", c.display.c_str());
        ++findings;
      }
  }
  std::fprintf(out, "polyloop: checked %zu files: %s\n", files.size(),
               findings == 0 ? "nothing found" : (std::to_string(findings) + " found").c_str());
  return failed ? 2 : findings > 0 ? 1 : 0;
}

}  // namespace pl
