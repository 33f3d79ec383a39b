/*
 * Reads an input script from JSON, checks it strictly, and plays it back or writes it out again.
 * parse turns the text into a flat list of events sorted by frame, splitting each key press into a
 * down and an up, and every check that fails throws with the place in the text. feed finds a
 * frame's events by binary search and only queues them, so it has to run before the
 * Input::beginFrame that should show them. A recording fills the same two lists through the
 * header's record functions, and toJson writes them in the form parse accepts.
 */
#include "engine/core/InputScript.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/DataError.h"
#include "engine/core/DataJson.h"
#include "engine/core/FileText.h"
#include "engine/core/JsonLocator.h"

namespace pl {

// A missing file gets a message that says it is an input script; other failures use the reader's
// own description.
InputScript InputScript::load(const std::string& file) {
  FileText f = readFileText(file);
  if (f.status == FileReadStatus::Missing) throw DataError(file + ": cannot open the input script");
  if (!f.ok()) throw DataError(file + ": " + f.problem());
  return parse(f.text, file);
}

InputScript InputScript::parse(const std::string& text, const std::string& name) {
  // The checks below know a value only by its JSON pointer, such as /events/3/frame; the locator
  // turns that into a line and column.
  JsonLocator locator;
  DataDocument parsed;
  parsed.json = parseDataJson(text, name, locator);
  const nlohmann::json& doc = parsed.json;
  // Returns the error instead of throwing it, so each call site reads as a throw. When the locator
  // has no line for the pointer, the message carries the name alone.
  auto fail = [&](const std::string& pointer, const std::string& problem) -> DataError {
    const TextPosition p = locator.find(pointer);
    return DataError(name + (p.line ? ":" + std::to_string(p.line) + ":" + std::to_string(p.column) : "") + ": " +
                     problem);
  };
  if (!doc.is_object() || !doc.contains("events") || !doc["events"].is_array())
    throw fail("", "expected {\"events\": [...]}");
  // Unknown top-level keys are refused, so a misspelt "durations" is reported and not silently
  // ignored.
  for (const auto& [key, value] : doc.items())
    if (key != "events" && key != "durations") throw fail("/" + jsonPointerToken(key), "unknown key \"" + key + "\"");

  InputScript script;
  if (doc.contains("durations")) {
    const nlohmann::json& d = doc["durations"];
    if (!d.is_array()) throw fail("/durations", "field 'durations': expected an array of seconds, one per frame");
    script.durations_.reserve(d.size());
    for (std::size_t i = 0; i < d.size(); ++i) {
      // The clock steps by a float: the value must stay above 0 after that conversion.
      const double v = d[i].is_number() ? d[i].get<double>() : 0.0;
      // The range is tested on the double first because converting one beyond float's range is
      // undefined, and again on the float because rounding can reach 0: 1e-50 is above 0 as a
      // double but becomes 0.0f and is refused. A value that is not a number arrives here as 0 and
      // fails the same way.
      const float s = v > 0.0 && v <= kMaxScriptedDuration ? static_cast<float>(v) : 0.0f;
      if (!(s > 0.0f && s <= kMaxScriptedDuration))
        throw fail("/durations/" + std::to_string(i), "field 'durations': frame " + std::to_string(i + 1) +
                                                          " needs a duration above 0 and at most 10 seconds");
      script.durations_.push_back(s);
    }
  }
  const nlohmann::json& list = doc["events"];
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string at = "/events/" + std::to_string(i);
    const nlohmann::json& e = list[i];
    if (!e.is_object()) throw fail(at, "expected an event object");
    // A press releases on the next frame, which must still be a frame number a script can name.
    if (!e.contains("frame") || !e["frame"].is_number_unsigned() || e["frame"].get<std::uint64_t>() < 1 ||
        e["frame"].get<std::uint64_t>() >= kMaxScriptedFrame)
      throw fail(e.contains("frame") ? at + "/frame" : at,
                 "field 'frame': expected a frame number from 1 to " + std::to_string(kMaxScriptedFrame - 1));
    // Only an unsigned integer gets this far; -1 and 1.0 are both refused above.
    const std::uint64_t frame = e["frame"].get<std::uint64_t>();
    // Reads the event's pixel position. With `required`, both axes must be present; without it a
    // missing axis is passed over, and the position is set only when both are there. An axis that
    // is present is checked either way.
    auto position = [&](InputEvent& ev, bool required) {
      for (const char* axis : {"x", "y"}) {
        if (!e.contains(axis)) {
          if (required) throw fail(at, std::string("field '") + axis + "': missing pixel coordinate");
          continue;
        }
        // A pixel is a float: a number past its range would become infinite.
        if (!e[axis].is_number() || !(std::fabs(e[axis].get<double>()) <= std::numeric_limits<float>::max()))
          throw fail(at + "/" + axis, std::string("field '") + axis + "': expected a number of pixels");
      }
      if (e.contains("x") && e.contains("y")) ev.position = Vec2(e["x"].get<float>(), e["y"].get<float>());
    };
    // Catches misspelt fields, and also events that mix kinds: "mouse" is not in the list for a
    // key event, so an object with both is an error even though "key" is tested first.
    auto allowOnly = [&](std::initializer_list<const char*> keys) {
      for (auto it = e.begin(); it != e.end(); ++it) {
        const std::string key = it.key();
        if (std::find_if(keys.begin(), keys.end(), [&key](const char* k) { return key == k; }) == keys.end())
          throw fail(at + "/" + jsonPointerToken(key), "unknown field '" + key + "'");
      }
    };

    if (e.contains("key")) {
      allowOnly({"frame", "key", "action"});
      if (!e["key"].is_string()) throw fail(at + "/key", "field 'key': expected a key name");
      const auto key = parseKey(e["key"].get<std::string>());
      if (!key)
        throw fail(at + "/key", "field 'key': unknown key \"" + e["key"].get<std::string>() +
                                    "\" (known keys: " + keyNameList() + ")");
      // A missing action means a press. One that is not a string also falls back to "press" here,
      // but the next check refuses it.
      const std::string action =
          e.contains("action") && e["action"].is_string() ? e["action"].get<std::string>() : "press";
      if (e.contains("action") && !e["action"].is_string())
        throw fail(at + "/action", "field 'action': expected \"press\", \"down\" or \"up\"");
      InputEvent ev;
      ev.key = *key;
      // A press is stored as two separate events, so toJson later writes it as a down and an up.
      // An unknown action adds nothing here and is refused below.
      if (action == "press" || action == "down") {
        ev.type = InputEvent::Type::KeyDown;
        script.events_.push_back({frame, ev});
      }
      if (action == "press" || action == "up") {
        ev.type = InputEvent::Type::KeyUp;
        script.events_.push_back({action == "press" ? frame + 1 : frame, ev});
      }
      if (action != "press" && action != "down" && action != "up")
        throw fail(at + "/action", "field 'action': expected \"press\", \"down\" or \"up\"");
    } else if (e.contains("mouse")) {
      allowOnly({"frame", "mouse", "x", "y"});
      // A value that is not a string matches none of the names and ends in the same error as a
      // misspelt one.
      const std::string what = e["mouse"].is_string() ? e["mouse"].get<std::string>() : "";
      InputEvent ev;
      if (what == "down") ev.type = InputEvent::Type::MouseDown;
      else if (what == "up") ev.type = InputEvent::Type::MouseUp;
      else if (what == "move") ev.type = InputEvent::Type::MouseMove;
      else throw fail(at + "/mouse", "field 'mouse': expected \"down\", \"up\" or \"move\"");
      // Down and move need a place; up may leave it out.
      position(ev, what != "up");
      script.events_.push_back({frame, ev});
    } else if (e.contains("touch")) {
      allowOnly({"frame", "touch", "id", "x", "y"});
      const std::string what = e["touch"].is_string() ? e["touch"].get<std::string>() : "";
      InputEvent ev;
      if (what == "began") ev.type = InputEvent::Type::TouchBegan;
      else if (what == "moved") ev.type = InputEvent::Type::TouchMoved;
      else if (what == "ended") ev.type = InputEvent::Type::TouchEnded;
      else if (what == "canceled") ev.type = InputEvent::Type::TouchCanceled;
      else throw fail(at + "/touch", "field 'touch': expected \"began\", \"moved\", \"ended\" or \"canceled\"");
      if (e.contains("id") && !e["id"].is_number_integer()) throw fail(at + "/id", "field 'id': expected an integer");
      // The id may be left out and is then 0, which is enough for a script with one finger.
      ev.touchId = e.contains("id") ? e["id"].get<int>() : 0;
      position(ev, what == "began");
      script.events_.push_back({frame, ev});
    } else {
      throw fail(at, "an event needs \"key\", \"mouse\" or \"touch\"");
    }
  }
  // feed's search needs frame order, and the split presses can break it: a press on frame 40
  // followed by another event on 40 gives 40, 41, 40. The sort is stable so that events of one
  // frame keep the order in which they were written.
  std::stable_sort(script.events_.begin(), script.events_.end(),
                   [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
  return script;
}

// Frames count from 1 and the vector from 0: with three durations, frame 3 reads index 2, while
// frames 0 and 4 give nothing.
std::optional<float> InputScript::duration(std::uint64_t frame) const {
  if (frame < 1 || frame > durations_.size()) return std::nullopt;
  return durations_[frame - 1];
}

namespace {

// Meant for touch types only, as anything else comes out as "canceled".
const char* touchPhaseName(InputEvent::Type t) {
  switch (t) {
    case InputEvent::Type::TouchBegan: return "began";
    case InputEvent::Type::TouchMoved: return "moved";
    case InputEvent::Type::TouchEnded: return "ended";
    default: return "canceled";
  }
}

nlohmann::ordered_json eventJson(const ScriptedEvent& s) {
  const InputEvent& e = s.event;
  // The ordered type keeps the fields in the order they are added; plain json would sort them by
  // name.
  nlohmann::ordered_json j = {{"frame", s.frame}};
  switch (e.type) {
    case InputEvent::Type::KeyDown:
    case InputEvent::Type::KeyUp:
      j["key"] = keyName(e.key);
      j["action"] = e.type == InputEvent::Type::KeyDown ? "down" : "up";
      // Returns before x and y are added, because parse refuses those fields on a key event.
      return j;
    case InputEvent::Type::MouseDown: j["mouse"] = "down"; break;
    case InputEvent::Type::MouseUp: j["mouse"] = "up"; break;
    case InputEvent::Type::MouseMove: j["mouse"] = "move"; break;
    // Whatever is not a key or mouse type is written as a touch, so a new event type needs its own
    // case above.
    default:
      j["touch"] = touchPhaseName(e.type);
      j["id"] = e.touchId;
      break;
  }
  // A float widens to a double exactly, and the text keeps every digit the double needs.
  j["x"] = e.position.x;
  j["y"] = e.position.y;
  return j;
}

}  // namespace

// The outer text is put together by hand to give each event its own line, which a dump of the
// whole document would not do. Without durations the field is left out, and parse accepts that.
std::string InputScript::toJson() const {
  std::string out = "{\"events\": [";
  for (std::size_t i = 0; i < events_.size(); ++i) out += (i ? ",\n  " : "\n  ") + eventJson(events_[i]).dump();
  out += events_.empty() ? "]" : "\n]";
  if (!durations_.empty()) {
    out += ",\n\"durations\": [";
    // Eight durations go on a line: indexes 0, 8, 16 and so on start a new one.
    for (std::size_t i = 0; i < durations_.size(); ++i)
      out += (i ? (i % 8 ? ", " : ",\n  ") : "\n  ") + nlohmann::json(durations_[i]).dump();
    out += "\n]";
  }
  return out + "}\n";
}

void InputScript::feed(std::uint64_t frame, Input& input) const {
  // Finds the first event of the frame in a list that must be sorted. parse sorts it; a recording
  // relies on its caller adding events in frame order.
  auto it = std::lower_bound(events_.begin(), events_.end(), frame,
                             [](const ScriptedEvent& e, std::uint64_t f) { return e.frame < f; });
  for (; it != events_.end() && it->frame == frame; ++it) input.queue(it->event);
}

}  // namespace pl
