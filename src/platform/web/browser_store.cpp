#include "platform/web/browser_store.h"

#include <emscripten.h>

#include <cstdio>
#include <optional>

namespace platform::web {
namespace {

// One copy into the store runs at a time (two at once only do the work twice, and the browser
// warns); writes during a copy are covered by one more copy after it. Copies come in batches:
// the first write after a quiet spell is copied at once, later ones at most once every
// kBatchMs (a busy level writes its score at every hit), and at once again when it matters:
// a won level or a purchase (saveNow), and the page going to the background or away.
struct SaveState {
  unsigned long long written = 0;   // writes so far
  unsigned long long copying = 0;   // the writes the running copy covers
  unsigned long long saved = 0;     // the writes in the store
  bool running = false;
  bool failing = false;             // the last copy failed: said once until one works
  double retryAt = 0;               // after a failure, in emscripten_get_now() milliseconds
  double copiedAt = -1e9;           // when the last copy started
  bool urgent = false;              // the next copy may not wait for its batch
  unsigned long long copies = 0;    // copies started so far
  // The console's "saved" line comes at most once a second (a busy level saves its score at
  // every hit); one held back is said later, so the last save is always reported.
  double saidAt = -1e9;
  bool untold = false;
};
SaveState state;

void (*whenLoaded)(bool) = nullptr;

constexpr double kRetryMs = 1000;
constexpr double kBatchMs = 2000;
constexpr double kTellEveryMs = 1000;

}  // namespace

/// Says in the console how many writes the store holds, unless it was said less than a second
/// ago (then a later call says it).
void tellSaved() {
  if (!state.untold) return;
  const double now = emscripten_get_now();
  if (now - state.saidAt < kTellEveryMs) return;
  state.untold = false;
  state.saidAt = now;
  std::printf("stored settings saved (%llu write%s in all, %llu cop%s into the store)\n", state.saved,
              state.saved == 1 ? "" : "s", state.copies, state.copies == 1 ? "y" : "ies");
}

}  // namespace platform::web

extern "C" {

// Called from JavaScript when a copy into the store has finished.
EMSCRIPTEN_KEEPALIVE void quiverStoreSaved(int ok, const char* error) {
  using platform::web::state;
  state.running = false;
  if (ok) {
    state.saved = state.copying;
    if (state.failing) std::printf("stored settings: the browser's store takes writes again\n");
    state.failing = false;
    state.untold = true;
    platform::web::tellSaved();
    if (state.urgent) platform::web::saveStoreNow();
  } else {
    if (!state.failing)
      std::fprintf(stderr,
                   "error: stored settings cannot be saved in the browser's store (%s); they are "
                   "kept for this page and tried again, and are lost on a reload until then\n",
                   error);
    state.failing = true;
    state.retryAt = emscripten_get_now() + platform::web::kRetryMs;
  }
}

// The page goes to the background or away (web/js/library_quiver_device.js): what is held is copied now.
EMSCRIPTEN_KEEPALIVE void quiverStoreLeaving() { platform::web::saveStoreNow(); }

EMSCRIPTEN_KEEPALIVE void quiverStoreLoaded(int ok) {
  if (platform::web::whenLoaded) platform::web::whenLoaded(ok != 0);
}

}  // extern "C"

// The page's side: web/js/library_quiver_store.js. quiver_store_copy() copies the in-memory files
// of every mounted store folder into IndexedDB and calls quiverStoreSaved; quiver_store_mount()
// mounts the store at a folder, reads it in and calls quiverStoreLoaded.
extern "C" {
void quiver_store_copy();
void quiver_store_mount(const char* folder);
}

// web/js/library_quiver_device.js: quiverStoreLeaving() when the page is hidden or goes away.
extern "C" void quiver_store_watch_leaving();

namespace platform::web {
namespace {

void startCopy() {
  if (state.running || state.saved == state.written) return;
  const double now = emscripten_get_now();
  if (state.failing && now < state.retryAt) return;
  if (!state.urgent && !state.failing && now - state.copiedAt < kBatchMs) return;  // sync() comes back
  state.running = true;
  state.urgent = false;
  state.copiedAt = now;
  state.copying = state.written;
  ++state.copies;
  quiver_store_copy();
}

class SavedSettings : public engine::Settings {
 public:
  explicit SavedSettings(std::unique_ptr<engine::Settings> inner) : inner_(std::move(inner)) {}

  int getInt(std::string_view key, int def) override { return inner_->getInt(key, def); }
  std::string getText(std::string_view key, std::string_view def) override { return inner_->getText(key, def); }
  bool has(std::string_view key) override { return inner_->has(key); }
  std::map<std::string, Value> all() override { return inner_->all(); }

  void setInt(std::string_view key, int value) override {
    inner_->setInt(key, value);
    written();
  }
  void setText(std::string_view key, std::string_view value) override {
    inner_->setText(key, value);
    written();
  }
  void remove(std::string_view key) override {
    inner_->remove(key);
    written();
  }
  /// Once a frame: the file's own retries, and the copy of a batch whose time has come.
  void sync() override {
    inner_->sync();
    startCopy();
    tellSaved();
  }
  void saveNow() override {
    inner_->saveNow();
    saveStoreNow();
  }

 private:
  // A batch is committed to the file as one and then copied to the browser's store in one copy,
  // so the store never holds half of it either.
  void beginBatch() override {
    if (depth_++ == 0) batch_.emplace(*inner_);
  }
  void endBatch() override {
    if (--depth_ > 0) return;
    batch_.reset();
    if (pending_) {
      pending_ = false;
      written();
    }
  }

  void written() {
    if (depth_ > 0) {
      pending_ = true;
      return;
    }
    ++state.written;
    startCopy();
  }
  std::unique_ptr<engine::Settings> inner_;
  std::optional<engine::SettingsBatch> batch_;  // the inner file's batch while one is open
  int depth_ = 0;
  bool pending_ = false;  // written during the batch: one copy when it ends
};

}  // namespace

void mountBrowserStore(const std::string& folder, void (*loaded)(bool ok)) {
  whenLoaded = loaded;
  quiver_store_watch_leaving();
  quiver_store_mount(folder.c_str());
}

std::unique_ptr<engine::Settings> savedToBrowserStore(std::unique_ptr<engine::Settings> inner) {
  return std::make_unique<SavedSettings>(std::move(inner));
}

StoreProgress storeProgress() { return {state.written, state.saved, state.copies}; }

void saveStoreNow() {
  if (state.saved == state.written) return;
  state.urgent = true;  // a running copy is followed by another at once
  startCopy();
}

}  // namespace platform::web
