#include "platform/web/browser_store.h"

#include <emscripten.h>

#include <cstdio>
#include <optional>

namespace platform::web {
namespace {

// One copy into the store runs at a time (two at once only do the work twice, and the browser
// warns); writes during a copy are covered by one more copy after it.
struct SaveState {
  unsigned long long written = 0;   // writes so far
  unsigned long long copying = 0;   // the writes the running copy covers
  unsigned long long saved = 0;     // the writes in the store
  bool running = false;
  bool failing = false;             // the last copy failed: said once until one works
  double retryAt = 0;               // after a failure, in emscripten_get_now() milliseconds
  // The console's "saved" line comes at most once a second (a busy level saves its score at
  // every hit); one held back is said later, so the last save is always reported.
  double saidAt = -1e9;
  bool untold = false;
};
SaveState state;

void (*whenLoaded)(bool) = nullptr;

constexpr double kRetryMs = 1000;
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
  std::printf("stored settings saved (%llu write%s in all)\n", state.saved, state.saved == 1 ? "" : "s");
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

namespace platform::web {
namespace {

void startCopy() {
  if (state.running || state.saved == state.written) return;
  if (state.failing && emscripten_get_now() < state.retryAt) return;
  state.running = true;
  state.copying = state.written;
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
  /// Once a frame: the file's own retries, and a copy after a write that could not start one.
  void sync() override {
    inner_->sync();
    startCopy();
    tellSaved();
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
  quiver_store_mount(folder.c_str());
}

std::unique_ptr<engine::Settings> savedToBrowserStore(std::unique_ptr<engine::Settings> inner) {
  return std::make_unique<SavedSettings>(std::move(inner));
}

StoreProgress storeProgress() { return {state.written, state.saved}; }

}  // namespace platform::web
