/*
 * Plays one of several timelines on an object, chosen by name. A trigger is looked up in the clip
 * list, kept as an index and started on the inherited clock, and the late step then advances that
 * clip.
 */
#include "engine/anim/Animator.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace pl {

void AnimatorClip::describe(Describe<AnimatorClip>& d) {
  d.doc("A timeline started by a trigger name");
  d.field("trigger", &AnimatorClip::trigger).doc("Name that SetTrigger starts this clip by (not empty)");
  d.field("timeline", &AnimatorClip::timeline).doc("Timeline file or a timeline written in place");
  d.field("wrap", &AnimatorClip::wrap).doc("At the end: Hold keeps the last values, Loop starts over, None stops");
}

void FieldTraits<AnimatorClip>::read(const Json& v, AnimatorClip& out, LoadContext& ctx) {
  readRecord(typeInfoOf<AnimatorClip>(), &out, v, ctx);
  // Checked after the fields are filled in. An empty name could not serve as an entry trigger,
  // since create() takes that to mean none.
  if (out.trigger.empty()) ctx.fail("a clip needs a non-empty \"trigger\"");
  if (!out.timeline.timeline) ctx.fail("a clip needs a \"timeline\"");
}

void Animator::describe(Describe<Animator>& d) {
  d.doc("Plays named clips (timelines) on its object when triggered");
  d.field("clips", &Animator::clips).doc("The clips by trigger");
  d.field("entryTrigger", &Animator::entryTrigger).doc("Clip started at creation; empty: none");
  d.field("currentClip", &Animator::currentClip).internal().doc("Trigger of the clip playing or last played");
  d.field("time", &Animator::time).internal().doc("Time into the current clip").unit("s");
  d.field("isPlaying", &Animator::isPlaying).internal().doc("A clip is playing");
  d.op("SetTrigger", &Animator::SetTrigger)
      .doc("Starts the clip of that trigger from 0 (restarting it if playing); an unknown name is reported");
  d.op("Stop", &Animator::Stop).doc("Halts the current clip; the driven values stay");
}

const AnimatorClip* Animator::findClip(const std::string& trigger) const {
  // With duplicate triggers the first clip wins. The pointer is into clips and lasts only until
  // that vector changes.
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
  // The distance from the first element is the index, so the third clip gives 2.
  current_ = static_cast<int>(clip - clips.data());
  currentClip = name;
  startFrame_ = engine().time().frame;
  start(clip->timeline);
}

// Leaves current_ set, so lateUpdate still calls advance afterwards and staying halted is up to
// the clock.
void Animator::Stop() { halt(); }

void Animator::lateUpdate() {
  // The index is -1 until the first trigger, and may lie past the end if clips has been shortened
  // since.
  if (current_ < 0 || static_cast<std::size_t>(current_) >= clips.size()) return;
  // A clip triggered in frame 100 is first advanced in frame 101, so its start is not skipped by a
  // time step.
  if (engine().time().frame == startFrame_) return;
  const AnimatorClip& clip = clips[static_cast<std::size_t>(current_)];
  advance(clip.timeline, clip.wrap, dt());
}

}  // namespace pl
