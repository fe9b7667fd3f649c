#include "engine/world.h"

#include <algorithm>

#include "engine/test_ads.h"

namespace engine {

World::World(Services services) : random_(services.seed) {
  settings_ = services.settings ? std::move(services.settings) : std::make_unique<MemorySettings>();
  std::unique_ptr<AudioBackend> backend =
      services.audio ? std::move(services.audio) : std::make_unique<SilentAudio>();
  audio_ = std::make_unique<Audio>(std::move(backend));
  if (auto* silent = dynamic_cast<SilentAudio*>(&audio_->backend())) silent->setClockSource(audio_.get());
  physics_ = std::make_unique<Physics>(*this);
  scheduler_ = std::make_unique<Scheduler>();
  setNotificationStore(nullptr);
  text_ = std::make_unique<EstimatedTextMetrics>();
  ads_ = services.ads ? std::move(services.ads) : std::make_unique<TestAdSdk>();
  std::unique_ptr<Web> web = services.web ? std::move(services.web) : std::make_unique<ScriptedWeb>();
  web_ = std::make_unique<ReplayedWeb>(std::move(web), replay_, pictures_);
  browser_ = services.browser ? std::move(services.browser) : std::make_unique<RecordingBrowser>();
  browser_->setLog(&log_);
  device_ = services.device ? std::move(services.device) : std::make_unique<RecordingDevice>();
  pictures_ = services.pictures ? std::move(services.pictures) : std::make_unique<NoPictureCodec>();
  std::unique_ptr<VideoService> video =
      services.video ? std::move(services.video) : std::make_unique<ScriptedVideo>();
  video_ = std::make_unique<ReplayedVideo>(std::move(video), replay_);
  files_.setReplay(&replay_);
}

void World::setNotificationStore(std::unique_ptr<NotificationStore> store) {
  if (!store) store = std::make_unique<RecordingNotifications>([this] { return time_.unscaledNow(); });
  notifications_ = std::make_unique<Notifications>(std::move(store), log_);
}

World::~World() {
  // The ad SDK's threads stop before anything they could call back into goes.
  ads_->shutdown();
  // Routines first (their frames may hold handles), then every object's removal hooks while the
  // physics world still exists, then the objects themselves.
  scheduler_.reset();
  // created_ pairs the hooks: a component whose onCreate never ran gets no onRemove.
  for (Object* o : order_)
    for (auto& c : o->components_)
      if (c->created_) c->onRemove();
  // Slots are freed while the objects still exist, because the loop reads slot_ from each; owned_
  // destroys them a few lines later.
  for (Object* o : order_) detail::freeSlot(o->slot_);
  order_.clear();
  components_.clear();
  unstarted_.clear();
  updating_.clear();
  owned_.clear();
  physics_.reset();
}

// --- objects ------------------------------------------------------------------------------

Object& World::create(std::string_view name, Object* parent) {
  auto owned = std::unique_ptr<Object>(new Object(*this, nextId_++, name));
  Object* o = owned.get();
  o->slot_ = detail::allocSlot(o);
  if (!spareChildren_.empty()) {
    o->children_ = std::move(spareChildren_.back());
    spareChildren_.pop_back();
  }
  if (!spareComponents_.empty()) {
    o->components_ = std::move(spareComponents_.back());
    spareComponents_.pop_back();
  } else {
    o->components_.reserve(kKeptComponentRoom);  // room enough to be kept when it goes
  }
  owned_.push_back(std::move(owned));
  order_.push_back(o);
  byName_[o->name_].push_back(o);
  if (parent) {
    o->parent_ = parent;
    parent->children_.push_back(o);
    o->live_ = o->active_ && parent->live_;
    o->stepping_ = o->live_;
  }
  return *o;
}

Object& World::spawn(TemplateRef t, Vec3 position, float angle) {
  if (!t) {
    log_.error("spawn of a missing template");
    ++buildDepth_;
    Object& o = create("(missing template)");
    --buildDepth_;
    o.setPosition(position);
    o.setAngle(angle);
    return o;
  }
  // Marks where this build's queued components begin, so that only those are run afterwards.
  std::size_t from = pendingCreate_.size();
  ++buildDepth_;
  Object& root = create(t->name);
  if (t->build) t->build(root);
  --buildDepth_;
  root.setPosition(position);
  root.setAngle(angle);
  // A spawn made inside another build returns before its creation hooks have run; the outermost
  // build runs them. With a spawn inside buildScene, depth is back to 1 here rather than 0, so the
  // hooks wait until the whole scene exists. Position and angle are set first, so hooks run from
  // here see the root already placed.
  if (buildDepth_ == 0) runCreateHooks(from);
  return root;
}

Object& World::spawn(std::string_view templateName, Vec3 position, float angle) {
  TemplateRef t = findTemplate(templateName);
  if (!t) log_.error("no template named \"" + std::string(templateName) + "\"");
  return spawn(t, position, angle);
}

Object* World::find(std::string_view name) const {
  auto it = byName_.find(name);
  if (it == byName_.end()) return nullptr;
  // Being marked by remove() does not clear live_, so an object can still be found between its
  // removal and the end of the frame.
  for (Object* o : it->second)
    if (o->live_) return o;
  return nullptr;
}

void World::remove(Object& o) {
  if (o.removing_) return;
  o.removing_ = true;
  o.stepping_ = false;
  anyRemoving_ = true;
  removals_.push_back(&o);
  for (Object* c : o.children_) remove(*c);
}


void World::renamed(Object* o, std::string_view oldName) {
  auto it = byName_.find(oldName);
  if (it != byName_.end()) {
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), o), v.end());
  }
  // Keep creation order within the new name's list, so find() stays "first in creation order".
  auto& list = byName_[o->name_];
  auto pos = std::lower_bound(list.begin(), list.end(), o,
                              [](Object* a, Object* b) { return a->id_ < b->id_; });
  list.insert(pos, o);
}

