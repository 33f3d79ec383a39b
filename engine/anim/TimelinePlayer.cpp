#include "engine/anim/TimelinePlayer.h"

#include "engine/core/Engine.h"
#include "engine/core/Object.h"

namespace pl {

void TimelinePlayer::describe(Describe<TimelinePlayer>& d) {
  d.field("timeline", &TimelinePlayer::timeline).optional();  // may be set by code
  d.field("wrapMode", &TimelinePlayer::wrapMode);
  d.field("playOnAwake", &TimelinePlayer::playOnAwake);
  d.field("time", &TimelinePlayer::time).internal();
  d.field("isPlaying", &TimelinePlayer::isPlaying).internal();
  d.field("isPaused", &TimelinePlayer::isPaused).internal();
  d.op("Play", &TimelinePlayer::Play);
  d.op("Stop", &TimelinePlayer::Stop);
  d.op("Pause", &TimelinePlayer::Pause);
}

void TimelinePlayer::create() {
  if (playOnAwake && !isPlaying) Play();
}

void TimelinePlayer::Play() {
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
  time = t < 0 ? 0 : t;
  timeline.apply(time);
}

std::string TimelinePlayer::setTimeline(std::shared_ptr<const Timeline> t) {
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
