/*
 * Collects changed asset paths and F5 presses until a reload is due, then drops the cached
 * textures and shaders and has the engine load its scene again. Pending paths are cleared before
 * the attempt, so a failed load is tried again only after another relevant change or request.
 */
#include "engine/devtools/HotReload.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Shader.h"
#include "engine/render/TextureCache.h"

namespace pl {

HotReload::HotReload(Engine& engine, double settleSeconds)
    : engine_(engine), watcher_(engine.assetDir()), settle_(settleSeconds) {
  if (!watcher_.watching()) warn("hot reload: edits are not followed: " + watcher_.problem());
}

bool HotReload::reloadsFor(const std::string& path) {
  const std::string ext = std::filesystem::path(path).extension().string();
  return ext == ".json" || ext == ".vert" || ext == ".frag" || ext == ".png";
}

bool HotReload::update(double now) {
  if (engine_.input().keyDown(Key::F5)) requested_ = true;
  for (std::string& path : watcher_.poll())
    if (reloadsFor(path)) {
      if (std::find(pending_.begin(), pending_.end(), path) == pending_.end()) pending_.push_back(std::move(path));
      lastChange_ = now;
    }
  // F5 skips the wait, while a further change restarts it: with 0.2 seconds to settle, edits at
  // 1.0 and 1.1 reload at about 1.3.
  if (requested_ || (!pending_.empty() && now - lastChange_ >= settle_)) return reload();
  return false;
}

bool HotReload::reload() {
  // Built before the list is cleared; three pending files read as the first "and 2 more".
  std::string what = requested_ ? "F5" : pending_.front();
  if (!requested_ && pending_.size() > 1) what += " and " + std::to_string(pending_.size() - 1) + " more";
  requested_ = false;
  pending_.clear();
  TextureCache::assets().clear();
  Shader::forgetCached();
  lastError_ = engine_.reloadScene();
  if (!lastError_.empty()) {
    warn("hot reload (" + what + "): " + lastError_ + " (the running scene goes on)");
    return false;
  }
  ++reloads_;
  warn("hot reload (" + what + "): " + engine_.sceneName() + " loaded again");
  return true;
}

}  // namespace pl
