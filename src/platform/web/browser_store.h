// Stored settings that outlive a reload of the page. The page's files live in memory; a folder
// mounted on the browser's IndexedDB store (IDBFS) is copied there only when asked, and the copy
// finishes later, asynchronously. So a write counts as saved only once the copy that followed it
// has finished: every write starts one (or, while one is running, one more after it), and the
// console says when what was written has been saved. Copies are batched: at most one every
// couple of seconds, and one at once when it matters (saveStoreNow).
#pragma once

#include <memory>
#include <string>

#include "engine/settings.h"

namespace platform::web {

/// Mounts the browser's store at `folder` (made if missing) and copies what it holds into it;
/// then calls `loaded` with whether the copy worked (false: the folder starts empty, and the
/// console says why). The game must not read the folder before `loaded` runs.
void mountBrowserStore(const std::string& folder, void (*loaded)(bool ok));

/// `inner` (settings kept in a file of the mounted folder), with every write followed by a copy
/// of the folder into the browser's store.
std::unique_ptr<engine::Settings> savedToBrowserStore(std::unique_ptr<engine::Settings> inner);

/// Writes made so far, and how many of them the browser's store holds: equal when all is saved.
struct StoreProgress {
  unsigned long long written = 0, saved = 0;
  unsigned long long copies = 0;  // copies into the store started
};
StoreProgress storeProgress();

/// Copies what the store does not hold yet at once, not waiting for its batch (a won level, a
/// purchase, the page going to the background or away); after the running copy, if one is.
void saveStoreNow();

}  // namespace platform::web
