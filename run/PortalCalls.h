#pragma once
// What the score keeper asks of the web game portals. The portal service components implement
// these (the Newgrounds and Kongregate managers); a scene without them submits nothing.
#include <string>

namespace game {

class INewgroundsScores {
 public:
  virtual ~INewgroundsScores() = default;
  virtual void SubmitScore(int scoreboardId, int scoreValue) = 0;
  virtual void UnlockMedal(int medalId) = 0;
};

class IKongregateStats {
 public:
  virtual ~IKongregateStats() = default;
  virtual void SubmitStat(const std::string& statName, int statValue) = 0;
};

}  // namespace game
