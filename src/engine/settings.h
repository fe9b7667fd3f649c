// Stored settings: typed integer and text keys that persist across launches.
//
// Reading takes a default, returned when the key is missing or holds the other type. Every write
// is committed at once, so a kill at any moment loses no write that returned; only a write the
// file refuses for now (another process holds it locked, the disk is full) waits in memory and
// is read back from there until sync() gets it into the file. Writes made while a
// `SettingsBatch` is open are committed together when it closes: a kill leaves all of them or
// none (a purchase never keeps the power-up without the payment). Backends: SQLite
// (src/platform) and the in-memory twin below, used by tests.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Settings {
 public:
  using Value = std::variant<int, std::string>;
  virtual ~Settings() = default;
  virtual int getInt(std::string_view key, int def) = 0;
  virtual std::string getText(std::string_view key, std::string_view def) = 0;
  virtual void setInt(std::string_view key, int value) = 0;
  virtual void setText(std::string_view key, std::string_view value) = 0;
  virtual void remove(std::string_view key) = 0;
  virtual bool has(std::string_view key) = 0;
  /// Every stored key with its value, sorted by key.
  virtual std::map<std::string, Value> all() = 0;
  /// Tries again to write what the backend could not write yet (a file locked by another
  /// process, a full disk). Called once a frame; costs at most a few milliseconds. Values are
  /// read back as set whether or not they have reached the file.
  virtual void sync() {}

 protected:
  friend class SettingsBatch;
  /// Writes from here to the matching endBatch() are committed as one. Batches may nest; only
  /// the outermost end commits. Reads inside a batch see its writes at once.
  virtual void beginBatch() = 0;
  virtual void endBatch() = 0;
};

/// Keeps every write made to `settings` while it lives in one commit, made when it goes.
///
///     engine::SettingsBatch batch(world().settings());
///     s.setInt("NumberOfShield", n);
///     s.setInt("Coin", coins);   // both reach the file together, or neither does
class SettingsBatch {
 public:
  explicit SettingsBatch(Settings& settings) : settings_(settings) { settings_.beginBatch(); }
  ~SettingsBatch() { settings_.endBatch(); }
  SettingsBatch(const SettingsBatch&) = delete;
  SettingsBatch& operator=(const SettingsBatch&) = delete;

 private:
  Settings& settings_;
};

/// Settings kept in memory only.
class MemorySettings : public Settings {
 public:
  int getInt(std::string_view key, int def) override;
  std::string getText(std::string_view key, std::string_view def) override;
  void setInt(std::string_view key, int value) override { values_[std::string(key)] = value; }
  void setText(std::string_view key, std::string_view value) override {
    values_[std::string(key)] = std::string(value);
  }
  void remove(std::string_view key) override;
  bool has(std::string_view key) override;
  std::map<std::string, Value> all() override;

 protected:
  // Memory has no half-written state to fear: a batch is every write as it comes.
  void beginBatch() override {}
  void endBatch() override {}

 private:
  std::map<std::string, Value, std::less<>> values_;
};

}  // namespace engine
