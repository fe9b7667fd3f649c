// User interface: canvases, images, text labels, buttons and the selected control.
//
// A Canvas scales its object so that children are placed in reference pixels (1280×720 by
// default: 72 pixels per world unit), centred on the view; canvases draw above the world in
// their sorting order. A Button takes the press when the pointer goes down inside its rectangle
// (topmost canvas first); that press makes it the selected control and never reaches the game
// as a shot. Its handler runs at step (a) of the frame in which the pointer is released over the
// control that took the press. A press anywhere else clears the selection first.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/render.h"

namespace engine {

class Canvas : public Component {
  QV_COMPONENT(Canvas)
 public:
  int sortingOrder = 0;
  float referenceWidth = 1280, referenceHeight = 720;
  QV_FIELDS(sortingOrder)
  void onCreate() override;
  /// Changes the reference resolution and scales the canvas to it at once.
  void setReferenceResolution(float width, float height);
  const Canvas* asCanvas() const final { return this; }
};

/// A coloured rectangle (or the shapes given), the colour multiplying them.
class Image : public Drawable {
  QV_COMPONENT(Image)
 public:
  Vec2 size{100, 100};
  Color color = kWhite;
  std::vector<Shape> shapes;  // empty: a filled rectangle of `size`
  /// A shade over the whole screen (the darkening behind a menu or a pop-up): on a window wider
  /// than the view it goes on into the sides the backdrop fills, in its first shape's colour.
  bool fillsScreen = false;
  void draw(Context& ctx) override;
  /// The colour it lays over the sides: its first shape's (or plain white), tinted.
  Color fillColor() const;
};

/// One line of text centred (or aligned) on the object.
class Label : public Drawable {
  QV_COMPONENT(Label)
 public:
  std::string text;
  float fontSize = 32;  // local units (reference pixels under a canvas)
  Color color = kWhite;
  Align align = Align::Center;
  QV_FIELDS(text)
  void draw(Context& ctx) override;
};

/// A pressable control. `size` is its hit rectangle in local units, centred on the object.
class Button : public Component {
  QV_COMPONENT(Button)
 public:
  Vec2 size{100, 100};
  bool interactable = true;
  std::function<void()> onClick;
  QV_FIELDS(interactable)
  /// The image on the same object, if any (what the scene greys out).
  Image* image() const { return object().get<Image>(); }
  bool contains(Vec2 world) const;
};

/// The UI state of a world: which control is selected and which took the press.
class Ui {
 public:
  /// The selected control, or an empty handle.
  const ObjectRef& selected() const { return selected_; }
  bool anySelected() const { return static_cast<bool>(selected_); }
  void setSelected(Object* o) { selected_ = ObjectRef(o); }
  /// Topmost live, enabled, interactable button under a world point, or nullptr.
  Button* buttonAt(class World& world, Vec2 at) const;
  /// Applies this frame's press and release to the controls; run by the frame loop at step (a).
  void handleInput(class World& world);

 private:
  ObjectRef selected_;
  ObjectRef pressedOn_;
};

}  // namespace engine
