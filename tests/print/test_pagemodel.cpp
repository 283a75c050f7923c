// The print engine's page model and drawing operations, drawn into images.
#include "app/application.h"
#include "env/errors.h"
#include "env/settings.h"
#include "print/printsurface.h"
#include "print/testpage.h"
#include "print/utskrift.h"
#include "testsupport/testenv.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QTest>
#include <climits>

namespace {

// Pixels per millimetre of a printer page 4760 pixels wide on 210 mm paper, about 22.67. It is not
// a whole number, so truncation shows: 10 mm is 226.67 pixels and becomes 226.
constexpr double PrinterScaleValue = 4760.0 / 210.0;
// A background that differs from the colours the tests draw with, so a pixel that was left alone
// can be told from one painted white. isDark counts it as light.
const QColor Grey(128, 128, 128);

// An image with the engine's surface on it, laid out at `scale`.
class ImagePage {
public:
    // Makes this page the target of the global PrintEngine. A page built later takes over, so
    // drawing goes to the newest one.
    ImagePage(QSize size, double scale, const QColor &background = Qt::white) : image(size, QImage::Format_RGB32)
    {
        // 3780 dots per metre is 96 dpi. Fonts sized in points get their pixel height from the
        // image's resolution, so it is fixed here, before the painter begins, instead of being
        // left to the screen of the machine.
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        image.fill(background);
        painter.begin(&image);
        // The scale must be set before LayoutPage, which uses it to turn the margins into pixels
        // and the limits into millimetres. LayoutPage also sets the origin, so a test that wants
        // another one sets it after building the page.
        PrintEngine.Scale = scale;
        LayoutPage(size.width(), size.height());
        surface.attach(&painter);
        PrintEngine.PrintCanvas = &surface;
    }
    // Clears the engine's pointer, which would otherwise go on pointing at a surface that no
    // longer exists.
    ~ImagePage()
    {
        surface.detach();
        PrintEngine.PrintCanvas = nullptr;
    }
    // Ends the drawing; the image is complete afterwards.
    const QImage &finish()
    {
        // Checked first so that the function can be called more than once. The reference returned
        // is valid as long as the page.
        if (painter.isActive())
            painter.end();
        return image;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // painter is gone before the image it paints on.
    QImage image;
    QPainter painter;
    PrintSurface surface;
};

bool isDark(QRgb pixel) { return qGray(pixel) < 128; }

// The columns of the dark pixels in rows [top, bottom].
QPair<int, int> darkColumns(const QImage &image, int top, int bottom, int left = 0, int right = -1)
{
    // A negative right edge means the last column of the image.
    if (right < 0)
        right = image.width() - 1;
    // With no dark pixel the result stays {INT_MAX, -1}, which is why tests compare the second
    // value with -1 to show that an area is empty.
    int first = INT_MAX;
    int last = -1;
    // Rows outside the image are cut off here; the columns are used as given, so callers must keep
    // them inside it.
    for (int y = std::max(top, 0); y <= std::min(bottom, image.height() - 1); ++y)
        for (int x = left; x <= right; ++x)
            if (isDark(image.pixel(x, y))) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

// In millimetres. LayoutPage reads these settings, so they must be written before the page is laid
// out, which building an ImagePage does.
void setMargins(int left, int top, int right, int bottom)
{
    WriteSettingInteger(QStringLiteral("Skriver_VenstreMarg"), left);
    WriteSettingInteger(QStringLiteral("Skriver_ToppMarg"), top);
    WriteSettingInteger(QStringLiteral("Skriver_HoyreMarg"), right);
    WriteSettingInteger(QStringLiteral("Skriver_BunnMarg"), bottom);
}

} // namespace

// Tests the engine in two ways: by its numbers, read from the global PrintEngine after a call, and
// by its drawing, read back pixel by pixel from an ImagePage. Most page tests use 5 pixels per
// millimetre, so a place in the image is the place in millimetres times five.
class TestPageModel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startValuesAndVersion();
    void conversions_data();
    void conversions();
    void layout_data();
    void layout();
    void penWidth_data();
    void penWidth();
    void fontSize_data();
    void fontSize();
    void lineFeed_data();
    void lineFeed();
    void overflowRaisesAndKeepsState_data();
    void overflowRaisesAndKeepsState();
    void textPlacementAndMeasures();
    void textRightEndsOnOneLine();
    void rotatedText();
    void footerAtBottomLeft();
    void arrowPoints_data();
    void arrowPoints();
    void arrowDrawing();
    void pageFrameClearsAndFrames();
    void hatchedBoxes_data();
    void hatchedBoxes();
    void hatchKeepsItsSpacing_data();
    void hatchKeepsItsSpacing();
    void grid();
    void gridBeyondRightLimitAndZeroStep();
    void beepOnClick();

private:
    // Made anew by init() and dropped by cleanup(), so settings written by one case do not reach
    // the next.
    std::unique_ptr<TestEnvironment> m_env;
};

// Runs before each row of a table and not just once for each test. The environment comes first,
// then the settings that are opened in it, and last the engine's start values.
void TestPageModel::init()
{
    m_env = std::make_unique<TestEnvironment>();
    OpenSettings();
    ResetPrintEngine();
}

// Takes down in the opposite order: the engine is reset while the environment still exists.
void TestPageModel::cleanup()
{
    ResetPrintEngine();
    m_env.reset();
}

void TestPageModel::startValuesAndVersion()
{
    const PrintEngineState &e = PrintEngine;
    QCOMPARE(e.PrintCanvas, nullptr);
    QVERIFY(!e.Printing);
    QVERIFY(!e.Rotated);
    QCOMPARE(e.ZoomFactor, 5);
    QCOMPARE(e.PageWidthMm, 210);
    QCOMPARE(e.PageHeightMm, 297);
    QCOMPARE(e.Scale, 0.0);
    QCOMPARE(e.OriginX, 0);
    QCOMPARE(e.LineHeight, 0);
    QVERIFY(!e.AutoLineFeed);
    QCOMPARE(e.PrintEngineVersion, QStringLiteral("RGV: 1.13"));
    QCOMPARE(e.PrintEngineDate, QStringLiteral("11.10.2011"));
    QCOMPARE(PrintTitle, QStringLiteral("utskrift"));
    // target() gives null when the stored callable is of another type, so the first half guards
    // the dereference in the second.
    QVERIFY(e.PageProc.target<void (*)()>() && *e.PageProc.target<void (*)()>() == &DrawTestPage);
    // Drawing before any surface exists is an error, not a crash.
    QVERIFY_THROWS_EXCEPTION(KodeskrinError, TextAt(0, 0, QStringLiteral("x")));
}

void TestPageModel::conversions_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("mm");
    QTest::addColumn<int>("px");
    QTest::addColumn<int>("mmBack");
    QTest::addRow("zoom 5") << 5.0 << 10 << 50 << 10;
    // Both ways truncate, so a round trip can lose a millimetre: 10 mm gives 226 pixels, and 226 /
    // 22.67 = 9.97 gives 9.
    QTest::addRow("printer truncates") << PrinterScaleValue << 10 << 226 << 9;
    // Truncation goes toward zero and not down: -226.67 becomes -226, where rounding down would
    // give -227.
    QTest::addRow("printer, negative toward zero") << PrinterScaleValue << -10 << -226 << -9;
    QTest::addRow("zoom 1") << 1.0 << 297 << 297 << 297;
}

