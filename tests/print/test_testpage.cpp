// The letterhead and the test page, drawn as the preview draws them, checked pixel by pixel.
#include "app/application.h"
#include "env/settings.h"
#include "print/letterhead.h"
#include "print/pageview.h"
#include "print/printsurface.h"
#include "print/testpage.h"
#include "print/utskrift.h"
#include "testsupport/testenv.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTest>
#include <climits>

namespace {

bool isDark(QRgb pixel) { return qGray(pixel) < 128; }

// The first and last dark column in the rows [top, bottom] and columns [left, right]; INT_MAX
// and -1 when there is none.
QPair<int, int> darkColumns(const QImage &image, int top, int bottom, int left, int right)
{
    int first = INT_MAX;
    int last = -1;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (isDark(image.pixel(x, y))) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

int firstDarkRow(const QImage &image, int top, int bottom, int left, int right)
{
    for (int y = top; y <= bottom; ++y)
        if (darkColumns(image, y, y, left, right).second >= 0)
            return y;
    return -1;
}

// A font as the preview sets it at zoom 5, measured on a 96-dpi image.
QFontMetrics previewMetrics(const QString &face, int points, const QImage &image)
{
    QFont font(face);
    font.setPointSize(qRound(points / 3.85 * 5));
    return QFontMetrics(font, &image);
}

void setCompany()
{
    WriteSettingString(QStringLiteral("Firma_Navn"), QStringLiteral("Tavlund AS"));
    WriteSettingString(QStringLiteral("Firma_PostNr"), QStringLiteral("7010"));
    WriteSettingString(QStringLiteral("Firma_PostSted"), QStringLiteral("Trondheim"));
    WriteSettingString(QStringLiteral("Firma_Epost"), QStringLiteral("post@tavlund.no"));
    WriteSettingString(QStringLiteral("Firma_Telefon"), QStringLiteral("73 00 00 00"));
    WriteSettingString(QStringLiteral("Firma_Telefax"), QStringLiteral("73 00 00 01"));
    WriteSettingString(QStringLiteral("Firma_Mobil"), QStringLiteral("900 00 000"));
    WriteSettingString(QStringLiteral("Firma_OrgNr"), QStringLiteral("999 888 777"));
}

const QStringList Labels{QStringLiteral("e-post:"), QStringLiteral("telefon:"), QStringLiteral("telefax:"),
                         QStringLiteral("mobiltlf.:"), QStringLiteral("org.nr.:")};
const QStringList Values{QStringLiteral("post@tavlund.no"), QStringLiteral("73 00 00 00"),
                         QStringLiteral("73 00 00 01"), QStringLiteral("900 00 000"), QStringLiteral("999 888 777")};

} // namespace

class TestTestPage : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void testPageAtZoom5WithoutMargins();
    void testPageStateAfterwards();
    void rulerText();
    void letterheadContactBlock_data();
    void letterheadContactBlock();
    void letterheadGridBelowTruncatedMargin();
    void landscapeWidensTheHead();

private:
    std::unique_ptr<TestEnvironment> m_env;
};

void TestTestPage::init()
{
    m_env = std::make_unique<TestEnvironment>();
    OpenSettings();
    ResetPrintEngine();
}

void TestTestPage::cleanup()
{
    ResetPrintEngine();
    m_env.reset();
}

