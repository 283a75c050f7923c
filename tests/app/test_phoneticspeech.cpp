/*
 * Checks the speech engine, the reader that plays line after line, and the real sound output by
 * counting the samples they produce. The engine is tested alone first. The reader then runs with
 * recording players that write to a log the test shares, so its tests compare what was played
 * without a sound device. An empty string from preparing, starting or opening means success; other
 * text is the message for the user. A player factory or voice is set before the reader starts.
 * Reference lengths are measured in the same run, since they depend on the engine.
 */
#include "app/application.h"
#include "app/phoneticspeech.h"
#include "app/speechlibraries.h"
#include "keeper/phonetic.h"
#include "recordingplayer.h"
#include "testsupport/testenv.h"

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cstdlib>

namespace {

// A spoken word lasts more than a blink and less than a breath.
constexpr int shortestLineMs = 80;
constexpr int longestLineMs = 4000;

// Taken as int, the lowest sample, -32768, has the magnitude 32768, which a qint16 cannot hold. No
// samples at all give 0 and so count as silence.
int loudest(const std::vector<qint16> &samples)
{
    int peak = 0;
    for (const qint16 sample : samples)
        peak = std::max(peak, std::abs(int(sample)));
    return peak;
}

// The spelling of `password`, as the phonetic window reads it: from its third line on.
QStringList spelling(const QString &password) { return PhoneticLines(password).mid(2); }

// The engine varies a word's length by a few samples from one synthesis to the next.
bool aboutAsLong(qsizetype heard, qsizetype alone) { return std::abs(heard - alone) <= alone / 10; }

} // namespace

class TestPhoneticSpeech : public QObject {
    Q_OBJECT
private slots:
    // QTest calls init() before and cleanup() after each data row, so no row inherits settings or
    // files from the one before.
    void init() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanup() { m_env.reset(); }

    void eachLineBecomesSpeechOfPlausibleLength_data();
    void eachLineBecomesSpeechOfPlausibleLength();
    void stopEndsSynthesisAndTheNextTextStartsAfresh();
    void readerPlaysTheLinesInOrder();
    void stopDuringALinePlaysNoFurtherLine();
    void readerThatCannotSpeakSaysWhyAndStartsNothing_data();
    void readerThatCannotSpeakSaysWhyAndStartsNothing();
    void missingSoundDeviceIsReported();
    void debianPackageOfALibrary_data();
    void debianPackageOfALibrary();

private:
    std::unique_ptr<TestEnvironment> m_env;
};

// One row for each spelled line. The password mixes small and capital letters, a digit, a letter
// outside ASCII, punctuation and a currency sign, so that different kinds of spoken names reach
// the engine.
void TestPhoneticSpeech::eachLineBecomesSpeechOfPlausibleLength_data()
{
    QTest::addColumn<QString>("line");
    for (const QString &line : spelling(QStringLiteral("aK7ø!<€"))) {
        const QByteArray name = line.toUtf8();
        QTest::newRow(name.constData()) << line;
    }
}

void TestPhoneticSpeech::eachLineBecomesSpeechOfPlausibleLength()
{
    QFETCH(QString, line);
    SpeechSynthesizer synthesizer;
    QCOMPARE(synthesizer.prepare(), QString());
    QVERIFY(synthesizer.sampleRate() >= 8000);
    // The flag stays false, so a result without a value can only mean that synthesis failed, not
    // that it was stopped.
    const std::atomic_bool stop{false};
    const std::optional<std::vector<qint16>> sound = synthesizer.synthesize(line, stop);
    QVERIFY(sound.has_value());
    // At 22050 samples a second, the limits of 80 and 4000 ms are 1764 and 88200 samples.
    const int length = milliseconds(*sound, synthesizer.sampleRate());
    QVERIFY2(length > shortestLineMs && length < longestLineMs, qPrintable(QString::number(length)));
    // Speech, not silence.
    QVERIFY(loudest(*sound) > 1000);
}