void TestPageModel::conversions()
{
    QFETCH(double, scale);
    QFETCH(int, mm);
    QFETCH(int, px);
    QFETCH(int, mmBack);
    PrintEngine.Scale = scale;
    QCOMPARE(MmToPx(mm), px);
    QCOMPARE(PxToMm(px), mmBack);
}

void TestPageModel::layout_data()
{
    QTest::addColumn<QSize>("surface");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QList<int>>("margins"); // left, top, right, bottom
    QTest::addColumn<QList<int>>("pixels");  // LeftPx, TopPx, RightPx, BottomPx
    QTest::addColumn<QList<int>>("mm");      // HalfWidthMm, RightMm, BottomMm
    QTest::addColumn<QPoint>("originAfterLayout");
    QTest::addColumn<QPoint>("originAtZero"); // after SetOriginX(0), SetOriginY(0)

    // The limits are the last usable pixels, not the size: 1050 wide ends at 1049, and 1049 / 5 =
    // 209.8 gives RightMm 209.
    QTest::addRow("zoom 5, no margins") << QSize(1050, 1485) << 5.0 << QList<int>{0, 0, 0, 0}
                                        << QList<int>{0, 0, 1049, 1484} << QList<int>{104, 209, 296} << QPoint(0, 0)
                                        << QPoint(0, 0);
    // RightPx is 4760 - 1 - 226 = 4533. HalfWidthMm is half the width between the margins and not
    // half the paper. The two origins differ because LayoutPage leaves the margin as set, 10 mm,
    // while SetOriginX(0) gives what LeftPx is worth in millimetres: 226 pixels, truncated to 9.
    QTest::addRow("printer, 10 mm margins truncate")
        << QSize(4760, 6733) << PrinterScaleValue << QList<int>{10, 10, 10, 10} << QList<int>{226, 226, 4533, 6506}
        << QList<int>{94, 199, 287} << QPoint(10, 10) << QPoint(9, 9);
    // Four different margins show a mix-up of sides: the right one gives 420 - 1 - 10 = 409, the
    // bottom one 594 - 1 - 14 = 579, and 579 / 2 is truncated to 289.
    QTest::addRow("zoom 2, uneven margins")
        << QSize(420, 594) << 2.0 << QList<int>{15, 20, 5, 7} << QList<int>{30, 40, 409, 579}
        << QList<int>{94, 204, 289} << QPoint(15, 20) << QPoint(15, 20);
    QTest::addRow("landscape zoom 5") << QSize(1485, 1050) << 5.0 << QList<int>{0, 0, 0, 0}
                                      << QList<int>{0, 0, 1484, 1049} << QList<int>{148, 296, 209} << QPoint(0, 0)
                                      << QPoint(0, 0);
}

void TestPageModel::layout()
{
    QFETCH(QSize, surface);
    QFETCH(double, scale);
    QFETCH(QList<int>, margins);
    QFETCH(QList<int>, pixels);
    QFETCH(QList<int>, mm);
    QFETCH(QPoint, originAfterLayout);
    QFETCH(QPoint, originAtZero);
    setMargins(margins[0], margins[1], margins[2], margins[3]);
    // A leftover origin that LayoutPage must overwrite.
    PrintEngine.OriginX = 77;
    PrintEngine.Scale = scale;
    LayoutPage(surface.width(), surface.height());
    const PrintEngineState &e = PrintEngine;
    QCOMPARE((QList<int>{e.LeftPx, e.TopPx, e.RightPx, e.BottomPx}), pixels);
    QCOMPARE((QList<int>{e.HalfWidthMm, e.RightMm, e.BottomMm}), mm);
    QCOMPARE(QPoint(e.OriginX, e.OriginY), originAfterLayout);
    SetOriginX(0);
    SetOriginY(0);
    QCOMPARE(QPoint(e.OriginX, e.OriginY), originAtZero);
    // The origin is counted from the margin each time and not from the origin before, so this
    // gives margin + 10 whatever was set earlier.
    SetOriginX(10);
    QCOMPARE(e.OriginX, originAtZero.x() + 10);
}

