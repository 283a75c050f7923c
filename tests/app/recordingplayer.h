#pragma once
// A player that keeps what it is given to play instead of sending it to a sound device, so that
// tests can hear what the reader read, in order, without one.
#include "app/phoneticspeech.h"

#include <QString>
#include <memory>
#include <mutex>
#include <vector>

// What the players made from one log were given; shared with the reader's thread.
class PlayLog {
public:
    // Each play waits, once its sound is kept, until the reader is asked to stop: a line that
    // takes as long as the test needs.
    bool holdEachLine = false;
    // What open() answers; empty opens.
    QString openError;

    int opens() const;
    int sampleRate() const;
    std::vector<std::vector<qint16>> lines() const;
    qsizetype lineCount() const;

private:
    friend class RecordingPlayer;
    mutable std::mutex m_mutex;
    int m_opens = 0;
    int m_sampleRate = 0;
    std::vector<std::vector<qint16>> m_lines;
};

class RecordingPlayer : public AudioPlayer {
public:
    explicit RecordingPlayer(std::shared_ptr<PlayLog> log) : m_log(std::move(log)) {}
    QString open(int sampleRate) override;
    bool play(const std::vector<qint16> &samples, const std::atomic_bool &stop) override;

private:
    std::shared_ptr<PlayLog> m_log;
};

// Makes recording players that write to `log`.
PhoneticReader::PlayerFactory recordingPlayers(const std::shared_ptr<PlayLog> &log);

// The length of `samples` in milliseconds at `sampleRate`.
inline int milliseconds(const std::vector<qint16> &samples, int sampleRate)
{
    return sampleRate > 0 ? int(qint64(samples.size()) * 1000 / sampleRate) : 0;
}
