#include "engine/platform/web/WebPage.h"

// Required for: EM_JS page glue and exported entry points.
#include <emscripten/emscripten.h>

#include <climits>
#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/StateDump.h"

namespace {

pl::Engine* gCallbackTarget = nullptr;
pl::Engine* gDumpSource = nullptr;
std::string gDump;

}  // namespace

// Indirect eval runs the script in the page's global scope, as a script tag would.
// The formatter leaves the JavaScript alone (it would split its === operators).
// clang-format off
EM_JS(int, polyloop_js_evaluate, (const char* script), {
  try {
    (0, eval)(UTF8ToString(script));
    return 1;
  } catch (e) {
    console.warn('polyloop: page script failed: ' + e);
    return 0;
  }
});
// clang-format on

// Resolves a dotted name from the page's global object; the function runs with its owner as
// `this` (kongregate.stats.submit sees kongregate.stats), like a call written in the page.
// The formatter leaves the JavaScript alone (it would split its === operators).
// clang-format off
EM_JS(int, polyloop_js_call, (const char* functionName, const char* argsJson), {
  var name = UTF8ToString(functionName);
  try {
    var parts = name.split('.');
    var owner = globalThis;
    for (var i = 0; i < parts.length - 1; ++i) {
      owner = owner[parts[i]];
      if (owner === undefined || owner === null) throw new Error(parts.slice(0, i + 1).join('.') + ' is not defined');
    }
    var fn = owner[parts[parts.length - 1]];
    if (typeof fn !== 'function') throw new Error(name + ' is not a function');
    fn.apply(owner, JSON.parse(UTF8ToString(argsJson)));
    return 1;
  } catch (e) {
    console.warn('polyloop: page call ' + name + ' failed: ' + e);
    return 0;
  }
});
// clang-format on

// localStorage items of the preference store as a JSON object of texts; null when there is no
// storage (blocked cookies, some private modes).
// The formatter leaves the JavaScript alone (it would split its === operators).
// clang-format off
EM_JS(char*, polyloop_js_storage_read, (), {
  var out = {};
  try {
    var s = globalThis.localStorage;
    if (!s) return 0;
    for (var i = 0; i < s.length; ++i) {
      var k = s.key(i);
      if (k !== null && k.indexOf('polyloop:') === 0) out[k.substring(9)] = s.getItem(k);
    }
  } catch (e) {
    return 0;
  }
  var text = JSON.stringify(out);
  var size = lengthBytesUTF8(text) + 1;
  var p = _malloc(size);
  stringToUTF8(text, p, size);
  return p;
});
// clang-format on

// The formatter leaves the JavaScript alone (it would split its === operators).
// clang-format off
EM_JS(int, polyloop_js_storage_write, (const char* valuesJson), {
  try {
    var s = globalThis.localStorage;
    var values = JSON.parse(UTF8ToString(valuesJson));
    var stale = [];
    for (var i = 0; i < s.length; ++i) {
      var k = s.key(i);
      if (k !== null && k.indexOf('polyloop:') === 0 && !(k.substring(9) in values)) stale.push(k);
    }
    stale.forEach(function(k) { s.removeItem(k); });
    for (var key in values) s.setItem('polyloop:' + key, String(values[key]));
    return 1;
  } catch (e) {
    console.warn('polyloop: cannot write preferences to localStorage: ' + e);
    return 0;
  }
});
// clang-format on

extern "C" {

// A page callback: the text goes to `operation` on the object named `object`.
EMSCRIPTEN_KEEPALIVE void polyloop_page_callback(const char* object, const char* operation, const char* text) {
  if (!gCallbackTarget) {
    pl::warn("page callback before the game started; ignored");
    return;
  }
  gCallbackTarget->deliverPageCallback(object ? object : "", operation ? operation : "", text ? text : "");
}

// The state dump as JSON text; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* polyloop_state_dump() {
  gDump = gDumpSource ? pl::dumpState(*gDumpSource).dump() : "null";
  return gDump.c_str();
}

// One object by name with the clock and frame count (null object when there is none): cheap
// enough to poll every frame.
EMSCRIPTEN_KEEPALIVE const char* polyloop_object_dump(const char* name) {
  nlohmann::ordered_json j;
  if (gDumpSource) {
    j["clock"] = gDumpSource->time().clock;
    j["frames"] = gDumpSource->time().frame;
    const pl::Object* o = gDumpSource->scene().findByName(name ? name : "");
    j["object"] = o ? pl::dumpObject(*o) : nlohmann::ordered_json();
  }
  gDump = j.dump();
  return gDump.c_str();
}

}  // extern "C"

namespace pl {

BrowserPage::BrowserPage(Engine& engine) : engine_(engine) {
  engine_.setPage(this);
  gCallbackTarget = &engine_;
}

BrowserPage::~BrowserPage() {
  if (engine_.page() == this) engine_.setPage(nullptr);
  if (gCallbackTarget == &engine_) gCallbackTarget = nullptr;
}

void BrowserPage::evaluate(const std::string& script) { polyloop_js_evaluate(script.c_str()); }

void BrowserPage::call(const std::string& function, const nlohmann::json& args) {
  const nlohmann::json list = args.is_array() ? args : nlohmann::json::array({args});
  polyloop_js_call(function.c_str(), list.dump().c_str());
}

bool usePageStorage(Engine& engine) {
  char* raw = polyloop_js_storage_read();
  if (!raw) {
    warn("the page has no localStorage; preferences live only while the page is open");
    return false;
  }
  const std::string text(raw);
  std::free(raw);
  Preferences& prefs = engine.prefs();
  const nlohmann::json items = nlohmann::json::parse(text, nullptr, false);
  if (items.is_object()) {
    for (const auto& [key, value] : items.items()) {
      const std::string v = value.is_string() ? value.get<std::string>() : "";
      char* end = nullptr;
      const long long n = v.empty() ? 0 : std::strtoll(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0' || n < INT_MIN || n > INT_MAX) {
        warn("localStorage item polyloop:" + key + " does not hold a 32-bit integer (\"" + v + "\"); skipped");
        continue;
      }
      prefs.setInt(key, static_cast<int>(n));
    }
  }
  prefs.setWriter([](const std::map<std::string, int>& values) {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : values) doc[key] = value;
    return polyloop_js_storage_write(doc.dump().c_str()) != 0;
  });
  return true;
}

void exposeStateDump(Engine& engine) { gDumpSource = &engine; }

}  // namespace pl