// The widths follow n × trunc(scale / 3), but at least 1. Zoom 5 gives 2 × 1 = 2, zoom 9 gives 3 ×
// 3 = 9, and the printer gives 2 × trunc(7.55) = 14. At zoom 2 the factor is 0, so the lower limit
// decides.
void TestPageModel::penWidth_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("pixels");
    QTest::addRow("zoom 5, 2") << 5.0 << 2 << 2;
    QTest::addRow("zoom 5, 1") << 5.0 << 1 << 1;
    QTest::addRow("zoom 2, 1") << 2.0 << 1 << 1;
    QTest::addRow("zoom 2, 2 is still one pixel") << 2.0 << 2 << 1;
    QTest::addRow("zoom 9, 3") << 9.0 << 3 << 9;
    QTest::addRow("printer, 2") << PrinterScaleValue << 2 << 14;
    QTest::addRow("zero gives one pixel") << 5.0 << 0 << 1;
    QTest::addRow("negative gives one pixel") << 5.0 << -4 << 1;
}

void TestPageModel::penWidth()
{
    QFETCH(double, scale);
    QFETCH(int, n);
    QFETCH(int, pixels);
    ImagePage page(QSize(20, 20), scale);
    // A width that no row expects, so a call that leaves the pen alone fails.
    page.surface.penWidth = 99;
    SetPenWidth(n);
    QCOMPARE(page.surface.penWidth, pixels);
}

void TestPageModel::fontSize_data()
{
    QTest::addColumn<bool>("printing");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("size");
    // The preview sizes fit points × scale × 0.26, rounded to the nearest whole: 6 × 5 × 0.26 =
    // 7.8 gives 8, and 8 × 5 × 0.26 = 10.4 gives 10.
    const QList<QPair<int, int>> zoom5{{6, 8}, {8, 10}, {10, 13}, {12, 16}, {16, 21}, {20, 26}, {22, 29}};
    for (const auto &[points, size] : zoom5)
        QTest::addRow("preview zoom 5, %d points", points) << false << 5.0 << points << size;
    QTest::addRow("preview zoom 1, 6 points") << false << 1.0 << 6 << 2;
    QTest::addRow("preview zoom 20, 10 points") << false << 20.0 << 10 << 52;
    // When printing, the scale has no part in the font size.
    QTest::addRow("printer keeps points") << true << PrinterScaleValue << 10 << 10;
    // 0.26 would round to 0, which is no valid point size for a QFont.
    QTest::addRow("preview zoom 1, 1 point is at least 1") << false << 1.0 << 1 << 1;
}

void TestPageModel::fontSize()
{
    QFETCH(bool, printing);
    QFETCH(double, scale);
    QFETCH(int, points);
    QFETCH(int, size);
    ImagePage page(QSize(20, 20), scale);
    // Set after the page is built and before the font, since SetFontSize chooses between the two
    // rules by it.
    PrintEngine.Printing = printing;
    page.surface.font.setFamily(QStringLiteral("Courier New"));
    SetFontSize(points);
    QCOMPARE(page.surface.font.pointSize(), size);

    // An empty face keeps the face; the line height follows the new font.
    SetFont(QString(), points);
    QCOMPARE(page.surface.font.family(), QStringLiteral("Courier New"));
    QCOMPARE(page.surface.font.pointSize(), size);
    // Measured against the image, so that the metrics use its resolution and not the screen's.
    const int height = QFontMetrics(page.surface.font, &page.image).height();
    // In whole millimetres, truncated and then one added, so lines do not overlap and the height
    // is never 0: 16 pixels at zoom 5 give 3 + 1 = 4.
    QCOMPARE(PrintEngine.LineHeight, int(height / scale) + 1);
}

void TestPageModel::lineFeed_data()
{
    QTest::addColumn<int>("lineHeight");
    QTest::addColumn<int>("originY");
    QTest::addColumn<double>("lines");
    QTest::addColumn<int>("expected");
    QTest::addRow("one line") << 3 << 10 << 1.0 << 13;
    // The sum is rounded, with ties to the even number, and not the step alone. 10 + 1.5 = 11.5
    // and 11 + 1.5 = 12.5 both give 12; a step rounded first to 2 would give 13 in the next row.
    QTest::addRow("half, 11.5 up to even 12") << 3 << 10 << 0.5 << 12;
    QTest::addRow("half, 12.5 down to even 12") << 3 << 11 << 0.5 << 12;
    QTest::addRow("one and a half, 14.5 down to 14") << 3 << 10 << 1.5 << 14;
    QTest::addRow("quarter, 8.0") << 4 << 7 << 0.25 << 8;
    QTest::addRow("below the half rounds down") << 3 << 10 << 0.4 << 11;
    QTest::addRow("back up one line") << 3 << 10 << -1.0 << 7;
    // 0 - 1.5 = -1.5 lies between -2 and -1, and -2 is the even one.
    QTest::addRow("negative tie to even") << 3 << 0 << -0.5 << -2;
}

void TestPageModel::lineFeed()
{
    QFETCH(int, lineHeight);
    QFETCH(int, originY);
    QFETCH(double, lines);
    QFETCH(int, expected);
    // LineFeed works on these two numbers alone, so no page is needed.
    PrintEngine.LineHeight = lineHeight;
    PrintEngine.OriginY = originY;
    LineFeed(lines);
    QCOMPARE(PrintEngine.OriginY, expected);
}

void TestPageModel::overflowRaisesAndKeepsState_data()
{
    // The operation is an index into the array in the test below, so rows and array must be
    // changed together.
    QTest::addColumn<int>("operation");
    // Only the start of the message is compared. The rows show two kinds: "Heltallsoverflyt" where
    // whole numbers are added or multiplied, and "Områdefeil" where a converted value or an
    // argument is out of range.
    QTest::addColumn<QString>("errorStart");
    QTest::addRow("millimetres to pixels") << 0 << "Områdefeil";
    QTest::addRow("pixels to millimetres without a scale") << 1 << "Områdefeil";
    QTest::addRow("origin plus margin") << 2 << "Heltallsoverflyt";
    QTest::addRow("line feed") << 3 << "Områdefeil";
    QTest::addRow("line feed by not a number") << 4 << "Områdefeil";
    QTest::addRow("text position plus origin") << 5 << "Heltallsoverflyt";
    QTest::addRow("line end") << 6 << "Heltallsoverflyt";
    QTest::addRow("pen width") << 7 << "Heltallsoverflyt";
    QTest::addRow("arrow size") << 8 << "Heltallsoverflyt";
    QTest::addRow("right margin beyond 32 bits") << 9 << "Områdefeil";
    QTest::addRow("hatch style") << 10 << "Områdefeil";
}

