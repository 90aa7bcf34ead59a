// Style sheets, resources and the styled button and text box.
#include <QFile>
#include <QFontInfo>
#include <QImageReader>
#include <QTextEdit>
#include <QtTest>

#include "styled/DialogBase.h"
#include "styled/ElButton.h"
#include "styled/ElTextBox.h"
#include "styled/Styles.h"

using namespace CPF_ElementUI;

// The tests first give addresses, embedded files and sheet text to the Styles helpers and compare
// what comes back, then apply the prepared sheets to real widgets and read back fonts, palettes,
// positions and pixels. Sheet rules reach a widget through its ancestors, so a styled test applies
// the sheets to a parent window, adds the child, sets its classes and shows the window before
// measuring. Most tests that vary only in input take their rows from a matching _data function.
class StyleTests : public QObject {
    Q_OBJECT

  private slots:
    void resourceAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("sheet") << "res://Tolvane/Stylesheet1.css"
                               << ":/Tolvane/Stylesheet1.css";
        QTest::newRow("css folder") << "res://Tolvane/css/icons.css"
                                    << ":/Tolvane/css/icons.css";
        QTest::newRow("picture") << "res://Tolvane/images/a123654d.png"
                                 << ":/Tolvane/images/a123654d.png";
        QTest::newRow("file path") << "/tmp/x.png"
                                   << "/tmp/x.png";
        QTest::newRow("web") << "https://example.org/a.png"
                             << "https://example.org/a.png";
    }
    void resourceAddresses() {
        QFETCH(QString, address);
        QFETCH(QString, resolved);
        QCOMPARE(Styles::ResolveResource(address), resolved);
    }

    void everyResourceIsEmbedded_data() {
        QTest::addColumn<QString>("path");
        // The path doubles as the row name, so a failure names the resource that could not be
        // opened.
        for (const char* p : {":/Tolvane/data/hero_list.json", ":/Tolvane/data/rune_list.json",
                              ":/Tolvane/data/summonerskill_list.json", ":/Tolvane/Stylesheet1.css",
                              ":/Tolvane/css/ElementUI1.css", ":/Tolvane/css/buttons.css",
                              ":/Tolvane/css/icons.css", ":/Tolvane/images/a123654d.png"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void everyResourceIsEmbedded() {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.size() > 0);
    }

    void defaultHeadPictureIsAJpegPortrait() {
        const QByteArray bytes = Styles::ReadResource("res://Tolvane/images/a123654d.png");
        QVERIFY(bytes.startsWith("\xFF\xD8\xFF"));  // JPEG content under the .png name
        const QImage picture = Styles::LoadPicture("res://Tolvane/images/a123654d.png");
        // A failed load gives a null image of size 0x0, so this also shows that the picture was
        // decoded in spite of its suffix.
        QCOMPARE(picture.size(), QSize(240, 240));
    }

    void sheetsAreUtf8WithByteOrderMarkAndCrLf() {
        for (const char* p : {":/Tolvane/Stylesheet1.css", ":/Tolvane/css/ElementUI1.css",
                              ":/Tolvane/css/buttons.css", ":/Tolvane/css/icons.css"}) {
            const QByteArray bytes = Styles::ReadResource(QString::fromLatin1(p));
            QVERIFY2(bytes.startsWith("\xEF\xBB\xBF"), p);
            // Equal counts alone would accept "\r\r\n", which has one line feed and one "\r\n", so
            // doubled carriage returns are ruled out separately.
            QVERIFY2(!bytes.contains("\r\r") && bytes.count('\n') == bytes.count("\r\n"), p);
            // The three mark bytes decode to U+FEFF. Left in place, that character would become
            // part of the first selector.
            QVERIFY2(!Styles::LoadStyleSheet(QString::fromLatin1(p)).startsWith(QChar(0xFEFF)), p);
        }
    }

    void onlyThisSystemsMediaBlockIsKept() {
        // The linux block holds two rules, so its end can be found only by matching braces:
        // stopping at the first closing brace would lose B. The other two blocks sit on one line,
        // and there are rules before and after the blocks that must survive.
        const QString sheet = Styles::PrepareStyleSheet(QStringLiteral(
            "\uFEFFA{x:1}\r\n@media windows { * { font-family: \"W\"; } }\r\n"
            "@media linux {\r\n  * { font-family: \"L\"; }\r\n  B { c: 2; }\r\n}\r\n"
            "@media osx { * { font-family: \"O\"; } }\r\nC{url(res://Tolvane/p.png)}"));
        // Also shows that the leading byte order mark is gone.
        QVERIFY(sheet.startsWith(QStringLiteral("A{x:1}")));
        QVERIFY(sheet.contains(QStringLiteral("font-family: \"L\"")));
        QVERIFY(sheet.contains(QStringLiteral("B { c: 2; }")));
        QVERIFY(!sheet.contains(QStringLiteral("\"W\"")));
        QVERIFY(!sheet.contains(QStringLiteral("\"O\"")));
        QVERIFY(!sheet.contains(QStringLiteral("@media")));
        QVERIFY(sheet.contains(QStringLiteral("url(:/Tolvane/p.png)")));
    }

    void windowTextUsesTheChineseFontOfTheLinuxRule() {
        QWidget window;
        Styles::ApplyWindowSheets(&window);
        auto* label = new QLabel(QStringLiteral("状态: 初始化完成"), &window);
        window.show();
        // font() returns the family name as the sheet asks for it, while QFontInfo returns the
        // font actually found, here under its English name. The second check therefore fails on a
        // machine where that font is not installed.
        QCOMPARE(label->font().family(), QStringLiteral("文泉驿正黑"));
        QCOMPARE(QFontInfo(label->font()).family(), QStringLiteral("WenQuanYi Zen Hei"));
    }

    // The dialogs' texts keep the sheet's font size whatever the code sets.
    void styleRuleBeatsValueSetInCode() {
        QWidget window;
        window.resize(400, 400);
        Styles::ApplyWindowSheets(&window);
        // The text box is placed inside a LoginBox because the sheet's font rule applies to texts
        // within that class.
        auto* box = new LoginBox(&window);
        auto* text = new QTextEdit(box);
        QFont big = text->font();
        big.setPointSize(30);
        text->setFont(big);
        window.show();
        // pixelSize() is -1 for a font sized in points, so 16 means the sheet's size has replaced
        // the 30 points.
        QCOMPARE(text->font().pixelSize(), 16);
        text->setFont(big);  // again after the sheet was applied
        QCOMPARE(text->font().pixelSize(), 16);
        // Outside the class the code's value stands.
        auto* plain = new QTextEdit(&window);
        plain->setFont(big);
        plain->show();
        // In the same way pointSize() would be -1 had a pixel size from the sheet taken over.
        QCOMPARE(plain->font().pointSize(), 30);
    }

    void buttonClassSelectsItsColours_data() {
        QTest::addColumn<QString>("classes");
        QTest::addColumn<QColor>("background");
        QTest::newRow("primary") << "primary" << QColor(64, 158, 255);
        QTest::newRow("danger") << "danger" << QColor(245, 108, 108);
        // Classes are separated by commas, and one with no rule of its own, like x here, must not
        // stop the other from matching.
        QTest::newRow("two classes") << "x,success" << QColor(103, 194, 58);
    }
    void buttonClassSelectsItsColours() {
        QFETCH(QString, classes);
        QFETCH(QColor, background);
        QWidget window;
        Styles::ApplyWindowSheets(&window);
        auto* button = new ElButton(QStringLiteral("确定"), &window);
        Styles::SetStyleClasses(button, classes);
        // A colour set in code loses against the rule.
        QPalette pal = button->palette();
        pal.setColor(QPalette::Button, Qt::black);
        button->setPalette(pal);
        button->resize(60, 26);
        window.show();
        // grab() renders the widget into a pixmap, so nothing lying over the window on the screen
        // can disturb the pixel.
        const QImage image = button->grab().toImage();
        // This is the centre of the 60x26 button. The comparison is exact, so the point must fall
        // on plain background and not on a stroke of the text.
        QCOMPARE(image.pixelColor(30, 13), background);
    }

    // The glyphs are private-use code points, which carry no meaning outside the icon font; the
    // test class gives plain digits instead.
    void iconClassesGiveTheirGlyphs_data() {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("text");
        QTest::newRow("arrow-down") << "el-icon-arrow-down" << QString(QChar(0xE6DF));
        QTest::newRow("search") << "el-icon-search" << QString(QChar(0xE778));
        QTest::newRow("close") << "el-icon-close" << QString(QChar(0xE6DB));
        QTest::newRow("first") << "el-icon-ice-cream-round" << QString(QChar(0xE6A0));
        QTest::newRow("last") << "el-icon-platform-eleme" << QString(QChar(0xE7CA));
        QTest::newRow("test") << "el-icon-test"
                              << "6666666";
    }
    void iconClassesGiveTheirGlyphs() {
        QFETCH(QString, cls);
        QFETCH(QString, text);
        QWidget window;
        Styles::ApplyWindowSheets(&window);
        // Created without a text, so whatever it shows later must come from its classes.
        auto* label = new QLabel(&window);
        Styles::SetStyleClasses(label, cls + QStringLiteral(",el-icon"));
        window.show();
        QCOMPARE(label->text(), text);
        QCOMPARE(label->font().family(), QStringLiteral("element_icons"));
    }

    void iconSheetHasAllGlyphRules() {
        const QString sheet = Styles::LoadStyleSheet("res://Tolvane/css/icons.css");
        // The hyphen after el-icon keeps the plain el-icon class out of the count.
        QCOMPARE(sheet.count(QStringLiteral("[class~=\"el-icon-")), 281);  // 280 + el-icon-test
    }

    void buttonIconFollowsItsPosition_data() {
        QTest::addColumn<IconPostion>("position");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("right");
        QTest::newRow("None") << IconPostion::None << false << false;
        QTest::newRow("Left") << IconPostion::Left << true << false;
        QTest::newRow("Right") << IconPostion::Right << false << true;
    }
    void buttonIconFollowsItsPosition() {
        QFETCH(IconPostion, position);
        QFETCH(bool, left);
        QFETCH(bool, right);
        ElButton button(QStringLiteral("应用"));
        button.setIconText(QString(QChar(0xE778)));
        button.setIconPostion(position);
        button.resize(120, 30);
        button.show();
        // The icon labels are found by object name, so renaming them in ElButton makes these
        // pointers null.
        auto* leftIcon = button.findChild<QLabel*>(QStringLiteral("leftIcon"));
        auto* rightIcon = button.findChild<QLabel*>(QStringLiteral("rightIcon"));
        QCOMPARE(leftIcon->isVisible(), left);
        QCOMPARE(rightIcon->isVisible(), right);
        // The left label holds the glyph in every row, even when it is hidden; the position
        // changes visibility, not text.
        QCOMPARE(leftIcon->text(), QString(QChar(0xE778)));
        const QRect content = button.contentPresenter()->geometry();
        if (left) QVERIFY(content.left() >= leftIcon->geometry().right());
        if (right) QVERIFY(content.right() <= rightIcon->geometry().left());
        // With both icons hidden no room is kept for them, and the content fills the whole button.
        if (!left && !right) QCOMPARE(content, button.rect());
    }

    void placeholderShowsOnlyWhileEmpty() {
        ElTextBox box;
        box.setPlaceholder(QStringLiteral("查询英雄名称，拼音，id"));
        box.resize(196, 30);
        box.show();
        PlaceholderText* hint = box.placeholder();
        QCOMPARE(hint->objectName(), QStringLiteral("placeholder"));
        QVERIFY(hint->isVisible());
        QCOMPARE(hint->pos(), QPoint(10, 5));
        QCOMPARE(hint->palette().color(QPalette::WindowText), QColor(192, 196, 204));
        // The hint lies over the text box, so without this attribute it would swallow the clicks
        // meant to place the cursor.
        QVERIFY(hint->testAttribute(Qt::WA_TransparentForMouseEvents));
        QTest::keyClicks(&box, QStringLiteral("a"));
        QVERIFY(!hint->isVisible());
        // Removing the only character must bring the hint back, so it follows the text and not
        // just the first key press.
        QTest::keyClick(&box, Qt::Key_Backspace);
        QVERIFY(hint->isVisible());
    }

    void singleClassCentresThePlaceholder() {
        QWidget popup;
        Styles::ApplyPopupSheets(&popup);
        auto* box = new ElTextBox(&popup);
        // The classes are set before the popup is shown. Without the single class the previous
        // test finds the hint at a fixed y of 5.
        Styles::SetStyleClasses(box, QStringLiteral("single,el-textbox"));
        box->setPlaceholder(QStringLiteral("查询"));
        box->resize(196, 40);
        popup.show();
        PlaceholderText* hint = box->placeholder();
        QVERIFY(hint->MarginTopAuto());
        // Integer division rounds down: a hint 17 high in the 40 high box would stand at (40 - 17)
        // / 2 = 11.
        QCOMPARE(hint->y(), (box->height() - hint->height()) / 2);
    }

    void colourTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("rgb") << "229,243,251" << QColor(229, 243, 251);
        QTest::newRow("rgba") << "0,0,0,100" << QColor(0, 0, 0, 100);
        QTest::newRow("short hex") << "#fff" << QColor(255, 255, 255);
        QTest::newRow("hex") << "#A9C6F7" << QColor(0xA9, 0xC6, 0xF7);
        // With all digits zero the alpha is 0 whichever end of the text it is read from.
        QTest::newRow("hex alpha") << "#00000000" << QColor(0, 0, 0, 0);
        QTest::newRow("name") << "red" << QColor(255, 0, 0);
        // A part above 255 makes the whole text invalid and is not clamped. QColor() is the
        // invalid colour and differs from black, so a fallback to black would fail here.
        QTest::newRow("out of range") << "256,0,0" << QColor();
        QTest::newRow("two parts") << "1,2" << QColor();
    }
    void colourTexts() {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QCOMPARE(Styles::ParseColor(text), colour);
    }
};

QTEST_MAIN(StyleTests)
#include "style_tests.moc"
