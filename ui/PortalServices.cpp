/*
 * Decides whether the game runs on the Kongregate portal and, if so, exchanges calls with the
 * hosting page. The settings loader supplies the domain, hostOfAddress() extracts the page's host,
 * and addressIsOnDomain() compares the two. create() uses that result to keep or destroy the
 * manager. A kept manager starts the page's script, receives user details through the callbacks
 * and sends statistics with SubmitStat(). One slot per engine records the current manager. The
 * Newgrounds class has empty operations.
 */
#include "ui/PortalServices.h"

#include <charconv>
#include <vector>

#include "engine/core/CurrentContext.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/AssetFiles.h"

namespace game {

// [SECTION] Settings

namespace {

bool isHostNameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Changes ASCII letters only, whatever the locale; other bytes pass through and are turned away
// later by isHostNameChar.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::shared_ptr<KongregateSettings> KongregateSettings::loadAsset(const std::string& path) {
  const pl::AssetFile f(path);
  const nlohmann::json& doc = f.root();
  if (!doc.is_object()) f.fail("", "expected {\"domain\": \"portal.example\"}");
  // Unknown keys are checked before the missing one, so a misspelt "Domain" is reported by its own
  // name.
  for (const auto& [key, value] : doc.items())
    if (key != "domain") f.fail("/" + pl::jsonPointerToken(key), "unknown key \"" + key + "\"");
  if (!doc.contains("domain")) f.fail("", "missing \"domain\" (the portal's host name)");
  const nlohmann::json& d = doc["domain"];
  if (!d.is_string()) f.fail("/domain", "expected the portal's host name as text");
  auto s = std::make_shared<KongregateSettings>();
  s->domain = d.get<std::string>();
  const std::string& n = s->domain;
  // The empty test comes first because front() and back() need a character. Upper case and a
  // trailing dot are refused since hostOfAddress() returns neither, and the comparison with it is
  // exact.
  bool ok = !n.empty() && n.front() != '.' && n.back() != '.' && n.find("..") == std::string::npos;
  for (char c : n) ok = ok && isHostNameChar(c);
  if (!ok) f.fail("/domain", "expected a lower-case host name such as \"kongregate.com\" (no scheme, port or path)");
  return s;
}

// [SECTION] Page addresses

std::string hostOfAddress(const std::string& address) {
  // Covers the whole address, not just the host. The cast keeps bytes above 127 from counting as
  // negative and so as control characters.
  for (char c : address)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return {};
  const std::size_t schemeEnd = address.find("://");
  if (schemeEnd == std::string::npos) return {};
  std::string scheme;
  // The whole text before "://" must be the scheme, so anything placed in front of "http" makes
  // the address fail.
  for (std::size_t i = 0; i < schemeEnd; ++i) scheme += lower(address[i]);
  if (scheme != "http" && scheme != "https") return {};
  // Browsers end the authority at a backslash too, so "evil.test\@portal" is evil.test.
  const std::size_t start = schemeEnd + 3;
  const std::size_t end = address.find_first_of("/\\?#", start);
  std::string authority = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
  // Cuts at the last '@', and before the port is looked for, because user information may contain
  // a colon of its own.
  if (const std::size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  if (!authority.empty() && authority.front() == '[') return {};  // an IPv6 literal names no domain
  // What follows the last colon must be digits or nothing; "portal.example:80" and
  // "portal.example:" both leave "portal.example".
  if (const std::size_t colon = authority.rfind(':'); colon != std::string::npos) {
    for (std::size_t i = colon + 1; i < authority.size(); ++i)
      if (authority[i] < '0' || authority[i] > '9') return {};
    authority.erase(colon);
  }
  std::string host;
  for (char c : authority) host += lower(c);
  // Drops one dot, so "Portal.Example." and "portal.example" give the same host.
  if (!host.empty() && host.back() == '.') host.pop_back();
  for (char c : host)
    if (!isHostNameChar(c)) return {};
  return host;
}

// An empty domain matches nothing, which also covers a manager without settings. An address
// without a usable host gives an empty string and fails the length test.
bool addressIsOnDomain(const std::string& address, const std::string& domain) {
  if (domain.empty()) return false;
  const std::string host = hostOfAddress(address);
  if (host.size() < domain.size()) return false;
  if (host == domain) return true;
  // For the domain "portal.example" (14 characters), "a.portal.example" has 16, ends in the domain
  // and has a dot at index 1, so it passes. "myportal.example" is as long but has 'y' there and
  // fails. The extra 1 demands at least one character before the dot.
  return host.size() > domain.size() + 1 && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
         host[host.size() - domain.size() - 1] == '.';
}

// [SECTION] Kongregate

void KongregateAPIManager::describe(pl::Describe<KongregateAPIManager>& d) {
  d.doc(
      "Talks to the Kongregate page when the page address is on the portal's domain; kept across scene loads as \"KongregateAPI\"");
  d.field("settings", &KongregateAPIManager::settings)
      .byDefault("settings/Kongregate.json")
      .doc("Settings file with the portal's domain");
  d.op("OnKongregateAPILoaded", &KongregateAPIManager::OnKongregateAPILoaded)
      .doc("Takes the user's \"USERID|USERNAME\"")
      .message("the hosting page, once the portal's script has loaded (a page callback)");
  d.op("OnKongregateUserInfo", &KongregateAPIManager::OnKongregateUserInfo)
      .doc("Takes the user's \"USERID|USERNAME\"")
      .message("the hosting page when the user changes (a page callback)");
}

namespace {
// The registered manager of an engine: it outlives scene loads, and goes with the engine.
struct RegisteredPortal {
  pl::Ref<KongregateAPIManager> manager;
};
}  // namespace

// Returned by reference because create() assigns the slot through it.
pl::Ref<KongregateAPIManager>& KongregateAPIManager::registered(pl::Engine& engine) {
  return engine.modules().get<RegisteredPortal>().manager;
}

KongregateAPIManager* KongregateAPIManager::instance() {
  return instanceIn(pl::currentContext<RegisteredPortal>("KongregateAPIManager::instance").manager);
}

KongregateAPIManager* KongregateAPIManager::instanceIn(const pl::Ref<KongregateAPIManager>& registered) {
  KongregateAPIManager* m = registered.get();
  // Destruction takes effect at the end of the frame; a manager on its way out is absent already.
  if (m && (m->isDestroyed() || m->object().isDestroyed())) return nullptr;
  return m;
}

// The two names are written out here and must stay equal to kObjectName and kLoadedCallback, or
// the page's answer will not reach this object.
const char* KongregateAPIManager::StartScript() {
  return "if (typeof kongregateUnitySupport !== 'undefined') "
         "{ kongregateUnitySupport.initAPI('KongregateAPI', 'OnKongregateAPILoaded'); }";
}

// The slot is taken before the address is checked. A manager that then fails the check destroys
// its object, and instanceIn() reports it as absent, so a later manager can still take the slot.
void KongregateAPIManager::create() {
  pl::Ref<KongregateAPIManager>& slot = registered(engine());
  if (!instanceIn(slot)) slot = this;
  else if (instanceIn(slot) != this) {
    scene().destroy(&object());
    return;
  }
  const std::string domain = settings ? settings->domain : std::string();
  if (!addressIsOnDomain(engine().app().pageUrl, domain)) {
    scene().destroy(&object());
    return;
  }
  object().keepAcrossSceneLoads();
  // The name must be in place before the start script runs, as the page addresses its callback to
  // it.
  object().setName(kObjectName);
  if (pl::PageScripting* page = engine().page()) page->evaluate(StartScript());
}

void KongregateAPIManager::SubmitStat(const std::string& statName, int statValue) {
  if (pl::PageScripting* page = engine().page())
    page->call(kSubmitFunction, nlohmann::json::array({statName, statValue}));
}

// Both callbacks carry the same text, so loading is handled as a first change of user.
void KongregateAPIManager::OnKongregateAPILoaded(const std::string& userInfoString) {
  OnKongregateUserInfo(userInfoString);
}

// Splits at each '|': "42|Ann" gives "42" and "Ann", and any further parts are ignored. Malformed
// text is dropped without a log line.
void KongregateAPIManager::OnKongregateUserInfo(const std::string& userInfoString) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t bar = userInfoString.find('|', from);
    parts.push_back(userInfoString.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
    if (bar == std::string::npos) break;
    from = bar + 1;
  }
  // The page's text is not ours: without an id and a name there is nothing to report.
  if (parts.size() < 2) return;
  const std::string& idText = parts[0];
  int userId = 0;
  // Parses without exceptions. The end pointer must reach the end of the text, so "42x" is
  // refused, and a number too large for int comes back as an error.
  const auto [end, error] = std::from_chars(idText.data(), idText.data() + idText.size(), userId);
  if (idText.empty() || error != std::errc() || end != idText.data() + idText.size()) return;
  // Control characters would let a name forge further lines where the log is printed.
  const std::string userName = pl::oneLineText(parts[1]);
  engine().log().write("Kongregate User Info: " + userName + ", userId: " + std::to_string(userId));
}

// [SECTION] Newgrounds

void NGAPIManager::describe(pl::Describe<NGAPIManager>& d) {
  d.doc("Stands for the Newgrounds service, which this build does not talk to");
  d.op("UnlockMedal", &NGAPIManager::UnlockMedal).doc("Does nothing in this build (the medal's id is its argument)");
}

// Both operations accept their arguments and do nothing, so callers need no special case for a
// scene that holds this component.
void NGAPIManager::SubmitScore(int, int) {}

void NGAPIManager::UnlockMedal(int) {}

}  // namespace game