void TestPageModel::overflowRaisesAndKeepsState()
{
    QFETCH(int, operation);
    QFETCH(QString, errorStart);
    ImagePage page(QSize(100, 100), 5.0);
    // These values do two jobs: they are recognised again afterwards, and they make the calls
    // overflow. An origin of 1 is enough to push a position of INT_MAX over the limit.
    PrintEngine.OriginX = 1;
    PrintEngine.OriginY = 2;
    // With a top margin of 0, SetOriginY(INT_MAX) would fit; 50 pixels at zoom 5 add 10 mm.
    PrintEngine.TopPx = 50;
    // One line down from OriginY 2 is then 2147483649, two more than an int can hold.
    PrintEngine.LineHeight = INT_MAX;
    page.surface.penWidth = 1;
    // Written after the page is built, as the LayoutPage call in ImagePage would otherwise raise
    // the error outside the try block. 500000000 mm × 5 is 2.5 billion pixels, more than
    // 2147483647.
    if (operation == 9)
        WriteSettingInteger(QStringLiteral("Skriver_HoyreMarg"), 500000000);
    const std::function<void()> operations[] = {
        [] { MmToPx(INT_MAX); },
        [] {
            // The start value of the scale, as before a page is laid out: dividing by it gives no
            // usable number.
            PrintEngine.Scale = 0;
            PxToMm(5);
        },
        [] { SetOriginY(INT_MAX); },
        [] { LineFeed(1.0); },
        [] { LineFeed(std::nan("")); },
        [] { TextAt(INT_MAX, 0, QStringLiteral("x")); },
        [] { DrawLine(1, 0, INT_MAX, 0); },
        [] {
            // Scale 6 gives the pen factor trunc(6 / 3) = 2, so the product overflows; at scale 5
            // the factor is 1 and INT_MAX would still fit.
            PrintEngine.Scale = 6;
            SetPenWidth(INT_MAX);
        },
        [] { DrawArrow(0, 0, INT_MAX, 3); },
        [] { LayoutPage(100, 100); },
        [] { DrawHatchedBox(0, 0, 5, 5, 8); },
    };
    // A copy of the pixels from before the call, for the comparison at the end.
    const QImage before = page.image.copy();
    try {
        operations[operation]();
        QFAIL("no error raised");
    } catch (const KodeskrinError &error) {
        QVERIFY2(error.text().startsWith(errorStart), qPrintable(error.text()));
    }
    // Nothing was changed on the way: no wrapped origin, no pen, no drawing.
    QCOMPARE(PrintEngine.OriginX, 1);
    QCOMPARE(PrintEngine.OriginY, 2);
    QCOMPARE(PrintEngine.TopPx, 50);
    QCOMPARE(PrintEngine.LineHeight, INT_MAX);
    QCOMPARE(page.surface.penWidth, 1);
    // The hatch style must be refused before the brush is changed for it.
    QCOMPARE(page.surface.brushStyle, Qt::SolidPattern);
    QCOMPARE(page.finish(), before);
}

void TestPageModel::textPlacementAndMeasures()
{
    ImagePage page(QSize(1050, 600), 5.0, Grey);
    SetFont(QStringLiteral("Arial"), 10);
    SetOriginX(10);
    SetOriginY(20);
    // The brush fills the cell behind the text, which makes the cell's exact edges visible in the
    // image.
    page.surface.brushColor = clGreen;
    TextAt(2, 3, QStringLiteral("Grønn bakgrunn"));
    const QFontMetrics metrics(page.surface.font, &page.image);
    const int width = metrics.horizontalAdvance(QStringLiteral("Grønn bakgrunn"));
    // The widest text so far, in whole millimetres; the integer division truncates as the engine
    // does.
    QCOMPARE(PrintEngine.MaxTextWidth, width / 5);
    QCOMPARE(PrintEngine.LineHeight, metrics.height() / 5 + 1);

    // A narrower text leaves the widest width; a clear brush leaves the background.
    page.surface.brushStyle = Qt::NoBrush;
    // Its corner is at (12, 50) mm, pixel (60, 250), which is looked at below.
    TextAt(2, 30, QStringLiteral("kort"));
    QCOMPARE(PrintEngine.MaxTextWidth, width / 5);

    // WriteLine writes 1 mm right of the origin and moves down only with AutoLineFeed.
    SetOriginY(80);
    // Without AutoLineFeed the next line is written over this one, so both lie on the row at 80
    // mm.
    WriteLine(QStringLiteral("uten"));
    QCOMPARE(PrintEngine.OriginY, 80);
    PrintEngine.AutoLineFeed = true;
    WriteLine(QStringLiteral("med"));
    QCOMPARE(PrintEngine.OriginY, 80 + PrintEngine.LineHeight);

    const QImage &image = page.finish();
    // The green cell's top-left corner lies on (12, 23) mm.
    QCOMPARE(image.pixelColor(60, 115), clGreen);
    QCOMPARE(image.pixelColor(59, 115), Grey);
    QCOMPARE(image.pixelColor(60, 114), Grey);
    // The last pixel of the cell; the cell is exactly as wide and high as the font metrics say,
    // and the next column is background again.
    QCOMPARE(image.pixelColor(60 + width - 1, 115 + metrics.height() - 1), clGreen);
    QCOMPARE(image.pixelColor(60 + width, 115), Grey);
    // The clear-brush text has no cell: the pixel at its corner stays grey.
    QCOMPARE(image.pixelColor(60, 250), Grey);
    // WriteLine's text begins 1 mm right of the origin: (11, 80) mm.
    QCOMPARE(darkColumns(image, 400, 400 + metrics.height(), 0, 200).first / 5, 11);
}

