/*
 * Shows notifications through libnotify, with a small icon that is drawn in code and sent along as
 * raw pixels. connect() is the way in: it returns an object only after the library, the session
 * bus and a notification server have each answered, and otherwise a reason in why. show() then has
 * drawSmallIcon() sample the shape from inside() and attaches the result to the message.
 */
#include "platform/desktop_notifier.h"

#include <libnotify/notify.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr const char* kAppName = "Quiver";
// The app's icon, by its name in the desktop's icon theme.
constexpr const char* kAppIcon = "quiver";
constexpr int kIconSize = 64;

// The finite test comes first because std::clamp passes NaN through, and rounding NaN to an
// integer has no defined result.
float clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// Coverage of the shape at a point of the unit square (x right, y down): 1 inside, 0 outside.
bool inside(engine::SmallIcon icon, float x, float y) {
  auto disc = [&](float cx, float cy, float r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
  switch (icon) {
    case engine::SmallIcon::Bow: {
      // A limb (a thick arc) and its string.
      float d = std::hypot(x - 0.15f, y - 0.5f);
      // A ring around a centre left of the picture's middle, cut off at x 0.3, leaves an arc that
      // bulges to the right.
      bool limb = d >= 0.55f && d <= 0.68f && x >= 0.3f;
      bool string = std::abs(x - 0.42f) < 0.03f && y > 0.12f && y < 0.88f;
      return limb || string;
    }
    case engine::SmallIcon::Star: {
      float a = std::atan2(y - 0.5f, x - 0.5f), r = std::hypot(x - 0.5f, y - 0.5f);
      // The squared cosine repeats every 72 degrees, which makes five points, with a radius
      // between 0.22 and 0.44. Squaring also hides the sign change where atan2 jumps from pi to
      // -pi.
      float k = std::cos(2.5f * a + 1.2f);
      return r <= 0.22f + 0.22f * k * k;
    }
    case engine::SmallIcon::Bell:
      break;
  }
  // A bell: the knob on top, a body that widens downward, the rim and the clapper below it.
  if (disc(0.5f, 0.14f, 0.07f) || disc(0.5f, 0.84f, 0.08f)) return true;
  if (y >= 0.18f && y <= 0.72f) {
    float t = (y - 0.18f) / 0.54f;
    // Half the width grows from 0.14 at the top to 0.36 at the bottom; the exponent keeps the
    // upper part slim, with about 0.21 halfway down.
    float half = 0.14f + 0.22f * std::pow(t, 1.6f);
    return std::abs(x - 0.5f) <= half;
  }
  return y > 0.72f && y <= 0.77f && std::abs(x - 0.5f) <= 0.42f;
}

}  // namespace

// Returns size * size RGBA pixels, row by row from the top. Colour is not multiplied by alpha: a
// touched pixel has the full colour, and only its alpha carries the coverage. Untouched pixels
// stay fully transparent.
std::vector<std::uint8_t> drawSmallIcon(engine::SmallIcon icon, engine::NotificationColor color, int size) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(size) * size * 4, 0);
  const std::uint8_t r = static_cast<std::uint8_t>(std::lround(clamp01(color.r) * 255));
  const std::uint8_t g = static_cast<std::uint8_t>(std::lround(clamp01(color.g) * 255));
  const std::uint8_t b = static_cast<std::uint8_t>(std::lround(clamp01(color.b) * 255));
  const float a = clamp01(color.a);
  constexpr int kSub = 4;  // 4 × 4 samples a pixel
  for (int py = 0; py < size; ++py) {
    for (int px_ = 0; px_ < size; ++px_) {
      int hits = 0;
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx)
          hits += inside(icon, (float(px_) + (float(sx) + 0.5f) / kSub) / float(size),
                         (float(py) + (float(sy) + 0.5f) / kSub) / float(size));
      if (!hits) continue;
      std::uint8_t* p = &px[(static_cast<std::size_t>(py) * size + px_) * 4];
      p[0] = r;
      p[1] = g;
      p[2] = b;
      // With 8 of 16 samples inside and an opaque colour, alpha is 127.5, rounded to 128.
      p[3] = static_cast<std::uint8_t>(std::lround(a * 255.0f * float(hits) / (kSub * kSub)));
    }
  }
  return px;
}

std::unique_ptr<DesktopNotifier> DesktopNotifier::connect(std::string& why) {
  if (!notify_is_initted() && !notify_init(kAppName)) {
    why = "no notification service (libnotify cannot start)";
    return nullptr;
  }
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    why = std::string("no notification service: no session bus (") +
          (error && error->message ? error->message : "unknown error") + ")";
    if (error) g_error_free(error);
    return nullptr;
  }
  // Drops only this function's reference; the bus was opened to get a precise error if there is
  // none.
  g_object_unref(bus);
  char *name = nullptr, *vendor = nullptr, *version = nullptr, *protocol = nullptr;
  if (!notify_get_server_info(&name, &vendor, &version, &protocol)) {
    why = "no notification service on the session bus";
    return nullptr;
  }
  std::unique_ptr<DesktopNotifier> n(new DesktopNotifier());
  // Copied into service_, because the four strings belong to this function and are freed next.
  n->service_ = name ? name : "";
  g_free(name);
  g_free(vendor);
  g_free(version);
  g_free(protocol);
  return n;
}

DesktopNotifier::~DesktopNotifier() = default;

bool DesktopNotifier::show(const engine::Notification& n, std::string& why) {
  NotifyNotification* note = notify_notification_new(n.title.c_str(), n.message.c_str(), kAppIcon);
  notify_notification_set_app_name(note, kAppName);
  std::vector<std::uint8_t> pixels = drawSmallIcon(n.icon, n.color, kIconSize);
  // The standard's raw picture: width, height, row stride, alpha, bits per sample, channels, bytes.
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixels.data(), pixels.size(), 1);
  notify_notification_set_hint(note, "image-data",
                               g_variant_new("(iiibii@ay)", kIconSize, kIconSize, kIconSize * 4, TRUE, 8, 4, bytes));
  GError* error = nullptr;
  const bool shown = notify_notification_show(note, &error);
  if (!shown) why = error && error->message ? error->message : "the notification service refused it";
  if (error) g_error_free(error);
  // Frees the local object only; a notification already shown stays with the desktop's service.
  g_object_unref(note);
  return shown;
}

}  // namespace platform
