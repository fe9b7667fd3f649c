// Stored settings in one SQLite file (WAL, synchronous=NORMAL, every write or batch its own commit).
#pragma once

#include <memory>
#include <string>

#include "engine/log.h"
#include "engine/settings.h"

namespace platform {

class SqliteSettings;

/// Opens (or creates) the settings file at `path`. A file that cannot be opened or is corrupt is
/// reported in the log, moved aside next to itself (never deleted) and a fresh file is started, so
/// the game starts with defaults. A file that passes its check but cannot be written (its rights,
/// a read-only mount, a full disk) is opened read-only and never moved aside; the log says once
/// that progress will not be kept. Returns nullptr only when no file can be created at all (the
/// caller then falls back to memory and says so).
std::unique_ptr<engine::Settings> openSqliteSettings(const std::string& path, engine::Log& log);

}  // namespace platform