void TestPageModel::textRightEndsOnOneLine()
{
    ImagePage page(QSize(1050, 400), 5.0);
    SetFont(QStringLiteral("Arial Black"), 12);
    const QStringList lines{QStringLiteral("Test 123"), QStringLiteral("Ny linje under"),
                            QStringLiteral("Skal være på"), QStringLiteral("Samme vertikale linje")};
    // With no margins RightPx is 1049, so this is 1049 - 55 = 994.
    const int expectedEnd = PrintEngine.RightPx - 11 * 5; // gap 10 mm + 1 mm
    QList<int> ends;
    for (int shift : {-20, 0}) {
        SetOriginX(shift);
        // The second group starts 40 mm, or 200 pixels, further down, so that the first group's
        // four lines stay clear of it.
        SetOriginY(shift == 0 ? 40 : 0);
        for (const QString &line : lines) {
            const int before = PrintEngine.OriginY;
            TextRight(10, line);
            // TextRight does not move the origin; the line feed after it does.
            QCOMPARE(PrintEngine.OriginY, before);
            LineFeed(1.0);
        }
    }
    const QImage &image = page.finish();
    // The line height is in whole millimetres, so each line starts exactly this many pixels below
    // the one before, and the image can be cut into strips.
    const int lineHeightPx = PrintEngine.LineHeight * 5;
    for (int i = 0; i < 8; ++i) {
        const int top = (i < 4 ? 0 : 200) + (i % 4) * lineHeightPx;
        // Indexes 0 to 3 are the lines written with the shifted origin, 4 to 7 those with the
        // origin on the margin.
        ends << darkColumns(image, top, top + lineHeightPx - 1).second;
    }
    for (int i = 0; i < 4; ++i) {
        // With the origin on the margin: gap + 1 mm left of RightPx, within the millimetre that
        // the truncation allows (and the last letter's own margin) ...
        QVERIFY2(ends[i + 4] <= expectedEnd && ends[i + 4] > expectedEnd - 5 - 3,
                 qPrintable(QString::number(ends[i + 4])));
        // ... and an origin 20 mm further left moves the line 20 mm left.
        QVERIFY2(qAbs(ends[i + 4] - ends[i] - 100) <= 5, qPrintable(QString::number(ends[i])));
    }
}

void TestPageModel::rotatedText()
{
    const QString text = QStringLiteral("Rotert tekst, 90 grader");
    ImagePage page(QSize(600, 600), 5.0);
    SetFont(QStringLiteral("Arial"), 12);
    // Start from zero, so the width checked below comes from this text.
    PrintEngine.MaxTextWidth = 0;
    // The angle is in tenths of a degree: 900 is a quarter turn and 3600 a full one. The position
    // is in millimetres, so 60 and 100 are pixel (300, 500).
    TextRotated(900, 60, 100, text);
    const QFontMetrics metrics(page.surface.font, &page.image);
    QCOMPARE(PrintEngine.MaxTextWidth, metrics.horizontalAdvance(text) / 5);
    QCOMPARE(PrintEngine.LineHeight, metrics.height() / 5 + 1);
    const QImage &image = page.finish();
    // Turned a quarter counter-clockwise around the cell's corner (300, 500): the text runs
    // upwards, the tops of its letters towards the left, so its cell lies right of the corner.
    const int length = metrics.horizontalAdvance(text);
    const auto [first, last] = darkColumns(image, 500 - length, 499, 300, 300 + metrics.height());
    QVERIFY(first >= 300 && last <= 300 + metrics.height());
    // There is ink in the far half of the length too, so the text really runs upwards for its
    // whole width.
    QVERIFY(darkColumns(image, 500 - length, 500 - length / 2).second >= 0);
    // Together these three show that nothing is drawn left of the cell, below it or above it.
    QCOMPARE(darkColumns(image, 0, 599, 0, 299).second, -1);
    QCOMPARE(darkColumns(image, 501, 599).second, -1);
    QCOMPARE(darkColumns(image, 0, 500 - length - 2).second, -1);

    // A full turn reads as unturned text.
    ImagePage turned(QSize(600, 200), 5.0);
    // Set again because each page has a surface, and so a font, of its own.
    SetFont(QStringLiteral("Arial"), 12);
    TextRotated(3600, 10, 10, text);
    // The engine now draws on this page; the one before keeps what was drawn on it until it is
    // finished below.
    ImagePage plain(QSize(600, 200), 5.0);
    SetFont(QStringLiteral("Arial"), 12);
    TextAt(10, 10, text);
    const QImage turnedImage = turned.finish();
    const QImage plainImage = plain.finish();
    QCOMPARE(turnedImage, plainImage);
    // Two empty images would be equal too, so this makes sure that text was drawn.
    QVERIFY(darkColumns(plainImage, 0, 199).second > 50);
}

void TestPageModel::footerAtBottomLeft()
{
    // The footer takes its face from this setting, not from the Arial set below, and the face
    // stays on the surface afterwards.
    WriteSettingString(QStringLiteral("Skriver_Font"), QStringLiteral("Courier New"));
    setMargins(10, 0, 0, 10);
    ImagePage page(QSize(1050, 1485), 5.0);
    SetFont(QStringLiteral("Arial"), 10);
    // Less than the footer's width, so it would grow if the footer were measured like other text.
    // The line height must stay as it was as well, so a footer does not disturb the layout of the
    // page's text.
    PrintEngine.MaxTextWidth = 3;
    const int lineHeight = PrintEngine.LineHeight;
    FooterText(QStringLiteral("tegningskilde: TEST"));
    QCOMPARE(page.surface.font.family(), QStringLiteral("Courier New"));
    QCOMPARE(page.surface.font.pointSize(), 10);
    QCOMPARE(PrintEngine.LineHeight, lineHeight);
    QCOMPARE(PrintEngine.MaxTextWidth, 3);
    const QFontMetrics metrics(page.surface.font, &page.image);
    const int top = PrintEngine.BottomPx - (metrics.height() + 10); // 1434 - (height + 10)
    const QImage &image = page.finish();
    const auto [first, last] = darkColumns(image, top, top + metrics.height() - 1);
    // The left margin of 10 mm is 50 pixels and 5 mm more is 25, so the text starts at 75; up to 4
    // pixels are allowed for the space before the first letter.
    QVERIFY2(first >= 75 && first < 80, qPrintable(QString::number(first))); // 5 mm right of the 50-pixel margin
    QVERIFY(qAbs(last - (75 + metrics.horizontalAdvance(QStringLiteral("tegningskilde: TEST")))) < 4);
    // No ink above the footer's line, and below it none down to the last row of the image.
    QCOMPARE(darkColumns(image, 0, top - 1).second, -1);
    QCOMPARE(darkColumns(image, top + metrics.height(), 1484).second, -1);
}