void TestTestPage::testPageAtZoom5WithoutMargins()
{
    const QImage image = RenderPreviewImage();
    QCOMPARE(image.size(), QSize(1050, 1485));

    // The frame on the page's edges, two pixels wide.
    for (const QPoint &frame : {QPoint(0, 700), QPoint(1, 700), QPoint(1049, 700), QPoint(300, 1484)})
        QCOMPARE(image.pixelColor(frame), clBlack);

    // The head rule at row 100 (a two-pixel pen covers rows 99 and 100), across the page.
    for (int x : {2, 300, 700, 1047}) {
        QCOMPARE(image.pixelColor(x, 99), clBlack);
        QCOMPARE(image.pixelColor(x, 100), clBlack);
        QCOMPARE(image.pixelColor(x, 98), clWhite);
        QCOMPARE(image.pixelColor(x, 101), clWhite);
    }

    // The title box from row 5 to row 95 and from column 525 (1 mm right of the middle) to 1044
    // (1 mm inside the right limit), outlined in black, green inside.
    for (int row : {5, 6, 94, 95})
        QCOMPARE(image.pixelColor(1000, row), clBlack);
    QCOMPARE(image.pixelColor(1000, 4), clWhite);
    QCOMPARE(image.pixelColor(1000, 96), clWhite);
    QCOMPARE(image.pixelColor(1000, 50), clGreen);
    QCOMPARE(image.pixelColor(525, 50), clBlack);
    QCOMPARE(image.pixelColor(524, 50), clWhite);
    QCOMPARE(image.pixelColor(1044, 50), clBlack);
    QCOMPARE(image.pixelColor(1045, 50), clWhite);
    // The title in white on the box, from 108 mm.
    int white = 0;
    for (int y = 10; y < 90; ++y)
        for (int x = 530; x < 900; ++x)
            white += image.pixelColor(x, y) == clWhite;
    QVERIFY(white > 300);
    for (int y = 20; y <= 90; ++y)
        for (int x = 530; x <= 538; ++x)
            QCOMPARE(image.pixelColor(x, y), clGreen);

    // The ruler's cell begins at row 105: its digits' tops lie where the font puts them below it.
    const QFontMetrics courier = previewMetrics(QStringLiteral("Courier New"), 10, image);
    const int rulerWidth = courier.horizontalAdvance(TestPageRuler());
    const int digitsTop = 105 + courier.ascent() + courier.tightBoundingRect(TestPageRuler()).top();
    QVERIFY(qAbs(firstDarkRow(image, 101, 150, 5, 5 + rulerWidth) - digitsTop) <= 1);
    const auto [rulerFirst, rulerLast] = darkColumns(image, 105, 105 + courier.height() - 1, 2, 1047);
    QVERIFY2(rulerFirst >= 5 && rulerFirst < 10, qPrintable(QString::number(rulerFirst)));
    QVERIFY2(qAbs(rulerLast - (5 + rulerWidth)) < 6, qPrintable(QString::number(rulerLast)));

    // The cylinder: its upper edge on row 200 from column 150 to 850, one pixel high; its lower
    // edge on row 700; the left end a half ellipse, the right end a whole one.
    for (int x = 150; x <= 850; ++x) {
        QCOMPARE(image.pixelColor(x, 200), clBlack);
        QCOMPARE(image.pixelColor(x, 700), clBlack);
    }
    for (int x = 300; x <= 700; x += 50) {
        QVERIFY(!isDark(image.pixel(x, 199)));
        QVERIFY(!isDark(image.pixel(x, 201)));
    }
    QCOMPARE(image.pixelColor(50, 450), clBlack);
    QVERIFY(!isDark(image.pixel(250, 450)));
    QCOMPARE(image.pixelColor(750, 450), clBlack);
    QCOMPARE(image.pixelColor(950, 450), clBlack);
    QCOMPARE(image.pixelColor(765, 450), clBlack); // the inner ellipse from 143 mm
    // The arrow's tip at (128, 50) mm from the origin (10, 40).
    QCOMPARE(image.pixelColor(640, 250), clBlack);

    // The vertical line at 110 mm from 170 to 200 mm below the top margin; the cells of the
    // right-aligned lines, drawn later on a white brush, cover its upper part.
    QCOMPARE(image.pixelColor(550, 990), clBlack);
    QCOMPARE(image.pixelColor(550, 1000), clBlack);
    QCOMPARE(image.pixelColor(550, 1001), clWhite);

    // Two hatched boxes, 8 mm square, 15 mm apart: a white outline over the grid line on row 905,
    // black cross-hatching through which the grid line on row 925 still shows.
    QCOMPARE(image.pixelColor(170, 905), clWhite);
    QCOMPARE(image.pixelColor(150, 905), clLightCyan);
    for (int top : {905, 980}) {
        int black = 0;
        for (int y = top + 1; y < top + 40; ++y)
            for (int x = 156; x < 195; ++x)
                black += image.pixelColor(x, y) == clBlack;
        QVERIFY(black > 100 && black < 39 * 39 - 100);
    }
    int gridInBox = 0;
    for (int x = 156; x < 195; ++x)
        gridInBox += image.pixelColor(x, 925) == clLightCyan;
    QVERIFY(gridInBox > 5);

    // The four right-aligned lines end on one vertical line, one line height apart.
    const QFontMetrics black = previewMetrics(QStringLiteral("Arial Black"), 12, image);
    const int lineHeight = (black.height() / 5 + 1) * 5;
    QList<int> ends;
    for (int i = 0; i < 4; ++i) {
        const int top = 850 + i * lineHeight;
        ends << darkColumns(image, top, top + black.height() - 1, 560, 1000).second;
    }
    QVERIFY2(*std::max_element(ends.begin(), ends.end()) - *std::min_element(ends.begin(), ends.end()) <= 5,
             qPrintable(QString::number(ends[0]) + QLatin1Char(' ') + QString::number(ends[3])));
    QVERIFY(ends[0] > 560);

    // The fan of rotated texts around (100, 250) mm: a text every 10 degrees. Each lies just
    // clockwise of its own direction, where the tops of its letters face.
    const QPoint centre(500, 1250);
    for (int degrees = 10; degrees <= 360; degrees += 10) {
        int found = 0;
        for (double offset = -8; offset <= -3; offset += 1)
            for (int r = 100; r < 160; ++r) {
                const double radians = (degrees + offset) * M_PI / 180.0;
                found += isDark(
                    image.pixel(centre.x() + int(r * std::cos(radians)), centre.y() - int(r * std::sin(radians))));
            }
        QVERIFY2(found > 5, qPrintable(QString::number(degrees)));
    }

    // The footer at the bottom left, 5 mm from the margin, above the frame.
    // No footer face is set, so the footer keeps Arial, at 8 points.
    const QFontMetrics footer = previewMetrics(QStringLiteral("Arial"), 8, image);
    const int footerTop = 1484 - (footer.height() + 10);
    const auto [footerFirst, footerLast] = darkColumns(image, footerTop, footerTop + footer.height() - 1, 2, 400);
    QVERIFY2(footerFirst >= 25 && footerFirst < 30, qPrintable(QString::number(footerFirst)));
    QVERIFY(footerLast > 100);
    QCOMPARE(darkColumns(image, footerTop + footer.height(), 1482, 2, 400).second, -1);

    // The light grid from 25 mm below the top margin.
    QCOMPARE(image.pixelColor(300, 125), clLightCyan);
    for (int y = 2; y < 125; ++y)
        QVERIFY(image.pixelColor(300, y) != clLightCyan);
}

