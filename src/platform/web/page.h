// The page around the game: what the browser's main calls so that the game fills the page and
// behaves as an app on a phone does. The page's own part (no scrolling, zooming, pull to refresh
// or long-press menu over the game; full screen on the first tap; the sign's look) is in
// web/shell.html.
#pragma once

#include <functional>
#include <string>

#include "engine/render.h"
#include "platform/web/page_fit.h"

struct SDL_Window;

namespace platform::web {

/// Run at the start of every frame: keeps SDL's window at the canvas's CSS size, drawn at the
/// device's pixel ratio (SDL follows the page's resize events; this also catches a size that
/// changed with none, as before the first one), shows the "turn your phone" sign on a portrait
/// screen and hides it on a landscape one. The first call also takes the
/// page's loading note away: the first frame is drawn in the same paint. Returns the fit.
PageFit followPage(SDL_Window* window);

/// The screen's safe-area insets (a notch, rounded corners, the home indicator) in the pixels
/// drawn at `fit`: what the game's view keeps clear of.
engine::SafeInsets safeInsets(const PageFit& fit);

/// `hidden` runs as the page is hidden (another tab, the phone's home screen, the tab closing),
/// from the browser's event, outside any frame. A hidden page gets no more frames until it is
/// shown, so the events SDL queues for it (hidden, then shown) arrive together on return, too
/// late for the pause to mean anything: the loop posts the pause here and runs one frame for it,
/// as the desktop does when its window closes. Its return comes through SDL's events as on the
/// desktop. One handler; a second call replaces the first.
void onPageHidden(std::function<void()> hidden);

/// True while the page is hidden.
bool pageHidden();

/// True while a prompt the game asked the browser for (installing, showing notifications) is up,
/// and a moment after its answer: the focus it takes is no departure to the background.
bool ownPromptUp();

/// The page address's query without its "?" ("busy-level&seed=7"); empty when it has none.
std::string pageQuery();

}  // namespace platform::web
