// Scene content of cross-promotion: the settings record "CrossPromoSettingsData", the promo
// pop-up template, the trailer panel reached from the main menu, and the main menu's share
// (its PromoManager and "TrailerButton").
#include <string>

#include "promo/cross_promo.h"
#include "promo/online_video_loader.h"
#include "promo/promo_manager.h"
#include "promo/promo_popup.h"
#include "promo/promo_records.h"
#include "promo/save_values.h"
#include "promo/video_filess.h"
#include "scenes/art.h"
#include "scenes/content.h"
#include "scenes/palette.h"

namespace content {
namespace {

using art::Shapes;
using engine::Color;
using engine::Object;
using engine::Vec2;
using engine::World;

constexpr Color kDim{8, 10, 20, 170};
constexpr Color kEdge{250, 200, 40, 255};
constexpr Color kFace{32, 36, 52, 255};
constexpr Color kRed{214, 64, 52, 255};
constexpr Color kBlue{60, 120, 220, 255};

Object& child(World& w, Object& parent, const char* name, Vec2 at) {
  Object& o = w.create(name, &parent);
  o.setLocalPosition({at.x, at.y, 0});
  return o;
}

engine::Image& shapes(Object& o, Vec2 size, Shapes s) {
  auto& img = o.add<engine::Image>();
  img.size = size;
  img.shapes = std::move(s);
  return img;
}

/// A panel: an edge and an opaque face (opaque, so a software renderer copies it without
/// blending).
Shapes framed(Vec2 size) {
  return {art::rect({0, 0}, size, kEdge), art::rect({0, 0}, {size.x - 12, size.y - 12}, kFace)};
}

/// The dimming around a panel of `inner` size on a screen of `outer` size: four bands, so the
/// blended area is only what the panel does not cover.
Shapes dimAround(Vec2 outer, Vec2 inner) {
  float top = (outer.y - inner.y) * 0.5f, side = (outer.x - inner.x) * 0.5f;
  return {art::rect({0, (inner.y + top) * 0.5f}, {outer.x, top}, kDim),
          art::rect({0, -(inner.y + top) * 0.5f}, {outer.x, top}, kDim),
          art::rect({-(inner.x + side) * 0.5f, 0}, {side, inner.y}, kDim),
          art::rect({(inner.x + side) * 0.5f, 0}, {side, inner.y}, kDim)};
}

/// A round button with a cross: the close buttons.
Object& closeButton(World& w, Object& parent, const char* name, Vec2 at, float d, std::function<void()> onClick) {
  Object& o = child(w, parent, name, at);
  shapes(o, {d, d},
         {art::circle({0, -4}, d * 0.5f, {0, 0, 0, 110}), art::circle({0, 0}, d * 0.5f, kRed),
          art::rect({0, 0}, {d * 0.62f, d * 0.14f}, engine::kWhite, 45),
          art::rect({0, 0}, {d * 0.62f, d * 0.14f}, engine::kWhite, -45)});
  auto& b = o.add<engine::Button>();
  b.size = {d, d};
  b.onClick = std::move(onClick);
  return o;
}

/// What the trailer panel shows when there is no downloaded picture: the game's own emblem.
Shapes fallbackArt(Vec2 size) {
  Shapes s;
  art::verticalGradient(s, -size.x * 0.5f, size.x * 0.5f, -size.y * 0.5f, size.y * 0.5f, 
                        {{-size.y * 0.5f, {40, 70, 130, 255}}, {size.y * 0.5f, {120, 170, 230, 255}}}, 12);
  // The ground stays inside the picture's rectangle: nothing clips what a panel draws.
  s.push_back(art::ellipse({0, -size.y * 0.3f}, {size.x, size.y * 0.3f}, {70, 130, 60, 255}));
  s.push_back(art::rect({0, -size.y * 0.4f}, {size.x, size.y * 0.2f}, {70, 130, 60, 255}));
  s.push_back(art::polyline({{-120, -60}, {-40, 40}, {60, 110}}, 16, palette::kWood));
  s.push_back(art::polyline({{-150, 10}, {110, 10}}, 6, palette::kArrowShaft));
  s.push_back(art::polygon({{110, 28}, {150, 10}, {110, -8}}, palette::kArrowHead));
  return s;
}

void registerPopup(World& world) {
  world.addTemplate({"CrossPromoPopup", [](Object& root) {
    World& w = root.world();
    root.add<engine::Canvas>().sortingOrder = 100;  // the start raises it above every canvas
    auto& anim = root.add<engine::Animator>();
    anim.states = {{"Close", "Closing", 1, PopupAnimation::kSeconds}, {"Open", "", 0, PopupAnimation::kSeconds}};
    auto& popup = root.add<PromoPopup>();
    auto& animation = root.add<PopupAnimation>();
    engine::Ref<PromoPopup> self(&popup);

    Object& blocker = child(w, root, "PromoBlocker", {0, 0});
    blocker.add<engine::Button>().size = {2600, 1200};  // nothing behind the pop-up takes a press

    Object& panel = child(w, root, "PromoPanel", {0, 0});
    animation.panel = panel.ref();
    // The dimming grows and shrinks with the panel, reaching past the screen at any scale the
    // animation gives it.
    Object& dim = child(w, panel, "PromoDim", {0, 0});
    shapes(dim, {4400, 2100}, dimAround({4400, 2100}, {1720, 820})).fillsScreen = true;
    shapes(panel, {1720, 820}, framed({1720, 820}));
    Object& caption = child(w, panel, "PromoTitle", {0, 340});
    auto& l = caption.add<engine::Label>();
    l.text = w.localization().getText(engine::WordIDs::TryOurNewGame);
    l.fontSize = 64;
    l.color = palette::kGold;

    Object& picture = child(w, panel, "PromoImageButton", {-400, -40});
    auto& img = picture.add<engine::RawImage>();
    img.size = {760, 600};
    popup.promoImage = engine::Ref<engine::RawImage>(&img);
    auto& tap = picture.add<engine::Button>();
    tap.size = {760, 600};
    tap.onClick = [self] {
      if (PromoPopup* p = self.get()) p->OpenURL();
    };

    // The promo video beside the picture; it gives way to the picture alone when it ends or fails.
    Object& frame = child(w, panel, "PromoVideoFrame", {420, -40});
    shapes(frame, {780, 450}, {art::rect({0, 0}, {780, 450}, {0, 0, 0, 255})});
    auto& vp = frame.add<engine::VideoPlayer>();
    vp.playOnAwake = false;
    vp.source = engine::VideoPlayer::Source::Url;
    auto& sound = frame.add<engine::AudioSource>();
    vp.setTargetAudioSource(0, &sound);
    auto& screen = frame.add<engine::RawImage>();
    screen.size = {760, 430};
    screen.player = engine::Ref<engine::VideoPlayer>(&vp);
    auto& loader = frame.add<OnlineVideoLoader>();
    loader.videoPlayer = engine::Ref<engine::VideoPlayer>(&vp);
    loader.PromoImage = picture.ref();
    loader.PromoVideo = frame.ref();

    closeButton(w, panel, "PromoCloseButton", {820, 370}, 110, [self] {
      if (PromoPopup* p = self.get()) p->ClosePopup();
    });
  }});
}

void registerTrailer(World& world) {
  world.addTemplate({"TrailerPanel", [](Object& root) {
    World& w = root.world();
    root.add<engine::Canvas>().sortingOrder = 60;
    auto& player = root.add<VideoFiless>();
    engine::ObjectRef rootRef = root.ref();

    // Once the video no longer plays (it ended, failed or has not started) the close button stays
    // hidden, so a tap on the picture or beside the panel closes it then; while the video plays
    // such a tap does nothing and the close button after 7 s is the way out.
    engine::Ref<VideoFiless> playerRef(&player);
    auto closeWhenStill = [playerRef, rootRef] {
      VideoFiless* p = playerRef.get();
      engine::VideoPlayer* vp = p ? p->videoPlayer.get() : nullptr;
      if (vp && vp->isPlaying()) return;
      if (Object* r = rootRef.get()) {
        r->world().setRunInBackground(false);
        r->remove();
      }
    };

    Object& dim = child(w, root, "TrailerBlocker", {0, 0});
    shapes(dim, {1400, 800}, dimAround({1400, 800}, {1000, 600})).fillsScreen = true;
    auto& blocker = dim.add<engine::Button>();
    blocker.size = {1400, 800};
    blocker.onClick = closeWhenStill;

    Object& frame = child(w, root, "TrailerFrame", {0, 0});
    shapes(frame, {1000, 600}, framed({1000, 600}));

    // The picture first, so the video draws over it while it plays.
    Object& picture = child(w, frame, "TrailerPicture", {0, 0});
    shapes(picture, {960, 540}, fallbackArt({960, 540}));
    auto& still = picture.add<engine::RawImage>();
    still.size = {960, 540};
    still.picture = SaveValues::LoadSprite(w);
    auto& tapPicture = picture.add<engine::Button>();
    tapPicture.size = {960, 540};
    tapPicture.onClick = closeWhenStill;

    Object& video = child(w, frame, "TrailerVideo", {0, 0});
    shapes(video, {960, 540}, {art::rect({0, 0}, {960, 540}, {0, 0, 0, 255})});
    auto& screen = video.add<engine::RawImage>();
    screen.size = {960, 540};

    Object& countdown = child(w, frame, "TrailerCountdown", {430, 230});
    auto& label = countdown.add<engine::Label>();
    label.fontSize = 44;
    label.color = palette::kGold;

    Object& close = closeButton(w, frame, "TrailerCloseButton", {470, 270}, 84, [rootRef] {
      if (Object* r = rootRef.get()) {
        r->world().setRunInBackground(false);
        r->remove();
      }
    });
    close.setActive(false);

    player.image = engine::Ref<engine::RawImage>(&screen);
    player.LoadingTime = engine::Ref<engine::Label>(&label);
    player.PromoImage = picture.ref();
    player.PromoVideo = video.ref();
    player.CloseButton = close.ref();
  }});
}

/// Finds an object by name, shown or hidden.
Object* findAny(World& w, std::string_view name) {
  for (Object* o : w.objects())
    if (!o->removing() && o->name() == name) return o;
  return nullptr;
}

}  // namespace

void registerPromoContent(World& world) {
  registerPopup(world);
  registerTrailer(world);
  CrossPromoSettings settings;
  settings.crossPromoPopup = world.findTemplate("CrossPromoPopup");
  world.resources().put(CrossPromoSettings::kResourceName, settings);
}

void buildPromo(World& world) {
  Object* menu = findAny(world, "MainMenu");
  Object* start = findAny(world, "StartMenu");
  if (!menu || !start) {
    world.log().warning("Play: no main menu to carry cross-promotion");
    return;
  }
  menu->add<PromoManager>();

  Object& b = child(world, *start, "TrailerButton", {540, -290});
  shapes(b, {150, 70},
         {art::rect({0, -4}, {150, 70}, {0, 0, 0, 110}), art::rect({0, 0}, {150, 70}, kBlue),
          art::polygon({{-62, 16}, {-62, -16}, {-36, 0}}, engine::kWhite)});
  Object& caption = child(world, b, "TrailerButtonCaption", {22, 3});
  auto& l = caption.add<engine::Label>();
  l.text = world.localization().getText(engine::WordIDs::Video);
  l.fontSize = 26;
  auto& button = b.add<engine::Button>();
  button.size = {150, 70};
  engine::World* w = &world;
  button.onClick = [w] {
    if (!w->find("TrailerPanel")) w->spawn("TrailerPanel", {0, 0, 0});
  };
}

}  // namespace content