void TestPageModel::arrowPoints_data()
{
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<QPoint>>("points");
    // In millimetres, the last point equal to the first so that the outline closes. With h = size
    // / 2 truncated, the shaft goes from -h to size - h, the head reaches one size further on both
    // sides, and the tip lies at 2 × size + h. Size 2 gives -1 to 1, -3 to 3 and 5.
    const QList<QPoint> right{{2, -1}, {0, -1}, {0, 1}, {2, 1}, {2, 3}, {5, 0}, {2, -3}, {2, -1}};
    QTest::addRow("right") << QPoint(0, 0) << QPoint(0, 0) << 2 << 3 << right;
    // The same arrow with x and y exchanged, point by point.
    QTest::addRow("down") << QPoint(0, 0) << QPoint(0, 0) << 2 << 5
                          << QList<QPoint>{{-1, 2}, {-1, 0}, {1, 0}, {1, 2}, {3, 2}, {0, 5}, {-3, 2}, {-1, 2}};
    QList<QPoint> moved;
    // The origin (10, 20) plus the position (3, 4).
    for (const QPoint &point : right)
        moved << point + QPoint(13, 24);
    QTest::addRow("right, from the origin") << QPoint(10, 20) << QPoint(3, 4) << 2 << 3 << moved;
    // An odd size cannot be split evenly: h is 1, so the shaft goes from -1 to 2, the head from -4
    // to 5, and the tip lies at 7.
    QTest::addRow("odd size") << QPoint(0, 0) << QPoint(0, 0) << 3 << 3
                              << QList<QPoint>{{3, -1}, {0, -1}, {0, 2}, {3, 2}, {3, 5}, {7, 0}, {3, -4}, {3, -1}};
    // Only kinds 3 and 5 give points; these others give an empty list and no error.
    for (int kind : {1, 2, 4, 6})
        QTest::addRow("kind %d draws nothing", kind) << QPoint(0, 0) << QPoint(5, 5) << 2 << kind << QList<QPoint>{};
}

void TestPageModel::arrowPoints()
{
    QFETCH(QPoint, origin);
    QFETCH(QPoint, at);
    QFETCH(int, size);
    QFETCH(int, kind);
    QFETCH(QList<QPoint>, points);
    PrintEngine.OriginX = origin.x();
    PrintEngine.OriginY = origin.y();
    QCOMPARE(ArrowPoints(at.x(), at.y(), size, kind), points);

    // The points above were worked out without a surface. Building the page lays it out and
    // replaces the origin, so a new one is set afterwards, far enough in for the parts left of and
    // above the arrow's position to be on the image.
    ImagePage page(QSize(300, 300), 5.0);
    PrintEngine.OriginX = 20;
    PrintEngine.OriginY = 20;
    DrawArrow(at.x(), at.y(), size, kind);
    const QImage &image = page.finish();
    const bool drawn = darkColumns(image, 0, 299).second >= 0;
    // A kind without points must leave the page untouched.
    QCOMPARE(drawn, !points.isEmpty());
}

void TestPageModel::arrowDrawing()
{
    ImagePage page(QSize(300, 300), 5.0);
    PrintEngine.OriginX = 20;
    PrintEngine.OriginY = 20;
    DrawArrow(0, 0, 2, 3);
    const QImage &image = page.finish();
    // The outline joins its points: the tip at (25, 20) mm, the shaft's back edge at x 20 mm from
    // y 19 to 21 mm, and the head's back corners; the inside is not filled.
    QVERIFY(isDark(image.pixel(125, 100)));
    QVERIFY(isDark(image.pixel(100, 97)));
    QVERIFY(isDark(image.pixel(100, 103)));
    // The head's corners lie at offset (2, -3) and (2, 3) from the origin (20, 20): (22, 17) mm is
    // pixel (110, 85), and (22, 23) mm is pixel (110, 115).
    QVERIFY(isDark(image.pixel(110, 85)));
    QVERIFY(isDark(image.pixel(110, 115)));
    QVERIFY(!isDark(image.pixel(105, 100)));
    QVERIFY(!isDark(image.pixel(99, 100)));
    QVERIFY(!isDark(image.pixel(126, 100)));
}

void TestPageModel::pageFrameClearsAndFrames()
{
    setMargins(10, 10, 10, 10);
    ImagePage page(QSize(420, 594), 2.0, Grey);
    // The frame's inside is filled with the current brush, which gives it a colour apart from the
    // grey around it.
    page.surface.brushColor = clLightCyan;
    SetPenWidth(5); // the frame sets its own width
    DrawPageFrame();
    QCOMPARE(page.surface.penWidth, 1); // 2 × trunc(2 / 3), at least one pixel
    const QImage &image = page.finish();
    // LeftPx = TopPx = 20, RightPx = 399, BottomPx = 573.
    for (const QPoint &corner : {QPoint(20, 20), QPoint(399, 20), QPoint(20, 573), QPoint(399, 573), QPoint(200, 20),
                                 QPoint(20, 300), QPoint(399, 300), QPoint(200, 573)})
        QCOMPARE(image.pixelColor(corner), clBlack);
    QCOMPARE(image.pixelColor(21, 21), clLightCyan);
    QCOMPARE(image.pixelColor(398, 572), clLightCyan);
    // One pixel outside the frame the margin keeps its grey: the page is cleared within the frame
    // only.
    QCOMPARE(image.pixelColor(19, 300), Grey);
    QCOMPARE(image.pixelColor(400, 300), Grey);
    QCOMPARE(image.pixelColor(200, 574), Grey);
}