void TestPhoneticSpeech::stopEndsSynthesisAndTheNextTextStartsAfresh()
{
    SpeechSynthesizer synthesizer;
    QCOMPARE(synthesizer.prepare(), QString());
    const QString line = QStringLiteral("vinkelparentes start");
    const std::atomic_bool go{false};
    const qsizetype whole = synthesizer.synthesize(line, go)->size();

    // Already true before the call, so the outcome does not hang on timing. A stopped synthesis
    // must give no value at all, not a shortened sound.
    const std::atomic_bool stopped{true};
    QVERIFY(!synthesizer.synthesize(line, stopped).has_value());
    // The engine dropped the rest of the stopped text: the next one is only itself.
    const std::optional<std::vector<qint16>> again = synthesizer.synthesize(line, go);
    QVERIFY(again.has_value());
    // Leftovers of the stopped text would lengthen this one. If the line alone is 20000 samples,
    // 18000 to 22000 are accepted.
    QVERIFY2(aboutAsLong(qsizetype(again->size()), whole),
             qPrintable(QStringLiteral("%1 against %2").arg(again->size()).arg(whole)));
}

void TestPhoneticSpeech::readerPlaysTheLinesInOrder()
{
    // Lines of clearly different lengths, so that a line out of place shows.
    const QStringList lines = spelling(QStringLiteral("x<a"));
    // A synthesizer apart from the reader's own gives the reference length of each line.
    SpeechSynthesizer alone;
    QCOMPARE(alone.prepare(), QString());
    const std::atomic_bool go{false};
    QList<qsizetype> expected;
    for (const QString &line : lines)
        expected << qsizetype(alone.synthesize(line, go)->size());
    // Neighbours must differ by more than the tolerance, or two of them swapped would pass the
    // comparison at the end. If the engine's voice changes and this fails, choose other characters
    // above.
    QVERIFY(!aboutAsLong(expected[0], expected[1]) && !aboutAsLong(expected[1], expected[2]));

    auto log = std::make_shared<PlayLog>();
    PhoneticReader reader;
    reader.setPlayerFactory(recordingPlayers(log));
    QSignalSpy finished(&reader, &PhoneticReader::finished);
    QCOMPARE(reader.start(lines), QString());
    // start() returns while the reading is still going on; finished() marks its end.
    QVERIFY(reader.isSpeaking());
    QVERIFY(finished.wait(20000));
    QVERIFY(!reader.isSpeaking());
    // The player is opened once for the whole reading, not once for each line.
    QCOMPARE(log->opens(), 1);
    // The player must get the engine's own rate, or the speech would be played too fast or too
    // slow.
    QCOMPARE(log->sampleRate(), alone.sampleRate());
    const std::vector<std::vector<qint16>> heard = log->lines();
    // Compared before the loop, since a failed QCOMPARE leaves the function and so keeps heard[i]
    // within range.
    QCOMPARE(qsizetype(heard.size()), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QVERIFY2(aboutAsLong(qsizetype(heard[i].size()), expected[i]),
                 qPrintable(QStringLiteral("%1: %2 against %3").arg(lines[i]).arg(heard[i].size()).arg(expected[i])));
}

void TestPhoneticSpeech::stopDuringALinePlaysNoFurtherLine()
{
    auto log = std::make_shared<PlayLog>();
    log->holdEachLine = true;
    PhoneticReader reader;
    reader.setPlayerFactory(recordingPlayers(log));
    QSignalSpy finished(&reader, &PhoneticReader::finished);
    QCOMPARE(reader.start(spelling(QStringLiteral("abc"))), QString());
    // Waits until the first line has reached the player, so that stop() falls inside a reading
    // that has begun.
    QTRY_COMPARE(log->lineCount(), 1);
    reader.stop();
    QVERIFY(finished.wait(5000));
    QVERIFY(!reader.isSpeaking());
    // If stop() ended only the current line, the reading would go on to the next letter and the
    // count would pass 1.
    QCOMPARE(log->lineCount(), 1);
    // And a new reading after a stopped one reads from its start.
    log->holdEachLine = false;
    QCOMPARE(reader.start(spelling(QStringLiteral("d"))), QString());
    QVERIFY(finished.wait(20000));
    // The spy has seen both readings: a stopped one emits finished() too.
    QCOMPARE(finished.size(), 2);
    // The log is not emptied between the readings: one line of the stopped one and one for "d"
    // make 2.
    QCOMPARE(log->lineCount(), 2);
}

void TestPhoneticSpeech::readerThatCannotSpeakSaysWhyAndStartsNothing_data()
{
    QTest::addColumn<QByteArray>("library");
    QTest::addColumn<QByteArray>("voice");
    QTest::addColumn<QString>("openError");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("package"); // the Debian package the text names, if any
    QTest::newRow("no such voice") << QByteArray("libespeak-ng.so.1") << QByteArray("xx-ingen-slik-stemme") << QString()
                                   << QStringLiteral("Opplesning er ikke mulig: den norske stemmen «xx-ingen-slik-"
                                                     "stemme» finnes ikke i talesyntesen")
                                   << QStringLiteral("espeak-ng-data");
    // The expected text ends at the parenthesis because only the start of the message is compared;
    // the reason that follows is left open. The package name is derived from the library name,
    // even for a library that does not exist.
    QTest::newRow("no engine library")
        << QByteArray("libespeak-ng-finnes-ikke.so.1") << QByteArray("nb") << QString()
        << QStringLiteral("Opplesning er ikke mulig: biblioteket libespeak-ng-finnes-ikke.so.1 kan ikke lastes (")
        << QStringLiteral("libespeak-ng-finnes-ikke1");
    QTest::newRow("player refuses") << QByteArray("libespeak-ng.so.1") << QByteArray("nb")
                                    << QStringLiteral("Opplesning er ikke mulig: ingen lydenhet")
                                    << QStringLiteral("Opplesning er ikke mulig: ingen lydenhet") << QString();
}

void TestPhoneticSpeech::readerThatCannotSpeakSaysWhyAndStartsNothing()
{
    QFETCH(QByteArray, library);
    QFETCH(QByteArray, voice);
    QFETCH(QString, openError);
    QFETCH(QString, expected);
    QFETCH(QString, package);
    auto log = std::make_shared<PlayLog>();
    log->openError = openError;
    PhoneticReader reader;
    // The voice and the factory must be in place before start(), which is where the failure is
    // reported.
    reader.setVoice({library, voice});
    reader.setPlayerFactory(recordingPlayers(log));
    QSignalSpy finished(&reader, &PhoneticReader::finished);
    const QString error = reader.start(spelling(QStringLiteral("ab")));
    QVERIFY2(error.startsWith(expected), qPrintable(error));
    if (!package.isEmpty())
        QVERIFY2(error.endsWith(QStringLiteral(" Installer pakken %1.").arg(package)), qPrintable(error));
    QVERIFY(!reader.isSpeaking());
    // Runs the event loop for a moment, so that a finished() signal still in the queue would be
    // delivered and counted.
    QTest::qWait(50);
    QCOMPARE(finished.size(), 0);
    QCOMPARE(log->lineCount(), 0);
    // The sound device is asked for only once the engine speaks with its voice.
    QCOMPARE(log->opens(), openError.isEmpty() ? 0 : 1);
}

void TestPhoneticSpeech::debianPackageOfALibrary_data()
{
    QTest::addColumn<QByteArray>("library");
    QTest::addColumn<QString>("package");
    // The first two rows take the names the program itself loads, so a change of either library
    // name shows up here.
    QTest::newRow("the speech engine") << QByteArray(EspeakLibraryName) << QStringLiteral("libespeak-ng1");
    QTest::newRow("the sound output") << QByteArray(PcAudioLibraryName) << QStringLiteral("libpcaudio0");
    // The package name is the part before ".so" followed by the first version number. A hyphen
    // goes between when the name ends in a digit, as "libfoo2" and "3" would otherwise read
    // "libfoo23". Later version numbers are dropped: 4.1.7 gives 4.
    QTest::newRow("a name ending in a digit") << QByteArray("libfoo2.so.3") << QStringLiteral("libfoo2-3");
    QTest::newRow("a full version") << QByteArray("libbar.so.4.1.7") << QStringLiteral("libbar4");
}

void TestPhoneticSpeech::debianPackageOfALibrary()
{
    QFETCH(QByteArray, library);
    QFETCH(QString, package);
    QCOMPARE(DebianPackageOfLibrary(library.constData()), package);
}

void TestPhoneticSpeech::missingSoundDeviceIsReported()
{
    // A device the sound system does not have stands for a machine without one, whatever this
    // machine has.
    SoundDevicePlayer player("kodeskrin-ingen-slik-lydenhet");
    const QString error = player.open(22050);
    QVERIFY2(error.startsWith(QStringLiteral("Opplesning er ikke mulig: ingen lydenhet er tilgjengelig (")),
             qPrintable(error));
    const std::atomic_bool go{false};
    // The stop flag is false, so the refusal comes from the failed open() and not from a stop.
    QVERIFY(!player.play(std::vector<qint16>(100, 0), go));
}

// The application object must exist before the tests run, since the signal spies and waits need an
// event loop.
int main(int argc, char **argv)
{
    KodeskrinApplication app(argc, argv);
    TestPhoneticSpeech test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_phoneticspeech.moc"
