#pragma once
// [SECTION] Timeline player
// Plays one timeline on the scene it was loaded with:
//   Play()   from time 0 (a paused player resumes instead); the values at 0 are applied at once and
//            the events at 0 fire. Time then moves on from the next frame's late step.
//   Stop()   halts and rewinds to 0; the driven values stay where they are (the caller relaxes them).
//   Pause()  halts at the current time.
// At the end, wrapMode decides: Hold keeps the last values and stays playing, Loop starts over
// (events fire once per pass), None stops there. Evaluation runs in the late step, after the
// per-frame steps and routines that may start or stop the player.
#include <memory>
#include <string>

#include "engine/anim/Timeline.h"
#include "engine/core/Component.h"

namespace pl {

class TimelinePlayer : public Component, public TimelineClock {
  PL_COMPONENT(TimelinePlayer)

 public:
  static void describe(Describe<TimelinePlayer>& d);

  TimelineBinding timeline;
  TimelineWrap wrapMode = TimelineWrap::Hold;
  bool playOnAwake = true;  // starts playing at creation

  void Play();
  void Stop();
  void Pause();
  // Jumps to a time and applies the values there; no events fire.
  void setTime(float t);
  // Replaces the timeline, bound from this object (see TimelineBinding::bind) and stopped; "" on
  // success, else the problems, and the player is left without a timeline.
  std::string setTimeline(std::shared_ptr<const Timeline> t);

 protected:
  void create() override;
  void lateUpdate() override;

 private:
  std::uint64_t startFrame_ = 0;  // the frame Play() ran in: time starts moving on the next one
};

}  // namespace pl
