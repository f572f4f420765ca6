/*
 * Computes a screen's density from its logical density and the scale factors found in the
 * environment. QtScalingOff reads those factors in its constructor, before it hides them from Qt,
 * and its Request feeds the screen overload of PixelsPerInch. The request is a member, so a caller
 * that needs it after the object's end has to copy it.
 */
#include "pixel_density.h"

#include <QGuiApplication>
#include <QList>
#include <QScreen>
#include <QStringView>
#include <QtGlobal>
#include <cmath>

namespace vesmarin::app {
namespace {

// The density at which Qt's scale factor 1 draws on X11 and Wayland.
constexpr double kQtBaseDpi = 96.0;

// The order matters: the constructor reads index 1 as the global factor and index 2 as the screen
// factors.
constexpr const char* kVariables[] = {"QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR",
                                      "QT_SCREEN_SCALE_FACTORS"};

std::optional<double> PositiveNumber(QStringView text) {
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !(value > 0) || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> ScreenScaleFactor(const QString& factors, const QString& name, int position) {
  std::optional<double> factor;
  int index = 0;
  for (const QStringView entry : QStringView(factors).split(u';')) {
    const qsizetype equals = entry.lastIndexOf(u'=');
    const std::optional<double> value = PositiveNumber(equals < 0 ? entry : entry.mid(equals + 1));
    // Dropped before ++index, so it takes no position: in "1.5;x;2" position 1 gets 2. A named
    // entry does take one.
    if (!value) continue;
    const bool applies = equals < 0 ? index == position : entry.left(equals) == name;
    if (applies) factor = value;
    ++index;
  }
  return factor;
}

int PixelsPerInch(double logicalDpi, std::optional<double> screenFactor, double globalFactor) {
  // A screen factor of 1.5 with a global factor of 2 gives 96 * 1.5 * 2 = 288, whatever the
  // logical density.
  const double dpi = screenFactor ? kQtBaseDpi * *screenFactor : logicalDpi;
  return static_cast<int>(std::lround(dpi * globalFactor));
}

int PixelsPerInch(const QScreen& screen, const ScaleRequest& request) {
  const int position = static_cast<int>(QGuiApplication::screens().indexOf(&screen));
  return PixelsPerInch(screen.logicalDotsPerInchY(),
                       ScreenScaleFactor(request.screenFactors, screen.name(), position),
                       request.globalFactor);
}

QtScalingOff::QtScalingOff()
    : saved_{{kVariables[0], std::nullopt},
             {kVariables[1], std::nullopt},
             {kVariables[2], std::nullopt}} {
  for (Saved& variable : saved_) {
    // No value means not set, which the destructor tells apart from set but empty.
    if (qEnvironmentVariableIsSet(variable.name)) variable.value = qgetenv(variable.name);
  }
  if (saved_[1].value) {
    request_.globalFactor =
        PositiveNumber(QString::fromLocal8Bit(*saved_[1].value).trimmed()).value_or(1.0);
  }
  if (saved_[2].value) request_.screenFactors = QString::fromLocal8Bit(*saved_[2].value);
  qputenv(kVariables[0], "0");
  qunsetenv(kVariables[1]);
  qunsetenv(kVariables[2]);
}

QtScalingOff::~QtScalingOff() {
  for (const Saved& variable : saved_) {
    if (variable.value) {
      qputenv(variable.name, *variable.value);
    } else {
      qunsetenv(variable.name);
    }
  }
}

}  // namespace vesmarin::app
