#pragma once
// The headless backend's loop: fixed time step (or a recorded run's frame durations), input from a
// script, rendering on Mesa's software GL without a display when it is there (else the null
// device: logic still runs), and a PNG of the last frame on request.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/InputScript.h"

namespace pl {

class Engine;

struct HeadlessOptions {
  std::optional<std::uint64_t> frames = 1;  // empty: run until the game quits
  float dt = 1.0f / 60.0f;                  // frames the input script has no recorded duration for
  int width = 1280, height = 720;
  std::optional<InputScript> input;
  std::string screenshot;  // empty: none
  bool mobile = false;
  // Called once the renderer is installed, before the first frame (loads the first scene, whose
  // materials and shaders need the renderer's asset paths). DataErrors pass through.
  std::function<void()> load;
  // Called after every frame (mid-run captures); an answer other than "" ends the run, failed,
  // with it as the error.
  std::function<std::string()> afterFrame;
};

struct HeadlessResult {
  bool ok = true;
  bool hadGL = false;
  std::string error;  // why ok is false (e.g. a screenshot without GL)
  std::string device;
};

// Steps the engine's loaded scene `frames` times (stopping early when the game quits).
HeadlessResult runHeadless(Engine& engine, const HeadlessOptions& options);

}  // namespace pl
