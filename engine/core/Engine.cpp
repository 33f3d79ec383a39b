#include "engine/core/Engine.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/AssetPath.h"
#include "engine/core/DataError.h"
#include "engine/core/DataJson.h"
#include "engine/core/FileText.h"
#include "engine/core/JsonLocator.h"
#include "engine/core/SceneCheck.h"
#include "engine/core/SceneData.h"

namespace pl {

namespace fs = std::filesystem;

namespace {
// Which engine this thread's module calls work on; see Engine::current(). A binding, not state:
// everything a module keeps lives in the engine's ModuleContexts.
thread_local Engine* tCurrent = nullptr;
}  // namespace

Engine* Engine::current() { return tCurrent; }

void Engine::makeCurrent() { tCurrent = this; }

Engine::Scope::Scope(Engine& engine) : previous_(tCurrent) { tCurrent = &engine; }

Engine::Scope::~Scope() { tCurrent = previous_; }

Engine::Engine(EngineConfig config)
    : config_(std::move(config)),
      prefs_(config_.prefsPath ? Preferences(*config_.prefsPath) : Preferences()),
      routines_(&time_.frame, &time_.clock),
      templates_(std::make_unique<Scene>(*this, true)),
      scene_(std::make_unique<Scene>(*this, false)) {
  if (!tCurrent) tCurrent = this;
}

Engine::~Engine() {
  // The scene's components may still hold routines and templates; free them in order.
  {
    Scope bound(*this);  // components' destructors may hand resources back to this engine's modules
    scene_.reset();
    templates_.reset();
    assets_.clear();  // textures, meshes and materials free their GPU objects while the renderer's context lives
    modules_.clear();
  }
  if (tCurrent == this) tCurrent = nullptr;
}

std::string Engine::assetPath(const std::string& name) const { return resolveAssetName(config_.assetDir, name); }

std::shared_ptr<void> Engine::asset(const std::string& path, const std::string& type,
                                    const std::function<std::shared_ptr<void>(const std::string&)>& loader) {
  // By the file, so that "materials/./Warp.json" and "materials/Warp.json" share one asset.
  const std::string file = assetPath(path);
  const std::string key = type + ":" + assetFileKey(file);
  const auto it = assets_.find(key);
  if (it != assets_.end()) return it->second;
  std::shared_ptr<void> loaded = loader(file);
  assets_[key] = loaded;
  return loaded;
}

const TemplateTree& Engine::loadTemplateAt(const std::string& path, int depth) {
  const auto it = templateTrees_.find(path);
  if (it != templateTrees_.end()) {
    if (!it->second.root) throw DataError(path + ": the template includes itself");
    return it->second;
  }
  const std::string file = assetPath(path);
  templateTrees_[path] = {};  // marks it as loading, to catch cycles
  try {
    return templateTrees_[path] = loadTemplateFile(*this, file, path, depth);
  } catch (...) {
    templateTrees_.erase(path);
    throw;
  }
}

std::vector<std::string> Engine::loadedTemplates() const {
  std::vector<std::string> out;
  for (const auto& [path, tree] : templateTrees_)
    if (tree.root) out.push_back(path);
  return out;
}

std::string Engine::templateNameOf(const Object& root) const {
  for (const auto& [path, tree] : templateTrees_)
    if (tree.root == &root) return path;
  return {};
}

void Engine::loadBuildList() {
  const std::string display = "scenes/build.json";
  const FileText file = readFileText(assetPath(display));
  if (file.status == FileReadStatus::Missing) throw DataError(display + ": cannot open the scene build list");
  if (!file.ok()) throw DataError(display + ": " + file.problem());
  const std::string& text = file.text;
  JsonLocator where;
  DataDocument parsed;
  parsed.json = parseDataJson(text, display, where);
  const Json& doc = parsed.json;
  auto at = [&](const std::string& pointer) {
    const TextPosition p = where.find(pointer);
    return display + (p.line ? ":" + std::to_string(p.line) + ":" + std::to_string(p.column) : "") + ": ";
  };
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array() || doc.size() != 1)
    throw DataError(at("") + "expected {\"scenes\": [\"SceneName\", ...]}");
  std::vector<std::string> names;
  std::vector<BuildLevel> levels;
  std::set<std::string> seen, labels;
  for (std::size_t i = 0; i < doc["scenes"].size(); ++i) {
    const Json& entry = doc["scenes"][i];
    std::string pointer = "/scenes/" + std::to_string(i);
    // A level: {"name": "SquareScene", "level": "Square"}; every other scene by its name alone.
    const Json* n = &entry;
    if (entry.is_object()) {
      for (const auto& [key, value] : entry.items())
        if (key != "name" && key != "level")
          throw DataError(at(pointer + "/" + key) + "unknown key \"" + key + "\" (expected \"name\" and \"level\")");
      if (!entry.contains("name")) throw DataError(at(pointer) + "a level needs its scene's \"name\"");
      const Json& label = entry.contains("level") ? entry["level"] : Json();
      if (!label.is_string() || label.get<std::string>().empty() || label.get<std::string>().size() > 40)
        throw DataError(at(pointer + (entry.contains("level") ? "/level" : "")) +
                        "expected the level's label, a text of 1 to 40 bytes");
      if (!labels.insert(label.get<std::string>()).second)
        throw DataError(at(pointer + "/level") + "level \"" + label.get<std::string>() + "\" is listed twice");
      n = &entry["name"];
      pointer += "/name";
    }
    if (!n->is_string() || n->get<std::string>().empty()) throw DataError(at(pointer) + "expected a scene name");
    const std::string name = n->get<std::string>();
    if (name.find_first_of("/\\") != std::string::npos || name == "..")
      throw DataError(at(pointer) + "\"" + name +
                      "\" is not a scene name (the name of a file in scenes/, without \".json\")");
    if (!seen.insert(name).second) throw DataError(at(pointer) + "scene \"" + name + "\" is listed twice");
    names.push_back(name);
    if (entry.is_object()) levels.push_back({name, entry["level"].get<std::string>()});
  }
  buildList_ = std::move(names);
  buildLevels_ = std::move(levels);
}