void TestTestPage::testPageStateAfterwards()
{
    RenderPreviewImage();
    const PrintEngineState &e = PrintEngine;
    QCOMPARE(QPoint(e.OriginX, e.OriginY), QPoint(0, 0));
    QVERIFY(e.AutoLineFeed);
    QVERIFY(e.MaxTextWidth > 0);
    QCOMPARE(e.PrintCanvas, nullptr);
}

void TestTestPage::rulerText()
{
    const QString ruler = TestPageRuler();
    QCOMPARE(ruler.size(), 92);
    QVERIFY(ruler.startsWith(QStringLiteral("12345678901")));
    QVERIFY(ruler.endsWith(QStringLiteral("789012")));
}

void TestTestPage::letterheadContactBlock_data()
{
    QTest::addColumn<bool>("company");
    QTest::addColumn<QString>("headerFont");
    QTest::addRow("company, no header font") << true << QString();
    QTest::addRow("company in Courier New") << true << QStringLiteral("Courier New");
    QTest::addRow("no company settings") << false << QString();
}

void TestTestPage::letterheadContactBlock()
{
    QFETCH(bool, company);
    QFETCH(QString, headerFont);
    if (company)
        setCompany();
    WriteSettingString(QStringLiteral("Skriver_HeaderFont"), headerFont);
    PrintEngine.PageProc = [] { DrawLetterhead(QStringLiteral("Tittel")); };
    const QImage image = RenderPreviewImage();

    // Labels 61 mm from the margin, one line apart from 3 mm; values 2 mm right of the widest.
    const QFontMetrics small = previewMetrics(QStringLiteral("Arial"), 6, image);
    const int lineHeight = (small.height() / 5 + 1) * 5;
    int widestLabel = 0;
    for (const QString &label : Labels)
        widestLabel = std::max(widestLabel, small.horizontalAdvance(label) / 5);
    const int valueColumn = (widestLabel + 62 + 1) * 5;
    for (int i = 0; i < 5; ++i) {
        const int top = 15 + i * lineHeight;
        const auto [labelFirst, labelLast] = darkColumns(image, top, top + small.height() - 1, 300, valueColumn - 1);
        QVERIFY2(labelFirst >= 305 && labelFirst < 308, qPrintable(QString::number(labelFirst)));
        QVERIFY(labelLast < valueColumn - 5);
        const auto [valueFirst, valueLast] = darkColumns(image, top, top + small.height() - 1, valueColumn, 520);
        if (company)
            QVERIFY2(valueFirst >= valueColumn && valueFirst < valueColumn + 3,
                     qPrintable(QString::number(valueFirst)));
        else
            QCOMPARE(valueLast, -1);
    }
    int widest = widestLabel;
    for (const QString &value : Values)
        widest = std::max(widest, company ? small.horizontalAdvance(value) / 5 : 0);
    QCOMPARE(PrintEngine.MaxTextWidth, widest);

    // The company name at (4, 2) mm in Arial 20 points or the header font, the postal line at
    // (4, 14) mm in Arial 12 points.
    const QFontMetrics name = previewMetrics(headerFont.isEmpty() ? QStringLiteral("Arial") : headerFont, 20, image);
    const auto [nameFirst, nameLast] = darkColumns(image, 10, 10 + name.height() - 1, 2, 299);
    const QFontMetrics postal = previewMetrics(QStringLiteral("Arial"), 12, image);
    const auto [postalFirst, postalLast] = darkColumns(image, 70, 70 + postal.height() - 1, 2, 299);
    if (company) {
        QVERIFY(nameFirst >= 20 && nameFirst < 24);
        const int nameWidth = name.horizontalAdvance(QStringLiteral("Tavlund AS"));
        QVERIFY2(qAbs(nameLast - 20 - nameWidth) <= 3, qPrintable(QString::number(nameLast)));
        QVERIFY(postalFirst >= 20 && postalFirst < 24);
        QVERIFY(qAbs(postalLast - 20 - postal.horizontalAdvance(QStringLiteral("7010 Trondheim"))) <= 3);
    } else {
        QCOMPARE(nameLast, -1);
        QCOMPARE(postalLast, -1);
    }

    // What the letterhead leaves behind.
    QCOMPARE(QPoint(PrintEngine.OriginX, PrintEngine.OriginY), QPoint(0, 0));
    QVERIFY(PrintEngine.AutoLineFeed);
}

