#include "promo/promo_popup.h"

#include <algorithm>

#include "promo/cross_promo.h"
#include "promo/save_values.h"

void PromoPopup::onCreate() {
  // step 1 needs nothing here: the world dispatches UI input itself (see eventSystem).
  oldTimeScale = world().time().timeScale();
  world().time().setTimeScale(0);
}

void PromoPopup::start() {
  // The highest order among every canvas of the scene, the pop-up's own among them, so the
  // pop-up ends above all of them whatever order its template gave it.
  int highest = 0;
  bool any = false;
  engine::Canvas* own = object().get<engine::Canvas>();
  for (engine::Object* o : world().objects()) {
    if (o->removing()) continue;
    if (auto* c = o->get<engine::Canvas>()) {
      highest = any ? std::max(highest, c->sortingOrder) : c->sortingOrder;
      any = true;
    }
  }
  if (own) {
    own->sortingOrder = highest + 1;
    // The view is always wider than tall (16:9, letterboxed), so the wide reference applies.
    if (engine::Camera::kViewWidth > engine::Camera::kViewHeight) own->setReferenceResolution(2340, 1080);
    else own->setReferenceResolution(1080, 2340);
  }
  if (engine::RawImage* img = promoImage.get()) img->picture = SaveValues::LoadSprite(world());
  SaveValues::GetVideoUrl(world());
}

void PromoPopup::onRemove() {
  if (!closing_) world().time().setTimeScale(oldTimeScale);
}

void PromoPopup::OpenURL() {
  if (closing_) return;
  world().browser().open(SaveValues::GetURL(world()));
  SaveValues::PromoCLicked(world());
  clicked = true;
  ClosePopup();
}

void PromoPopup::ClosePopup() {
  if (closing_) return;  // a second tap while it closes does not report twice
  closing_ = true;
  engine::Animator* anim = object().get<engine::Animator>();
  float length = 0;
  if (anim) {
    anim->setTrigger("Close");
    length = anim->current().length;
  }
  // Both waits are on real time: the time scale restored below may itself be 0 (another pop-up
  // froze the game), and the pop-up must still go.
  startRoutine(Later(length + 0.1, true));
  startRoutine(Later(length, false));
  world().time().setTimeScale(oldTimeScale);
}

engine::Routine PromoPopup::Later(double seconds, bool removeAfter) {
  co_await engine::unscaledSeconds(seconds);
  if (removeAfter) object().remove();
  else CloseEvent();
}

void PromoPopup::CloseEvent() {
  CrossPromo::Instance(world()).CrossPromoClosed(clicked, SaveValues::GetPictureName(world()));
}

void PopupAnimation::update() {
  engine::Animator* anim = object().get<engine::Animator>();
  if (anim && !closing_ && anim->trigger("Close")) {
    anim->resetTrigger("Close");
    anim->setInteger("Closing", 1);
    closing_ = true;
    t_ = 0;
  }
  t_ = std::min(kSeconds, t_ + world().time().unscaledDt());
  float k = t_ / kSeconds;
  float ease = 1 - (1 - k) * (1 - k);
  float s = closing_ ? 1 - ease : 0.6f + 0.4f * ease;
  if (engine::Object* p = panel.get()) p->setLocalScale({s, s, 1});
}