int Engine::buildIndexOf(const std::string& name) const {
  for (std::size_t i = 0; i < buildList_.size(); ++i)
    if (buildList_[i] == name) return static_cast<int>(i);
  return -1;
}

bool Engine::canLoadScene(int buildIndex) const {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) return false;
  std::error_code ec;
  return fs::exists(assetPath("scenes/" + buildList_[static_cast<std::size_t>(buildIndex)] + ".json"), ec);
}

void Engine::loadScene(const std::string& nameOrPath) { pendingScene_ = nameOrPath; }

void Engine::loadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
    warn("no scene at build index " + std::to_string(buildIndex) + " (the build list has " +
         std::to_string(buildList_.size()) + ")");
    return;
  }
  pendingScene_ = buildList_[static_cast<std::size_t>(buildIndex)];
}

void Engine::loadSceneNow(const std::string& nameOrPath) {
  Scope bound(*this);
  // A path is the user's own file (the runner's --scene); what the file names resolves inside
  // the asset folder all the same.
  const bool isPath = nameOrPath.find('/') != std::string::npos || fs::path(nameOrPath).extension() == ".json";
  if (!isPath || buildIndexOf(nameOrPath) >= 0) return loadListedScene(nameOrPath);
  // Named before its objects wake, so that they see which scene they are in.
  sceneName_ = fs::path(nameOrPath).stem().string();
  sceneIndex_ = buildIndexOf(sceneName_);
  loadAndCheck(nameOrPath, nameOrPath);
  sceneFile_ = sceneDisplay_ = nameOrPath;
}

void Engine::loadListedScene(const std::string& name) {
  Scope bound(*this);
  if (buildIndexOf(name) < 0) {
    std::string known;
    for (const std::string& n : buildList_) known += (known.empty() ? "" : ", ") + n;
    throw DataError("no scene \"" + name + "\" in the build list (" + (known.empty() ? "it is empty" : known) + ")");
  }
  const std::string display = "scenes/" + name + ".json";
  const std::string file = assetPath(display);
  sceneName_ = name;  // before its objects wake, as above
  sceneIndex_ = buildIndexOf(name);
  loadAndCheck(file, display);
  sceneFile_ = file;
  sceneDisplay_ = display;
}