void TestPageModel::hatchedBoxes_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("fullRows");     // some row of the inside is all black
    QTest::addColumn<bool>("fullColumns");  // some column is all black
    QTest::addColumn<QString>("diagonals"); // which way black pixels run on: "", "falling", "rising", "both"
    QTest::addColumn<int>("blackShare");    // per cent of the inside; -1: some, but not all
    QTest::addRow("0 solid") << 0 << true << true << "both" << 100;
    QTest::addRow("1 clear") << 1 << false << false << "" << 0;
    QTest::addRow("2 horizontal") << 2 << true << false << "" << -1;
    QTest::addRow("3 vertical") << 3 << false << true << "" << -1;
    // "Falling" runs down to the right and "rising" up to the right, as seen in an image whose y
    // grows downwards.
    QTest::addRow("4 forward diagonal") << 4 << false << false << "falling" << -1;
    QTest::addRow("5 backward diagonal") << 5 << false << false << "rising" << -1;
    QTest::addRow("6 cross") << 6 << true << true << "" << -1;
    QTest::addRow("7 diagonal cross") << 7 << false << false << "both" << -1;
}

void TestPageModel::hatchedBoxes()
{
    QFETCH(int, style);
    QFETCH(bool, fullRows);
    QFETCH(bool, fullColumns);
    QFETCH(QString, diagonals);
    QFETCH(int, blackShare);
    ImagePage page(QSize(200, 200), 5.0, Grey);
    // Any colour but black, to show that the pen is black after the call whatever it was before.
    page.surface.penColor = clGreen;
    DrawHatchedBox(4, 4, 24, 24, style);
    QCOMPARE(page.surface.penColor, clBlack);
    QCOMPARE(page.surface.brushColor, clWhite);
    QCOMPARE(page.surface.brushStyle, Qt::SolidPattern);
    const QImage &image = page.finish();

    // The box from (20, 20) to (120, 120) pixels has a white outline; what the hatch leaves
    // open shows the grey beneath.
    QCOMPARE(image.pixelColor(20, 70), clWhite);
    QCOMPARE(image.pixelColor(120, 70), clWhite);
    QCOMPARE(image.pixelColor(70, 20), clWhite);
    QCOMPARE(image.pixelColor(70, 120), clWhite);
    QCOMPARE(image.pixelColor(19, 70), Grey);
    QCOMPARE(image.pixelColor(121, 70), Grey);
    // Pixels 21 to 119 each way, the box without its outline.
    const QRect inside(21, 21, 99, 99);
    const auto black = [&image](int x, int y) { return image.pixelColor(x, y) == clBlack; };
    int blackCount = 0;
    int followed = 0;
    int falling = 0;
    int rising = 0;
    bool anyFullRow = false;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        bool fullRow = true;
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // Each pixel is either pure black or untouched background, so the hatch is drawn
            // without smoothing and without filling its gaps.
            QVERIFY(black(x, y) || image.pixelColor(x, y) == Grey);
            blackCount += black(x, y);
            fullRow = fullRow && black(x, y);
            // Pixels on the top, bottom and right edges are left out, because a neighbour of
            // theirs would be on the white outline and count as a line that stops.
            if (black(x, y) && x < inside.right() && y > inside.top() && y < inside.bottom()) {
                ++followed;
                falling += black(x + 1, y + 1);
                rising += black(x + 1, y - 1);
            }
        }
        anyFullRow = anyFullRow || fullRow;
    }
    bool anyFullColumn = false;
    for (int x = inside.left(); x <= inside.right(); ++x) {
        bool fullColumn = true;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            fullColumn = fullColumn && black(x, y);
        anyFullColumn = anyFullColumn || fullColumn;
    }
    // Truncated to whole per cent, so 100 is reached only when all 9801 pixels are black.
    const int share = blackCount * 100 / (99 * 99);
    if (blackShare >= 0)
        QCOMPARE(share, blackShare);
    else
        QVERIFY2(share > 0 && share < 100, qPrintable(QString::number(share)));
    QCOMPARE(anyFullRow, fullRows);
    QCOMPARE(anyFullColumn, fullColumns);
    // Along a diagonal line nearly every black pixel has a black neighbour in its direction; in
    // a diagonal cross about half of them do each way; otherwise few do.
    const int fallingShare = followed ? falling * 100 / followed : 0;
    const int risingShare = followed ? rising * 100 / followed : 0;
    // "Both" is tried first because a solid box has 100 per cent each way and would otherwise pass
    // for "falling". Shares between the limits give "unclear", which matches no row.
    const QString found = fallingShare >= 40 && risingShare >= 40 ? QStringLiteral("both")
                          : fallingShare >= 90                    ? QStringLiteral("falling")
                          : risingShare >= 90                     ? QStringLiteral("rising")
                          : fallingShare < 20 && risingShare < 20 ? QString()
                                                                  : QStringLiteral("unclear");
    QVERIFY2(found == diagonals, qPrintable(QStringLiteral("%1 %2").arg(fallingShare).arg(risingShare)));
}

void TestPageModel::hatchKeepsItsSpacing_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("spacing");   // pixels from one line to the next
    QTest::addColumn<int>("thickness"); // pixels
    // The spacing is eight times the thickness in each row: 8 and 1, 32 and 4, 72 and 9. The
    // thicknesses fit trunc(scale / 5), so the hatch looks alike on paper and on screen instead of
    // turning into a dense grey on a fine printer.
    QTest::addRow("zoom 5") << 5.0 << 8 << 1;
    QTest::addRow("zoom 20") << 20.0 << 32 << 4;
    // 1200 dots per inch over 25.4 mm is 47.24 pixels per millimetre.
    QTest::addRow("1200 dpi printer") << 1200 / 25.4 << 72 << 9;
}

