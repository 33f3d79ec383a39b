#pragma once
// The web backend's run loop: a WebGL2 context on the page's canvas, sized to the canvas's CSS
// box times the device pixel ratio; keyboard, mouse and touch from emscripten's html5 callbacks
// (a touch is also a primary-button press, so a tap plays like a click); one engine frame per
// browser animation frame; full screen through the browser; the mobile flag and the page address
// from the browser.
#include <functional>
#include <string>

namespace pl {

class Engine;

struct WebOptions {
  std::string canvas = "#canvas";  // CSS selector of the page's canvas
  std::function<void()> load;      // called once the renderer is installed, before frame 1
};

// Starts the browser-driven loop and returns at once (the page keeps calling the frames; the
// engine must outlive them). False, with the reason, when the page has no WebGL2.
bool runWeb(Engine& engine, const WebOptions& options, std::string* error);

// The browser's view of the device: touch-first screens and phone or tablet user agents count
// as mobile.
bool browserIsMobile();
// The address of the page that runs the build.
std::string browserPageUrl();
// Shows why the game cannot go on in place of the canvas (and on the console).
void reportPageFailure(const std::string& text);

}  // namespace pl
