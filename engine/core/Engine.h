#pragma once
// [SECTION] The host
// Owns the loaded scene, the template store, the services (time, input, preferences, debug log,
// application services, page scripting) and runs one frame at a time:
//   1. input events become this frame's input state
//   2. creation steps of components not yet created (objects loaded or copied earlier)
//   3. per-frame steps   4. routines resume   5. late per-frame steps
//   6. the render hook (cameras, effects, canvas, immediate-mode GUI), then the frame services
//      (audio streaming and other per-frame work of the platform's layers), in the order added
//   7. deferred destructions, then a requested scene load
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/AppServices.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/ModuleContexts.h"
#include "engine/core/Preferences.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace pl {

struct CheckFinding;
// A scene of the build list marked as a level: {"name": "SquareScene", "level": "Square"}.
struct BuildLevel {
  std::string scene;
  std::string label;
};

struct EngineConfig {
  std::string assetDir = "assets";       // scene data, templates, shaders, settings
  std::optional<std::string> prefsPath;  // empty optional: preferences in memory only
};

// A loaded template file: its root, kept out of the scene, and the size of its tree (objects
// deep, objects in all), so that an instance is bounded without walking it. A null root marks a
// template still loading (a template that names itself).
struct TemplateTree {
  Object* root = nullptr;
  int height = 0;
  std::size_t objects = 0;
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Input& input() { return input_; }
  const Input& input() const { return input_; }
  Preferences& prefs() { return prefs_; }
  const Preferences& prefs() const { return prefs_; }
  DebugLog& log() { return log_; }
  const DebugLog& log() const { return log_; }
  AppServices& app() { return app_; }
  const AppServices& app() const { return app_; }
  RoutineScheduler& routines() { return routines_; }
  // The module contexts (renderer, UI, casts) of this engine; see ModuleContexts.h.
  ModuleContexts& modules() { return modules_; }
  const ModuleContexts& modules() const { return modules_; }
  Scene& scene() { return *scene_; }
  const Scene& scene() const { return *scene_; }
  Scene& templateStore() { return *templates_; }

  // The hosting page's scripting interface; null outside a web page. Not owned.
  PageScripting* page() const { return page_; }
  void setPage(PageScripting* page) { page_ = page; }
  // A page callback: calls `operation` with the text on every component of the named object
  // that has it. Unknown objects are reported on standard error and otherwise ignored.
  void deliverPageCallback(const std::string& objectName, const std::string& operation, const std::string& text);

  // Assets.
  const std::string& assetDir() const { return config_.assetDir; }
  // The file of a name that data gives (assets, templates, scenes) inside the asset folder, by
  // the rule of AssetPath.h; throws DataError for an absolute name or one that leaves the folder.
  std::string assetPath(const std::string& name) const;
  std::shared_ptr<void> asset(const std::string& path, const std::string& type,
                              const std::function<std::shared_ptr<void>(const std::string&)>& loader);
  // The root of a template file (loaded once); throws DataError for bad data.
  Object* loadTemplate(const std::string& path) { return loadTemplateAt(path, 0).root; }
  // The same for an instance whose parent is `depth` objects deep: the template's objects, and
  // those of the templates it names, count from there towards limits::kObjectDepth.
  const TemplateTree& loadTemplateAt(const std::string& path, int depth);
  // The templates loaded so far, by the names the files gave: those that some file named.
  std::vector<std::string> loadedTemplates() const;
  // The name a loaded template's root was loaded by; empty for any other object.
  std::string templateNameOf(const Object& root) const;

  // Scenes. The build list is the scene order (assets/scenes/build.json); a scene NAME is the
  // file scenes/NAME.json. Loads requested during a frame happen at its end.
  void loadBuildList();
  void setBuildList(std::vector<std::string> names, std::vector<BuildLevel> levels = {}) {
    buildList_ = std::move(names);
    buildLevels_ = std::move(levels);
  }
  const std::vector<std::string>& buildList() const { return buildList_; }
  // The scenes the build list marks as levels, in its order, with the label a level menu shows.
  const std::vector<BuildLevel>& buildLevels() const { return buildLevels_; }
  int buildIndexOf(const std::string& name) const;
  bool canLoadScene(int buildIndex) const;
  void loadScene(const std::string& nameOrPath);
  void loadScene(int buildIndex);
  // Loads at once, replacing the scene; throws DataError. nameOrPath: a build-list name, or a
  // path to a .json scene file.
  void loadSceneNow(const std::string& nameOrPath);
  // Loads the build-list scene NAME (scenes/NAME.json) at once; throws DataError for any other name.
  void loadListedScene(const std::string& name);
  // Called with each finding of the scene checks (SceneCheck.h) on every scene this engine loads,
  // once the scene is built and before its first frame; unset, scenes are not checked.
  void setLoadCheck(std::function<void(const CheckFinding&)> report) { loadCheck_ = std::move(report); }
  const std::string& sceneName() const { return sceneName_; }
  int sceneBuildIndex() const { return sceneIndex_; }
  // Loads the current scene again from its file, as a fresh scene in place of the running one,
  // with every cached asset and template read again (an edit to any of them shows). Objects kept
  // across loads from earlier scenes go with the old scene. The running scene, its templates and
  // the asset cache stay untouched until the new scene has loaded: when that fails the engine
  // goes on with them as they were and the DataError's message (file:line:column: ...) is
  // returned. "" when the new scene runs (checked as setLoadCheck says); call it between frames.
  std::string reloadScene();

  // Runs one frame of the given duration.
  void step(float dt);
  void setRenderHook(std::function<void()> hook) { renderHook_ = std::move(hook); }
  // Called every frame after rendering; returns an id for removeFrameService.
  int addFrameService(std::function<void(Engine&)> service);
  void removeFrameService(int id);

  // The engine that module functions without an engine argument (Graphics, Gui, casts) work on:
  // the one whose step() or scene load is running on this thread, else the one made current
  // last, else the engine made while none was current. Null once that engine is gone.
  static Engine* current();
  // Makes this engine the current one of this thread (tools and tests that drive two engines).
  void makeCurrent();
  // Makes an engine current for a scope and restores the previous one after.
  class Scope {
   public:
    explicit Scope(Engine& engine);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Engine* previous_;
  };

 private:
  EngineConfig config_;
  Time time_;
  Input input_;
  Preferences prefs_;
  DebugLog log_;
  AppServices app_;
  RoutineScheduler routines_;
  // Destroyed after the scenes (members are destroyed in reverse order, and ~Engine frees the
  // scenes first): components may still hand resources back to a module while they go.
  ModuleContexts modules_;
  std::unique_ptr<Scene> templates_;
  std::unique_ptr<Scene> scene_;
  PageScripting* page_ = nullptr;
  std::map<std::string, TemplateTree> templateTrees_;
  std::map<std::string, std::shared_ptr<void>> assets_;
  std::vector<std::string> buildList_;
  std::vector<BuildLevel> buildLevels_;
  std::string sceneName_;
  std::string sceneFile_, sceneDisplay_;  // what the current scene was loaded from
  int sceneIndex_ = -1;
  std::optional<std::string> pendingScene_;
  std::function<void()> renderHook_;
  std::function<void(const CheckFinding&)> loadCheck_;
  std::vector<std::pair<int, std::function<void(Engine&)>>> frameServices_;
  int nextServiceId_ = 1;

  void loadAndCheck(const std::string& file, const std::string& displayName);
  // Runs the load check on the scene's trees other than those kept from an earlier scene.
  void checkLoadedTrees(const std::vector<Object*>& kept, const std::string& displayName);
};

}  // namespace pl