std::string Engine::reloadScene() {
  if (sceneFile_.empty()) return "no scene has been loaded";
  Scope bound(*this);
  // The running scene and what it was made from wait aside while the new one loads into a fresh
  // scene and template store (so no reference can resolve to an old object).
  std::unique_ptr<Scene> oldScene = std::move(scene_);
  std::unique_ptr<Scene> oldTemplates = std::move(templates_);
  std::map<std::string, TemplateTree> oldTrees;
  std::map<std::string, std::shared_ptr<void>> oldAssets;
  oldTrees.swap(templateTrees_);
  oldAssets.swap(assets_);
  templates_ = std::make_unique<Scene>(*this, true);
  scene_ = std::make_unique<Scene>(*this, false);
  try {
    loadSceneFile(*this, *scene_, sceneFile_, sceneDisplay_);
  } catch (const DataError& e) {
    std::unique_ptr<Scene> failed = std::move(scene_), failedTemplates = std::move(templates_);
    scene_ = std::move(oldScene);
    templates_ = std::move(oldTemplates);
    failed.reset();  // the failed trees go before the templates they may name
    failedTemplates.reset();
    templateTrees_.swap(oldTrees);
    assets_.swap(oldAssets);
    return e.what();
  }
  oldScene.reset();
  oldTemplates.reset();
  // The edit is checked as a first load is: a reload is where a developer meets them first.
  checkLoadedTrees({}, sceneDisplay_);
  return "";
}

void Engine::loadAndCheck(const std::string& file, const std::string& displayName) {
  scene_->clear(true);
  const std::vector<Object*> kept = scene_->roots();
  loadSceneFile(*this, *scene_, file, displayName);
  checkLoadedTrees(kept, displayName);
}

void Engine::checkLoadedTrees(const std::vector<Object*>& kept, const std::string& displayName) {
  if (!loadCheck_) return;
  std::vector<const Object*> loaded;  // the file's trees, not the objects kept from the last scene
  for (Object* r : scene_->roots())
    if (std::find(kept.begin(), kept.end(), r) == kept.end()) loaded.push_back(r);
  for (const CheckFinding& f : checkTrees(*scene_, loaded, displayName, true)) loadCheck_(f);
}

void Engine::deliverPageCallback(const std::string& objectName, const std::string& operation, const std::string& text) {
  Object* target = scene_->findByName(objectName);
  if (!target) {
    warn("page callback " + operation + ": no object named '" + objectName + "'");
    return;
  }
  try {
    target->sendMessage(operation, std::any(text));
  } catch (const std::exception& e) {
    warn("page callback " + operation + " on '" + objectName + "' failed: " + e.what());
  }
}

int Engine::addFrameService(std::function<void(Engine&)> service) {
  frameServices_.emplace_back(nextServiceId_, std::move(service));
  return nextServiceId_++;
}

void Engine::removeFrameService(int id) {
  frameServices_.erase(
      std::remove_if(frameServices_.begin(), frameServices_.end(), [id](const auto& s) { return s.first == id; }),
      frameServices_.end());
}

void Engine::step(float dt) {
  Scope bound(*this);
  time_.advance(dt);
  input_.beginFrame();
  scene_->runCreationSteps();
  scene_->runUpdates();
  routines_.resumeAll();
  scene_->runLateUpdates();
  if (renderHook_) renderHook_();
  // Copy: a service may add or remove services.
  const auto services = frameServices_;
  for (const auto& [id, service] : services) service(*this);
  scene_->freeDestroyed();
  if (pendingScene_) {
    const std::string next = *pendingScene_;
    pendingScene_.reset();
    loadListedScene(next);  // names from game code and scene data: the build list's only
  }
}

}  // namespace pl
