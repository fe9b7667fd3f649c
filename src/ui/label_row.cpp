#include "ui/label_row.h"

#include <algorithm>

float LabelRow::cellWidth(std::size_t i) {
  const Cell& c = Cells[i];
  const engine::Label* l = c.label.get();
  if (!l) return c.width;
  if (measured_.size() < Cells.size()) measured_.resize(Cells.size());
  Measured& m = measured_[i];
  if (m.fontSize != l->fontSize || m.text != l->text) {  // measure again only when it changed
    m.text = l->text;
    m.fontSize = l->fontSize;
    m.width = world().textMetrics().width(l->text, l->fontSize);
  }
  return m.width;
}

float LabelRow::layout() {
  // The cells, from the row's own left end.
  float inner = 0;
  for (std::size_t i = 0; i < Cells.size(); ++i) inner += cellWidth(i) + (i + 1 < Cells.size() ? Cells[i].gap : 0);
  const float outer = std::max(inner + 2 * Padding, MinWidth);
  float x = -inner * 0.5f;
  for (std::size_t i = 0; i < Cells.size(); ++i) {
    const float w = cellWidth(i);
    if (engine::Object* o = Cells[i].item.get()) {
      engine::Vec3 p = o->localPosition();
      const engine::Label* l = Cells[i].label.get();
      // A label stands at its anchor: the left end, the middle or the right end of its text.
      float at = x + w * 0.5f;
      if (l && l->align == engine::Align::Left) at = x;
      if (l && l->align == engine::Align::Right) at = x + w;
      o->setLocalPosition({at, p.y, p.z});
    }
    x += w + Cells[i].gap;
  }

  // The row itself.
  float leftEdge = anchor == Anchor::Left     ? AnchorX
                   : anchor == Anchor::Center ? AnchorX - outer * 0.5f
                                              : AnchorX - outer;
  if (LabelRow* before = After.get()) {
    before->layout();
    leftEdge = std::max(leftEdge, before->right() + Spacing);
  }
  left_ = leftEdge;
  right_ = leftEdge + outer;
  engine::Vec3 p = object().localPosition();
  object().setLocalPosition({leftEdge + outer * 0.5f, p.y, p.z});

  // The background, widened as a whole: every shape keeps its margin against the image's size.
  // The row's own components never go before it does: the background is looked up again only
  // when a component was added.
  if (object().components().size() != componentsSeen_) {
    componentsSeen_ = object().components().size();
    background_ = object().get<engine::Image>();
  }
  if (engine::Image* back = background_) {
    if (baseWidth_ < 0) {
      baseWidth_ = back->size.x;
      for (const engine::Shape& s : back->shapes) baseShapeWidths_.push_back(s.size.x);
    }
    back->size.x = outer;
    for (std::size_t i = 0; i < back->shapes.size() && i < baseShapeWidths_.size(); ++i)
      back->shapes[i].size.x = baseShapeWidths_[i] + (outer - baseWidth_);
  }
  return outer;
}

void LabelRow::draw(Context& /*ctx*/) { layout(); }
