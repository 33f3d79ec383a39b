#include "engine/anim/Animator.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace pl {

void AnimatorClip::describe(Describe<AnimatorClip>& d) {
  d.field("trigger", &AnimatorClip::trigger);
  d.field("timeline", &AnimatorClip::timeline);
  d.field("wrap", &AnimatorClip::wrap);
}

void FieldTraits<AnimatorClip>::read(const Json& v, AnimatorClip& out, LoadContext& ctx) {
  readRecord(typeInfoOf<AnimatorClip>(), &out, v, ctx);
  if (out.trigger.empty()) ctx.fail("a clip needs a non-empty \"trigger\"");
  if (!out.timeline.timeline) ctx.fail("a clip needs a \"timeline\"");
}

void Animator::describe(Describe<Animator>& d) {
  d.field("clips", &Animator::clips);
  d.field("entryTrigger", &Animator::entryTrigger);
  d.field("currentClip", &Animator::currentClip).internal();
  d.field("time", &Animator::time).internal();
  d.field("isPlaying", &Animator::isPlaying).internal();
  d.op("SetTrigger", &Animator::SetTrigger);
  d.op("Stop", &Animator::Stop);
}

const AnimatorClip* Animator::findClip(const std::string& trigger) const {
  for (const AnimatorClip& c : clips)
    if (c.trigger == trigger) return &c;
  return nullptr;
}

void Animator::create() {
  if (!entryTrigger.empty()) SetTrigger(entryTrigger);
}

void Animator::SetTrigger(const std::string& name) {
  const AnimatorClip* clip = findClip(name);
  if (!clip) {
    warn("Animator on '" + object().name() + "': no clip answers the trigger \"" + name + "\"");
    return;
  }
  current_ = static_cast<int>(clip - clips.data());
  currentClip = name;
  startFrame_ = engine().time().frame;
  start(clip->timeline);
}

void Animator::Stop() { halt(); }

void Animator::lateUpdate() {
  if (current_ < 0 || static_cast<std::size_t>(current_) >= clips.size()) return;
  if (engine().time().frame == startFrame_) return;
  const AnimatorClip& clip = clips[static_cast<std::size_t>(current_)];
  advance(clip.timeline, clip.wrap, dt());
}

}  // namespace pl
