#include "u_vesmarin.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <cmath>

#include "credit_line.h"
#include "form_layout.h"
#include "linear_word_wrap.h"
#include "memo_strings.h"
#include "t_button.h"
#include "t_static_text.h"
#include "ui_u_vesmarin.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/string_list.h"

using vesmarin::app::TMemoStrings;

namespace {

// Shows the wait cursor for as long as it lives.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// The height of the text "0" in whole pixels as the layout counts it: ascent
// and descent each rounded up, as the platform the layout was made on
// measures a character cell (QFontMetrics::height rounds each to the nearest
// pixel instead, which gives 12 rather than 13 for an 11-pixel Arial).
int TextHeight(const QFont& font) {
  const QFontMetricsF metrics(font);
  return static_cast<int>(std::ceil(metrics.ascent()) + std::ceil(metrics.descent()));
}

// The window as assistive technology sees it: a window (a frame) named by its
// title. A plain top-level QWidget would be reported as a filler.
QAccessibleInterface* MakeAccessibleForm(const QString& className, QObject* object) {
  if (className == QLatin1String("TForm1") && object != nullptr && object->isWidgetType()) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
  }
  return nullptr;
}

}  // namespace

TForm1::TForm1(Services services, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TForm1>()), services_(std::move(services)) {
  if (!services_.openUrl) {
    services_.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  }
  static const bool accessible = (QAccessible::installFactory(MakeAccessibleForm), true);
  static_cast<void>(accessible);
  ui_->setupUi(this);
  for (QPlainTextEdit* memo : {ui_->Memo1, ui_->Memo2, ui_->Memo3}) {
    // A tight inner margin, like a native edit control's: the explanatory
    // text fills Memo1 to its last line at 96 pixels per inch too.
    memo->document()->setDocumentMargin(1);
    new vesmarin::app::LinearWordWrap(memo);
  }
  ui_->StaticText1->setText(
      vesmarin::app::CreditLine(VESMARIN_COPYRIGHT_YEAR, AuthorUrl().toString()));
  ScaleToScreen();
  // The anchors take the scaled layout as their reference.
  new vesmarin::app::DockLayout(this);
  WireEvents();
  ui_->Memo1->setFocus(Qt::OtherFocusReason);
  // The window is complete: the creation handler runs now.
  services_.guard->Invoke([this] { FormCreate(this); });
}

TForm1::~TForm1() = default;

QUrl TForm1::AuthorUrl() {
  return QUrl(QStringLiteral(VESMARIN_AUTHOR_URL));
}

void TForm1::ScaleToScreen() {
  // The layout was made at `pixelsPerInch`, where "0" in the window's font is
  // `textHeight` pixels high. The window's font follows the screen; when its
  // text height differs, all controls and their fonts follow that height.
  // Where they grow, the client area grows with them, so that every control
  // stays whole; where they shrink, it keeps the layout's size.
  using vesmarin::app::MulDiv;
  const int layoutPpi = property("pixelsPerInch").toInt();
  const int layoutTextHeight = property("textHeight").toInt();
  const int ppi = services_.pixelsPerInch;
  QSize clientSize = size();
  setProperty("fontPixelHeight", MulDiv(property("fontPixelHeight").toInt(), ppi, layoutPpi));
  vesmarin::app::ApplyFontHeights(*this);
  const int textHeight = TextHeight(font());
  if (textHeight != layoutTextHeight) {
    vesmarin::app::ScaleControls(*this, textHeight, layoutTextHeight);
  }
  grown_ = textHeight > layoutTextHeight;
  if (grown_) {
    clientSize = QSize(MulDiv(clientSize.width(), textHeight, layoutTextHeight),
                       MulDiv(clientSize.height(), textHeight, layoutTextHeight));
  }
  for (QLabel* label : {ui_->Label2, ui_->Label3}) label->resize(label->sizeHint());
  resize(clientSize);
}

void TForm1::WireEvents() {
  connect(ui_->StaticText1, &TStaticText::clicked, this,
          [this] { services_.guard->Invoke([this] { StaticText1Click(ui_->StaticText1); }); });
  connect(ui_->Button1, &QPushButton::clicked, this,
          [this] { services_.guard->Invoke([this] { Button1Click(ui_->Button1); }); });
}

void TForm1::CentreOnPrimaryScreen() {
  new vesmarin::app::FirstShowCentring(this, grown_);
}

void TForm1::StaticText1Click(QObject*) {
  services_.openUrl(AuthorUrl());
}

void TForm1::Button1Click(QObject*) {
  WaitCursor wait;
  vesmarin::TStringList list;
  list.SetText(TMemoStrings(*ui_->Memo2).Text());
  list.CustomSort(vesmarin::CustomCompare);
  TMemoStrings(*ui_->Memo3).SetText(list.Text());
}

void TForm1::FormCreate(QObject*) {
  WaitCursor wait;
  vesmarin::TStringList list;
  TMemoStrings lines(*ui_->Memo2);
  list.SetText(lines.Text());
  list.Sort();
  lines.SetText(list.Text());
}
