#pragma once
// Hot reload for windowed runs: files saved under the engine's asset folder reload the current
// scene in place (Engine::reloadScene), and so does F5. Editors write a file in bursts (a
// temporary file, a rename, a second write), so a reload waits until no file has changed for
// `settleSeconds`. Only the files scenes are made of count: scene, template, material and
// timeline files (.json), shaders (.vert, .frag) and images (.png).
//
// Before the scene loads again, the renderer's caches let go of what they hold (shaders and
// images read again; those in use stay with their users), and the engine reads every asset and
// template again. A file that fails to load keeps the running scene: the message, with the file,
// line and column, goes to standard error and to lastError().
#include <string>
#include <vector>

#include "engine/devtools/AssetWatcher.h"

namespace pl {

class Engine;

class HotReload {
 public:
  explicit HotReload(Engine& engine, double settleSeconds = 0.2);

  // Between frames, with a clock in seconds (the wall clock: the game's may be paused): notes
  // the files changed and F5 pressed in the frame just run, and reloads once they have settled.
  // True when the scene was reloaded now.
  bool update(double now);
  // The reload F5 asks for, at the next update.
  void request() { requested_ = true; }

  bool watching() const { return watcher_.watching(); }
  const std::string& watchProblem() const { return watcher_.problem(); }
  // Files changed since the last reload, waiting to settle.
  const std::vector<std::string>& pending() const { return pending_; }
  int reloads() const { return reloads_; }                     // successful reloads so far
  const std::string& lastError() const { return lastError_; }  // of the last reload; "" when it worked

  // Whether a change to this file (relative to the asset folder) reloads the scene.
  static bool reloadsFor(const std::string& path);

 private:
  bool reload();

  Engine& engine_;
  AssetWatcher watcher_;
  double settle_;
  double lastChange_ = 0;
  bool requested_ = false;
  std::vector<std::string> pending_;
  int reloads_ = 0;
  std::string lastError_;
};

}  // namespace pl
