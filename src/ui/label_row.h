// A row of icons and labels laid out from measured text widths, so that a label never runs into
// the icon or the label beside it, whatever number it shows.
//
// The cells are children of the row's object, placed left to right along its x axis with their
// gaps; a label cell is as wide as its text measures (World::textMetrics), any other cell as wide
// as it says. The row's object then stands so that its left edge, centre or right edge is at
// AnchorX (in its parent's units), pushed right when it would come closer than Spacing to the
// row named in After. An Image on the row's object is the row's background: it is widened to the
// row plus Padding on each side (never narrower than MinWidth), capsules and all.
//
// The layout runs every frame and again just before the row is drawn, so a label changed late in
// a frame is never drawn in the place of its old text.
#pragma once

#include <string>
#include <vector>

#include "engine/world.h"

class LabelRow : public engine::Drawable {
  QV_COMPONENT(LabelRow)
 public:
  enum class Anchor { Left, Center, Right };
  struct Cell {
    engine::ObjectRef item;            // a child of the row's object
    engine::Ref<engine::Label> label;  // measured when set (the label on `item`)
    float width = 0;                   // the cell's width when it is not a label
    float gap = 0;                     // space after the cell
  };

  std::vector<Cell> Cells;
  Anchor anchor = Anchor::Center;
  float AnchorX = 0;
  float Padding = 0;
  float MinWidth = 0;
  engine::Ref<LabelRow> After;  // a row on the left that this one keeps clear of
  float Spacing = 0;

  QV_FIELDS(AnchorX, Padding, MinWidth, After, Spacing)

  /// Places the cells and the row; returns the row's outer width (background included).
  float layout();
  /// The row's outer left and right edges in its parent's units, as last laid out.
  float left() const { return left_; }
  float right() const { return right_; }

  void update() override { layout(); }
  void draw(Context& ctx) override;

 private:
  struct Measured {
    std::string text;
    float fontSize = -1;
    float width = 0;
  };
  float cellWidth(std::size_t i);

  std::vector<Measured> measured_;
  std::vector<float> baseShapeWidths_;  // the background's shapes as built, against baseWidth_
  float baseWidth_ = -1;
  float left_ = 0, right_ = 0;
  engine::Image* background_ = nullptr;  // the Image on the row's object, if any
  std::size_t componentsSeen_ = 0;       // how many components the row's object had then
};
