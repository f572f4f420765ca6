// LayoutPlainText reads a layout file as XML: the text of the named widget's
// own plainText, however the file is written (attribute order, entities,
// character references, CDATA, an empty string), never another widget's; a
// missing widget, a missing text and broken XML are errors.
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <stdexcept>
#include <string>

#include "layout_text.h"

// Builds small layout files, writes them to a temporary directory and checks what LayoutPlainText
// returns or throws for each. The data slots give whole files as strings, mostly put together by
// Memo inside Layout; the matching test slot runs once per row, passes the string to Write and
// asks for Memo2. One test object serves all rows, so they share the directory and the file
// counter. std::string has to be a metatype for QTest columns and QFETCH to carry it.
Q_DECLARE_METATYPE(std::string)

using vesmarin::app::LayoutPlainText;

namespace {

// A Designer file whose top widget holds `widgets`.
std::string Layout(const std::string& widgets) {
  // The XML declaration has to be the very first thing in the file, so nothing may be put before
  // it. Each entry in `widgets` brings its own indent and final line end.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n "
         "<class>TForm1</class>\n"
         " <widget class=\"QWidget\" name=\"Form1\">\n" +
         widgets + " </widget>\n</ui>\n";
}

// A memo as Designer writes it, its text element given whole.
std::string Memo(const std::string& name, const std::string& textElement) {
  // `textElement` goes in unescaped, which lets a row choose its own entities, CDATA or
  // self-closed tag; a caller must pass well-formed XML.
  return "  <widget class=\"QPlainTextEdit\" name=\"" + name +
         "\">\n   <property name=\"plainText\">\n    " + textElement +
         "\n   </property>\n  </widget>\n";
}

}  // namespace

class LayoutTextTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void readsTheWidgetsOwnText_data() {
    // Column names and types must match the QFETCH lines of the test slot, since the lookup is by
    // name at run time.
    QTest::addColumn<std::string>("file");
    QTest::addColumn<std::string>("text");
    // The LF before the closing tag belongs to the text and must come back too.
    QTest::newRow("as stored") << Layout(Memo("Memo2",
                                              "<string notr=\"true\">A1.gif\nA2.gif\n</string>"))
                               << std::string("A1.gif\nA2.gif\n");
    QTest::newRow("no attribute") << Layout(Memo("Memo2", "<string>A1.gif</string>"))
                                  << std::string("A1.gif");
    QTest::newRow("attributes in another order, single quotes")
        << Layout(
               "  <widget name='Memo2' class='QPlainTextEdit'>\n"
               "   <property stdset=\"0\" name=\"plainText\"><string extracomment=\"x\" "
               "notr=\"true\">A1.gif</string></property>\n  </widget>\n")
        << std::string("A1.gif");
    // &#x41; is A in hexadecimal, &#49; is 1 in decimal, and &#xe9; is U+00E9, which comes back as
    // the two UTF-8 bytes C3 A9.
    QTest::newRow("entities and character references")
        << Layout(Memo("Memo2",
                       "<string>&quot;A&amp;B&quot; &lt;&gt; &apos;&#x41;&#49;&#xe9;</string>"))
        << std::string("\"A&B\" <> 'A1\xC3\xA9");
    QTest::newRow("CDATA") << Layout(Memo("Memo2", "<string><![CDATA[a<b>&c]]></string>"))
                           << std::string("a<b>&c");
    // An empty text differs from a missing one: the string element sets the optional, so the
    // result is an empty string and no exception.
    QTest::newRow("empty, self-closed") << Layout(Memo("Memo2", "<string/>")) << std::string();
    // The XML reader turns each raw CR LF into one LF, so "a\r\nb\r\n" comes back as "a\nb\n".
    QTest::newRow("CR LF line ends") << std::string(
                                            "<ui><widget name=\"Memo2\">\r\n<property "
                                            "name=\"plainText\"><string>a\r\nb\r\n</string>"
                                            "</property></widget></ui>")
                                     << std::string("a\nb\n");
    // Line ends are normalised before character references are resolved, so a CR written as &#13;
    // survives.
    QTest::newRow("a named CR stays")
        << Layout(Memo("Memo2", "<string>a&#13;b</string>")) << std::string("a\rb");
    // The name is the widget's, not a buddy's or a longer name's.
    QTest::newRow("among others")
        << Layout(
               "  <widget class=\"QLabel\" name=\"Label2\">\n   <property name=\"buddy\">"
               "<cstring>Memo2</cstring></property>\n   <property name=\"plainText\">"
               "<string>label</string></property>\n  </widget>\n" +
               Memo("Memo20", "<string>twenty</string>") + Memo("Memo2", "<string>two</string>"))
        << std::string("two");
    // Designer may nest the memo deeper, in a layout item.
    QTest::newRow("nested") << Layout(
                                   "  <widget class=\"QFrame\" name=\"Panel1\">\n   <layout "
                                   "class=\"QVBoxLayout\"><item>\n" +
                                   Memo("Memo2", "<string>deep</string>") +
                                   "   </item></layout>\n  </widget>\n")
                            << std::string("deep");
    // Other properties of the memo around its text.
    QTest::newRow("other properties")
        << Layout(
               "  <widget class=\"QPlainTextEdit\" name=\"Memo2\">\n   <property "
               "name=\"geometry\"><rect><x>1</x><y>2</y><width>3</width><height>4</height>"
               "</rect></property>\n   <property name=\"plainText\"><string>mine</string>"
               "</property>\n   <property name=\"tabChangesFocus\"><bool>true</bool>"
               "</property>\n  </widget>\n")
        << std::string("mine");
  }
  void readsTheWidgetsOwnText() {
    QFETCH(std::string, file);
    QFETCH(std::string, text);
    QCOMPARE(LayoutPlainText(Write(file), "Memo2"), text);
  }

  void errors_data() {
    QTest::addColumn<std::string>("file");
    // Only the part after "path: " is given here, because the path is not known until the file is
    // written.
    QTest::addColumn<QString>("message");
    QTest::newRow("no such widget")
        << Layout(Memo("Memo3", "<string>x</string>")) << QStringLiteral("no widget Memo2");
    // Memo2 without a text of its own: not the next widget's.
    QTest::newRow("no text of its own")
        << Layout("  <widget class=\"QPlainTextEdit\" name=\"Memo2\"/>\n" +
                  Memo("Memo3", "<string>Memo3's</string>"))
        << QStringLiteral("no text of Memo2");
    // OwnPlainText skips child elements other than properties, so the text of Inner is not taken
    // for that of Memo2.
    QTest::newRow("a text only in a child")
        << Layout("  <widget class=\"QFrame\" name=\"Memo2\">\n" +
                  Memo("Inner", "<string>inner</string>") + "  </widget>\n")
        << QStringLiteral("no text of Memo2");
    QTest::newRow("broken XML") << std::string("<ui><widget name=\"Memo1\"></ui>")
                                << QStringLiteral("line 1: ");
    // The text of Memo2 has been read by the time the tags mismatch; reading on to the end is what
    // turns this into an error.
    QTest::newRow("broken after the text")
        << std::string(
               "<ui><widget name=\"Memo2\"><property name=\"plainText\"><string>a"
               "</string></property></widget><widget></ui>")
        << QStringLiteral("line 1: ");
  }
  void errors() {
    QFETCH(std::string, file);
    QFETCH(QString, message);
    const std::string path = Write(file);
    try {
      const std::string text = LayoutPlainText(path, "Memo2");
      // Reached only when nothing was thrown; the text read goes into the failure message.
      QFAIL(qPrintable(QStringLiteral("no error; read: ") + QString::fromStdString(text)));
    } catch (const std::runtime_error& error) {
      const QString what = QString::fromUtf8(error.what());
      // A prefix is compared because the XML rows go on with the reader's own wording.
      QVERIFY2(what.startsWith(QString::fromStdString(path) + QStringLiteral(": ") + message),
               qPrintable(what));
    }
  }

  void missingFile() {
    // Write names its files layout1.ui, layout2.ui and so on, so none.ui never exists in the
    // directory.
    QVERIFY_THROWS_EXCEPTION(
        std::runtime_error,
        LayoutPlainText(dir_.filePath(QStringLiteral("none.ui")).toStdString(), "Memo2"));
  }

 private:
  std::string Write(const std::string& content) {
    const std::string path =
        dir_.filePath(QStringLiteral("layout%1.ui").arg(++files_)).toStdString();
    // Binary mode keeps CR LF bytes as given on every platform. The stream is a temporary, closed
    // at the end of this statement, so the file is complete before the path is used.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  QTemporaryDir dir_;
  int files_ = 0;
};

QTEST_GUILESS_MAIN(LayoutTextTest)
#include "layout_text_test.moc"