void TestTestPage::letterheadGridBelowTruncatedMargin()
{
    // At 7.5 pixels per millimetre a 3 mm top margin is 22 pixels, which SetOriginY counts as
    // 2 mm: the grid's first line lies 24 mm below the margin, at 27 mm, still below the rule.
    WriteSettingInteger(QStringLiteral("Skriver_ToppMarg"), 3);
    QImage image(QSize(1575, 2227), QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    PrintSurface surface;
    QPainter painter(&image);
    PrintEngine.Scale = 7.5;
    LayoutPage(image.width(), image.height());
    PrintEngine.PageProc = [] { DrawLetterhead(QStringLiteral("Tittel")); };
    RunPageProc(surface, painter);
    painter.end();
    int firstGridRow = -1;
    for (int y = 0; y < 400 && firstGridRow < 0; ++y)
        if (image.pixelColor(600, y) == clLightCyan)
            firstGridRow = y;
    QCOMPARE(firstGridRow, 202);                        // trunc(27 × 7.5)
    QCOMPARE(image.pixelColor(600, 22 + 150), clBlack); // the rule, 20 mm below the margin
}

void TestTestPage::landscapeWidensTheHead()
{
    PrintEngine.Rotated = true;
    const QImage image = RenderPreviewImage();
    QCOMPARE(image.size(), QSize(1485, 1050));
    // HalfWidthMm is 148: the box runs from 149 mm to 1 mm inside the right limit.
    QCOMPARE(image.pixelColor(745, 50), clBlack);
    QCOMPARE(image.pixelColor(744, 50), clWhite);
    QCOMPARE(image.pixelColor(1479, 50), clBlack);
    QCOMPARE(image.pixelColor(1400, 50), clGreen);
    // The frame on the landscape page's limits.
    QCOMPARE(image.pixelColor(700, 1049), clBlack);
    QCOMPARE(image.pixelColor(1484, 500), clBlack);
}

int main(int argc, char **argv)
{
    KodeskrinApplication app(argc, argv);
    TestTestPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_testpage.moc"
