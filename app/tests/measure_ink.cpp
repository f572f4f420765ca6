// Finds where a colour is drawn in a screenshot.
// Usage: vesmarin_measure_ink SHOT.png X,Y,WIDTH,HEIGHT RRGGBB
// Prints "X Y WIDTH HEIGHT": the smallest rectangle that holds every pixel of
// exactly the colour RRGGBB inside the given part of the picture.
// Exit code 1 when there is none, 2 for a usage error.
#include <QCoreApplication>
#include <QImage>
#include <QRect>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  const QStringList parts = arguments.value(2).split(u',');
  bool ok = parts.size() == 4 && arguments.size() == 4;
  int v[4] = {};
  for (int i = 0; ok && i < 4; ++i) v[i] = parts[i].toInt(&ok);
  bool colourOk = false;
  const QRgb colour = 0xFF000000u | arguments.value(3).toUInt(&colourOk, 16);
  const QImage image = QImage(arguments.value(1)).convertToFormat(QImage::Format_RGB32);
  const QRect area(v[0], v[1], v[2], v[3]);
  if (!ok || !colourOk || arguments.value(3).size() != 6 || image.isNull() ||
      !image.rect().contains(area)) {
    std::fprintf(stderr, "usage: %s SHOT.png X,Y,WIDTH,HEIGHT RRGGBB\n", argv[0]);
    return 2;
  }
  QRect ink;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixel(x, y) == colour) ink |= QRect(x, y, 1, 1);
    }
  }
  if (ink.isNull()) {
    std::printf("no pixel of colour %s\n", qPrintable(arguments.value(3)));
    return 1;
  }
  std::printf("%d %d %d %d\n", ink.x(), ink.y(), ink.width(), ink.height());
  return 0;
}