void World::componentAdded(Component* c) {
  c->seq_ = nextComponentSeq_++;
  components_.push_back(c);
  unstarted_.push_back(c);
  updating_.push_back(c);
  if (buildDepth_ > 0) {
    pendingCreate_.push_back(c);
  } else {
    c->created_ = true;
    c->onCreate();
  }
}

void World::unpark(Component* c) {
  woken_.push_back(c);
  unparkWoken();
}

void World::unparkStart(Component* c) {
  c->startParked_ = false;
  if (c->startListed_) return;  // parked in this very step: it simply stays in the list
  auto bySeq = [](const Component* a, const Component* b) { return a->seq_ < b->seq_; };
  auto pos = std::lower_bound(unstarted_.begin(), unstarted_.end(), c, bySeq);
  const std::size_t at = std::size_t(pos - unstarted_.begin());
  unstarted_.insert(pos, c);
  c->startListed_ = true;
  if (inStarts_) {
    // It existed when the step began, so it lands inside the step's range, and the component
    // starting now keeps its turn.
    ++startingEnd_;
    if (at <= startingAt_) ++startingAt_;
  }
}

void World::unparkWoken(bool lateIfPassed) {
  if (woken_.empty()) return;
  auto bySeq = [](const Component* a, const Component* b) { return a->seq_ < b->seq_; };
  if (lateIfPassed && inUpdates_) {
    const Component* running = updatingAt_ < updating_.size() ? updating_[updatingAt_] : nullptr;
    for (Component* c : woken_)
      if (!running || c->seq_ < running->seq_) lateWoken_.push_back(c);
  }
  for (Component* c : woken_) c->setStep(Component::kParked, false);
  // Still in the list (parked in this very step): it simply stays there.
  woken_.erase(std::remove_if(woken_.begin(), woken_.end(), [](const Component* c) { return c->listed_; }),
               woken_.end());
  if (woken_.empty()) return;
  std::sort(woken_.begin(), woken_.end(), bySeq);
  // Where the running step (d) stands, as a component: it keeps its turn after the merge.
  const Component* at = inUpdates_ && updatingAt_ < updating_.size() ? updating_[updatingAt_] : nullptr;
  if (woken_.size() == 1) {
    auto pos = std::lower_bound(updating_.begin(), updating_.end(), woken_[0], bySeq);
    updating_.insert(pos, woken_[0]);
  } else {
    merged_.clear();
    merged_.reserve(updating_.size() + woken_.size());
    std::merge(updating_.begin(), updating_.end(), woken_.begin(), woken_.end(),
               std::back_inserter(merged_), bySeq);
    updating_.swap(merged_);
  }
  for (Component* c : woken_) c->listed_ = true;
  if (inUpdates_) {
    // Every woken component existed when the step began, so each one is inside its range.
    updatingEnd_ += woken_.size();
    if (at) updatingAt_ = std::size_t(std::lower_bound(updating_.begin(), updating_.end(), at, bySeq) - updating_.begin());
  }
  woken_.clear();
}

