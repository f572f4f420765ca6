#include "layout_text.h"

#include <QFile>
#include <QString>
#include <QXmlStreamReader>
#include <optional>
#include <stdexcept>

namespace vesmarin::app {
namespace {

std::runtime_error Error(const std::string& uiPath, const std::string& what) {
  return std::runtime_error(uiPath + ": " + what);
}

// Inside the <widget> element just read: the text of its own
// <property name="plainText">, not that of a widget nested in it.
std::optional<QString> OwnPlainText(QXmlStreamReader& xml) {
  std::optional<QString> text;
  while (xml.readNextStartElement()) {
    if (xml.name() == u"property" &&
        xml.attributes().value(QLatin1StringView("name")) == u"plainText") {
      while (xml.readNextStartElement()) {
        if (xml.name() == u"string") {
          text = xml.readElementText();
        } else {
          xml.skipCurrentElement();
        }
      }
    } else {
      xml.skipCurrentElement();
    }
  }
  return text;
}

}  // namespace

std::string LayoutPlainText(const std::string& uiPath, const std::string& widgetName) {
  QFile file(QString::fromStdString(uiPath));
  if (!file.open(QIODevice::ReadOnly)) {
    throw Error(uiPath, "cannot read: " + file.errorString().toStdString());
  }
  const QString name = QString::fromStdString(widgetName);
  QXmlStreamReader xml(&file);
  std::optional<QString> text;
  bool found = false;
  // To the end: a file that is not well-formed is an error wherever it breaks.
  while (!xml.atEnd()) {
    xml.readNext();
    if (!found && xml.isStartElement() && xml.name() == u"widget" &&
        xml.attributes().value(QLatin1StringView("name")) == name) {
      found = true;
      text = OwnPlainText(xml);
    }
  }
  if (xml.hasError()) {
    throw Error(uiPath, "line " + std::to_string(xml.lineNumber()) + ": " +
                            xml.errorString().toStdString());
  }
  if (!found) throw Error(uiPath, "no widget " + widgetName);
  if (!text) throw Error(uiPath, "no text of " + widgetName);
  // XML reading has made every line end LF already.
  return text->toStdString();
}

std::string BuiltInNamesText() {
  return LayoutPlainText(VESMARIN_LAYOUT_FILE, "Memo2");
}

}  // namespace vesmarin::app
