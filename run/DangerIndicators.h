#pragma once
// Four bars at the screen's edges that warn while the player heads out of the camera's view:
// DangerIndicatorManager measures, every frame, how far the player has gone towards each edge
// while facing it and hands each DangerIndicator a danger level from 0 to 1.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace pl {
class CanvasGroup;
class RectTransform;
}  // namespace pl

namespace game {

// A bar on a UI element with an alpha group: fades in, grows and flashes faster as its danger
// level rises; at danger 0 it fades out and shrinks to minEdgeSize.
class DangerIndicator : public pl::Component {
  PL_COMPONENT(DangerIndicator)

 public:
  float alphaChangeSpeed = 10.0f;  // alpha per second
  float sizeChangeSpeed = 100.0f;  // UI units per second
  float minEdgeSize = 10.0f;
  float maxEdgeSize = 500.0f;
  float flashSpeedMin = 1.0f;  // flashes per second at danger 0
  float flashSpeedMax = 10.0f;
  bool vertical = false;     // true: the danger drives the height, else the width
  float dangerLevel = 0.0f;  // written by the manager every frame
  float flashPhase = 0.0f;
  pl::Ref<pl::CanvasGroup> canvasGroup;      // found at creation on the same object
  pl::Ref<pl::RectTransform> rectTransform;  // the element's own rectangle

  static void describe(pl::Describe<DangerIndicator>& d);

  void check(pl::SceneCheck& check) const override;

 protected:
  void create() override;
  void update() override;
};

class DangerIndicatorManager : public pl::Component {
  PL_COMPONENT(DangerIndicatorManager)

 public:
  pl::Ref<DangerIndicator> upIndicator;
  pl::Ref<DangerIndicator> downIndicator;
  pl::Ref<DangerIndicator> leftIndicator;
  pl::Ref<DangerIndicator> rightIndicator;
  pl::Ref<pl::Object> player;  // the current player; found again once it is gone
  pl::Ref<pl::Object> camTransform;
  float edgeDistBegin = 5.0f;
  float edgeDistEnd = 10.0f;

  static void describe(pl::Describe<DangerIndicatorManager>& d);

  struct Levels {
    float right = 0, left = 0, up = 0, down = 0;
  };
  // The four levels for a player at `position` facing `facing`, with the camera's right and up.
  Levels Measure(pl::Vec2 position, pl::Vec2 facing, pl::Vec2 camRight, pl::Vec2 camUp) const;

 protected:
  void update() override;
};

}  // namespace game
