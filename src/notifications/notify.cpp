#include "notifications/notify.h"

#include <chrono>

void Notify::start() { fetchTexts(); }

void Notify::fetchTexts() {
  using W = engine::WordIDs;
  const engine::Localization& words = world().localization();
  title = words.getText(W::twodaysisalongtimeforanarcher);
  content = words.getText(W::Therecanbenoexcellenceinarcherywithoutgreateffort);
  titletwo = words.getText(W::Fourdaysisalongtimeforanarcher);
  contenttwo = words.getText(W::Agoodarcherisknownforhisaimnothisarrows);
  titlethree = words.getText(W::Sixdaysisalongtimeforanarcher);
  contentthree = words.getText(W::Nothingclearsatroubledmindbetterthanbowing);
  titlefour = words.getText(W::Eightdaysisalongtimeforanarcher);
  contentfour = words.getText(W::Thehistoryofthebowandarrowisthehistoryofhumanity);
  titlefive = words.getText(W::Tendaysisalongtimeforanarcher);
  contentfive = words.getText(W::Theshotwillgosmoothlyonlywhenitsurprisesthearcher);
  titlesix = words.getText(W::Fifteendaysisalongtimeforanarcher);
  contentsix = words.getText(W::ThearcheristherealweaponThebowisjustalongpieceofwood);
}

void Notify::onPause(bool paused) {
  // A pause change can come in the frame that starts the component, before its start step: the
  // texts are fetched then, or the reminders would go out blank.
  if (!started()) fetchTexts();
  engine::Notifications& n = world().notifications();
  n.cancelAll();  // both ways: a new series replaces the old one, a return withdraws it
  if (!paused) return;
  const std::string* texts[6][2] = {{&title, &content},           {&titletwo, &contenttwo},
                                    {&titlethree, &contentthree}, {&titlefour, &contentfour},
                                    {&titlefive, &contentfive},   {&titlesix, &contentsix}};
  for (int i = 0; i < 6; ++i) {
    // The current time plus the reminder's days, less the current time read again. The service's
    // wall clock stands for local time: a zone's offset is in both readings and cancels out.
    const engine::WallClock::time_point at = n.now() + std::chrono::days(kDays[i]);
    const engine::Seconds delay = at - n.now();
    n.scheduleWithAppIcon(delay, *texts[i][0], *texts[i][1], kColor, engine::SmallIcon::Bell);
  }
}
