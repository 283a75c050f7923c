#include "app/phoneticspeech.h"

#include "app/speechlibraries.h"
#include "env/errors.h"

#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// The engine is one for the whole process, with one voice and one synthesis callback at a time.
std::mutex &engineMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The voice the engine speaks with now; guarded by engineMutex().
QByteArray &engineVoice()
{
    static QByteArray voice;
    return voice;
}

// A little slower than the engine's normal speed: every word stands for one character.
constexpr int wordsPerMinute = 150;

// Where the synthesis callback puts the sound of the text being synthesised.
struct SynthesisTarget {
    std::vector<qint16> *samples;
    const std::atomic_bool *stop;
};

int collectSamples(short *samples, int count, espeak_EVENT *events)
{
    auto *target = static_cast<SynthesisTarget *>(events ? events->user_data : nullptr);
    if (!target)
        return 0;
    // Non-zero makes the engine give up the rest of the text.
    if (target->stop->load())
        return 1;
    if (samples && count > 0)
        target->samples->insert(target->samples->end(), samples, samples + count);
    return 0;
}

QString voiceMissingText(const QByteArray &voice, const QString &reason)
{
    return QStringLiteral("Opplesning er ikke mulig: den norske stemmen «%1» finnes ikke i talesyntesen (%2). "
                          "Installer pakken %3.")
        .arg(QString::fromUtf8(voice), reason, QString::fromUtf8(EspeakDataPackage));
}

QString noSoundDeviceText(const QString &reason)
{
    return QStringLiteral("Opplesning er ikke mulig: ingen lydenhet er tilgjengelig (%1).").arg(reason);
}

} // namespace

SpeechSynthesizer::SpeechSynthesizer(SpeechVoice voice) : m_voice(std::move(voice)) {}

QString SpeechSynthesizer::prepare()
{
    QString error;
    const EspeakLibrary *engine = LoadEspeakLibrary(m_voice.library.constData(), &error);
    if (!engine)
        return error;
    const std::lock_guard lock(engineMutex());
    const espeak_ng_STATUS status = engine->SetVoiceByName(m_voice.voice.constData());
    if (status != ENS_OK) {
        engineVoice().clear();
        return voiceMissingText(m_voice.voice, engine->statusText(status));
    }
    engineVoice() = m_voice.voice;
    engine->SetSynthCallback(collectSamples);
    engine->SetParameter(espeakRATE, wordsPerMinute, 0);
    m_engine = engine;
    m_sampleRate = engine->GetSampleRate();
    return {};
}

std::optional<std::vector<qint16>> SpeechSynthesizer::synthesize(const QString &text,
                                                                 const std::atomic_bool &stop) const
{
    if (!m_engine)
        return std::nullopt;
    const std::lock_guard lock(engineMutex());
    // Another object may have chosen another voice meanwhile.
    if (engineVoice() != m_voice.voice) {
        if (m_engine->SetVoiceByName(m_voice.voice.constData()) != ENS_OK)
            return std::nullopt;
        engineVoice() = m_voice.voice;
    }
    std::vector<qint16> samples;
    SynthesisTarget target{&samples, &stop};
    const QByteArray utf8 = text.toUtf8();
    const espeak_ng_STATUS status = m_engine->Synthesize(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                                                         espeakCHARS_UTF8, nullptr, &target);
    if (stop.load()) {
        // What the engine still held of the text is dropped, so that the next text starts afresh.
        m_engine->Cancel();
        return std::nullopt;
    }
    if (status != ENS_OK)
        samples.clear();
    return samples;
}

SoundDevicePlayer::SoundDevicePlayer(QByteArray device) : m_device(std::move(device)) {}

SoundDevicePlayer::~SoundDevicePlayer()
{
    if (!m_audio)
        return;
    if (m_open)
        m_library->audio_object_close(m_audio);
    m_library->audio_object_destroy(m_audio);
}

