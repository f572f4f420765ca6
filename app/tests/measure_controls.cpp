// Measures controls in a screenshot by the lines of their borders.
// Usage: vesmarin_measure_controls SHOT.png AREA CONTROL...
//   AREA     X,Y,WIDTH,HEIGHT: the part of the picture the controls show in
//            (their parent's rectangle, whose own 1-pixel frame is never
//            taken for a border)
//   CONTROL  NAME:EDGES:X,Y,WIDTH,HEIGHT: where the control should be, and
//            for its top, right, bottom and left edge in turn "o" to look
//            for the border from outside the control or "i" from inside it
// For each control prints "NAME X Y WIDTH HEIGHT" as measured. A border is a
// line, in the picture's rows or columns, of one colour other than the
// background (the colour 4 pixels inside AREA's top left corner) all along
// the control's side but its corners; it is looked for within 8 pixels of
// where it should be, the first such line from the chosen side counts. An
// edge that should lie beyond AREA is given at AREA's edge, once the
// control's other borders are seen to reach that far.
// Exit code 1 when a border is not found, 2 for a usage error.
#include <QCoreApplication>
#include <QImage>
#include <QRect>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

constexpr int kSearch = 8;  // how far from where it should be
constexpr int kCorner = 4;  // corners left out: they may be rounded

struct Control {
  QString name;
  QString edges;  // top, right, bottom, left: 'o' or 'i'
  QRect place;
};

std::optional<QRect> ParseRect(const QString& text) {
  const QStringList parts = text.split(u',');
  if (parts.size() != 4) return std::nullopt;
  int v[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    v[i] = parts[i].toInt(&ok);
    if (!ok) return std::nullopt;
  }
  return QRect(v[0], v[1], v[2], v[3]);
}

std::optional<Control> ParseControl(const QString& text) {
  const QStringList parts = text.split(u':');
  if (parts.size() != 3 || parts[1].size() != 4) return std::nullopt;
  for (const QChar c : parts[1]) {
    if (c != u'o' && c != u'i') return std::nullopt;
  }
  const std::optional<QRect> place = ParseRect(parts[2]);
  if (!place) return std::nullopt;
  return Control{parts[0], parts[1], *place};
}

class Picture {
 public:
  Picture(QImage image, QRect area)
      : image_(std::move(image)),
        area_(area),
        inside_(area.adjusted(1, 1, -1, -1)),
        background_(image_.pixel(area.topLeft() + QPoint(4, 4))) {}

  // The row `y` from `x0` to `x1` (or the column `x` from `y0` to `y1`) in
  // one colour other than the background.
  std::optional<QRgb> Line(bool row, int at, int from, int to) const {
    if (to - from < 8) return std::nullopt;
    const QRgb first = Pixel(row, at, from);
    if (first == background_) return std::nullopt;
    for (int i = from + 1; i <= to; ++i) {
      if (Pixel(row, at, i) != first) return std::nullopt;
    }
    return first;
  }

  QRgb Pixel(bool row, int at, int along) const {
    return row ? image_.pixel(along, at) : image_.pixel(at, along);
  }

  const QRect& Area() const { return area_; }
  const QRect& Inside() const { return inside_; }

 private:
  QImage image_;
  QRect area_;
  QRect inside_;  // AREA without its frame
  QRgb background_;
};

// One edge of a control: its row or column, and its border's colour.
struct Edge {
  int at = 0;
  std::optional<QRgb> colour;  // empty: cut off by the area
};

// `side` 0 to 3: top, right, bottom, left.
int Expected(const QRect& place, int side) {
  return side == 0   ? place.top()
         : side == 1 ? place.right()
         : side == 2 ? place.bottom()
                     : place.left();
}

// Empty when no border is found.
std::optional<Edge> MeasureEdge(const Picture& picture, const Control& control, int side) {
  const QRect& place = control.place;
  const QRect& inside = picture.Inside();
  const bool row = side == 0 || side == 2;
  const int expected = Expected(place, side);
  const int low = row ? inside.top() : inside.left();
  const int high = row ? inside.bottom() : inside.right();
  if (expected < low || expected > high) {
    return Edge{expected < low ? (row ? picture.Area().top() : picture.Area().left())
                               : (row ? picture.Area().bottom() : picture.Area().right()),
                std::nullopt};
  }
  // Along the side, inside the area, without the corners.
  const int from = std::max(row ? place.left() : place.top(), row ? inside.left() : inside.top());
  const int to =
      std::min(row ? place.right() : place.bottom(), row ? inside.right() : inside.bottom());
  // Outward is up for the top edge, right for the right one...
  const int outward = side == 0 || side == 3 ? -1 : 1;
  const int step = control.edges.at(side) == u'o' ? -outward : outward;
  int at = expected - step * kSearch;
  for (int i = 0; i <= 2 * kSearch; ++i, at += step) {
    if (at < low || at > high) continue;
    if (const auto colour = picture.Line(row, at, from + kCorner, to - kCorner)) {
      return Edge{at, colour};
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  const std::optional<QRect> area = arguments.size() > 3 ? ParseRect(arguments[2]) : std::nullopt;
  QImage image(arguments.value(1));
  if (!area || image.isNull() || !image.rect().contains(*area)) {
    std::fprintf(stderr, "usage: %s SHOT.png X,Y,WIDTH,HEIGHT NAME:EDGES:X,Y,WIDTH,HEIGHT...\n",
                 argv[0]);
    return 2;
  }
  const Picture picture(image.convertToFormat(QImage::Format_RGB32), *area);
  constexpr const char* kSides[] = {"top", "right", "bottom", "left"};
  int status = 0;
  for (qsizetype i = 3; i < arguments.size(); ++i) {
    const std::optional<Control> control = ParseControl(arguments[i]);
    if (!control) {
      std::fprintf(stderr, "%s: not a control: %s\n", argv[0], qPrintable(arguments[i]));
      return 2;
    }
    std::optional<Edge> edges[4];
    for (int side = 0; side < 4; ++side) edges[side] = MeasureEdge(picture, *control, side);
    bool found = true;
    for (int side = 0; side < 4; ++side) {
      if (!edges[side]) {
        std::printf("%s: no %s border near %d\n", qPrintable(control->name), kSides[side],
                    Expected(control->place, side));
        found = false;
        continue;
      }
      if (edges[side]->colour) continue;
      // Cut off: the borders beside it reach the area's edge.
      for (const int beside : {(side + 1) % 4, (side + 3) % 4}) {
        if (!edges[beside] || !edges[beside]->colour) continue;
        const bool row = beside % 2 == 0;  // the border beside is a row
        if (picture.Pixel(row, edges[beside]->at, edges[side]->at) != *edges[beside]->colour) {
          std::printf("%s: the %s border stops short of the %s of the area\n",
                      qPrintable(control->name), kSides[beside], kSides[side]);
          found = false;
        }
      }
    }
    if (!found) {
      status = 1;
      continue;
    }
    const QRect measured(QPoint(edges[3]->at, edges[0]->at), QPoint(edges[1]->at, edges[2]->at));
    std::printf("%s %d %d %d %d\n", qPrintable(control->name), measured.x(), measured.y(),
                measured.width(), measured.height());
  }
  return status;
}
