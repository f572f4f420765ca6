// The window's layout rules: scaling a layout made at one text height to
// another, docking and anchoring controls, and the first placement.
#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace vesmarin::app {

// value * numerator / denominator rounded to the nearest integer, halves away
// from zero (denominator > 0).
int MulDiv(int value, int numerator, int denominator);

// Scales the position, size and own font ("fontPixelHeight") of every control
// below `form` by numerator / denominator. The form's own size and font are
// left as they are.
void ScaleControls(QWidget& form, int numerator, int denominator);

// Gives each widget from `root` down that has a "fontPixelHeight" a font of
// that pixel size; widgets without one take their parent's font.
void ApplyFontHeights(QWidget& root);

// Where a window of outer size `outer` stands centred on `area`: half the
// spare width and height (integer division) from the area's top left
// corner, never left of or above it.
QPoint CentredPosition(const QRect& area, const QSize& outer);

// The client size of a window whose frame adds `decorations` to the client
// area, cut so that the frame fits `area`: `client` where it fits already.
QSize ClientSizeWithin(const QRect& area, const QSize& client, const QSize& decorations);

// Places a window's frame on the work area of the primary screen when the
// window is first shown: centred, and first cut to the work area where it is
// larger and `fitWorkArea` is set. Until the window manager has drawn the frame its size is not
// known: the window is placed by its client size at once, and once more as
// soon as it has a frame (at the latest when it is first activated), so that
// the frame the user sees is whole and centred.
class FirstShowCentring : public QObject {
 public:
  // Places `window` and watches it; a child of `window`.
  FirstShowCentring(QWidget* window, bool fitWorkArea);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Centre();
  bool HasFrame() const;

  QWidget* window_;
  bool fitWorkArea_;
};

// Keeps the direct children of a form that have an "align" ("bottom" or
// "client") docked, in creation order, and the controls with "anchors" at
// their distance to the anchored edges of their parent. The anchors' reference
// is the layout at the moment the DockLayout is made.
class DockLayout : public QObject {
 public:
  // Arranges the children of `form` from now on; a child of `form`.
  explicit DockLayout(QWidget* form);

  // Docks and anchors the controls for the form's present size.
  void Arrange();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Anchored {
    QWidget* widget;
    QRect reference;   // its geometry when the reference was taken
    QSize parentSize;  // its parent's size then
    bool left, top, right, bottom;
  };
  void Dock();

  QWidget* form_;
  QList<QWidget*> docked_;
  QList<Anchored> anchored_;
};

}  // namespace vesmarin::app
