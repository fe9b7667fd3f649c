#include "player/line.h"

void Line::onCreate() { lr = object().get<engine::LineRenderer>(); }

void Line::RenderLine(engine::Vec3 start, engine::Vec3 end) {
  if (engine::LineRenderer* r = lr.get()) {
    r->points.clear();  // keeps the buffer: no allocation while the player drags
    r->points.push_back(start);
    r->points.push_back(end);
  }
}

void Line::EndLine() {
  if (engine::LineRenderer* r = lr.get()) r->points.clear();
}
