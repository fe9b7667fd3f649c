// Reminders for lapsed players. Each time the app goes to the background, every pending
// notification is replaced by six reminders, due 2, 4, 6, 8, 10 and 15 days later; each time it
// comes back, they are all cancelled. So a player who returns within two days never sees one.
//
// The texts are words of the app's word list in the current language, fetched once on start (a
// later change of language does not change them). The component sits on an object that survives
// scene loads, made once per launch by the splash scene; it stores nothing itself.
#pragma once

#include <string>

#include "engine/world.h"

class Notify : public engine::Component {
  QV_COMPONENT(Notify)
 public:
  // The six reminders' titles and messages, in reminder order; empty until start.
  std::string title, content;
  std::string titletwo, contenttwo;
  std::string titlethree, contentthree;
  std::string titlefour, contentfour;
  std::string titlefive, contentfive;
  std::string titlesix, contentsix;
  QV_FIELDS(title, content, titletwo, contenttwo, titlethree, contentthree, titlefour, contentfour,
            titlefive, contentfive, titlesix, contentsix)

  /// Days from going to the background to each reminder, in reminder order.
  static constexpr int kDays[6] = {2, 4, 6, 8, 10, 15};
  /// Every reminder's small-icon colour: pure blue.
  static constexpr engine::NotificationColor kColor{0, 0, 1, 1};

  void start() override;
  void onPause(bool paused) override;

 private:
  void fetchTexts();
};
