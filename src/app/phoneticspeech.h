#pragma once
// Reading the phonetic spelling of a password aloud: the speech engine turns each line into sound
// in memory, a player sends that sound to the sound device, and a reader does both on a thread of
// its own, line by line, so that the window stays responsive and can stop it at any moment.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct EspeakLibrary;
struct PcAudioLibrary;
struct audio_object;

// Which engine library and which voice to speak with.
struct SpeechVoice {
    QByteArray library = "libespeak-ng.so.1";
    QByteArray voice = "nb"; // Norwegian Bokmål
};

// The speech engine, turning text into 16-bit mono samples in memory. The engine is one for the
// whole process; every object serialises its use of it.
class SpeechSynthesizer {
public:
    explicit SpeechSynthesizer(SpeechVoice voice = {});

    // Loads the engine and selects the voice. Empty when ready; otherwise why it cannot speak,
    // as the user is to read it.
    QString prepare();
    // Samples per second of what synthesize() returns; known once prepare() succeeded.
    int sampleRate() const { return m_sampleRate; }
    // The sound of `text`. Null when `stop` was set before it was done (the engine stops at its
    // next block of sound) or when the engine has not been prepared.
    std::optional<std::vector<qint16>> synthesize(const QString &text, const std::atomic_bool &stop) const;

private:
    SpeechVoice m_voice;
    const EspeakLibrary *m_engine = nullptr;
    int m_sampleRate = 0;
};

// Somewhere to play 16-bit mono sound.
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    // Makes the player ready for sound at `sampleRate`. Empty when ready; otherwise why not, as
    // the user is to read it.
    virtual QString open(int sampleRate) = 0;
    // Plays `samples` and returns once they are heard, true; or as soon as `stop` is set, false,
    // with what was still waiting to be heard dropped.
    virtual bool play(const std::vector<qint16> &samples, const std::atomic_bool &stop) = 0;
};

// The system's sound device, through pcaudiolib (PulseAudio, else ALSA).
class SoundDevicePlayer : public AudioPlayer {
public:
    // `device` names a device of the sound system; empty is its default device.
    explicit SoundDevicePlayer(QByteArray device = {});
    ~SoundDevicePlayer() override;
    QString open(int sampleRate) override;
    bool play(const std::vector<qint16> &samples, const std::atomic_bool &stop) override;

private:
    QByteArray m_device;
    const PcAudioLibrary *m_library = nullptr;
    audio_object *m_audio = nullptr;
    bool m_open = false;
    int m_sampleRate = 0;
};

// Reads lines aloud one after the other, with a short pause between them, on a thread of its own.
class PhoneticReader : public QObject {
    Q_OBJECT
public:
    using PlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;

    // The pause between two lines.
    static constexpr int PauseMilliseconds = 300;

    explicit PhoneticReader(QObject *parent = nullptr);
    // Stops the reading and waits for its thread.
    ~PhoneticReader() override;

    void setVoice(const SpeechVoice &voice) { m_voice = voice; }
    // Makes the player for each reading; the default plays on the system's sound device.
    void setPlayerFactory(PlayerFactory factory) { m_playerFactory = std::move(factory); }

    // Starts reading `lines` aloud and returns at once. Empty when it started; otherwise why it
    // cannot read, as the user is to read it, and nothing is started.
    QString start(const QStringList &lines);
    // Asks the reading to stop; the engine and the player stop within a block of sound, and
    // finished() follows.
    void stop();
    // From start() until finished() is emitted.
    bool isSpeaking() const { return m_speaking; }

signals:
    // The reading is over: read to the end or stopped.
    void finished();

private:
    void read(const QStringList &lines, const SpeechSynthesizer &synthesizer, AudioPlayer &player);
    // Waits `milliseconds`, or less when asked to stop; false when stopped.
    bool pause(int milliseconds);
    void join();
    void readingEnded(quint64 reading);

    SpeechVoice m_voice;
    PlayerFactory m_playerFactory;
    std::thread m_thread;
    std::atomic_bool m_stop{false};
    std::mutex m_pauseMutex;
    std::condition_variable m_pauseWake;
    bool m_speaking = false;
    quint64 m_reading = 0; // counts the readings started
};
