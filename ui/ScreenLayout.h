#pragma once
// Fitting the level's picture and its interface to the shape of the screen and to phones.
//   CameraSizeOnMobile   frames the track closer on phones (a small screen held at arm's length)
//   SquareCameraRect     keeps a camera's window on the screen square in pixels, in a corner
//   PhoneLayout          places a UI element otherwise on phones, held upright or sideways
// Each one only reads the screen and the platform; what it sets is its fields' business, so the
// layouts are scene data.
#include "engine/core/Component.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Math.h"

namespace pl {
class Camera;
class RectTransform;
}  // namespace pl

namespace game {

class GameStateManager;

// On a mobile platform, at creation: the GameStateManager on the same object relaxes its camera to
// mobileOrthoSize between runs instead of its own start size, and the camera starts there.
class CameraSizeOnMobile : public pl::Component {
  PL_COMPONENT(CameraSizeOnMobile)
 public:
  static void describe(pl::Describe<CameraSizeOnMobile>& d);
  float mobileOrthoSize = 8.0f;

 protected:
  void create() override;
};

// Every frame, sets the rect of the Camera on the same object to a square `side` times the shorter
// screen side, placed in the screen at `corner` (0..1 from the bottom-left: (1, 1) is the top-right
// corner), `margin` times the shorter side in from it; portraitMargin replaces margin while the
// screen is higher than wide. The camera's own rect is its layout until the first frame.
class SquareCameraRect : public pl::Component {
  PL_COMPONENT(SquareCameraRect)
 public:
  static void describe(pl::Describe<SquareCameraRect>& d);
  float side = 0.27f;
  pl::Vec2 corner{1.0f, 1.0f};
  pl::Vec2 margin{0.03f, 0.03f};
  pl::Vec2 portraitMargin{0.03f, 0.03f};

  // The rect (fractions of a width x height screen) that these settings give.
  pl::Vec4 RectFor(int width, int height) const;

 protected:
  void lateUpdate() override;
};

// On a mobile platform, places the RectTransform on its object by the landscape placement while
// the screen is wider than high and by the portrait placement otherwise, each only when switched
// on; elsewhere, and for an orientation without one, by the placement it had at creation. Checked
// every frame, so turning a phone moves the element at once.
class PhoneLayout : public pl::Component {
  PL_COMPONENT(PhoneLayout)
 public:
  static void describe(pl::Describe<PhoneLayout>& d);
  bool landscape = false;
  pl::Vec2 landscapeAnchorMin{0.5f, 0.5f};
  pl::Vec2 landscapeAnchorMax{0.5f, 0.5f};
  pl::Vec2 landscapePivot{0.5f, 0.5f};
  pl::Vec2 landscapeAnchoredPosition{0.0f, 0.0f};
  pl::Vec2 landscapeSizeDelta{100.0f, 100.0f};
  bool portrait = false;
  pl::Vec2 portraitAnchorMin{0.5f, 0.5f};
  pl::Vec2 portraitAnchorMax{0.5f, 0.5f};
  pl::Vec2 portraitPivot{0.5f, 0.5f};
  pl::Vec2 portraitAnchoredPosition{0.0f, 0.0f};
  pl::Vec2 portraitSizeDelta{100.0f, 100.0f};

  struct Placement {
    pl::Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    bool operator==(const Placement&) const = default;
  };
  // The placement that applies now.
  Placement Current() const;

 protected:
  void create() override;
  void update() override;

 private:
  Placement own_{};
  bool created_ = false;
};

}  // namespace game
