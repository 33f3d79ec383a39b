/*
 * Turns the JSON text of a scene or template into objects of a Scene, in one FileLoader per file.
 * Parsing fills the document and a locator of text positions; readObject() then walks the entries,
 * building objects, components and overrides while a pointer stack and the current object,
 * component and field names track the place for error messages. References are only noted on the
 * way and resolved by finish(), once the whole file is built, before the trees go to the scene's
 * finishConstruction(). A load that throws before that point leaves finished_ false, and the
 * destructor discards the roots built so far.
 */
#include "engine/core/SceneData.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/DataError.h"
#include "engine/core/DataJson.h"
#include "engine/core/DataLimits.h"
#include "engine/core/Engine.h"
#include "engine/core/FileText.h"
#include "engine/core/JsonLocator.h"

namespace pl {

namespace {

constexpr std::uintmax_t kMaxFileBytes = limits::kSceneFileBytes;

// The limit goes into the read itself, and a file over it gets its own message with the actual
// size. Messages carry the display name, not the path that was opened.
std::string readWholeFile(const std::string& file, const std::string& displayName) {
  FileText f = readFileText(file, kMaxFileBytes);
  if (f.status == FileReadStatus::TooLarge)
    throw DataError(displayName + ": the file has " + std::to_string(f.size) +
                    " bytes; scene and template files may have at most " + std::to_string(kMaxFileBytes));
  if (!f.ok()) throw DataError(displayName + ": " + f.problem(kMaxFileBytes));
  return std::move(f.text);
}

// readObject() rejects a key outside this set before it builds anything, so a new object key has
// to be added here as well as read there.
const std::set<std::string> kObjectKeys = {"name",  "tag",        "active",   "keepAcrossLoads", "position", "rotation",
                                           "scale", "components", "children", "template",        "overrides"};

// Loads one file: objects are built silently, references resolved at the end, then the finished
// trees are woken. Any error discards everything this file built.
class FileLoader final : public LoadContext {
 public:
  // `depth`: how many objects deep the first object of the file sits (an instance's parent's depth).
  FileLoader(Engine& engine, Scene& scene, std::string displayName, const std::string& text, int depth = 0)
      : engine_(engine),
        scene_(scene),
        name_(std::move(displayName)),
        file_(std::make_shared<const std::string>(name_)),
        text_(text),
        baseDepth_(depth),
        depth_(depth),
        maxDepth_(depth) {}

  // Runs during the unwinding of a failed load too. The roots are enough to discard, since
  // children are constructed under their parents.
  ~FileLoader() override {
    if (!finished_) discard();
  }

  // The document stays in doc_, so the returned reference is good for as long as the loader lives.
  // The same call fills locator_, which position() needs to turn the pointer stack into lines;
  // parse before loading.
  const Json& parse() {
    doc_.json = parseDataJson(text_, name_, locator_);
    return doc_.json;
  }

  void loadScene(const Json& doc) {
    if (!doc.is_object()) fail("expected a scene: {\"objects\": [...]}");
    for (const auto& [key, value] : doc.items()) {
      push(key);
      if (key != "objects") fail("unknown key \"" + key + "\" in a scene file (expected \"objects\")");
      if (!value.is_array()) fail("expected an array of objects");
      for (std::size_t i = 0; i < value.size(); ++i) {
        push(i);
        readObject(value[i], nullptr);
        pop();
      }
      pop();
    }
    finish();
  }

  // The height is counted from the instance's own level: with baseDepth_ 2, a root with one child
  // reaches depth 4, so the height is 4 - 2 = 2. objects_ includes the objects of nested
  // instances, so a file that uses this template can count it without walking it.
  TemplateTree loadTemplate(const Json& doc) {
    Object* root = readObject(doc, nullptr);
    finish();
    return {root, maxDepth_ - baseDepth_, objects_};
  }

  // LoadContext
  void push(const std::string& key) override { pointer_.push_back(jsonPointerToken(key)); }
  void push(std::size_t index) override { pointer_.push_back(std::to_string(index)); }
  void pop() override { pointer_.pop_back(); }

  void deferRef(const std::string& path, bool wantComponent, const std::string& componentType,
                const std::string& expected, std::function<bool(Tracked*)> accept) override {
    // The place is turned into text now, because by finish() the pointer stack and the object path
    // have moved on. currentObject_ is kept as the start for "." and "./" paths.
    deferred_.push_back({path, wantComponent, componentType, expected, std::move(accept), currentObject_, where()});
  }