void TestPageModel::hatchKeepsItsSpacing()
{
    QFETCH(double, scale);
    QFETCH(int, spacing);
    QFETCH(int, thickness);
    ImagePage page(QSize(int(12 * scale), int(12 * scale)), scale);
    // Style 2, horizontal lines, can be measured by going down a single column.
    DrawHatchedBox(1, 1, 11, 11, 2);
    QCOMPARE(page.surface.hatchScale, thickness);
    const QImage &image = page.finish();
    const int x = int(6 * scale);
    QList<int> lineStarts;
    int run = 0;
    // From 2 to 10 mm in the middle column, which stays clear of the box's outline at 1 and 11 mm.
    for (int y = int(2 * scale); y < int(10 * scale); ++y) {
        if (image.pixelColor(x, y) == clBlack) {
            if (run == 0)
                lineStarts << y;
            ++run;
        } else {
            // The first line found is not measured, as the scan may have started in the middle of
            // it. A line still running when the scan ends is not measured either.
            if (run > 0 && lineStarts.size() > 1)
                QCOMPARE(run, thickness);
            run = 0;
        }
    }
    QVERIFY(lineStarts.size() >= 3);
    // Starts at 2 to leave out the first line's start for the same reason; that is why three lines
    // are needed.
    for (int i = 2; i < lineStarts.size(); ++i)
        QCOMPARE(lineStarts[i] - lineStarts[i - 1], spacing);
}

void TestPageModel::grid()
{
    ImagePage page(QSize(1050, 1485), 5.0);
    page.surface.penColor = clGreen;
    // The pen's colour is put back after the grid, but its width is left at 1.
    page.surface.penWidth = 4;
    SetOriginX(5);
    SetOriginY(25);
    DrawGrid(4, clLightCyan);
    QCOMPARE(page.surface.penColor, clGreen);
    QCOMPARE(page.surface.penWidth, 1);
    const QImage &image = page.finish();
    // Vertical lines at 5, 9, ... 209 mm (RightMm, inclusive) from 25 to 296 mm; horizontal ones
    // at 25, 29, ... 293 mm from 6 mm to 209 mm.
    QCOMPARE(image.pixelColor(25, 125), clLightCyan);
    QCOMPARE(image.pixelColor(25, 1480), clLightCyan);
    QCOMPARE(image.pixelColor(25, 124), clWhite);
    QCOMPARE(image.pixelColor(26, 300), clWhite);
    QCOMPARE(image.pixelColor(45, 300), clLightCyan);
    // 209 mm is the last vertical line, 5 + 51 × 4, and falls exactly on RightMm.
    QCOMPARE(image.pixelColor(1045, 300), clLightCyan);
    QCOMPARE(image.pixelColor(1046, 300), clWhite);
    QCOMPARE(image.pixelColor(30, 125), clLightCyan);
    // Between the vertical line at pixel 25 and the horizontal lines' start at 30 there is a gap,
    // as they begin 1 mm right of the origin.
    QCOMPARE(image.pixelColor(28, 125), clWhite);
    QCOMPARE(image.pixelColor(500, 145), clLightCyan);
    // 25 + 67 × 4 = 293 mm is the last horizontal line; the next would be at 297, beyond BottomMm
    // 296.
    QCOMPARE(image.pixelColor(500, 1465), clLightCyan);
    QCOMPARE(image.pixelColor(500, 1466), clWhite);
    QCOMPARE(image.pixelColor(500, 1484), clWhite);
    QCOMPARE(image.pixelColor(500, 146), clWhite);
}

void TestPageModel::gridBeyondRightLimitAndZeroStep()
{
    ImagePage page(QSize(1050, 1485), 5.0);
    PrintEngine.OriginX = 200;
    PrintEngine.OriginY = 10;
    // The right limit is set left of the origin by hand, a state that LayoutPage does not give
    // here.
    PrintEngine.RightMm = 150;
    DrawGrid(10, clGreen);
    // No step at all draws nothing and returns.
    PrintEngine.OriginX = 0;
    // Put back so that a grid drawn by mistake would be visible on the page.
    PrintEngine.RightMm = 209;
    // A loop that adds a step of 0 would never reach its end, so this row would hang and not just
    // fail.
    DrawGrid(0, clBlack);
    DrawGrid(-4, clBlack);
    // Row 302 lies between the horizontal lines at 300 and 350, so a coloured pixel there could
    // come only from a vertical line.
    const QImage &image = page.finish();
    // No vertical line; the horizontal lines run from 201 mm back to 150 mm.
    for (int x = 0; x < 1050; ++x)
        QVERIFY(image.pixelColor(x, 302) != clGreen && image.pixelColor(x, 302) != clBlack);
    QCOMPARE(image.pixelColor(800, 50), clGreen);
    QCOMPARE(image.pixelColor(1000, 100), clGreen);
    // Pixel 749 is just left of 150 mm, where the lines must stop.
    QCOMPARE(image.pixelColor(749, 50), clWhite);
    QCOMPARE(image.pixelColor(800, 51), clWhite);
}

void TestPageModel::beepOnClick()
{
    int beeps = 0;
    // Counts the beeps instead of sounding them. The handler refers to a local variable, so it is
    // meant for this test alone.
    SetBeepHandler([&beeps] { ++beeps; });
    // Calls the mouse handler that ResetPrintEngine left in place; no test page or surface is
    // involved.
    PrintEngine.MouseProc(mbLeft, TShiftState(ssLeft), 10, 20);
    QCOMPARE(beeps, 1);
}

int main(int argc, char **argv)
{
    // Fonts and painting need an application object, and it must exist before the first test runs,
    // so the program has its own main.
    KodeskrinApplication app(argc, argv);
    TestPageModel test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_pagemodel.moc"
