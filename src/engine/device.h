// What the device does for the game besides drawing and sound: keeping the screen awake while a
// level runs, a short vibration, asking the system to keep the stored progress, and installing
// the game as an app where the system offers it. A phone's browser does all of these; a desktop
// does none, and the headless twin records what it was asked.
#pragma once

#include <string>
#include <vector>

namespace engine {

class Device {
 public:
  virtual ~Device() = default;
  /// The screen stays on while true (a level running); the system may still turn it off when
  /// the game is in the background, and the backend asks again on return.
  virtual void keepAwake(bool on) = 0;
  /// Whether the device can vibrate at all (the vibration setting is offered only then).
  virtual bool canVibrate() const = 0;
  /// A short vibration of about `ms` milliseconds.
  virtual void vibrate(int ms) = 0;
  /// Asks the system to keep the stored progress under storage pressure; asked at a moment the
  /// player chose (a first won level). Asking twice does no harm.
  virtual void keepStorage() = 0;
  /// Whether the system offers to install the game now (an install button is shown).
  virtual bool canInstall() const = 0;
  /// Takes the system's offer: it asks the player. From a tap.
  virtual void install() = 0;
};

/// The stored key of the vibration setting: 1 (or missing) vibrates, 0 does not.
inline constexpr const char* kVibrationKey = "Vibration";

/// The twin for desktops and headless runs: never vibrates or offers installing unless told to
/// (tests), and records every request.
class RecordingDevice : public Device {
 public:
  void keepAwake(bool on) override {
    if (on != awake) log.push_back(on ? "awake" : "sleep");
    awake = on;
  }
  bool canVibrate() const override { return vibrates; }
  void vibrate(int ms) override { log.push_back("vibrate " + std::to_string(ms)); }
  void keepStorage() override { log.push_back("keep storage"); }
  bool canInstall() const override { return offersInstall; }
  void install() override {
    log.push_back("install");
    offersInstall = false;
  }

  bool awake = false;
  bool vibrates = false;
  bool offersInstall = false;
  std::vector<std::string> log;  // requests in order ("awake", "sleep", "vibrate 40", ...)
};

}  // namespace engine