QString SoundDevicePlayer::open(int sampleRate)
{
    QString error;
    m_library = LoadPcAudioLibrary(&error);
    if (!m_library)
        return error;
    m_audio = m_library->create_audio_device_object(m_device.isEmpty() ? nullptr : m_device.constData(), "Kodeskrin",
                                                    "Fonetisk opplesning");
    if (!m_audio)
        return noSoundDeviceText(QStringLiteral("verken PulseAudio eller ALSA svarer"));
    const int result = m_library->audio_object_open(m_audio, AUDIO_OBJECT_FORMAT_S16LE, uint32_t(sampleRate), 1);
    if (result != 0) {
        // The sound library answers with the system's error numbers (negative from ALSA), and words
        // of its own in English: the reason is said in Norwegian where it is a common one.
        const int code = result < 0 ? -result : result;
        const QString reason = systemErrorText(code);
        return noSoundDeviceText(reason == QString::fromLocal8Bit(std::strerror(code))
                                     ? QStringLiteral("feilkode %1").arg(code)
                                     : reason.chopped(reason.endsWith(QLatin1Char('.')) ? 1 : 0));
    }
    m_open = true;
    m_sampleRate = sampleRate;
    return {};
}

bool SoundDevicePlayer::play(const std::vector<qint16> &samples, const std::atomic_bool &stop)
{
    if (!m_open)
        return false;
    // A twentieth of a second at a time: the device takes a block when it has room for it, so a
    // stop is heard within a block and what the device buffers.
    const size_t block = size_t(std::max(1, m_sampleRate / 20));
    for (size_t at = 0; at < samples.size(); at += block) {
        if (stop.load()) {
            m_library->audio_object_flush(m_audio);
            return false;
        }
        const size_t count = std::min(block, samples.size() - at);
        if (m_library->audio_object_write(m_audio, samples.data() + at, count * sizeof(qint16)) != 0)
            return false;
    }
    m_library->audio_object_drain(m_audio);
    return !stop.load();
}

PhoneticReader::PhoneticReader(QObject *parent)
    : QObject(parent), m_playerFactory([] { return std::make_unique<SoundDevicePlayer>(); })
{
}

PhoneticReader::~PhoneticReader()
{
    stop();
    join();
}

QString PhoneticReader::start(const QStringList &lines)
{
    // A reading that was asked to stop may still be finishing its block of sound.
    stop();
    join();

    SpeechSynthesizer synthesizer(m_voice);
    if (QString error = synthesizer.prepare(); !error.isEmpty())
        return error;
    std::unique_ptr<AudioPlayer> player = m_playerFactory();
    if (QString error = player->open(synthesizer.sampleRate()); !error.isEmpty())
        return error;

    m_stop = false;
    m_speaking = true;
    const quint64 reading = ++m_reading;
    m_thread = std::thread([this, lines, synthesizer, player = std::move(player), reading] {
        read(lines, synthesizer, *player);
        // Queued to this object: dropped when the object is gone by the time it would run.
        QMetaObject::invokeMethod(
            this, [this, reading] { readingEnded(reading); }, Qt::QueuedConnection);
    });
    return {};
}

void PhoneticReader::readingEnded(quint64 reading)
{
    // A reading that was stopped and followed by a new one before this arrived has been waited
    // for already.
    if (reading != m_reading)
        return;
    join();
    m_speaking = false;
    emit finished();
}

void PhoneticReader::stop()
{
    {
        const std::lock_guard lock(m_pauseMutex);
        m_stop = true;
    }
    m_pauseWake.notify_all();
}

void PhoneticReader::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void PhoneticReader::read(const QStringList &lines, const SpeechSynthesizer &synthesizer, AudioPlayer &player)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0 && !pause(PauseMilliseconds))
            return;
        const std::optional<std::vector<qint16>> sound = synthesizer.synthesize(lines[i], m_stop);
        if (!sound || m_stop)
            return;
        if (!player.play(*sound, m_stop))
            return;
    }
}

bool PhoneticReader::pause(int milliseconds)
{
    std::unique_lock lock(m_pauseMutex);
    return !m_pauseWake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_stop.load(); });
}