  // A reference to a template, not an instance of one: it takes no level in this file's tree, so
  // no depth is passed on. The rethrow puts this file's place in front of the template's own
  // message; the missing return relies on fail() not returning.
  Tracked* templateRoot(const std::string& path) override {
    try {
      return engine_.loadTemplate(path);
    } catch (const DataError& e) { fail(std::string("in the template it names: ") + e.what()); }
  }

  std::shared_ptr<void> asset(const std::string& path, const std::string& assetType,
                              const std::function<std::shared_ptr<void>(const std::string&)>& loader) override {
    // Catches std::exception rather than just DataError, since the loader function is the caller's
    // and may throw other types.
    try {
      return engine_.asset(path, assetType, loader);
    } catch (const std::exception& e) {
      fail(std::string("cannot load the ") + assetType + " \"" + path + "\": " + e.what());
    }
  }

 private:
  struct Deferred {
    std::string path;
    bool wantComponent;
    std::string componentType;
    std::string expected;
    std::function<bool(Tracked*)> accept;
    Object* owner;
    std::string where;
  };

  std::string tooDeep() const {
    return "objects are nested more than " + std::to_string(limits::kObjectDepth) + " deep" +
           (baseDepth_ > 0
                ? " (counting the " + std::to_string(baseDepth_) + " levels above the instance of this template)"
                : "");
  }

  // The template an instance at depth_ names, bounded by the depth its tree reaches from here.
  const TemplateTree& instanceOf(const std::string& path) {
    const TemplateTree* tree = nullptr;
    try {
      // The template's root takes the instance's own level, hence depth_ - 1. For an instance at
      // depth 3 the template counts on from 2, and its root is again at 3.
      tree = &engine_.loadTemplateAt(path, depth_ - 1);
    } catch (const DataError& e) { fail(std::string("in the template it names: ") + e.what()); }
    // Checked from this instance's place, because the height alone does not say how deep the tree
    // ends: height 4 at depth 3 reaches 2 + 4 = 6.
    if (depth_ - 1 + tree->height > limits::kObjectDepth)
      fail(tooDeep() + " with the " + std::to_string(tree->height) + " levels of " + path);
    maxDepth_ = std::max(maxDepth_, depth_ - 1 + tree->height);
    return *tree;
  }

  // Called before the objects are constructed, so a file over the limit stops before the copy that
  // would pass it. An instance adds its whole tree: two instances of a 40-object template count
  // 80.
  void count(std::size_t objects) {
    objects_ += objects;
    if (objects_ > limits::kObjectsPerLoad)
      fail("the file builds more than " + std::to_string(limits::kObjectsPerLoad) +
           " objects (template instances included)");
  }

  std::string pointer() const {
    std::string p;
    for (const std::string& t : pointer_) p += "/" + t;
    return p;
  }

  // The nearest enclosing value that the locator knows (keys that do not exist have no position).
  // Runs for every value read (here()), so it builds the pointer once and shortens it in place;
  // tokens are escaped, so each '/' starts one.
  TextPosition position() const {
    std::string p;
    for (const std::string& t : pointer_) {
      p += '/';
      p += t;
    }
    // Example: for a missing "/objects/0/tag" the lookup falls back to "/objects/0", then
    // "/objects". A non-empty pointer starts with '/', so rfind() finds one, and the loop ends at
    // the latest with the empty pointer, the whole document.
    for (;;) {
      const TextPosition pos = locator_.find(p);
      if (pos.line > 0 || p.empty()) return pos;
      p.resize(p.rfind('/'));
    }
  }

  // The line of the value being read, kept on what it builds for later checks.
  SourceSpot here() const { return {file_, position().line}; }

  // Builds a prefix such as "a.json:12:5: object 'A/B', component 'T', field 'f': ". Parts that
  // are empty are left out, which is why the readers clear component_ and field_ when they are
  // done with them.
  std::string where() const override {
    std::string out = name_;
    if (const TextPosition pos = position(); pos.line > 0) {
      // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "literal" + string&&.
      out += ':';
      out += std::to_string(pos.line);
      out += ':';
      out += std::to_string(pos.column);
    }
    out += ": ";
    if (!objectPath_.empty()) out += "object '" + objectPath_ + "', ";
    if (!component_.empty()) out += "component '" + component_ + "', ";
    if (!field_.empty()) out += "field '" + field_ + "', ";
    // Each named part ends in ", "; the last one becomes ": " so that the message can follow. With
    // no named part the text already ends in ": " and stays as it is.
    if (out.size() >= 2 && out.compare(out.size() - 2, 2, ", ") == 0) {
      out.resize(out.size() - 2);
      out += ": ";
    }
    return out;
  }

