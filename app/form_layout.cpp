/*
 * Scales, places and rearranges the window's widgets, steered by the dynamic properties
 * "fontPixelHeight", "align" and "anchors" set on them. Scaling rewrites geometries and font
 * heights and then applies the fonts. Two event filters do the rest: one centres the window again
 * once its frame is known and then deletes itself, the other docks and anchors the controls at
 * each resize of the form. Scale before making a DockLayout, since it records the geometries it
 * finds as its reference.
 */
#include "form_layout.h"

#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace vesmarin::app {
namespace {

constexpr char kFontPixelHeight[] = "fontPixelHeight";

QList<QWidget*> DescendantWidgets(QWidget& root) {
  return root.findChildren<QWidget*>(QString(), Qt::FindChildrenRecursively);
}

void ScaleOwnFont(QWidget& widget, int numerator, int denominator) {
  const QVariant height = widget.property(kFontPixelHeight);
  if (height.isValid()) {
    widget.setProperty(kFontPixelHeight, MulDiv(height.toInt(), numerator, denominator));
  }
}

}  // namespace

int MulDiv(int value, int numerator, int denominator) {
  // The 64-bit product cannot overflow. Adding half the denominator rounds, on the magnitude so
  // that signs mirror: 5 * 3 / 2 gives (15 + 1) / 2 = 8, and -5 gives -8.
  const std::int64_t product = std::int64_t{value} * numerator;
  const std::int64_t half = denominator / 2;
  const std::int64_t rounded =
      product >= 0 ? (product + half) / denominator : -((-product + half) / denominator);
  return static_cast<int>(rounded);
}

void ScaleControls(QWidget& form, int numerator, int denominator) {
  for (QWidget* control : DescendantWidgets(form)) {
    // A child that is a window of its own is positioned on the screen, not in the form, so its
    // geometry stays; its font height still scales.
    if (!control->isWindow()) {
      const QRect g = control->geometry();
      control->setGeometry(
          MulDiv(g.x(), numerator, denominator), MulDiv(g.y(), numerator, denominator),
          MulDiv(g.width(), numerator, denominator), MulDiv(g.height(), numerator, denominator));
    }
    ScaleOwnFont(*control, numerator, denominator);
  }
  ApplyFontHeights(form);
}

void ApplyFontHeights(QWidget& root) {
  QList<QWidget*> widgets = DescendantWidgets(root);
  // The descendants do not include the root itself.
  widgets.prepend(&root);
  for (QWidget* widget : widgets) {
    const QVariant height = widget->property(kFontPixelHeight);
    if (!height.isValid()) continue;
    QFont font = widget->font();
    // QFont accepts only pixel sizes above 0, and scaling down can round a height to 0.
    font.setPixelSize(std::max(1, height.toInt()));
    widget->setFont(font);
  }
}

QPoint CentredPosition(const QRect& area, const QSize& outer) {
  // An area 1920 wide and a window 800 wide give 560; a window wider than the area gives 0, so its
  // top left corner stays in view.
  const int left = std::max(0, (area.width() - outer.width()) / 2);
  const int top = std::max(0, (area.height() - outer.height()) / 2);
  return area.topLeft() + QPoint(left, top);
}

QSize ClientSizeWithin(const QRect& area, const QSize& client, const QSize& decorations) {
  // Decorations larger than the area would make the difference negative; the client size then ends
  // at 0.
  return client.boundedTo((area.size() - decorations).expandedTo(QSize(0, 0)));
}

FirstShowCentring::FirstShowCentring(QWidget* window, bool fitWorkArea)
    : QObject(window), window_(window), fitWorkArea_(fitWorkArea) {
  // Placed before the filter is installed, so the filter sees none of the events this causes.
  Centre();
  window_->installEventFilter(this);
}

void FirstShowCentring::Centre() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  // Before the frame is known, frameGeometry() is the client area.
  const QSize decorations = window_->frameGeometry().size() - window_->size();
  const QSize client =
      fitWorkArea_ ? ClientSizeWithin(area, window_->size(), decorations) : window_->size();
  if (client != window_->size()) window_->resize(client);
  // For a window, move() places the frame, not the client area, so the outer size is what gets
  // centred.
  window_->move(CentredPosition(area, client + decorations));
}

bool FirstShowCentring::HasFrame() const {
  return window_->frameGeometry().size() != window_->size();
}

bool FirstShowCentring::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool moved = type == QEvent::Move || type == QEvent::Resize;
  if (watched == window_ && window_->isVisible() &&
      ((moved && HasFrame()) || type == QEvent::WindowActivate)) {
    // Removed first, because Centre() moves and resizes the window and would otherwise come back
    // in here. Activation without a frame ends the watch and leaves the first placement. The
    // deletion is deferred, as this object is still handling the event.
    window_->removeEventFilter(this);
    if (HasFrame()) Centre();
    deleteLater();
  }
  return QObject::eventFilter(watched, event);
}

DockLayout::DockLayout(QWidget* form) : QObject(form), form_(form) {
  for (QObject* child : form->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget != nullptr && widget->property("align").isValid()) docked_.append(widget);
  }
  // Docking comes before the anchors are recorded, so that their reference sizes are those of the
  // docked layout.
  Dock();
  for (QWidget* widget : DescendantWidgets(*form)) {
    const QVariant anchors = widget->property("anchors");
    if (!anchors.isValid() || widget->parentWidget() == nullptr) continue;
    const QStringList edges = anchors.toString().split(u',', Qt::SkipEmptyParts);
    anchored_.append(Anchored{widget, widget->geometry(), widget->parentWidget()->size(),
                              edges.contains(u"left"), edges.contains(u"top"),
                              edges.contains(u"right"), edges.contains(u"bottom")});
  }
  form->installEventFilter(this);
}

void DockLayout::Dock() {
  QRect area = form_->rect();
  for (QWidget* widget : docked_) {
    const QString align = widget->property("align").toString();
    if (align == u"bottom") {
      const int height = widget->height();
      // QRect's bottom() is top + height - 1, hence the + 1. In an area 100 high from 0, a widget
      // 20 high goes to 80, and the area left over ends at 79.
      widget->setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
      area.setBottom(area.bottom() - height);
    } else if (align == u"client") {
      // Takes what the bottom widgets before it in the list have left; the area is not reduced.
      widget->setGeometry(area);
    }
  }
}

void DockLayout::Arrange() {
  // Docked widgets get their new sizes first, since the anchored controls inside them measure
  // their parent below.
  Dock();
  for (const Anchored& a : anchored_) {
    const QSize parent = a.widget->parentWidget()->size();
    const int dx = parent.width() - a.parentSize.width();
    const int dy = parent.height() - a.parentSize.height();
    // Starting from the reference, not the present geometry, keeps a width clamped to 0 from being
    // lost: it returns when the parent grows again. With a parent grown from 400 to 500, left and
    // right anchors widen a control by 100, right alone moves it by 100, and neither leaves it in
    // place.
    QRect g = a.reference;
    if (a.right) {
      if (a.left) {
        g.setWidth(std::max(0, a.reference.width() + dx));
      } else {
        g.moveLeft(a.reference.left() + dx);
      }
    }
    if (a.bottom) {
      if (a.top) {
        g.setHeight(std::max(0, a.reference.height() + dy));
      } else {
        g.moveTop(a.reference.top() + dy);
      }
    }
    a.widget->setGeometry(g);
  }
}

bool DockLayout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form_ && event->type() == QEvent::Resize) Arrange();
  return QObject::eventFilter(watched, event);
}

}  // namespace vesmarin::app