void World::runCreateHooks(std::size_t from) {
  // Hooks may spawn more objects; those run their own hooks at once (buildDepth_ is 0 here),
  // on entries they add after this batch and take away again before returning, so the batch
  // stays where it is and is read in place.
  const std::size_t end = pendingCreate_.size();
  for (std::size_t i = from; i < end; ++i) {
    Component* c = pendingCreate_[i];
    if (c->created_) continue;
    c->created_ = true;
    c->onCreate();
  }
  pendingCreate_.resize(from);
}

// --- content ------------------------------------------------------------------------------

void World::addTemplate(Template t) {
  std::string name = t.name;
  // A template of the same name is overwritten in place, so pointers handed out by findTemplate
  // stay valid and see the new recipe.
  templates_[name] = std::move(t);
}

TemplateRef World::findTemplate(std::string_view name) const {
  auto it = templates_.find(name);
  return it == templates_.end() ? nullptr : &it->second;
}

void World::addScene(Scene s) {
  std::string name = s.name;
  scenes_[name] = std::move(s);
}

bool World::hasScene(std::string_view name) const { return scenes_.find(name) != scenes_.end(); }

void World::loadScene(std::string_view name) {
  if (!hasScene(name)) {
    log_.error("no scene named \"" + std::string(name) + "\"");
    return;
  }
  // Only notes the request, so callers keep running on intact objects. Of several requests in one
  // frame, the last one wins.
  pendingScene_ = name;
  scenePending_ = true;
}

void World::buildScene(const Scene& s) {
  // Set before the build, so code run by the build already sees the new name.
  sceneName_ = s.name;
  std::size_t from = pendingCreate_.size();
  ++buildDepth_;
  s.build(*this);
  --buildDepth_;
  runCreateHooks(from);
}

// --- the frame ----------------------------------------------------------------------------

