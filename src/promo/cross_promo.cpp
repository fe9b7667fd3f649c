/*
 * Keeps a promo service object alive across scene loads and steers the pop-up from download to
 * close. Initialize reads the settings and starts a FileLoader, whose answer reaches LoadingDone
 * and then the caller's callback. The show methods check the stored link and picture before the
 * pop-up is spawned, and its close comes back through CrossPromoClosed to the callback kept in
 * PopupClosed.
 */
#include "promo/cross_promo.h"

#include "promo/file_loader.h"
#include "promo/promo_records.h"
#include "promo/save_values.h"

engine::Ref<CrossPromo> CrossPromo::instance;

CrossPromo& CrossPromo::Instance(engine::World& world) {
  CrossPromo* c = instance.get();
  // A reference into another world does not count: a new object is made here and the static
  // reference moves to it.
  if (!c || &c->world() != &world) {
    engine::Object& o = world.create("CrossPromo");
    o.setSurviveLoads(true);
    c = &o.add<CrossPromo>();
    instance = engine::Ref<CrossPromo>(c);
  }
  return *c;
}

void CrossPromo::Initialize(Completion completeMethod) {
  // The flag is set only once the loader has been started, so a call that found no settings can be
  // repeated; after that, calls return here without keeping their callback.
  if (initialized) return;
  loaded = false;
  CompleteMethod = std::move(completeMethod);
  CrossPromoSettings* settings = CrossPromoSettings::Load(world());
  if (!settings) {
    world().log().warning("Cross promo settings are missing: no record named \"" +
                          std::string(CrossPromoSettings::kResourceName) + "\"");
    return;
  }
  nrOfTimesToShow = settings->nrOfTimesToShow;
  doNotShowAfterImageClick = settings->doNotShowAfterImageClick;
  allowMultipleDisplaysPerSession = settings->allowMultipleDisplaysPerSession;
  engine::Object& holder = world().create("FileLoader", &object());
  engine::Ref<CrossPromo> self(this);
  holder.add<FileLoader>().LoadCrossPromo(settings->GetFileURL(world()), [self](std::string error) {
    if (CrossPromo* c = self.get()) c->LoadingDone(std::move(error));
  });
  initialized = true;
}

void CrossPromo::LoadingDone(std::string error) {
  // True once the attempt has ended, even with an error; ReadyToShow then depends on what is
  // stored.
  loaded = true;
  if (CompleteMethod) {
    // Emptied before the call, so it runs once and a callback set from inside it survives.
    auto done = std::exchange(CompleteMethod, nullptr);
    done(error.empty(), error);
  }
}

bool CrossPromo::ReadyToShow() {
  return loaded && SaveValues::IsLinkStored(world()) && SaveValues::IsTextureDownloaded(world());
}

bool CrossPromo::ConditionsAreMet() {
  engine::World& w = world();
  // A limit of 0 means no limit; with 3, stored counts 0 to 2 pass and 3 does not.
  return ReadyToShow() && (nrOfTimesToShow == 0 || SaveValues::GetNumberOfEntries(w) < nrOfTimesToShow) &&
         (!alreadyShown || allowMultipleDisplaysPerSession) &&
         (!doNotShowAfterImageClick || !SaveValues::PromoWasClicked(w));
}

void CrossPromo::ShowCrossPromoPopup(Closed popupClosed) {
  if (!ConditionsAreMet()) return;
  PopupClosed = std::move(popupClosed);
  DisplayCrossPromo();
}

void CrossPromo::ForceShowPopup(Closed popupClosed) {
  if (!ReadyToShow()) return;
  PopupClosed = std::move(popupClosed);
  DisplayCrossPromo();
}

void CrossPromo::AutoShowPopupWhenReady(Closed popupClosed) {
  PopupClosed = std::move(popupClosed);
  engine::Ref<CrossPromo> self(this);
  Initialize([self](bool success, std::string error) {
    if (CrossPromo* c = self.get()) c->ShowWhenReady(success, std::move(error));
  });
}

void CrossPromo::ShowWhenReady(bool success, std::string error) {
  if (success) world().log().info("Load Success");
  else world().log().info(error);
  if (ConditionsAreMet()) DisplayCrossPromo();
}

void CrossPromo::DisplayCrossPromo() {
  CrossPromoSettings* settings = CrossPromoSettings::Load(world());
  if (!settings || !settings->crossPromoPopup) {
    world().log().warning("Cross promo settings name no pop-up to show");
    return;
  }
  world().spawn(settings->crossPromoPopup, {0, 0, 0});
  // Forced showings count towards the limit too.
  SaveValues::IncreaseGameEntries(world());
  alreadyShown = true;
}

void CrossPromo::CrossPromoClosed(bool clicked, std::string imageName) {
  if (PopupClosed) {
    auto closed = std::exchange(PopupClosed, nullptr);
    closed(clicked, std::move(imageName));
  }
}