  // Builds one entry and, through "children", everything below it. A failing step leaves its
  // pushed keys on the stack, so where() still points at the culprit; only a successful step pops
  // them.
  Object* readObject(const Json& j, Object* parent) {
    if (!j.is_object()) fail("expected an object entry {\"name\": ..., ...}");
    if (++depth_ > limits::kObjectDepth) fail(tooDeep());
    maxDepth_ = std::max(maxDepth_, depth_);
    // Gives the level back on return, so siblings start from the same depth, while maxDepth_ keeps
    // the deepest level reached.
    struct DepthGuard {
      int& depth;
      ~DepthGuard() { --depth; }
    } depthGuard{depth_};
    for (const auto& [key, value] : j.items())
      if (!kObjectKeys.count(key)) {
        push(key);
        fail("unknown key \"" + key + "\" in an object entry");
      }

    Object* o = nullptr;
    const std::string savedPath = objectPath_;
    if (j.contains("template")) {
      push("template");
      if (!j["template"].is_string()) fail("expected the path of a template file");
      const TemplateTree& tree = instanceOf(j["template"].get<std::string>());
      pop();
      count(tree.objects);
      // Everything read below is applied on top of the copy, so a key that the entry leaves out
      // keeps the template's value.
      o = scene_.constructCopy(*tree.root, parent);
      // Recorded at once, for the same reason as a plain root below: discard() works from roots_.
      if (!parent) roots_.push_back(o);
    } else {
      if (j.contains("overrides")) {
        push("overrides");
        fail("\"overrides\" belongs to a template instance (an entry with \"template\")");
      }
      if (!j.contains("name")) fail("an object entry needs a \"name\"");
      count(1);
      o = scene_.constructObject("", parent);
      if (!parent) roots_.push_back(o);  // from here on a failure discards it
    }
    o->setSource(here());  // an instance's root is where the instance is, its other objects in the template
    Object* savedObject = currentObject_;
    currentObject_ = o;

    // An instance may omit the name and then keeps the one it was copied with. The path is
    // extended only after this, so an error in the name itself is reported under the parent's
    // path.
    if (j.contains("name")) {
      push("name");
      if (!j["name"].is_string() || j["name"].get<std::string>().empty()) fail("expected a non-empty name");
      o->setName(j["name"].get<std::string>());
      pop();
    }
    objectPath_ = parent ? objectPath_ + "/" + o->name() : o->name();
    // Each object key is read as a field of its kind, then applied.
    auto key = [&](const char* name, auto value, auto apply) {
      if (!j.contains(name)) return;
      push(name);
      FieldTraits<decltype(value)>::read(j[name], value, *this);
      apply(value);
      pop();
    };
    key("tag", std::string(), [&](const std::string& tag) { o->setTag(tag); });
    key("active", true, [&](bool active) { o->setActive(active); });  // constructing: no notifications yet
    key("keepAcrossLoads", false, [&](bool keep) {
      if (keep && parent) fail("only a root object can be kept across scene loads");
      if (keep) o->keepAcrossSceneLoads();
    });
    key("position", Vec3(0.0f), [&](const Vec3& p) { o->setLocalPosition(p); });
    key("rotation", identityQuat(), [&](const Quat& q) { o->setLocalRotation(q); });
    key("scale", Vec3(1.0f), [&](const Vec3& sc) { o->setLocalScale(sc); });
    // Arrays of entries, each read by `each` at its own index.
    auto list = [&](const char* name, const char* what, auto each) {
      if (!j.contains(name)) return;
      push(name);
      const Json& items = j[name];
      if (!items.is_array()) fail(std::string("expected an array of ") + what);
      for (std::size_t i = 0; i < items.size(); ++i) {
        push(i);
        each(items[i]);
        pop();
      }
      pop();
    };
    // The order matters for an instance. Components come first, so an override can also address
    // one added by this entry; children come last, so an override's object path is looked up among
    // the template's objects and not among those added here.
    list("components", "components", [&](const Json& c) { readComponent(c, *o); });
    list("overrides", "overrides", [&](const Json& c) { readOverride(c, *o); });
    list("children", "child objects", [&](const Json& c) { readObject(c, o); });
    currentObject_ = savedObject;
    objectPath_ = savedPath;
    return o;
  }