void World::frame(double realDt) {
  time_.beginFrame(realDt);
  audio_->setClock(time_.unscaledNow());

  // (a) what enters the frame from outside is recorded (or played back) first; then web answers,
  // the ad SDK's step (its callbacks and main-thread queue), app events and input
  replay_.beginFrame(realDt, input_.queued(), pausePosts_);
  if (replay_.playing()) {
    for (const std::string& keys : replay_.take("keys"))
      input_.pushKeys(static_cast<unsigned>(std::strtoul(keys.c_str(), nullptr, 10)));
  } else if (input_.queuedKeys() != 0) {
    replay_.record("keys", std::to_string(input_.queuedKeys()));
  }
  web_->poll();
  browser_->poll();
  ads_->frameStep(*this);
  for (bool p : pausePosts_) {
    paused_ = p;
    std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Component* c = components_[i];
      if (c->enabled() && c->object_->live_ && !c->object_->removing_) c->onPause(p);
    }
  }
  pausePosts_.clear();
  notifications_->commit();  // a pause hook's cancel and new series: one change
  input_.beginFrame();
  ui_.handleInput(*this);

  // (b) pending start steps. Components created while starting wait for the next frame.
  // Disabled ones and those of hidden objects leave the list at the end, and come back at their
  // place when enabled or shown (unparkStart), even within this loop: a frame does not visit
  // what cannot start.
  {
    startingEnd_ = unstarted_.size();
    inStarts_ = true;
    bool changed = false;
    for (std::size_t i = 0; i < startingEnd_; ++i) {
      Component* c = unstarted_[i];
      if (c->started()) continue;
      if (!c->enabled()) {
        c->startParked_ = true;
        changed = true;
        continue;
      }
      if (!c->object_->live_) {  // hidden: back at its place when shown (Object::refreshLive)
        c->startParked_ = true;
        changed = true;
        continue;
      }
      if (c->object_->removing_) continue;
      c->setStep(Component::kStarted, true);
      changed = true;
      startingAt_ = i;
      c->start();
      i = startingAt_;
    }
    inStarts_ = false;
    if (changed)
      unstarted_.erase(std::remove_if(unstarted_.begin(), unstarted_.end(),
                                      [](Component* c) {
                                        const bool out = c->started() || c->startParked_;
                                        if (out) c->startListed_ = false;
                                        return out;
                                      }),
                       unstarted_.end());
  }

  // (c) physics, with contact hooks after each fixed step
  physics_->advance(time_.dt());

  // (d) every-frame steps. Disabled and sleeping components and those of hidden objects leave
  // the list at the end, and come back at their place when enabled, woken or shown (unpark),
  // even within this loop.
  {
    updatingEnd_ = updating_.size();
    inUpdates_ = true;
    bool stopped = false;
    // The place is kept in a local and handed to updatingAt_ around each step, where unpark may
    // move it.
    for (std::size_t i = 0; i < updatingEnd_; ++i) {
      Component* c = updating_[i];
      const Object* o = c->object_;
      if (c->step_ == Component::kStepping && o->stepping_) {
        updatingAt_ = i;
        c->update();
        i = updatingAt_;
        if (c->leavesSteps()) stopped = true;
        continue;
      }
      // Not stepped now: parked already, or to be parked (disabled, or its object hidden; it
      // comes back when shown), or not started, without a step or being removed.
      if (c->has(Component::kParked)) {
        stopped = true;
      } else if (!c->enabled() || !o->live_) {
        c->setStep(Component::kParked, true);
        stopped = true;
      }
    }
    // What a change of scale woke after its turn (an arrow stuck in a platform that grows in,
    // made before the platform) takes its step now, so the frame is drawn with it at its size.
    // Whatever those steps wake counts as late too.
    for (std::size_t k = 0; k < lateWoken_.size(); ++k) {
      Component* c = lateWoken_[k];
      if (c->step_ != Component::kStepping || !c->object_->stepping_) continue;
      updatingAt_ = updating_.size();
      c->update();
      if (c->leavesSteps()) stopped = true;
    }
    lateWoken_.clear();
    inUpdates_ = false;
    if (stopped)
      updating_.erase(std::remove_if(updating_.begin(), updating_.end(),
                                     [](Component* c) {
                                       const bool out = c->leavesSteps();
                                       if (out) c->listed_ = false;
                                       return out;
                                     }),
                      updating_.end());
  }

  followTrails();

  // (e) delayed routines
  scheduler_->run(time_);

  // (f) removals, then a requested scene load
  flushRemovals();
  if (scenePending_) {
    scenePending_ = false;
    for (Object* o : order_)
      if (!o->parent_ && !o->surviveLoads_) remove(*o);
    flushRemovals();
    auto it = scenes_.find(pendingScene_);
    if (it != scenes_.end()) buildScene(it->second);
  }
  notifications_->commit();
  settings_->sync();
  log_.endFrame();
}

