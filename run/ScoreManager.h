#pragma once
// The run's score: one point per lap forwards, minus one per lap backwards (ProgressCheckTrigger
// counts the laps). Shows the score on a tab that slides in with the first point, shows the
// level's best and the last run's score, stores the best and lowest score of the level in the
// preferences ("HighestScore" / "LowestScore" + scene name) when a run ends, and submits scores
// to a web game portal where the scene has one. Auto-pilot runs are shown but never stored.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "run/PortalSettings.h"
#include "run/RunEvents.h"

namespace pl {
class Label;
class RectTransform;
class TextRenderer;
}  // namespace pl

namespace game {

class ScoreManager : public pl::Component, public IFailureResponder, public IStartGameResponder {
  PL_COMPONENT(ScoreManager)

 public:
  int curScore = 0;
  pl::Ref<pl::RectTransform> scoreTopTab;  // slides in with the run's first point
  pl::Ref<pl::Label> scoreTopTabText;
  pl::Ref<pl::TextRenderer> bestScoreText;  // the level's best, in the world
  pl::Ref<pl::TextRenderer> lastScoreText;  // the last finished run's score
  float topTabShowSpeed = 100.0f;           // UI units per second
  int lastBestScore = 0;                    // the stored best as of the start of the current run
  bool showTopTab = false;
  bool isEasterEgg = false;
  pl::AssetRef<PortalSettings> portalSettings;
  pl::EventList onPointsAdded;  // after each AddPoints (the tab's pop, in scene data)

  static void describe(pl::Describe<ScoreManager>& d);

  void AddPoints(int points);
  void GameStarted() override;
  void PlayerFailed() override;

  static std::string highestKey(const std::string& sceneName) { return "HighestScore" + sceneName; }
  static std::string lowestKey(const std::string& sceneName) { return "LowestScore" + sceneName; }

 protected:
  void create() override;
  void update() override;

 private:
  bool AnyPlayerInAutoPilot() const;
  static void Show(pl::TextRenderer* label, int value);
  void SubmitToPortals(const std::string& level);
};

}  // namespace game