  // Reads the fields that data gives, for a new component and for an override alike. Keys in
  // `skip` belong to the caller; each field read is added to `given` and its line to `source`.
  // Fields that are absent are left alone here.
  void readFields(const Json& j, Component& c, const std::set<std::string>& skip, std::set<std::string>& given,
                  ComponentSource& source) {
    const TypeInfo& type = c.typeInfo();
    for (const auto& [key, value] : j.items()) {
      if (skip.count(key)) continue;
      push(key);
      field_ = key;
      const FieldInfo* f = type.findField(key);
      if (!f) {
        std::string known;
        for (const FieldInfo& k : type.fields)
          if (!k.internal) known += (known.empty() ? "" : ", ") + k.name;
        // Lists the fields that data may set; internal ones are left out, as the next check
        // refuses them.
        fail("unknown field \"" + key + "\" of " + type.name +
             (known.empty() ? " (it has no fields)" : " (its fields: " + known + ")"));
      }
      if (f->internal) fail("internal state of " + type.name + ", not scene data");
      if (f->required && value.is_null()) fail("a required " + f->typeName + " cannot be null");
      // Comes before the read, so a value that fails its bounds does not reach the component.
      checkBounds(*f, value, *this);
      f->read(c.reflectedSelf(), value, *this);
      source.setField(key, here());
      given.insert(key);
      field_.clear();
      pop();
    }
  }

  void readComponent(const Json& j, Object& o) {
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
      fail("expected a component {\"type\": \"TypeName\", ...fields}");
    const std::string typeName = j["type"].get<std::string>();
    // Pushed for the checks of the type, so that their errors point at the "type" value and not at
    // the start of the entry.
    push("type");
    const TypeInfo* type = ComponentRegistry::instance().find(typeName);
    if (!type) fail("unknown component type \"" + typeName + "\"");
    if (!type->create) fail("component type \"" + typeName + "\" cannot be created (it is abstract)");
    pop();
    component_ = typeName;
    Component* c = o.addComponent(*type);  // the object is under construction: no steps run yet
    auto source = std::make_shared<ComponentSource>();
    source->at = here();
    // Handed over while it has no fields yet; readFields() fills the same record through the
    // shared pointer.
    c->setSource(source);
    if (j.contains("enabled")) {
      push("enabled");
      bool enabled = true;
      FieldTraits<bool>::read(j["enabled"], enabled, *this);
      c->setEnabled(enabled);
      pop();
    }
    std::set<std::string> given;
    readFields(j, *c, {"type", "enabled"}, given, *source);
    // Completes what data left out: a missing required field is an error, a declared default is
    // read into the component, and a null default leaves the member as construction set it.
    // Defaults get no entry in `source`, so ComponentSource::field() answers with the component's
    // own line for them.
    for (const FieldInfo& f : type->fields) {
      if (given.count(f.name)) continue;
      if (f.required) fail("missing required field '" + f.name + "' (" + f.typeName + ")");
      if (!f.byDefault.is_null()) {  // read as if given, at the component (the value has no place in the file)
        field_ = f.name;
        f.read(c->reflectedSelf(), f.byDefault, *this);
        field_.clear();
      }
    }
    component_.clear();
  }

  // Changes fields of one component in an instance that is already copied. Unlike readComponent()
  // it neither applies defaults nor asks for required fields, so what is not named keeps the
  // template's value.
  void readOverride(const Json& j, Object& root) {
    if (!j.is_object())
      fail("expected an override {\"object\": \"Child/Path\", \"component\": \"Type\", \"fields\": {...}}");
    for (const auto& [key, value] : j.items())
      if (key != "object" && key != "component" && key != "fields") {
        push(key);
        fail("unknown key \"" + key + "\" in an override");
      }
    // Without "object" the override is about the instance's root; a given path is looked up from
    // that root.
    Object* target = &root;
    if (j.contains("object")) {
      push("object");
      if (!j["object"].is_string()) fail("expected the path of an object inside the template");
      target = root.find(j["object"].get<std::string>());
      if (!target) fail("the template has no object \"" + j["object"].get<std::string>() + "\"");
      pop();
    }
    if (!j.contains("component") || !j["component"].is_string()) fail("an override names its \"component\" type");
    push("component");
    Component* c = target->getComponent(j["component"].get<std::string>());
    if (!c) fail("object '" + target->name() + "' of the template has no " + j["component"].get<std::string>());
    pop();
    component_ = c->typeName();
    if (j.contains("fields")) {
      push("fields");
      if (!j["fields"].is_object()) fail("expected an object of field values");
      Object* saved = currentObject_;
      // A "./" reference among the override's fields starts at the object that owns the component,
      // not at the instance's root.
      currentObject_ = target;
      std::set<std::string> given;
      // The copy's own record: the template's component and other copies keep theirs.
      auto source = std::make_shared<ComponentSource>(c->sourceInfo() ? *c->sourceInfo() : ComponentSource{});
      readFields(j["fields"], *c, {}, given, *source);
      c->setSource(source);
      currentObject_ = saved;
      pop();
    }
    component_.clear();
  }