void World::flushRemovals() {
  if (!anyRemoving_) return;
  // Everything here goes by the list of objects marked (removals_), not by every object: a frame
  // removes a few of more than a thousand.
  auto byId = [](const Object* a, const Object* b) { return a->id_ < b->id_; };
  // Run removal hooks until no hook removes anything more, each pass in creation order: what a
  // hook removes comes in the same pass when it was created after the object whose hook runs,
  // else in the next. Whatever was re-parented under a removed object during the frame goes
  // with it.
  while (anyRemoving_) {
    anyRemoving_ = false;
    for (std::size_t k = 0; k < removals_.size(); ++k)
      for (Object* c : removals_[k]->children_) remove(*c);
    hookPass_.clear();
    for (Object* o : removals_)
      if (!o->removeHooksRun_) hookPass_.push_back(o);
    std::sort(hookPass_.begin(), hookPass_.end(), byId);
    std::size_t seen = removals_.size();
    for (std::size_t j = 0; j < hookPass_.size(); ++j) {
      Object* o = hookPass_[j];
      if (o->removeHooksRun_) continue;
      o->removeHooksRun_ = true;
      for (auto& c : o->components_)
        if (c->created_) c->onRemove();
      for (; seen < removals_.size(); ++seen) {
        Object* r = removals_[seen];
        if (r->id_ < o->id_) continue;  // its hooks run in the next pass
        auto rest = hookPass_.begin() + std::ptrdiff_t(j + 1);
        hookPass_.insert(std::lower_bound(rest, hookPass_.end(), r, byId), r);
      }
    }
  }

  std::sort(removals_.begin(), removals_.end(), byId);
  std::uint64_t firstSeq = ~std::uint64_t{0};
  for (Object* o : removals_) {
    sleepers_ -= o->sleepers_;
    if (o->parent_ && !o->parent_->removing_) {
      auto& sib = o->parent_->children_;
      sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
    }
    auto it = byName_.find(o->name_);
    if (it != byName_.end()) {
      auto& v = it->second;
      v.erase(std::remove(v.begin(), v.end(), o), v.end());  // the name stays, for the next copy
    }
    detail::freeSlot(o->slot_);
    for (auto& c : o->components_) firstSeq = std::min(firstSeq, c->seq_);
  }
  // Every list below is in creation order: what goes is all after the first component (or
  // object) that goes.
  auto dead = [](const Component* c) { return c->object_->removing_; };
  auto sweep = [&](std::vector<Component*>& v) {
    auto from = std::lower_bound(v.begin(), v.end(), firstSeq,
                                 [](const Component* c, std::uint64_t seq) { return c->seq_ < seq; });
    v.erase(std::remove_if(from, v.end(), dead), v.end());
  };
  if (firstSeq != ~std::uint64_t{0}) {
    sweep(components_);
    sweep(unstarted_);
    sweep(updating_);
    pendingCreate_.erase(std::remove_if(pendingCreate_.begin(), pendingCreate_.end(), dead),
                         pendingCreate_.end());
  }
  const Object* first = removals_.front();
  auto gone = [](const Object* o) { return o->removing_; };
  auto fromObject = std::lower_bound(order_.begin(), order_.end(), first, byId);
  order_.erase(std::remove_if(fromObject, order_.end(), gone), order_.end());
  using Owned = std::unique_ptr<Object>;
  auto fromOwned = std::lower_bound(owned_.begin(), owned_.end(), first,
                                    [](const Owned& a, const Object* b) { return a->id_ < b->id_; });
  owned_.erase(std::remove_if(fromOwned, owned_.end(), [&](const Owned& o) { return gone(o.get()); }),
               owned_.end());
  removals_.clear();
  scheduler_->dropOrphans();
}

}  // namespace engine

