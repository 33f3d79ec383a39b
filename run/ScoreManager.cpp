/*
 * Keeps a run's score from its first point to its end. AddPoints changes curScore and raises the
 * tab at once, while update slides the tab and moves the best label each frame. GameStarted notes
 * whether an auto-pilot is playing. PlayerFailed closes the run: it stores and submits the score
 * first and only then clears it, because both steps read curScore. The preferences hold the
 * lasting best, and lastBestScore is the copy that update compares with.
 */
#include "run/ScoreManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/render/TextRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"
#include "run/PlayerController.h"
#include "run/MoveTowards.h"
#include "run/PortalCalls.h"

namespace game {

namespace {
// A score above this unlocks the level's medal.
constexpr int kMedalScore = 24;
}  // namespace

// The quoted names are the keys used in scene files and state dumps, so renaming one here breaks
// data that still uses the old name.
void ScoreManager::describe(pl::Describe<ScoreManager>& d) {
  d.doc(
      "The run's score (laps forwards minus laps backwards), its tab, the level's best and last score, stored per level and sent to web portals");
  d.field("curScore", &ScoreManager::curScore).internal().doc("The run's score so far");
  d.field("scoreTopTab", &ScoreManager::scoreTopTab)
      .doc("Tab that slides in (to anchoredPosition 0, 0) with the run's first point and out by 100 units after");
  d.field("scoreTopTabText", &ScoreManager::scoreTopTabText).doc("Label on the tab showing the score");
  d.field("bestScoreText", &ScoreManager::bestScoreText).doc("World text showing the level's best");
  d.field("lastScoreText", &ScoreManager::lastScoreText).doc("World text showing the last finished run's score");
  d.field("topTabShowSpeed", &ScoreManager::topTabShowSpeed).doc("Speed of the tab's slide").unit("canvas units/s");
  d.field("lastBestScore", &ScoreManager::lastBestScore).internal().doc("The stored best as of the start of the run");
  d.field("showTopTab", &ScoreManager::showTopTab).internal().doc("The tab is shown");
  d.field("isEasterEgg", &ScoreManager::isEasterEgg)
      .internal()
      .doc("The run is an auto-pilot run: shown, never stored");
  d.field("portalSettings", &ScoreManager::portalSettings)
      .byDefault("settings/Portal.json")
      .doc("Portal settings file: the statistic names scores are submitted under");
  d.field("onPointsAdded", &ScoreManager::onPointsAdded).doc("Calls made after each AddPoints (the tab's pop)");
  d.op("AddPoints", &ScoreManager::AddPoints).doc("Adds to the run's score (negative takes away) and shows it");
  d.op("GameStarted", &ScoreManager::GameStarted)
      .doc("Notes whether the run is an auto-pilot run")
      .message(kStartedSender);
  d.op("PlayerFailed", &ScoreManager::PlayerFailed)
      .doc("Ends the run: shows and stores its score (\"HighestScore\"/\"LowestScore\" + scene name) and submits it")
      .message(kFailedSender);
}

void ScoreManager::Show(pl::TextRenderer* label, int value) {
  if (label) label->text = std::to_string(value);
}

void ScoreManager::create() {
  const int best = engine().prefs().getInt(highestKey(engine().sceneName()));
  Show(bestScoreText.get(), best);
  lastBestScore = best;
}

void ScoreManager::AddPoints(int points) {
  curScore += points;
  // Set directly because the tab holds a Label, while Show takes a TextRenderer.
  if (scoreTopTabText) scoreTopTabText->text = std::to_string(curScore);
  showTopTab = true;
  onPointsAdded.invoke();
}

void ScoreManager::update() {
  if (scoreTopTab) {
    // At the default speed of 100 units per second, the 100-unit slide takes about one second.
    const pl::Vec2 target = showTopTab ? pl::Vec2(0.0f, 0.0f) : pl::Vec2(0.0f, 100.0f);
    scoreTopTab->anchoredPosition = moveTowards(scoreTopTab->anchoredPosition, target, topTabShowSpeed * dt());
  }
  // Shows a new best while the run is still going: with a best of 5, the label changes when the
  // score reaches 6. Nothing is stored until PlayerFailed.
  if (lastBestScore < curScore && !isEasterEgg) Show(bestScoreText.get(), curScore);
}

bool ScoreManager::AnyPlayerInAutoPilot() const {
  for (const PlayerController* p : scene().findAll<PlayerController>())
    if (p->isEasterEgg) return true;
  return false;
}

void ScoreManager::GameStarted() { isEasterEgg = AnyPlayerInAutoPilot(); }

void ScoreManager::SubmitToPortals(const std::string& level) {
  const PortalSettings* ids = portalSettings.get();
  // A null name means the level has no statistic, which rules out the scoreboard, its medal and
  // the stat below.
  const char* stat = PortalSettings::statName(level);
  if (auto* ng = scene().findFirst<INewgroundsScores>()) {
    if (stat && ids) {
      if (const auto level_ids = ids->IdsOf(level)) {
        ng->SubmitScore(level_ids->scoreboard, curScore);
        // Strictly above: 24 points unlock nothing, 25 do.
        if (curScore > kMedalScore) ng->UnlockMedal(level_ids->medal);
      }
    }
    // Outside the stat check, so a level without a statistic name can still unlock this medal.
    if (curScore < 0 && ids) ng->UnlockMedal(ids->negativeScoreMedal);
  }
  if (auto* kong = scene().findFirst<IKongregateStats>())
    if (stat) kong->SubmitStat(stat, curScore);
}

void ScoreManager::PlayerFailed() {
  // Asked again because a player's auto-pilot flag may have changed since GameStarted.
  isEasterEgg = AnyPlayerInAutoPilot();
  pl::Preferences& prefs = engine().prefs();
  const std::string level = engine().sceneName();
  if (!isEasterEgg) {
    bool changed = false;
    if (curScore > prefs.getInt(highestKey(level))) {
      prefs.setInt(highestKey(level), curScore);
      changed = true;
    }
    if (curScore < prefs.getInt(lowestKey(level))) {
      prefs.setInt(lowestKey(level), curScore);
      changed = true;
    }
    // Written at once, so a best score survives the game being closed right after the run.
    if (changed) prefs.flush();
    // Returns the label to the stored best, since update may have shown a higher score that
    // negative points later took away.
    Show(bestScoreText.get(), prefs.getInt(highestKey(level)));
    SubmitToPortals(level);
  }
  // Read after the store, so the next run is measured against a best set by this one.
  lastBestScore = prefs.getInt(highestKey(level));
  Show(lastScoreText.get(), curScore);
  curScore = 0;
  showTopTab = false;
}

}  // namespace game