  // "." is the owner and "./A/B" is searched from it. In another path the first part names a root
  // of this file: "Level/Door/Knob" looks for the root "Level", then for "Door/Knob" below it. Of
  // two roots with one name, the first in the file is taken.
  Object* resolvePath(const std::string& path, Object* owner) const {
    if (path == ".") return owner;
    if (path.rfind("./", 0) == 0) return owner ? owner->find(path.substr(2)) : nullptr;
    const std::size_t slash = path.find('/');
    const std::string first = path.substr(0, slash);
    for (Object* r : roots_)
      if (r->name() == first) return slash == std::string::npos ? r : r->find(path.substr(slash + 1));
    return nullptr;
  }

  // Runs after the last object is built, so a reference may name an object further down the file.
  // A reference that cannot be resolved throws while finished_ is still false, and the whole file
  // is discarded.
  void finish() {
    for (Deferred& d : deferred_) {
      Object* o = resolvePath(d.path, d.owner);
      if (!o) throw DataError(d.where + "no object \"" + d.path + "\" in this file (expected " + d.expected + ")");
      if (!d.wantComponent) {
        if (!d.accept(o)) throw DataError(d.where + "\"" + d.path + "\" is not " + d.expected);
        continue;
      }
      bool found = false;
      // Offers the components in order until one is accepted, so of two that fit, the first is
      // bound. An empty componentType leaves the choice to accept() alone.
      for (const auto& c : o->components()) {
        if (!d.componentType.empty() && c->typeName() != d.componentType) continue;
        if (d.accept(c.get())) {
          found = true;
          break;
        }
      }
      if (!found)
        throw DataError(
            d.where + "object \"" + d.path + "\" has no " +
            (d.componentType.empty() ? "component of the expected type" : d.componentType + " of the expected type") +
            " (expected " + d.expected + ")");
    }
    // Set before the hand-over: if finishConstruction() throws, the destructor must not discard
    // trees that the scene has already begun to finish.
    finished_ = true;
    scene_.finishConstruction(roots_);
  }

  void discard() { scene_.discardConstruction(roots_); }

  Engine& engine_;
  Scene& scene_;
  std::string name_;
  std::shared_ptr<const std::string> file_;
  const std::string& text_;
  DataDocument doc_;
  JsonLocator locator_;
  const int baseDepth_;
  // The path from the document's root to the value being read, one escaped token per level. Each
  // push() needs its pop() on success, or later errors and source lines point at the wrong place.
  std::vector<std::string> pointer_;
  std::vector<Object*> roots_;
  std::vector<Deferred> deferred_;
  Object* currentObject_ = nullptr;
  std::string objectPath_, component_, field_;
  bool finished_ = false;
  int depth_, maxDepth_;
  std::size_t objects_ = 0;
};

}  // namespace

void loadSceneFile(Engine& engine, Scene& scene, const std::string& file, const std::string& displayName) {
  loadSceneText(engine, scene, readWholeFile(file, displayName), displayName);
}

void loadSceneText(Engine& engine, Scene& scene, const std::string& text, const std::string& displayName) {
  // Texts from readWholeFile() have passed this limit already; the check is for callers that bring
  // their own text.
  if (text.size() > kMaxFileBytes)
    throw DataError(displayName + ": the text has " + std::to_string(text.size()) +
                    " bytes; scene data may have at most " + std::to_string(kMaxFileBytes));
  FileLoader loader(engine, scene, displayName, text);
  loader.loadScene(loader.parse());
}

TemplateTree loadTemplateFile(Engine& engine, const std::string& file, const std::string& displayName, int depth) {
  // Kept in a local declared before the loader, which holds only a reference to the text.
  const std::string text = readWholeFile(file, displayName);
  FileLoader loader(engine, engine.templateStore(), displayName, text, depth);
  return loader.loadTemplate(loader.parse());
}

}  // namespace pl
