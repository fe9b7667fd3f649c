// The runtime: the object store, templates and scenes, the frame loop and the services.
//
// One World per run. Game components reach everything through it (Component::world()):
// finding objects by name, spawning templates, removing objects, loading scenes, time, random,
// input, physics, UI, sound, stored settings and the log. The frame order and the life cycle are
// written down in component.h.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ads.h"
#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/browser.h"
#include "engine/device.h"
#include "engine/component.h"
#include "engine/deployment.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/localization.h"
#include "engine/log.h"
#include "engine/notifications.h"
#include "engine/object.h"
#include "engine/physics.h"
#include "engine/picture.h"
#include "engine/random.h"
#include "engine/render.h"
#include "engine/replay.h"
#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/settings.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "engine/web.h"
#include "engine/video.h"

namespace engine {

/// Hash for string-keyed maps that are looked up by string_view without building a string.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

/// A named recipe for an object tree. `build` receives the root, already named after the
/// template; it adds components and children. Templates read as data: see src/scenes.
struct Template {
  std::string name;
  std::function<void(Object& root)> build;
};

/// A named scene: `build` creates its objects.
struct Scene {
  std::string name;
  std::function<void(World& world)> build;
};

/// Backends the world talks to. Anything left empty gets its headless twin.
struct Services {
  std::unique_ptr<Settings> settings;   // default: MemorySettings
  std::unique_ptr<AudioBackend> audio;  // default: silent, but tracks what is playing
  std::uint64_t seed = 1;
  std::unique_ptr<AdSdk> ads = nullptr;  // default: the test-mode SDK at the stepped pace
  std::unique_ptr<Web> web;             // default: ScriptedWeb with nothing scripted (no network)
  std::unique_ptr<Browser> browser;     // default: RecordingBrowser
  std::unique_ptr<PictureCodec> pictures;  // default: NoPictureCodec
  std::unique_ptr<VideoService> video = nullptr;  // default: ScriptedVideo with nothing scripted
  std::unique_ptr<Device> device;       // default: RecordingDevice
};

class World {
 public:
  explicit World(Services services = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // --- objects --------------------------------------------------------------------------
  /// Creates an empty object at once (a root when parent is null).
  Object& create(std::string_view name, Object* parent = nullptr);
  /// Builds a copy of a template at once (creation hooks run) at a world position and z angle.
  /// The caller may still change it; its start runs in the next frame.
  Object& spawn(TemplateRef t, Vec3 position, float angle = 0);
  Object& spawn(std::string_view templateName, Vec3 position, float angle = 0);
  /// The first live object, in creation order, with exactly this name; nullptr if none.
  Object* find(std::string_view name) const;
  /// Every existing object, in creation order (including hidden and removing ones).
  const std::vector<Object*>& objects() const { return order_; }
  /// Marks an object and its subtree; they go at step (f) of this frame.
  void remove(Object& o);

  // --- content --------------------------------------------------------------------------
  void addTemplate(Template t);
  /// nullptr when there is no template of that name.
  TemplateRef findTemplate(std::string_view name) const;
  void addScene(Scene s);
  bool hasScene(std::string_view name) const;
  /// Requests a scene load; it is carried out at step (f): every object not marked to survive
  /// is removed, then the scene is built. Unknown names are logged and ignored.
  void loadScene(std::string_view name);
  /// Reloads the current scene (at step (f)).
  void reloadScene() { loadScene(sceneName_); }
  /// Name of the scene built last ("" before the first).
  const std::string& sceneName() const { return sceneName_; }

  // --- the frame loop -------------------------------------------------------------------
  /// Runs one frame (a) to (f) with realDt seconds of real time. Drawing (g) is draw().
  void frame(double realDt);
  /// Draws the current state with a painter (step (g)).
  void draw(Painter& painter, int width, int height);
  /// The app goes to the background (true) or comes back (false); hooks run at step (a).
  void postPause(bool paused) { pausePosts_.push_back(paused); }
  /// Components ask for the app to keep running frames while in the background (a video).
  void setRunInBackground(bool v) { runInBackground_ = v; }
  bool runInBackground() const { return runInBackground_; }
  bool paused() const { return paused_; }
  /// A component asks for the app to end (the player confirmed quitting); the window closes
  /// after the frame, the script runner stops.
  void requestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // --- services -------------------------------------------------------------------------
  Time& time() { return time_; }
  Random& random() { return random_; }
  Input& input() { return input_; }
  Physics& physics() { return *physics_; }
  Ui& ui() { return ui_; }
  Camera& camera() { return camera_; }
  Audio& audio() { return *audio_; }
  Settings& settings() { return *settings_; }
  Log& log() { return log_; }
  /// How wide text is drawn (EstimatedTextMetrics until a backend is set).
  TextMetrics& textMetrics() { return *text_; }
  void setTextMetrics(std::unique_ptr<TextMetrics> m) {
    if (m) text_ = std::move(m);
  }
  Scheduler& scheduler() { return *scheduler_; }
  Localization& localization() { return localization_; }
  /// Requests are handed to the backend together at the end of step (a) and of the frame.
  /// Until setNotificationStore(), the headless twin (RecordingNotifications) keeps them.
  Notifications& notifications() { return *notifications_; }
  /// Puts a backend in place of the headless twin; before the first frame.
  void setNotificationStore(std::unique_ptr<NotificationStore> store);
  AdSdk& ads() { return *ads_; }
  /// Web requests; polled at the start of step (a), so answers enter the frame there.
  Web& web() { return *web_; }
  Browser& browser() { return *browser_; }
  /// The edges of the window the view keeps clear of, in the drawn pixels (a phone's notch);
  /// set by the window each frame, none by default.
  void setSafeInsets(const SafeInsets& s) { safeInsets_ = s; }
  const SafeInsets& safeInsets() const { return safeInsets_; }
  /// The screen kept awake, vibration, installing (device.h).
  Device& device() { return *device_; }
  PictureCodec& pictures() { return *pictures_; }
  /// Deployment settings (web addresses, ad units); empty unless the app fills them.
  Deployment& deployment() { return deployment_; }
  const Deployment& deployment() const { return deployment_; }
  /// What enters the frames from outside, recorded or played back (see replay.h).
  Replay& replay() { return replay_; }
  /// Video streams (video.h).
  VideoService& video() { return *video_; }
  /// Records of content loaded by name.
  Resources& resources() { return resources_; }
  /// The app's persistent data folder.
  DataFolder& files() { return files_; }

 private:
  friend class Object;
  friend class Component;
  friend class Trail;
  /// Every listed trail whose object is live takes its position (render.cpp).
  void followTrails();
  void renamed(Object* o, std::string_view oldName);
  void componentAdded(Component* c);
  /// Puts a parked component back into the every-frame steps at its place.
  void unpark(Component* c);
  /// The same for every component in woken_ (in any order); empties it. With `lateIfPassed`
  /// (a change of scale woke them), those whose turn in the running step (d) has passed are
  /// also listed in lateWoken_, to take their step at the end of it.
  void unparkWoken(bool lateIfPassed = false);
  /// Puts a component that was disabled before it started back into the start steps.
  void unparkStart(Component* c);
  void runCreateHooks(std::size_t from);
  void flushRemovals();
  void destroy(Object* o);
  void buildScene(const Scene& s);

  Time time_;
  Random random_;
  Input input_;
  Ui ui_;
  Camera camera_;
  Log log_;
  Replay replay_;
  std::unique_ptr<Settings> settings_;
  std::unique_ptr<Audio> audio_;
  std::unique_ptr<Physics> physics_;
  std::unique_ptr<Scheduler> scheduler_;
  Localization localization_;
  std::unique_ptr<Notifications> notifications_;
  std::unique_ptr<AdSdk> ads_;
  std::unique_ptr<Web> web_;
  std::unique_ptr<Browser> browser_;
  std::unique_ptr<Device> device_;
  SafeInsets safeInsets_;
  std::unique_ptr<PictureCodec> pictures_;
  Deployment deployment_;
  std::unique_ptr<TextMetrics> text_;
  std::unique_ptr<VideoService> video_;
  Resources resources_;
  DataFolder files_;

  std::vector<Object*> order_;                 // creation order; owns through roots_
  std::vector<std::unique_ptr<Object>> owned_;  // every object, by creation
  std::unordered_map<std::string, std::vector<Object*>, NameHash, std::equal_to<>> byName_;
  std::vector<Component*> components_;         // creation order
  // Of those, in the same order: the ones not started yet, and the ones that may still have an
  // every-frame step. A frame visits these rather than every component, most of which (shapes,
  // bodies, colliders) started long ago and have no step.
  std::vector<Component*> unstarted_;
  std::vector<Component*> updating_;
  // While step (b) runs: the place of the component starting, and the end of those that existed
  // when the step began (as for step (d) below).
  std::size_t startingAt_ = 0, startingEnd_ = 0;
  bool inStarts_ = false;
  // While step (d) runs: the place of the component being stepped, and the end of those that
  // existed when the step began (components put back into updating_ move both).
  std::size_t updatingAt_ = 0, updatingEnd_ = 0;
  bool inUpdates_ = false;
  std::uint64_t nextComponentSeq_ = 0;
  int sleepers_ = 0;                // components asleep until their parent's scale changes
  std::vector<Component*> woken_;   // going back into updating_ (reused)
  std::vector<Component*> merged_;  // scratch for putting many back at once (reused)
  std::vector<Component*> lateWoken_;  // woken by a change of scale after their turn in (d)
  std::vector<Component*> pendingCreate_;      // creation hooks waiting for the build to end
  std::vector<class Trail*> trails_;           // started and enabled, in no particular order
  int buildDepth_ = 0;
  bool anyRemoving_ = false;
  std::vector<Object*> removals_;  // marked for removal this frame, in the order marked (reused)
  std::vector<Object*> hookPass_;  // scratch for one pass of removal hooks (reused)
  std::uint64_t nextId_ = 1;
  static constexpr std::size_t kKeptComponentRoom = 8;
  // The (emptied) lists of removed objects, kept with their room for the next objects created.
  std::vector<std::vector<Object*>> spareChildren_;
  std::vector<std::vector<std::unique_ptr<Component>>> spareComponents_;

  std::unordered_map<std::string, Template, NameHash, std::equal_to<>> templates_;
  std::unordered_map<std::string, Scene, NameHash, std::equal_to<>> scenes_;
  std::string sceneName_;
  std::string pendingScene_;
  bool scenePending_ = false;

  std::vector<bool> pausePosts_;
  bool paused_ = false;
  bool runInBackground_ = false;
  bool quitRequested_ = false;
};

/// Convenience for components: the component of type T on the live object named `name`.
template <class T>
T* findComponent(World& w, std::string_view name) {
  Object* o = w.find(name);
  return o ? o->get<T>() : nullptr;
}

}  // namespace engine
