/*
 * Drives one bound timeline from the component's life cycle, with the inherited TimelineClock
 * keeping the time. create() may start playback, lateUpdate() moves it on by the frame's dt, and
 * Play, Stop and Pause change the clock's state in between. The frame number that Play() records
 * is compared in lateUpdate(), so a fresh start is not advanced within its own frame.
 */
#include "engine/anim/TimelinePlayer.h"

#include "engine/core/Engine.h"
#include "engine/core/Object.h"

namespace pl {

void TimelinePlayer::describe(Describe<TimelinePlayer>& d) {
  d.doc("Plays one timeline on the scene it was loaded with");
  d.field("timeline", &TimelinePlayer::timeline)
      .optional()
      .doc("Timeline file (below the asset folder) or a timeline written in place; none: set by code");  // may be set
                                                                                                         // by code
  d.field("wrapMode", &TimelinePlayer::wrapMode)
      .doc("At the end: Hold keeps the last values (still playing), Loop starts over, None stops");
  d.field("playOnAwake", &TimelinePlayer::playOnAwake).doc("Starts playing when created");
  d.field("time", &TimelinePlayer::time).internal().doc("Time into the timeline").unit("s");
  d.field("isPlaying", &TimelinePlayer::isPlaying).internal().doc("Started and not stopped (paused counts as playing)");
  d.field("isPaused", &TimelinePlayer::isPaused).internal().doc("Halted by Pause at the current time");
  d.op("Play", &TimelinePlayer::Play)
      .doc("Plays from time 0 (a paused player resumes); the values and events at 0 apply at once");
  d.op("Stop", &TimelinePlayer::Stop).doc("Halts and rewinds to 0; the driven values stay where they are");
  d.op("Pause", &TimelinePlayer::Pause).doc("Halts at the current time");
}

void TimelinePlayer::create() {
  if (playOnAwake && !isPlaying) Play();
}

void TimelinePlayer::Play() {
  // A resume returns before startFrame_ is touched, so the next late step moves time on from the
  // paused position, even within this same frame.
  if (isPlaying && isPaused) {
    isPaused = false;
    return;
  }
  startFrame_ = engine().time().frame;
  start(timeline);
}

void TimelinePlayer::Stop() { halt(); }

void TimelinePlayer::Pause() {
  if (isPlaying) isPaused = true;
}

void TimelinePlayer::setTime(float t) {
  // Only the lower end is limited: a time beyond duration() reaches apply() as given. The play
  // flags keep their values.
  time = t < 0 ? 0 : t;
  timeline.apply(time);
}

std::string TimelinePlayer::setTimeline(std::shared_ptr<const Timeline> t) {
  // Comes first so that the new timeline does not inherit the old one's time or play flags.
  halt();
  TimelineBinding b;
  std::string problems = b.bind(std::move(t), object());
  timeline = std::move(b);  // empty when it did not bind: never half a timeline
  return problems;
}

void TimelinePlayer::lateUpdate() {
  if (engine().time().frame == startFrame_) return;
  advance(timeline, wrapMode, dt());
}

}  // namespace pl
