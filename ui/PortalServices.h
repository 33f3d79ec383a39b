#pragma once
// The web game portals. ScoreManager finds these by their interfaces (run/PortalCalls.h) and
// submits scores where a scene holds one; DisableIfNotNewgrounds removes Newgrounds-only objects
// where there is no NGAPIManager.
//
// KongregateAPIManager talks to the Kongregate page through the host's page-scripting seam
// (Engine::page()). At creation it keeps itself only on the portal: the page address must be an
// http(s) address whose host is the portal's domain (settings/Kongregate.json) or a subdomain of
// it. A text test ("the address contains the domain") would let any page pass by putting the
// domain in its query or in a look-alike host, so the host is parsed out first. The first live
// manager is registered and kept across scene loads under the name "KongregateAPI"; every later
// one destroys its own object. The page answers the start script by calling
// OnKongregateAPILoaded on that object (Engine::deliverPageCallback) with "USERID|USERNAME".
//
// NGAPIManager stands for the Newgrounds service, which this build does not talk to: its
// operations have no effect, and its presence is what DisableIfNotNewgrounds looks for.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/FieldTraits.h"
#include "run/PortalCalls.h"

namespace game {

// settings/Kongregate.json: { "domain": "kongregate.com" }
struct KongregateSettings {
  std::string domain;  // lower case, a host name without scheme, port or path

  static constexpr const char* kAssetType = "Kongregate settings";
  // Throws DataError naming the file, line and field.
  static std::shared_ptr<KongregateSettings> loadAsset(const std::string& path);
};

// True when `address` is an http or https address whose host is `domain` or ends with "." +
// domain (letters compared without case, one trailing dot of the host ignored). Addresses with
// user information are judged by the host after the '@'; backslashes end the host as browsers
// read them; control characters, spaces and IP literals never pass.
bool addressIsOnDomain(const std::string& address, const std::string& domain);

// The host of an http(s) address, lower case, without port or trailing dot; empty when the
// address has none that could be a domain name.
std::string hostOfAddress(const std::string& address);

class KongregateAPIManager : public pl::Component, public IKongregateStats {
  PL_COMPONENT(KongregateAPIManager)

 public:
  pl::AssetRef<KongregateSettings> settings;  // the portal's domain

  static void describe(pl::Describe<KongregateAPIManager>& d);

  // The current engine's registered manager, or null when none is registered or its object has
  // been destroyed.
  static KongregateAPIManager* instance();

  // Calls the page's "kongregate.stats.submit" with the name and the value, whether or not the
  // portal has reported ready. Nothing happens without a hosting page.
  void SubmitStat(const std::string& statName, int statValue) override;
  void OnKongregateAPILoaded(const std::string& userInfoString);
  void OnKongregateUserInfo(const std::string& userInfoString);

  static constexpr const char* kObjectName = "KongregateAPI";
  static constexpr const char* kLoadedCallback = "OnKongregateAPILoaded";
  static constexpr const char* kSubmitFunction = "kongregate.stats.submit";
  // Evaluated in the hosting page at creation; a page without the portal's support object
  // ignores it. Fixed text: nothing from outside goes into it.
  static const char* StartScript();

 protected:
  void create() override;

 private:
  // The engine's registered manager (one per engine, kept across scene loads).
  static pl::Ref<KongregateAPIManager>& registered(pl::Engine& engine);
  static KongregateAPIManager* instanceIn(const pl::Ref<KongregateAPIManager>& registered);
};

class NGAPIManager : public pl::Component, public INewgroundsScores {
  PL_COMPONENT(NGAPIManager)

 public:
  static void describe(pl::Describe<NGAPIManager>& d);

  void SubmitScore(int scoreboardId, int scoreValue) override;
  void UnlockMedal(int medal_id) override;
  int GetUserId() const { return 0; }
};

}  // namespace game
