// The screen's pixel density in its own pixels. The window lays itself out in
// screen pixels, so the program turns Qt's own high-DPI scaling off and takes
// the scale factors the environment asks Qt for into the density instead.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class QScreen;

namespace vesmarin::app {

// What the environment asks of Qt's scaling: QT_SCALE_FACTOR, a factor for
// every screen, and QT_SCREEN_SCALE_FACTORS, entries separated by ";", each
// a factor ("1.5", for the screen at the entry's position) or "name=factor".
struct ScaleRequest {
  double globalFactor = 1.0;
  QString screenFactors;
};

// The factor `factors` (QT_SCREEN_SCALE_FACTORS) gives the screen called `name`
// that stands at `position` among the screens, as Qt reads it: entries whose
// factor is no number above 0 are dropped, and of the rest the last one that
// names the screen, or has no name and stands at `position` among them,
// applies. Empty when none applies.
std::optional<double> ScreenScaleFactor(const QString& factors, const QString& name, int position);

// The density, in its own pixels, of a screen whose logical density with
// Qt's scaling off is `logicalDpi` (96, or what Xft.dpi or QT_FONT_DPI set):
// as Qt would scale it, a screen factor stands for 96 times that factor in
// place of the logical density, and the global factor multiplies. Rounded.
int PixelsPerInch(double logicalDpi, std::optional<double> screenFactor, double globalFactor);

// The same for a screen of the running application.
int PixelsPerInch(const QScreen& screen, const ScaleRequest& request);

// Turns Qt's own scaling off for the application object made while it lives:
// reads the request from the environment, then sets QT_ENABLE_HIGHDPI_SCALING
// to 0 and clears QT_SCALE_FACTOR and QT_SCREEN_SCALE_FACTORS. Qt reads them
// once, when the application object opens the platform; the destructor puts
// them back as they were, for the programs the application starts.
class QtScalingOff {
 public:
  QtScalingOff();
  ~QtScalingOff();
  QtScalingOff(const QtScalingOff&) = delete;
  QtScalingOff& operator=(const QtScalingOff&) = delete;

  const ScaleRequest& Request() const noexcept { return request_; }

 private:
  struct Saved {
    const char* name;
    std::optional<QByteArray> value;
  };
  ScaleRequest request_;
  Saved saved_[3];
};

}  // namespace vesmarin::app
